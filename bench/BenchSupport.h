// Shared by the benchmarks that drive panels: the message loop runs as in the editor.
#pragma once

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace benchutil
{
/** Runs the message loop in 1 ms turns until `done` holds or the time is up. */
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}

/** A flag one thread raises and another waits for. */
class Signal
{
public:
    void arm()
    {
        const std::lock_guard<std::mutex> l (lock);
        raised = false;
    }

    void raise()
    {
        {
            const std::lock_guard<std::mutex> l (lock);
            raised = true;
        }

        changed.notify_all();
    }

    bool wait (int timeoutMs)
    {
        std::unique_lock<std::mutex> l (lock);
        return changed.wait_for (l, std::chrono::milliseconds (timeoutMs), [this] { return raised; });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool raised = false;
};
} // namespace benchutil
