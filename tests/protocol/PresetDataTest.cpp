/*
 * Tests PresetData, the store of 128 preset rows that each hold a 90-byte dump. It checks how an
 * index becomes a bank-and-letter number, how the 32-byte name field is decoded to text and
 * written from text, and how dumps land in their row. It also checks the free helpers that scale
 * percentages, format the tempo and spread a parameter block over the controller table by control
 * identity.
 */
#include "ProtocolTestSupport.h"

using namespace protocol_test;

namespace
{
// Clears the whole 32-byte field before copying at most 32 bytes, so a shorter field leaves zeros
// behind it.
void setName (PresetData& store, int index, const Bytes& field)
{
    std::memset (store.presets[index] + PresetData::nameOffset, 0, 32);
    std::memcpy (store.presets[index] + PresetData::nameOffset, field.data(), juce::jmin<size_t> (32, field.size()));
}
} // namespace

TEST (PresetData, NumberTextsFollowBankAndLetter)
{
    const struct
    {
        int index;
        const char* text;
    } cases[] = {
        { 0, "01 A. " },
        { 1, "01 B. " },
        { 3, "01 D. " },
        { 4, "02 A. " },
        { 5, "02 B. " },
        { 38, "10 C. " },
        { 127, "32 D. " },
    };

    // Index 38 is bank 38/4+1 = 10 and letter 38%4 = 2 = C; an empty name leaves the number text
    // with its trailing space, and an index outside 0-127 gives an empty string.
    PresetData store;

    for (auto& c : cases)
    {
        EXPECT_EQ (PresetData::getPresetNumberText (c.index), juce::String (c.text)) << c.index;
        EXPECT_EQ (store.getPresetName (c.index, false), juce::String (c.text)) << "empty name";
    }

    EXPECT_EQ (store.getPresetName (-1, false), juce::String());
    EXPECT_EQ (store.getPresetName (128, true), juce::String());
}

