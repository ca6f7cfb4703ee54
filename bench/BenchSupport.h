// Shared by the benchmarks that drive panels: the message loop runs as in the editor.
#pragma once

#include <juce_events/juce_events.h>

#include <functional>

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
} // namespace benchutil
