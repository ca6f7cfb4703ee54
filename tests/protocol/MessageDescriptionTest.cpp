// Every message of the unit's catalogue in words, as the MIDI monitor lists it, and
// the requests as the status line names them while the unit keeps silent.
#include "ProtocolTestSupport.h"
#include "ir/IRTestSupport.h"

#include <protocol/IRMessages.h>
#include <protocol/MessageDescription.h>

using namespace protocol_test;
using T = KivMidiTransmission;

namespace
{
// Shorthands for the two directions used throughout the cases.
constexpr auto toUnit = MidiDirection::toUnit;
constexpr auto fromUnit = MidiDirection::fromUnit;

/** Presets 01 A. "Clean" and 02 B. "Lead" stored, the others nameless; Delay Time
    (control 30) moved to controller 20. */
struct EditorState
{
    EditorState()
    {
        t.storeDump (makeDump (0x07, 0, "Clean", 3).data(), PresetData::dumpSize);
        t.storeDump (makeDump (0x07, 5, "Lead", 9).data(), PresetData::dumpSize);
        // Looked up by control identity; control 30 (Delay Time) now answers to controller 20, so
        // with this state CC 20 carries its name and CC 30 carries none.
        t.findEntryOfControl (30)->controller = 20;
    }

    T t;
};

// Zero-pads the name into the 32-byte field the rename request takes.
Bytes nameField (const char* name)
{
    Bytes field (32, 0);
    std::memcpy (field.data(), name, strlen (name));
    return field;
}

/** Message `index` (0-23) of an upload of `name` into slot `slot`. */
Bytes uploadMessage (const char* name, int slot, int index)
{
    // The whole upload is split into equal messages of irUploadMessageSize; index 6 starts at byte
    // 6 * irUploadMessageSize.
    const auto all = buildIRUpload (*irtest::sampleRecord (4, name), slot);
    const auto begin = all.begin() + index * irUploadMessageSize;
    return Bytes (begin, begin + irUploadMessageSize);
}

// Returns std::string so that gtest prints mismatches as text; with state null the descriptions
// fall back to factory names, as the second test shows.
std::string describe (const Bytes& b, MidiDirection direction, const T* state)
{
    return describeMidiMessage (b.data(), (int) b.size(), direction, state).toStdString();
}
} // namespace

