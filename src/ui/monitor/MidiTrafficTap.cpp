/*
 * Registers the tap as the transport's monitor and fills a preallocated buffer from the
 * transport's threads under a mutex. The message thread collects it in take by swapping that
 * buffer with its own vector. Overflow between takes is only counted.
 */
#include "MidiTrafficTap.h"

#include <cstring>

MidiTrafficTap::MidiTrafficTap (ostravel::KIV_MIDI_IO& io)
    : transport (&io)
{
    pending.reserve ((size_t) capacity);
    io.setMonitor (this);
}

MidiTrafficTap::~MidiTrafficTap()
{
    if (auto* io = transport.exchange (nullptr))
        io->removeMonitor (this);
}

void MidiTrafficTap::midiTraffic (Monitor::Event what, const juce::uint8* data, int size, double timeMs)
{
    const std::lock_guard<std::mutex> l (lock);

    // Once capacity is reached, events are counted instead of stored, so emplace_back never grows
    // past the space reserved up front.
    if (pending.size() >= (size_t) capacity)
    {
        ++lost;
        return;
    }

    pending.emplace_back();
    auto& e = pending.back();
    e.what = what;
    e.timeMs = timeMs;
    e.size = data != nullptr ? juce::jmax (0, size) : 0;

    if (e.size > 0)
        std::memcpy (e.bytes.data(), data, (size_t) e.storedSize());
}

void MidiTrafficTap::transportClosing()
{
    transport = nullptr;
}

int MidiTrafficTap::take (std::vector<Event>& out)
{
    // The two buffers trade places: after the first take neither side allocates.
    out.clear();
    out.reserve ((size_t) capacity);

    const std::lock_guard<std::mutex> l (lock);
    std::swap (pending, out);
    const auto lostNow = lost;
    lost = 0;
    return lostNow;
}
