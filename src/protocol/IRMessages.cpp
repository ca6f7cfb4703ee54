/*
 * Builds and reads the SysEx messages that upload an impulse-response record into a cabinet slot
 * and that read or write the slots' volumes. buildIRUpload lays a record out as 24 fixed 128-byte
 * messages (start, 21 data, data end, finish), each begun by startMessage. checkIRUploadReply
 * pairs the unit's 13-byte answer with the message it answers by comparing byte 7 of both. A
 * volume exchange is one 18-byte message each way: checkIRVolumeReply turns the answer into a
 * Reply::IRVolumes for the request's callback, and irVolumeText and irVolumeFromKnob convert
 * between the volume byte, its dB text and a knob position.
 */
#include "protocol/IRMessages.h"
#include "protocol/DeviceReplies.h"
#include "protocol/SysExFraming.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int groupSize = 7;
constexpr int groupsPerMessage = 14;
constexpr int bytesPerMessage = irBytesPerDataMessage;
// Data layout per message: position in bytes 8-10, the 14 high-bit bytes in 11-24, the 98
// low-seven-bit bytes in 25-122, sum in 123-124, message number in 125-126, F7 in 127.
static_assert (bytesPerMessage == groupSize * groupsPerMessage, "a data message is whole groups of seven");
constexpr int sampleBytes = irSampleCount * (int) sizeof (float); // 2048
constexpr int payloadOffset = irPayloadOffset;

// A zeroed message of the unit's device group with its command and closing F7.
juce::uint8* startMessage (juce::uint8* m, juce::uint8 command, int size = irUploadMessageSize)
{
    // Zeroing first means every byte a builder does not set goes out as 0, which keeps a short
    // name or a null volume list within 7 bits.
    std::memset (m, 0, (size_t) size);
    std::memcpy (m, KivSysEx::header, (size_t) KivSysEx::headerSize);
    m[KivSysEx::groupOffset] = KivSysEx::groupDevice;
    m[KivSysEx::commandOffset] = command;
    m[size - 1] = 0xF7;
    return m;
}

// Splits the low 14 bits of v into two 7-bit bytes, high first: 300 gives 2 then 44. Higher bits
// are dropped.
void put7BitPair (juce::uint8* p, juce::uint32 v)
{
    p[0] = (juce::uint8) ((v >> 7) & 0x7F);
    p[1] = (juce::uint8) (v & 0x7F);
}

// Same with 21 bits: the position of data message 3 (294) is sent as 0, 2, 38.
void put7BitTriple (juce::uint8* p, juce::uint32 v)
{
    p[0] = (juce::uint8) ((v >> 14) & 0x7F);
    put7BitPair (p + 1, v);
}

// The name starts at byte 25; at the 48-byte limit it ends at byte 72, just before the digest at
// 73.
void putName (juce::uint8* m, const IRRecord& record)
{
    const auto name = irNameForUnit (record);
    std::memcpy (m + payloadOffset, name.data(), name.size());
}
} // namespace

std::string irNameForUnit (const IRRecord& record)
{
    const size_t length = irFieldLength (record.name);
    std::string out;

    // i advances inside the body, so one pass can consume a lead byte and all its continuation
    // bytes.
    for (size_t i = 0; i < length;)
    {
        const auto c = static_cast<unsigned char> (record.name[i++]);

        if (c < 0x80)
        {
            out.push_back ((char) c);
            continue;
        }

        // One '?' per character: skip the continuation bytes that belong to a lead byte.
        out.push_back ('?');

        // Only a lead byte (C0 and up) swallows the bytes after it; a stray continuation byte
        // (80-BF) gives its own '?'. "Café" sent as C3 A9 becomes "Caf?".
        if (c >= 0xC0)
            while (i < length && (static_cast<unsigned char> (record.name[i]) & 0xC0) == 0x80)
                ++i;
    }

    return out;
}

