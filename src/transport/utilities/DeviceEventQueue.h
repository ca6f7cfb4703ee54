#pragma once

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>

/**
    Hands work from any thread to the message thread, in the order it was posted.

    Posting only takes a short lock of its own and triggers an asynchronous update,
    so the MIDI thread can post while it holds the transport's locks. Whatever piles
    up between two message-loop turns is run in one go, after which `afterDrain`
    runs once: that is where repaints of a burst are coalesced.
*/
class DeviceEventQueue : private juce::AsyncUpdater
{
public:
    DeviceEventQueue() = default;
    ~DeviceEventQueue() override;

    /** Any thread. */
    void post (std::function<void()> work);

    /** Message thread: runs everything posted so far, then afterDrain. */
    void drain();

    /** Drops what has not run yet; nothing posted afterwards runs either. */
    void shutDown();

    int getNumPending() const;

    std::function<void()> afterDrain;

private:
    void handleAsyncUpdate() override { drain(); }

    juce::CriticalSection lock;
    std::deque<std::function<void()>> pending;
    bool closed = false;
    bool draining = false;
};