TEST (MessageDescription, EveryMessageOfTheCatalogueInWords)
{
    EditorState state;
    // The factory controller table is used as the write request's content; its description names
    // the channel omni.
    SDevCtrlCC table {};
    DynamicMidiCC().getMidiCCData (table);
    // Eight different volumes, so the expected text also proves they are listed in order.
    const juce::uint8 volumes[8] = { 10, 20, 30, 40, 50, 60, 70, 80 };
    const auto buildVolumes = [] (const juce::uint8* v, juce::uint8 op) {
        const auto m = buildIRVolumeMessage (v, op);
        return Bytes (m.begin(), m.end());
    };

    // First byte 1 is described as channel 2, so channels are shown counted from 1.
    Bytes unitTable (38, 0x10);
    unitTable[0] = 1;

    struct Case
    {
        // Direction picks which catalogue applies: a dump sent to the unit or a write request
        // coming from it falls back to the plain SysEx length text.
        MidiDirection direction;
        Bytes bytes;
        std::string expected;
    };

    // Index 12 is bank 12/4+1 = 04, letter 12%4 = 0 = A, and is nameless, so only the number
    // appears; index 5 is 02 B., stored as Lead, so its name follows. Of the 24 upload messages
    // the first and last name the record and message 23 gives the slot counted from 1 (slot 2
    // shows as 3). A status reply with too few bytes, or an upload acknowledgement with one byte
    // changed, is only described by its length; control characters in a dump's name show as '?'.
    const Case cases[] = {
        // The editor's requests.
        { toUnit, T::makeVersionMessage(), "read firmware version" },
        { toUnit, T::makeReadMidiCCMessage(), "read controller table" },
        { toUnit, T::makeWriteMidiCCMessage (table), "write controller table, channel omni" },
        { toUnit, T::makeReadPresetMessage (12), "read preset 12 (04 A.)" },
        { toUnit, T::makeReadPresetMessage (5), "read preset 5 (02 B. Lead)" },
        { toUnit, state.t.makeWritePresetMessage (5), "write preset 02 B. Lead" },
        { toUnit, T::makeRenameMessage (5, nameField ("Big Room").data()), "rename preset 02 B. to \"Big Room\"" },
        { toUnit, T::makeReadCurrentSettingsMessage(), "read current settings" },
        { toUnit, T::makeStatusMessage (0x01, 0, 0), "ask mode" },
        { toUnit, T::makeStatusMessage (0x02, 0, 0), "ask chain routing" },
        { toUnit, T::makeStatusMessage (0x06, 0, 5), "read global settings" },
        { toUnit, T::makeStatusMessage (0x06, 1, 9), "write global settings = 9" },
        { toUnit, T::makeStatusMessage (0x07, 1, 3), "write expression pedal settings = 3" },
        { toUnit, T::makeSavePresetMessage (2), "save current settings to preset 01 C." },
        { toUnit, T::makeStatusMessage (0x09, 0, 0), "status request, sub 09" },
        { toUnit, buildVolumes (nullptr, irVolumeRead), "read IR volumes" },
        { toUnit, buildVolumes (volumes, irVolumeWrite), "write IR volumes 10 20 30 40 50 60 70 80" },
        { toUnit, uploadMessage ("Green 4x12", 2, 0), "IR upload 1 / 24 (Green 4x12)" },
        { toUnit, uploadMessage ("Green 4x12", 2, 6), "IR upload 7 / 24" },
        { toUnit, uploadMessage ("Green 4x12", 2, 22), "IR upload 23 / 24, slot 3" },
        { toUnit, uploadMessage ("Green 4x12", 2, 23), "IR upload 24 / 24 (Green 4x12)" },
        { toUnit, hex ("B0 14 40"), "CC 20 = 64 (Delay Time)" },
        { toUnit, hex ("B0 1E 40"), "CC 30 = 64" },
        { toUnit, hex ("B2 07 64"), "CC 7 = 100 (Volume Pedal), channel 3" },
        { toUnit, hex ("C0 05"), "program change 02 B. Lead" },
        { toUnit, hex ("C0 0C"), "program change 04 A." },
        { toUnit, hex ("90 3C 64"), "note on 60, velocity 100" },
        { toUnit, hex ("E0 00 40"), "pitch bend 8192" },

        // The unit's replies and what it sends on its own.
        { fromUnit, deviceMessage (0x10, 0x03, {}), "firmware version 3" },
        { fromUnit, deviceMessage (0x70, 0x01, unitTable), "controller table, channel 2" },
        { fromUnit, deviceMessage (0x70, 0x02, {}), "controller table write acknowledged" },
        { fromUnit, makeDump (0x07, 0, "Clean", 1), "preset dump 01 A. Clean" },
        { fromUnit, makeDump (0x27, 5, "Lead", 1), "current settings (02 B. Lead)" },
        { fromUnit, deviceMessage (0x70, 0x08, { 5, 0 }), "preset write acknowledged 02 B. Lead" },
        { fromUnit, deviceMessage (0x70, 0x20, { 12, 0 }), "preset rename acknowledged 04 A." },
        { fromUnit, deviceMessage (0x70, 0x05, { 1, 0, 0, 0, 0 }), "mode: manual" },
        { fromUnit, deviceMessage (0x70, 0x05, { 1, 1, 5, 0, 0 }), "mode: preset 02 B. Lead" },
        { fromUnit, deviceMessage (0x70, 0x05, { 2, 2, 0, 0, 0 }), "chain routing: split" },
        { fromUnit, deviceMessage (0x70, 0x05, { 2, 0, 0, 0, 0 }), "chain routing: joined" },
        { fromUnit, deviceMessage (0x70, 0x05, { 6, 0, 5, 0, 0 }), "global settings = 5" },
        { fromUnit, deviceMessage (0x70, 0x05, { 7, 0, 2, 0, 0 }), "expression pedal settings = 2" },
        { fromUnit, deviceMessage (0x70, 0x05, { 8, 1, 2, 0, 0 }), "preset save acknowledged 01 C." },
        { fromUnit, deviceMessage (0x70, 0x0f, { 0, 50, 50, 50, 50, 50, 50, 50, 50 }), "IR volumes 50 50 50 50 50 50 50 50" },
        { fromUnit, deviceMessage (0x70, 0x58, { 0x00, 0x03, 0x6a, 0x66 }), "IR upload 7 / 24 acknowledged" },
        { fromUnit, deviceMessage (0x70, 0x50, { 0x7f, 0x7f, 0x7f, 0x66 }), "IR upload 24 / 24 acknowledged" },
        { fromUnit, hex ("B0 1F 40"), "CC 31 = 64 (Delay Repeat)" },

        // Anything else, and the catalogue's messages out of shape or going the wrong way.
        { fromUnit, {}, "unknown" },
        { fromUnit, hex ("F8"), "unknown" },
        { toUnit, hex ("B0 1F"), "unknown" },
        { toUnit, hex ("B0 9F 40"), "unknown" },
        { fromUnit, deviceMessage (0x70, 0x05, { 1, 0, 0 }), "SysEx, 12 bytes" },
        { fromUnit, state.t.makeWritePresetMessage (5), "SysEx, 90 bytes" },
        { toUnit, makeDump (0x07, 0, "Clean", 1), "SysEx, 90 bytes" },
        { toUnit, hex ("F0 7E 7F 06 01 F7"), "SysEx, 6 bytes" },
        { toUnit, hex ("F0 00 11 22 20 00 70 06 F7"), "SysEx, 9 bytes" },
        { toUnit, hex ("F0 00 11 22 21 00 70 00 F7"), "SysEx, 9 bytes" },
        { fromUnit, deviceMessage (0x70, 0x58, { 0x00, 0x03, 0x6b, 0x66 }), "SysEx, 13 bytes" },
        { fromUnit, makeDump (0x07, 1, "Bad\tName\nX", 1), "preset dump 01 B. Bad?Name?X" },
    };

    // A failure prints the message in hex, which tells the failing case apart.
    for (const auto& c : cases)
        EXPECT_EQ (describe (c.bytes, c.direction, &state.t), c.expected) << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
}

