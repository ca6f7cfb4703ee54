#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

/**
    Turns the bytes of a MIDI cable, as a raw MIDI device reads them in pieces of
    any size, into whole messages: SysEx gathered from F0 to F7, running status
    followed, real-time bytes passed on where they fall (even inside a SysEx), and
    stray data bytes or an unfinished message cut off by a new status dropped.
*/
class MidiByteStream
{
public:
    using Handler = std::function<void (const juce::MidiMessage&)>;

    /** SysEx messages longer than this are dropped whole, so a cable that never
        sends F7 cannot make the buffer grow without end. */
    static constexpr size_t maxSysExBytes = 64 * 1024;

    void feed (const juce::uint8* data, size_t size, const Handler& handler);

    /** Forgets any message in progress (the cable was pulled). */
    void reset();

private:
    void byte (juce::uint8 b, const Handler& handler);

    std::vector<juce::uint8> sysEx;
    bool inSysEx = false, sysExTooLong = false;

    juce::uint8 status = 0;      // running status, 0 when none
    juce::uint8 data[2] {};
    int dataNeeded = 0, dataHave = 0;
};
