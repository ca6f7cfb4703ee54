/*
 * Checks that MidiByteStream turns raw MIDI bytes into whole messages however the bytes are split
 * across feed calls. The parse helper feeds the input in slices of a chosen size and copies out
 * each message the callback delivers. The table test runs every case with slices of 1, 2, 3 and
 * 512 bytes. A second test covers a SysEx longer than maxSysExBytes and what reset does to a
 * half-read message.
 */
#include <sim/MidiByteStream.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

// The last slice is shorter when pieceSize does not divide the input: 8 bytes in pieces of 3 gives
// 3, 3, 2. A stream that keeps its state across calls gives the same list for every size.
std::vector<Bytes> parse (const Bytes& input, size_t pieceSize)
{
    MidiByteStream stream;
    std::vector<Bytes> out;

    for (size_t at = 0; at < input.size(); at += pieceSize)
        stream.feed (input.data() + at, std::min (pieceSize, input.size() - at), [&] (const juce::MidiMessage& m) {
            out.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());
        });

    return out;
}
} // namespace

TEST (MidiByteStream, CutsACableIntoWholeMessagesHoweverTheReadsFall)
{
    struct Case
    {
        const char* what;
        Bytes input;
        std::vector<Bytes> expected;
    };

    // Running status repeats the last channel status, so b0 then 15 41 gives b0 15 41; c0 takes
    // one data byte, so 05 and 06 become two messages. A SysEx clears running status, so the later
    // 15 41 is dropped. f6 takes no data, so the 10 after it is dropped.
    const Case cases[] = {
        { "a request and a control change",
          { 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x06, 0x05, 0xf7, 0xb0, 0x14, 0x40 },
          { { 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x06, 0x05, 0xf7 }, { 0xb0, 0x14, 0x40 } } },
        { "running status",
          { 0xb0, 0x14, 0x40, 0x15, 0x41, 0xc0, 0x05, 0x06 },
          { { 0xb0, 0x14, 0x40 }, { 0xb0, 0x15, 0x41 }, { 0xc0, 0x05 }, { 0xc0, 0x06 } } },
        { "a clock inside a SysEx comes out where it fell",
          { 0xf0, 0x01, 0xf8, 0x02, 0xf7 },
          { { 0xf8 }, { 0xf0, 0x01, 0x02, 0xf7 } } },
        { "a SysEx cut off by a new status is lost; the new message is not",
          { 0xf0, 0x01, 0x02, 0x90, 0x3c, 0x7f },
          { { 0x90, 0x3c, 0x7f } } },
        { "data bytes with no status and a stray end are dropped",
          { 0x14, 0x40, 0xf7, 0x15, 0xc0, 0x07 },
          { { 0xc0, 0x07 } } },
        { "a SysEx ends running status",
          { 0xb0, 0x14, 0x40, 0xf0, 0x7e, 0xf7, 0x15, 0x41 },
          { { 0xb0, 0x14, 0x40 }, { 0xf0, 0x7e, 0xf7 } } },
        { "system common messages",
          { 0xf2, 0x01, 0x02, 0xf3, 0x05, 0xf6, 0x10 },
          { { 0xf2, 0x01, 0x02 }, { 0xf3, 0x05 }, { 0xf6 } } },
    };

    for (auto& c : cases)
        for (size_t piece : { (size_t) 1, (size_t) 2, (size_t) 3, (size_t) 512 })
            EXPECT_EQ (parse (c.input, piece), c.expected) << c.what << ", read " << piece << " bytes at a time";
}

TEST (MidiByteStream, ASysExThatNeverEndsIsDroppedAndTheStreamRecovers)
{
    Bytes input { 0xf0 };
    // The data run exceeds maxSysExBytes by ten, so that SysEx must be discarded while the next f0
    // 22 f7 still comes out whole.
    input.insert (input.end(), MidiByteStream::maxSysExBytes + 10, 0x11);
    input.push_back (0xf7);
    input.insert (input.end(), { 0xf0, 0x22, 0xf7 });

    const auto out = parse (input, 4096);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0], (Bytes { 0xf0, 0x22, 0xf7 }));

    // A reset between reads forgets a half-read message, as after an unplug.
    MidiByteStream stream;
    std::vector<Bytes> got;
    auto collect = [&] (const juce::MidiMessage& m) { got.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize()); };
    const Bytes first { 0xf0, 0x01, 0x02 }, second { 0x03, 0xf7, 0xb0, 0x01, 0x02 };
    stream.feed (first.data(), first.size(), collect);
    // After reset, 03 f7 belongs to no open SysEx and is dropped, while b0 01 02 is complete.
    stream.reset();
    stream.feed (second.data(), second.size(), collect);
    EXPECT_EQ (got, (std::vector<Bytes> { { 0xb0, 0x01, 0x02 } }));
}