TEST (MessageDescription, WithoutTheEditorsStateTheFactoryNamesAndNoPresetNamesAreUsed)
{
    // Without state, CC 30 keeps its factory name Delay Time.
    EXPECT_EQ (describe (hex ("B0 1E 40"), toUnit, nullptr), "CC 30 = 64 (Delay Time)");
    // Without state, preset names are left out even for index 5, so only the number text remains.
    EXPECT_EQ (describe (hex ("C0 05"), fromUnit, nullptr), "program change 02 B.");
    EXPECT_EQ (describe (T::makeReadPresetMessage (5), toUnit, nullptr), "read preset 5 (02 B.)");

    // A dump names itself whatever the editor has stored.
    EXPECT_EQ (describe (makeDump (0x07, 5, "Solo", 1), fromUnit, nullptr), "preset dump 02 B. Solo");
}

TEST (MessageDescription, TheTempoIsNamedAtTheLastOfItsFourControllerMessages)
{
    struct Case
    {
        double tempo;
        const char* expectedLast;
    };

    // The tempo is complete only at the fourth message, CC 38; the bounds 40 and 480 BPM give its
    // extreme values 0 and 127.
    for (const auto& c : { Case { 120.0, "CC 38 = 34 (Tap Value L), tempo 120 BPM" }, Case { 40.0, "CC 38 = 0 (Tap Value L), tempo 40 BPM" },
                           Case { 480.0, "CC 38 = 127 (Tap Value L), tempo 480 BPM" } })
    {
        // The describer remembers earlier controller messages, so each tempo gets a fresh one.
        MidiStreamDescriber describer;
        juce::StringArray texts;

        for (const auto& m : T::makeTempoMessages (c.tempo, 0))
            texts.add (describer.describe (m.getRawData(), m.getRawDataSize(), toUnit));

        ASSERT_EQ (texts.size(), 4);
        EXPECT_EQ (texts[0], "CC 98 = 6 (BPM)");
        EXPECT_EQ (texts[1], "CC 99 = 38");
        // The third message's value is not pinned down here, only that it is CC 6.
        EXPECT_TRUE (texts[2].startsWith ("CC 6 = ")) << texts[2];
        EXPECT_EQ (texts[3], c.expectedLast);
    }

    // The value without the parameter selected first is no tempo, and each direction
    // keeps its own half.
    MidiStreamDescriber describer;
    const auto low = hex ("B0 26 10");
    EXPECT_EQ (describer.describe (low.data(), 3, toUnit), "CC 38 = 16 (Tap Value L)");

    // Only the three messages other than CC 38 go in, marked as coming from the unit, which primes
    // the fromUnit side alone.
    for (const auto& m : T::makeTempoMessages (120.0, 0))
        if (m.getControllerNumber() != 38)
            describer.describe (m.getRawData(), m.getRawDataSize(), fromUnit);

    EXPECT_EQ (describer.describe (low.data(), 3, toUnit), "CC 38 = 16 (Tap Value L)");
    EXPECT_TRUE (describer.describe (low.data(), 3, fromUnit).contains ("tempo"));
}