TEST (PresetData, NamesStopAtTheFirstZeroAndNeverReadPast32Bytes)
{
    PresetData store;

    // 32 non-zero bytes and a non-zero byte right behind them in the block.
    setName (store, 0, Bytes (32, 'N'));
    // The byte right after the name field is made nonzero, so reading past 32 bytes would show up
    // as an extra character.
    store.presets[0][PresetData::blockOffset] = 'X';
    EXPECT_EQ (store.getPresetName (0, false), "01 A. " + juce::String::repeatedString ("N", 32));

    // The bytes after the first zero ("hid") are not part of the name.
    setName (store, 5, { 'A', 'b', 'c', 0, 'h', 'i', 'd' });
    EXPECT_EQ (store.getPresetName (5, false), juce::String ("02 B. Abc"));

    // UTF-8 is read as UTF-8.
    setName (store, 2, { 'C', 'a', 'f', 0xc3, 0xa9 });
    EXPECT_EQ (store.getPresetName (2, false), juce::String ("01 C. ") + juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
}

TEST (PresetData, MalformedUtf8CostsOneReplacementPerBadByte)
{
    // U+FFFD, the replacement character each bad byte turns into.
    const juce::String bad = juce::String::charToString ((juce::juce_wchar) 0xfffd);

    const struct
    {
        Bytes field;
        juce::String expected;
    } cases[] = {
        // A lead byte in the last position must not pull in the parameter block.
        { Bytes (31, 'a'), juce::String::repeatedString ("a", 31) },
        { { 'a', 0xc3 }, "a" + bad },
        { { 0xe2, 0x82, 'x' }, bad + bad + "x" },
        { { 0x80, 'y' }, bad + "y" },
        { { 0xc0, 0xaf }, bad + bad },             // overlong '/'
        { { 0xed, 0xa0, 0x80 }, bad + bad + bad }, // a surrogate
        { { 0xff, 0xfe }, bad + bad },
    };

    // Every byte of an invalid or cut-off sequence costs one replacement: E2 82 before 'x' gives
    // two, the overlong C0 AF two, and the surrogate ED A0 80 three.
    for (auto& c : cases)
        EXPECT_EQ (PresetData::decodeName (c.field.data(), (int) c.field.size()), c.expected);

    Bytes lastIsLead (32, 'a');
    lastIsLead[31] = 0xf0;
    Bytes withBlock = lastIsLead;
    withBlock.insert (withBlock.end(), { 0x90, 0x80, 0x80 }); // would complete it if read on
    // The length argument of 32 stops decoding at the lead byte, so the continuation bytes after
    // it are never read.
    EXPECT_EQ (PresetData::decodeName (withBlock.data(), 32), juce::String::repeatedString ("a", 31) + bad);
}

TEST (PresetData, StoredNamesAreSevenBitAndCutTo32Characters)
{
    const struct
    {
        juce::String text;
        std::string stored;
    } cases[] = {
        { "Clean", "Clean" },
        { juce::String::repeatedString ("x", 40), std::string (32, 'x') },
        { juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x82\xac")), "Caf? ?" },
        // 31 ASCII characters and a two-byte one at the end: one '?', not a split sequence.
        { juce::String::repeatedString ("b", 31) + juce::String (juce::CharPointer_UTF8 ("\xc3\xa9z")), std::string (31, 'b') + "?" },
        { "Tab\there", "Tab?here" },
    };

    PresetData store;

    for (auto& c : cases)
    {
        // Each character outside 7-bit ASCII, or a control character such as tab, becomes one '?'.
        // "Café €" becomes "Caf? ?", and 31 'b' + é + z is cut to 32 bytes after the replacement,
        // dropping the z.
        ASSERT_TRUE (store.setStoredName (7, c.text));
        Bytes expected (32, 0);
        std::memcpy (expected.data(), c.stored.data(), c.stored.size());

        const Bytes field (store.presets[7] + PresetData::nameOffset, store.presets[7] + PresetData::nameOffset + 32);
        EXPECT_EQ (field, expected) << c.text;
        EXPECT_TRUE (std::all_of (field.begin(), field.end(), [] (juce::uint8 b) { return b < 0x80; }));
    }

    // Indices outside 0-127 are refused rather than written.
    EXPECT_FALSE (store.setStoredName (128, "x"));
    EXPECT_FALSE (store.setStoredName (-1, "x"));
}

TEST (PresetData, DumpsAreStoredInTheRowOfTheirMaskedIndex)
{
    PresetData store;
    const auto dump = makeDump (0x07, 0x85, "Five", 3);

    // The dump's index byte 0x85 keeps only its low 7 bits, 0x05, so it goes to row 5.
    EXPECT_EQ (store.storeDump (dump.data(), (int) dump.size()), 5);
    EXPECT_EQ (0, std::memcmp (store.presets[5], dump.data(), 90));
    EXPECT_EQ (store.getPresetName (5, false), juce::String ("02 B. Five"));

    // One byte short of a dump, or no data at all, returns -1.
    EXPECT_EQ (store.storeDump (dump.data(), 89), -1);
    EXPECT_EQ (store.storeDump (nullptr, 90), -1);

    const auto block = store.getParameterBlock (5);
    // The 48-byte parameter block is bytes 41-88 of the dump.
    EXPECT_EQ (0, std::memcmp (&block, dump.data() + 41, 48));
}

TEST (PresetData, PercentScaling)
{
    const struct
    {
        int percent;
        int midi;
    } cases[] = {
        { 0, 0 }, { 1, 1 }, { 2, 2 }, { 50, 63 }, { 79, 100 }, { 99, 125 }, { 100, 127 }, { 101, 0 }, // 128 masked
        { 200, 126 },                                                                                 // 254 masked
    };

    // The cases fit percent * 127 / 100 truncated and then cut to 7 bits: 99 gives 125.73, so 125,
    // and 200 gives 254, so 126.
    for (auto& c : cases)
        EXPECT_EQ (scalePercentToMidi ((juce::uint8) c.percent), c.midi) << c.percent;
}

TEST (PresetData, TempoText)
{
    const struct
    {
        int valid, high, low;
        const char* text;
    } cases[] = {
        { 1, 0, 120, "120 Bpm" },
        { 1, 1, 0, "128 Bpm" },
        { 5, 3, 96, "480 Bpm" },
        { 0, 0, 120, "- - Bpm" },
        { 0, 1, 5, "- - Bpm" },
    };

    for (auto& c : cases)
    {
        SDevCtrl block {};
        block.bpmValid = (juce::uint8) c.valid;
        block.bpmHigh = (juce::uint8) c.high;
        block.bpmLow = (juce::uint8) c.low;
        // The tempo is high * 128 + low (3 * 128 + 96 = 480); any nonzero valid byte counts, and 0
        // gives "- -" whatever the other bytes hold.
        EXPECT_EQ (getTempoText (block), juce::String (c.text));
    }
}

TEST (PresetData, ParameterBlockFillsLiveValues)
{
    SDevCtrl block {};
    block.delayEnable = 1;
    block.delayLevel = 100;
    block.delayTime = 50;
    block.delayRepeat = 1;
    block.reverbMode = 3;
    block.routing = 2;
    block.distGain = 80;
    block.odEnable = 0x85; // unscaled, masked
    block.cabMode = 6;
    block.boostLevel = 90; // not a percentage here
    block.boostPvb = 1;
    block.reserved21 = 33;
    block.bpmValid = 1;

    const struct
    {
        int controlId;
        int value;
    } expected[] = {
        { 28, 1 },
        { 82, 127 },
        { 30, 63 },
        { 31, 1 },
        { 37, 3 },
        { 11, 2 },
        { 21, 101 },
        { 111, 5 },
        { 71, 6 },
        { 103, 90 },
        { 104, 1 },
        { 36, 0 },
    };

    DynamicMidiCC table;
    // Percent fields are scaled (delayLevel 100 → 127, delayTime 50 → 63, distGain 80 → 101),
    // while the mode and enable bytes are copied with only their low 7 bits kept (0x85 → 5).
    applyParameterBlock (block, table);

    for (auto& e : expected)
        EXPECT_EQ (table.findEntryOfControl (e.controlId)->value, e.value) << "control " << e.controlId;

    // Nothing answers to controller 70 in the factory table: byte 21 is dropped.
    for (int i = 0; i < table.count; ++i)
        EXPECT_NE (table.entries[i].value, 33) << table.entries[i].name;

    // Values follow the control's identity wherever the user moved its number, even
    // onto a number the block's layout once tied to another byte.
    DynamicMidiCC moved;
    // Controller numbers are moved, but the values are still found by control identity, so they
    // must come out unchanged.
    moved.findEntryOfControl (82)->controller = 70; // Delay Level now answers to 70
    moved.findEntryOfControl (104)->controller = 40;
    applyParameterBlock (block, moved);

    for (auto& e : expected)
        EXPECT_EQ (moved.findEntryOfControl (e.controlId)->value, e.value) << "control " << e.controlId << " after the move";
}
