/*
 * Checks the SysEx messages built to upload an impulse response and to write or read the eight IR
 * volumes, and the checks applied to the unit's replies. An upload is 24 messages of 128 bytes: a
 * start message with the name and an MD5 hex digest, 21 data messages of 98 sample bytes each, a
 * data-end message with a running total and the slot, and a finish message with the name.
 * referenceUpload rebuilds that sequence on its own so buildIRUpload can be compared byte for
 * byte, and the other tests pin single fields, name encoding, reply matching and volume
 * conversions.
 */
#include "protocol/DeviceReplies.h"
#include "protocol/IRMessages.h"
#include "IRTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

// The seven bytes that open every message built here; byte 7 then holds the command.
const Bytes header { 0xF0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70 };

// Returns message `index` of an upload, each exactly 128 bytes; the caller keeps index below 24.
Bytes message (const Bytes& all, int index)
{
    return Bytes (all.begin() + index * 128, all.begin() + (index + 1) * 128);
}

// A second, deliberately plain reading of the upload tables: every message is built
// field by field and every checksum is recomputed from scratch.
Bytes referenceUpload (const IRRecord& r, int slot)
{
    // The 2048 sample bytes are padded with 10 zeros to 2058 = 21 × 98, so the last data message
    // reads zeros past the samples.
    Bytes src (2058, 0);
    std::memcpy (src.data(), r.samples, 2048);

    // Each message is the header, the command at byte 7, zeros, and the 0xF7 terminator at byte
    // 127.
    auto frame = [] (juce::uint8 command) {
        Bytes m (128, 0);
        std::copy (header.begin(), header.end(), m.begin());
        m[7] = command;
        m[127] = 0xF7;
        return m;
    };

    // The digest covers the bytes of 512 floats, and its 32 hex characters go at bytes 73..104 of
    // the start message.
    const std::string hex = md5Hex (r.samples, 512).toStdString();
    // The name runs up to its first zero, or over all 48 bytes when it has none.
    size_t nameLength = 0;
    while (nameLength < 48 && r.name[nameLength] != 0)
        ++nameLength;

    Bytes out;
    Bytes start = frame (0x50);
    std::memcpy (&start[25], r.name, nameLength);
    std::memcpy (&start[73], hex.data(), 32);
    out.insert (out.end(), start.begin(), start.end());

    unsigned long total = 0;

    for (int k = 0; k < 21; ++k)
    {
        Bytes m = frame (0x58);
        // The byte offset p is sent as three 7-bit digits; for k = 20, p = 1960 gives 0x00, 0x0F,
        // 0x28.
        const int p = 98 * k;
        m[8] = (juce::uint8) (p / 16384);
        m[9] = (juce::uint8) ((p / 128) % 128);
        m[10] = (juce::uint8) (p % 128);

        for (int g = 0; g < 14; ++g)
        {
            // Byte 11 + g gathers the top bits of group g's seven bytes, the first byte's going
            // into bit 6, because the data bytes below keep only their low seven bits.
            int h = 0;
            for (int b = 0; b < 7; ++b)
                if (src[(size_t) (p + 7 * g + b)] >= 128)
                    h += 1 << (6 - b);
            m[(size_t) (11 + g)] = (juce::uint8) h;

            // For each group the total adds the sum of every byte from the message start through
            // that group, so byte 0 is counted fourteen times and the last group's bytes once.
            unsigned long running = 0;
            for (int i = 0; i < 7 * (g + 1); ++i)
                running += src[(size_t) (p + i)];
            total += running;
        }

        unsigned long s = 0;
        for (int i = 0; i < 98; ++i)
        {
            m[(size_t) (25 + i)] = (juce::uint8) (src[(size_t) (p + i)] % 128);
            s += src[(size_t) (p + i)];
        }

        // The checksum is the plain sum of the 98 raw bytes modulo 16384, sent as two 7-bit
        // digits.
        m[123] = (juce::uint8) ((s % 16384) / 128);
        m[124] = (juce::uint8) (s % 128);
        m[125] = 0;
        m[126] = (juce::uint8) k;
        out.insert (out.end(), m.begin(), m.end());
    }

    Bytes end = frame (0x58);
    // 0x7F in all three offset bytes marks the end rather than a data block; the total goes out as
    // four 7-bit digits, so only its value modulo 2^28 survives, and 0x15 at byte 126 is the count
    // of 21 data messages.
    end[8] = end[9] = end[10] = 0x7F;
    end[11] = (juce::uint8) ((total / 2097152) % 128);
    end[12] = (juce::uint8) ((total / 16384) % 128);
    end[13] = (juce::uint8) ((total / 128) % 128);
    end[14] = (juce::uint8) (total % 128);
    end[25] = (juce::uint8) slot;
    end[125] = 0x00;
    end[126] = 0x15;
    out.insert (out.end(), end.begin(), end.end());

    Bytes finish = frame (0x50);
    // The finish message repeats the name but carries no digest.
    finish[8] = finish[9] = finish[10] = 0x7F;
    std::memcpy (&finish[25], r.name, nameLength);
    out.insert (out.end(), finish.begin(), finish.end());
    return out;
}
} // namespace

