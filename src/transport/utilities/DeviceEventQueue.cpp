#include "DeviceEventQueue.h"

DeviceEventQueue::~DeviceEventQueue()
{
    shutDown();
}

void DeviceEventQueue::post (std::function<void()> work)
{
    {
        const juce::ScopedLock sl (lock);

        if (closed)
            return;

        pending.push_back (std::move (work));
    }

    triggerAsyncUpdate();
}

void DeviceEventQueue::drain()
{
    // Work that posts more work (or pumps the loop) must not run a second drain
    // inside this one: the order would break.
    if (draining)
        return;

    draining = true;

    for (;;)
    {
        std::function<void()> next;
        {
            const juce::ScopedLock sl (lock);

            if (pending.empty())
                break;

            next = std::move (pending.front());
            pending.pop_front();
        }

        next();
    }

    draining = false;

    if (afterDrain != nullptr)
        afterDrain();
}

void DeviceEventQueue::shutDown()
{
    {
        const juce::ScopedLock sl (lock);
        closed = true;
        pending.clear();
    }

    cancelPendingUpdate();
}

int DeviceEventQueue::getNumPending() const
{
    const juce::ScopedLock sl (lock);
    return (int) pending.size();
}