TEST (MessageDescription, TheStatusLineNamesEveryRequestTheEditorWaitsFor)
{
    EditorState state;
    SDevCtrlCC table {};
    DynamicMidiCC().getMidiCCData (table);
    const auto volumes = buildIRVolumeMessage (nullptr, irVolumeRead);

    // The status line names requests by kind without the editor's state: index 4 is 02 A. Reads
    // and writes of global settings share one text, and anything that is not a known request,
    // including an empty message, is "a reply".
    const struct
    {
        Bytes request;
        const char* expected;
    } cases[] = {
        { T::makeReadMidiCCMessage(), "the controller table" },
        { T::makeWriteMidiCCMessage (table), "writing the controller table" },
        { T::makeVersionMessage(), "the firmware version" },
        { T::makeReadPresetMessage (4), "reading preset 02 A." },
        { state.t.makeWritePresetMessage (5), "writing preset 02 B." },
        { T::makeRenameMessage (5, nameField ("x").data()), "renaming preset 02 B." },
        { T::makeReadCurrentSettingsMessage(), "the current settings" },
        { T::makeStatusMessage (0x01, 0, 0), "the unit's mode" },
        { T::makeStatusMessage (0x02, 0, 0), "the chain's routing" },
        { T::makeStatusMessage (0x06, 1, 4), "the global settings" },
        { T::makeStatusMessage (0x07, 0, 0), "the expression pedal settings" },
        { T::makeSavePresetMessage (6), "storing preset 02 C." },
        { T::makeStatusMessage (0x0a, 0, 0), "the unit's status" },
        { Bytes (volumes.begin(), volumes.end()), "the I.R. volumes" },
        { uploadMessage ("Cab", 0, 0), "an impulse response upload" },
        { uploadMessage ("Cab", 0, 22), "an impulse response upload" },
        { hex ("B0 07 64"), "a reply" },
        { hex ("F0 00 11 F7"), "a reply" },
        { {}, "a reply" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describeAwaitedRequest (c.request.data(), (int) c.request.size()), juce::String (c.expected))
            << juce::String::toHexString (c.request.data(), (int) c.request.size());
}

TEST (MessageDescription, FiltersTellSysExFromChannelMessages)
{
    // Only the first byte decides: 0xF0 means SysEx even without F7, 0x80-0xEF means a channel
    // message, and realtime bytes, data bytes and empty input are other.
    const struct
    {
        Bytes bytes;
        MidiMessageKind kind;
    } cases[] = {
        { T::makeVersionMessage(), MidiMessageKind::sysEx },
        { hex ("F0"), MidiMessageKind::sysEx },
        { hex ("80 3C 00"), MidiMessageKind::channel },
        { hex ("EF 00 40"), MidiMessageKind::channel },
        { hex ("F8"), MidiMessageKind::other },
        { hex ("7F 01"), MidiMessageKind::other },
        { {}, MidiMessageKind::other },
    };

    for (const auto& c : cases)
        EXPECT_EQ (kindOfMessage (c.bytes.data(), (int) c.bytes.size()), c.kind) << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
}

TEST (MessageDescription, AMessageTooLongToKeepIsNamedAsItsWholeWouldBe)
{
    // For SysEx, note-on and data-byte starts, the length-only text must equal what describing the
    // whole message would give, for 300 and 161 bytes.
    for (const auto& whole : { Bytes (300, 0x01), Bytes (161, 0x01) })
    {
        for (juce::uint8 first : { 0xf0, 0x90, 0x01 })
        {
            auto bytes = whole;
            bytes.front() = first;
            bytes.back() = 0xf7;
            EXPECT_EQ (describeUncataloguedLength (first, (int) bytes.size()), describeMidiMessage (bytes.data(), (int) bytes.size(), toUnit))
                << (int) first << " " << bytes.size();
        }
    }

    EXPECT_EQ (describeUncataloguedLength (0xf0, 300), "SysEx, 300 bytes");
}