TEST (IRUpload, AllZeroRecordGivesTheDocumentedDataEndMessage)
{
    const auto r = irtest::zeroRecord();
    const auto all = buildIRUpload (*r, 6);
    ASSERT_EQ (all.size(), 3072u);

    // With every sample zero the total is zero: 15 bytes through the total, zeros to byte 24, slot
    // 6 at byte 25, zeros to byte 124, then 0x00 0x15 0xF7.
    Bytes expected { 0xF0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x58, 0x7F, 0x7F, 0x7F, 0x00, 0x00, 0x00, 0x00 };
    expected.insert (expected.end(), 10, 0x00);
    expected.push_back (0x06);
    expected.insert (expected.end(), 99, 0x00);
    expected.insert (expected.end(), { 0x00, 0x15, 0xF7 });
    EXPECT_EQ (message (all, 22), expected);

    // Data message k is message 1 + k; with zero samples its group, data and checksum bytes
    // 11..124 are all zero, and byte 126 holds k.
    for (int k = 0; k < 21; ++k)
    {
        const auto m = message (all, 1 + k);
        EXPECT_TRUE (std::all_of (m.begin() + 11, m.begin() + 125, [] (juce::uint8 b) { return b == 0; })) << k;
        EXPECT_EQ (m[126], k);
    }
}

TEST (IRUpload, MatchesAPlainReadingOfTheMessageTablesByteForByte)
{
    for (int seed : { 0, 1, 7 })
    {
        SCOPED_TRACE (seed);
        auto r = irtest::sampleRecord (seed, "Cab-1 (close mic).wav");
        // Push bytes with the top bit set into every position of the groups.
        r->samples[3] = -1.0e-30f;
        r->samples[500] = -123456.789f;
        // Deriving the slot from the seed varies the slot byte between rounds.
        const int slot = seed % irSlotCount;

        const auto all = buildIRUpload (*r, slot);
        const auto expected = referenceUpload (*r, slot);
        ASSERT_EQ (all.size(), expected.size());

        for (int i = 0; i < 24; ++i)
            EXPECT_EQ (message (all, i), message (expected, i)) << "message " << i;

        // No byte inside any SysEx may have its top bit set.
        for (int i = 0; i < 24; ++i)
            for (int j = 1; j < 127; ++j)
                ASSERT_LT (all[(size_t) (i * 128 + j)], 0x80) << "message " << i << " byte " << j;
    }
}

