#include "MidiByteStream.h"

namespace
{
// Data bytes that follow a status byte; -1 for the SysEx start, which has no fixed length.
int dataBytesAfter (juce::uint8 status)
{
    switch (status & 0xf0)
    {
        case 0xc0:
        case 0xd0:
            return 1;
        case 0x80:
        case 0x90:
        case 0xa0:
        case 0xb0:
        case 0xe0:
            return 2;
        default:
            break;
    }

    switch (status)
    {
        case 0xf1:
        case 0xf3:
            return 1;
        case 0xf2:
            return 2;
        default:
            return 0;
    }
}
} // namespace

void MidiByteStream::reset()
{
    sysEx.clear();
    inSysEx = sysExTooLong = false;
    status = 0;
    dataNeeded = dataHave = 0;
}

void MidiByteStream::feed (const juce::uint8* bytes, size_t size, const Handler& handler)
{
    for (size_t i = 0; i < size; ++i)
        byte (bytes[i], handler);
}

void MidiByteStream::byte (juce::uint8 b, const Handler& handler)
{
    if (b >= 0xf8) // real time: never interrupts anything
    {
        handler (juce::MidiMessage (&b, 1, 0.0));
        return;
    }

    if (inSysEx)
    {
        if (b == 0xf7)
        {
            sysEx.push_back (b);

            if (! sysExTooLong)
                handler (juce::MidiMessage (sysEx.data(), (int) sysEx.size(), 0.0));

            sysEx.clear();
            inSysEx = sysExTooLong = false;
            return;
        }

        if (b < 0x80)
        {
            if (sysEx.size() < maxSysExBytes)
                sysEx.push_back (b);
            else
                sysExTooLong = true;

            return;
        }

        // Any other status ends the SysEx unfinished: it is lost, the new message starts.
        sysEx.clear();
        inSysEx = sysExTooLong = false;
    }

    if (b == 0xf0)
    {
        inSysEx = true;
        sysEx.assign (1, b);
        status = 0;
        return;
    }

    if (b >= 0x80)
    {
        dataHave = 0;
        dataNeeded = dataBytesAfter (b);

        if (dataNeeded == 0)
        {
            status = 0; // F6 and a stray F7 carry nothing and cancel running status
            if (b == 0xf6)
                handler (juce::MidiMessage (&b, 1, 0.0));
            return;
        }

        status = b;
        return;
    }

    if (status == 0)
        return; // a data byte with no status to belong to

    data[dataHave++] = b;

    if (dataHave < dataNeeded)
        return;

    const juce::uint8 message[3] = { status, data[0], data[1] };
    handler (juce::MidiMessage (message, 1 + dataNeeded, 0.0));
    dataHave = 0;

    // System common messages do not set running status.
    if (status >= 0xf0)
        status = 0;
}