std::vector<juce::uint8> buildIRUpload (const IRRecord& record, int slot)
{
    std::vector<juce::uint8> out ((size_t) (irUploadMessageCount * irUploadMessageSize));
    juce::uint8* m = out.data();

    // Start: the name and the digest, unpacked.
    startMessage (m, irUploadCommand);
    putName (m, record);
    const auto digest = computeIRDigest (record);
    // At most 32 digest bytes are copied, ending at byte 104 of the start message.
    std::memcpy (m + 73, digest.toRawUTF8(), std::min<size_t> (32, digest.getNumBytesAsUTF8()));
    m += irUploadMessageSize;

    // Data: the stored sample bytes then zeros, 98 per message, high bits gathered per group.
    juce::uint8 source[irDataMessageCount * bytesPerMessage] = {};
    // The data messages carry 21 x 98 = 2058 bytes; the 2048 sample bytes fill the front and the
    // last 10 stay zero.
    std::memcpy (source, record.samples, (size_t) sampleBytes);

    juce::uint32 total = 0;

    for (int k = 0; k < irDataMessageCount; ++k)
    {
        const int position = k * bytesPerMessage;
        const juce::uint8* src = source + position;

        startMessage (m, irDataCommand);
        put7BitTriple (m + 8, (juce::uint32) position);

        juce::uint32 sum = 0;

        for (int g = 0; g < groupsPerMessage; ++g)
        {
            juce::uint8 high = 0;

            for (int b = 0; b < groupSize; ++b)
            {
                const juce::uint8 byte = src[g * groupSize + b];
                // The top bit of group byte b lands at bit 6 - b of the group's high byte, so a
                // group starting 0x80 and ending 0x01 gives 0x40.
                high = (juce::uint8) (high | ((byte >> 7) << (groupSize - 1 - b)));
                m[payloadOffset + g * groupSize + b] = (juce::uint8) (byte & 0x7F);
                sum += byte;
            }

            m[11 + g] = high;
            total += sum;
        }

        // The message's sum covers the original 8-bit bytes, not the sent 7-bit ones, and is cut
        // to 14 bits so put7BitPair can carry it.
        put7BitPair (m + 123, sum % 16384);
        put7BitPair (m + 125, (juce::uint32) k);
        m += irUploadMessageSize;
    }

    // Data end: the total checksum, the slot and the number of data messages.
    startMessage (m, irDataCommand);
    // Three 7F bytes where a data message has its position mark this message as the data end.
    m[8] = m[9] = m[10] = 0x7F;
    // The total goes out as four 7-bit bytes, 28 bits, high first.
    m[11] = (juce::uint8) ((total >> 21) & 0x7F);
    m[12] = (juce::uint8) ((total >> 14) & 0x7F);
    m[13] = (juce::uint8) ((total >> 7) & 0x7F);
    m[14] = (juce::uint8) (total & 0x7F);
    m[payloadOffset] = (juce::uint8) (slot & 0x7F);
    put7BitPair (m + 125, (juce::uint32) irDataMessageCount);
    m += irUploadMessageSize;

    // Finish: the name again.
    startMessage (m, irUploadCommand);
    m[8] = m[9] = m[10] = 0x7F;
    putName (m, record);

    return out;
}

int checkIRUploadReply (const juce::MidiMessage& incoming, const juce::MidiMessage& pending)
{
    const auto* in = incoming.getRawData();
    const auto* sent = pending.getRawData();

    // The size test comes first so that in[11] and in[7] exist; pending must be longer than 7 for
    // sent[7] to exist.
    if (incoming.getRawDataSize() == irUploadReplySize && pending.getRawDataSize() > 7 && in[irUploadReplyMarkerOffset] == irUploadReplyMarker && in[7] == sent[7])
        return 0;

    return -1;
}

std::vector<juce::uint8> buildIRVolumeMessage (const juce::uint8* volumes, juce::uint8 operation)
{
    std::vector<juce::uint8> m ((size_t) irVolumeMessageSize);
    startMessage (m.data(), irVolumeCommand, irVolumeMessageSize);
    m[8] = operation;

    if (volumes != nullptr)
        for (int i = 0; i < irSlotCount; ++i)
            m[(size_t) (9 + i)] = std::min<juce::uint8> (volumes[i], 100);

    return m;
}

bool isIRVolumeReply (const juce::MidiMessage& incoming)
{
    return incoming.getRawDataSize() == irVolumeMessageSize;
}

int checkIRVolumeReply (const juce::MidiMessage& incoming, const ostravel::KIV_MIDI_IO::SendData* request)
{
    if (! isIRVolumeReply (incoming))
        return -1;

    // Without a request or callback the answer is still taken (0 returned), so the exchange ends
    // either way.
    if (request != nullptr && request->callback)
    {
        Reply::IRVolumes reply;
        std::memcpy (reply.volumes.data(), incoming.getRawData() + 9, reply.volumes.size());
        request->callback (DeviceReply { reply });
    }

    return 0;
}

void readIRVolumes (const juce::uint8* reply, juce::uint8 (&volumes)[irSlotCount])
{
    std::memcpy (volumes, reply + 9, (size_t) irSlotCount);
}

juce::String irVolumeText (int volume)
{
    // Maps 0..100 linearly onto -6..+6 dB: 0 gives "-6.0dB", 50 "0.0dB", 100 "6.0dB".
    return juce::String::formatted ("%.1fdB", volume / 100.0 * 12.0 - 6.0);
}

juce::uint8 irVolumeFromKnob (double knobValue)
{
    const auto v = (float) knobValue;

    // Written as a negated comparison so NaN, zero and negative positions all give 0.
    if (! (v > 0.0f))
        return 0;

    // Truncates, then caps: 57.9 gives 57 and 250 gives 100.
    return (juce::uint8) std::min (100, (int) v);
}