TEST (IRUpload, LastDataMessageCarriesTheTailThenTenZeros)
{
    auto r = irtest::zeroRecord();
    auto* raw = reinterpret_cast<juce::uint8*> (r->samples);
    // Every raw byte has its top bit set, so each group byte that covers real data reads 0x7F.
    for (int i = 0; i < 2048; ++i)
        raw[i] = (juce::uint8) (0x80 | (i % 0x7F));

    // Message 21 is data message k = 20, which starts at p = 1960 and holds the last 88 sample
    // bytes.
    const auto m = message (buildIRUpload (*r, 0), 21);
    EXPECT_EQ (Bytes (m.begin() + 8, m.begin() + 11), (Bytes { 0x00, 0x0F, 0x28 }));

    for (int i = 0; i < 88; ++i)
        EXPECT_EQ (m[(size_t) (25 + i)], raw[1960 + i] & 0x7F) << i;

    for (int i = 88; i < 98; ++i)
        EXPECT_EQ (m[(size_t) (25 + i)], 0) << i;

    // 88 data bytes fill groups 0..11 and the first 4 bytes of group 12; group 13 is
    // only padding.
    for (int g = 0; g < 12; ++g)
        EXPECT_EQ (m[(size_t) (11 + g)], 0x7F);
    EXPECT_EQ (m[23], 0x78);
    EXPECT_EQ (m[24], 0x00);
    // Byte 125 is zero and byte 126 is the block index, 20.
    EXPECT_EQ (Bytes (m.begin() + 125, m.begin() + 127), (Bytes { 0x00, 0x14 }));
}

