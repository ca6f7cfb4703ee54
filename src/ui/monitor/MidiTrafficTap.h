#pragma once

#include "transport/Transport.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

/**
    The MIDI monitor's ear on the transport: installed as its monitor for as long as
    it lives, it copies every message the transport reports into a buffer of fixed
    size, and the monitor takes them from there on the message thread.

    The transport calls it on its own threads with its locks held, so a call only
    copies bytes under a short lock: no formatting and no allocation. What does not
    fit before the next take is counted, not kept.
*/
class MidiTrafficTap : public ostravel::KIV_MIDI_IO::Monitor
{
public:
    /** Messages kept between two takes (a take every 40 ms is 100 000 a second). */
    static constexpr int capacity = 4096;

    /** Bytes kept of one message: the unit's longest is 128. */
    static constexpr int maxBytes = 160;

    struct Event
    {
        Monitor::Event what = Monitor::Event::sent;
        double timeMs = 0.0;
        int size = 0; // the whole message's; bytes holds min (size, maxBytes) of them
        std::array<juce::uint8, maxBytes> bytes;

        int storedSize() const noexcept { return size < maxBytes ? size : maxBytes; }
    };

    /** Installs itself on `io`, in place of any other monitor. Message thread. */
    explicit MidiTrafficTap (ostravel::KIV_MIDI_IO& io);

    /** Removes itself from the transport (if that still exists); no call into it is
        in progress once this has begun. Message thread. */
    ~MidiTrafficTap() override;

    /** Moves everything reported since the last take into `out` (emptied first) and
        returns how many messages were lost because the buffer was full. */
    int take (std::vector<Event>& out);

    /** False once the transport has gone. */
    bool isAttached() const noexcept { return transport.load() != nullptr; }

    // KIV_MIDI_IO::Monitor
    void midiTraffic (Monitor::Event what, const juce::uint8* data, int size, double timeMs) override;
    void transportClosing() override;

private:
    std::atomic<ostravel::KIV_MIDI_IO*> transport;

    std::mutex lock;
    std::vector<Event> pending; // capacity reserved up front: a call never allocates
    int lost = 0;

    JUCE_DECLARE_NON_COPYABLE (MidiTrafficTap)
};