TEST (IRUpload, NamesAreCopiedToTheirEndAndNeverCarryEightBitBytes)
{
    struct Case
    {
        const char* utf8;
        const char* sent;
    };
    // Each non-ASCII character becomes a single '?', however many UTF-8 bytes it takes.
    const Case cases[] = {
        { "MyCab.wav", "MyCab.wav" },
        { "Caf\xc3\xa9 \xe2\x82\xac 4x12.wav", "Caf? ? 4x12.wav" },
        { "\xf0\x9f\x8e\xb8.wav", "?.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sent);
        auto r = irtest::zeroRecord();
        setIRField (r->name, juce::String::fromUTF8 (c.utf8));
        setIRField (r->displayName, "renamed");
        const auto all = buildIRUpload (*r, 1);
        const size_t n = std::strlen (c.sent);

        // The name appears in start message 0 and finish message 23, zero-filled up to byte 73.
        for (int index : { 0, 23 })
        {
            const auto m = message (all, index);
            EXPECT_EQ (std::string (m.begin() + 25, m.begin() + 25 + (long) n), c.sent);
            EXPECT_TRUE (std::all_of (m.begin() + 25 + (long) n, m.begin() + 73, [] (juce::uint8 b) { return b == 0; }));
        }
    }

    auto r = irtest::zeroRecord();
    // A 47-character name leaves byte 72 as its terminator, just before the digest at byte 73.
    setIRField (r->name, juce::String::repeatedString ("x", 47));
    auto m = message (buildIRUpload (*r, 1), 0);
    EXPECT_TRUE (std::all_of (m.begin() + 25, m.begin() + 72, [] (juce::uint8 b) { return b == 'x'; }));
    EXPECT_EQ (m[72], 0);
    EXPECT_EQ (std::string (m.begin() + 73, m.begin() + 105), md5Hex (r->samples, 512).toStdString());

    // A name field read from a file may have no terminator: exactly 48 bytes are sent,
    // and stray UTF-8 bytes become '?' as well.
    std::memset (r->name, 'y', sizeof (r->name));
    r->name[10] = (char) 0xA9;
    r->name[47] = (char) 0xC3;
    m = message (buildIRUpload (*r, 1), 23);
    EXPECT_EQ (std::string (m.begin() + 25, m.begin() + 73),
               std::string (10, 'y') + "?" + std::string (36, 'y') + "?");
    // The finish message has no digest, so byte 73, just past the 48 name bytes, is zero.
    EXPECT_EQ (m[73], 0);
}

TEST (IRReplies, UploadRepliesMatchBySizeMarkerAndCommand)
{
    const auto all = buildIRUpload (*irtest::zeroRecord(), 0);
    const juce::MidiMessage start (all.data(), 128), data (all.data() + 128, 128);

    auto reply = [] (juce::uint8 command, juce::uint8 marker, int size) {
        Bytes b (header);
        b.push_back (command);
        b.resize ((size_t) size - 1, 0);
        b[11] = marker;
        b.push_back (0xF7);
        return juce::MidiMessage (b.data(), (int) b.size());
    };

    // A reply gives 0 only when it is 13 bytes long, has 0x66 at byte 11 and repeats the command
    // of the message it answers, 0x50 for start and 0x58 for data; any mismatch, or a message that
    // is not SysEx, gives -1.
    EXPECT_EQ (checkIRUploadReply (reply (0x50, 0x66, 13), start), 0);
    EXPECT_EQ (checkIRUploadReply (reply (0x58, 0x66, 13), data), 0);
    EXPECT_EQ (checkIRUploadReply (reply (0x58, 0x66, 13), start), -1);
    EXPECT_EQ (checkIRUploadReply (reply (0x50, 0x65, 13), start), -1);
    EXPECT_EQ (checkIRUploadReply (reply (0x50, 0x66, 14), start), -1);
    EXPECT_EQ (checkIRUploadReply (juce::MidiMessage::controllerEvent (1, 71, 3), start), -1);
}

TEST (IRVolume, MessagesRepliesAndValues)
{
    const juce::uint8 volumes[8] = { 0, 37, 50, 100, 1, 99, 255, 64 };
    // Header, command 0x0F, 0x01 for a write, the eight volumes, then 0xF7; 255 is sent as 0x64,
    // so volumes above 100 are clamped.
    const Bytes expectedWrite { 0xF0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x0F, 0x01,
                                0x00, 0x25, 0x32, 0x64, 0x01, 0x63, 0x64, 0x40, 0xF7 };
    EXPECT_EQ (buildIRVolumeMessage (volumes, irVolumeWrite), expectedWrite);

    Bytes expectedRead (expectedWrite);
    // A read sends 0x00 in place of the write flag and zero for every volume, and takes nullptr
    // for the volumes.
    expectedRead[8] = 0;
    std::fill (expectedRead.begin() + 9, expectedRead.begin() + 17, 0);
    EXPECT_EQ (buildIRVolumeMessage (nullptr, irVolumeRead), expectedRead);

    // Any 18-byte answer counts and reaches the callback; nothing else does.
    int calls = 0;
    bool answered = false;
    juce::uint8 got[8] = {};
    ostravel::KIV_MIDI_IO::SendData request;
    request.callback = [&] (const DeviceReply& reply) {
        ++calls;

        if (const auto* answer = reply.as<Reply::IRVolumes>())
        {
            answered = true;
            std::copy (answer->volumes.begin(), answer->volumes.end(), got);
        }
    };

    Bytes answer (expectedWrite);
    // Byte 7 is changed so the reply differs from the request in its command byte.
    answer[7] = 0x33;
    EXPECT_EQ (checkIRVolumeReply (juce::MidiMessage (answer.data(), 18), &request), 0);
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (answered) << "the answer reaches the callback as the unit's volumes";
    EXPECT_EQ (Bytes (got, got + 8), (Bytes { 0x00, 0x25, 0x32, 0x64, 0x01, 0x63, 0x64, 0x40 }));

    Bytes shorter (answer.begin(), answer.begin() + 16);
    shorter.push_back (0xF7);
    // A 17-byte answer is refused and never reaches the callback, so calls stays at 1.
    EXPECT_EQ (checkIRVolumeReply (juce::MidiMessage (shorter.data(), 17), &request), -1);
    EXPECT_EQ (calls, 1);

    struct Knob
    {
        double value;
        juce::uint8 byte;
    };
    // Fractions are dropped and results clamped to 0..100: 37.9 gives 37, 99.999 gives 99, -3
    // gives 0 and 140 gives 100.
    for (const auto& k : { Knob { 0.0, 0x00 }, Knob { 37.9, 0x25 }, Knob { 50.0, 0x32 }, Knob { 100.0, 0x64 },
                           Knob { 99.999, 99 }, Knob { -3.0, 0 }, Knob { 140.0, 100 } })
        EXPECT_EQ (irVolumeFromKnob (k.value), k.byte) << k.value;

    // The texts fit a straight line from -6 dB at 0 to +6 dB at 100: 37 gives -6 + 12 × 0.37 =
    // -1.56, shown to one decimal as -1.6dB.
    EXPECT_EQ (irVolumeText (0), "-6.0dB");
    EXPECT_EQ (irVolumeText (50), "0.0dB");
    EXPECT_EQ (irVolumeText (100), "6.0dB");
    EXPECT_EQ (irVolumeText (37), "-1.6dB");
}
