// Random, truncated and mutated messages thrown at every entry point that sees
// bytes from the unit. Whatever arrives, nothing may crash or write outside a
// buffer, and what is reported must keep its promised shape.
#include "ProtocolTestSupport.h"

#include <protocol/IRMessages.h>
#include <protocol/MessageDescription.h>

using namespace protocol_test;

namespace
{
using CheckFn = int (KivMidiTransmission::*) (const juce::MidiMessage&, const ostravel::KIV_MIDI_IO::SendData*);

// Each of these thirteen checks shares one signature. Every random message is passed to each of
// them three times, once for each request below, so each check must answer only 0 or -1 for any
// input.
const CheckFn allChecks[] = {
    &KivMidiTransmission::getMidiccID_Check,
    &KivMidiTransmission::setMidiccID_Check,
    &KivMidiTransmission::getVersionCheck,
    &KivMidiTransmission::getPresetCheck,
    &KivMidiTransmission::curSetCheck,
    &KivMidiTransmission::setSinglePresetCheck,
    &KivMidiTransmission::setAllPresetCheck,
    &KivMidiTransmission::presetSetName_Check,
    &KivMidiTransmission::specMsgID_Check,
    &KivMidiTransmission::sendSysCtrl_Check,
    &KivMidiTransmission::sendExPedalCtrl_Check,
    &KivMidiTransmission::updateConnectedMainView_Check,
    &KivMidiTransmission::sendSavePreset_Check,
};

/** Mostly near-misses of real messages: right header, interesting lengths, random tails. */
Bytes randomMessage (juce::Random& rng)
{
    // The lengths sit around the sizes that the replies in these tests carry (9, 11, 14, 42, 47,
    // 90), with one byte less and one byte more, so length tests are probed on both sides.
    static const int lengths[] = { 1, 2, 3, 8, 9, 10, 11, 13, 14, 15, 41, 42, 46, 47, 48, 89, 90, 91 };
    // Kind 0 is fully random with any length. Kind 1 uses a listed length and turns very short
    // messages into a B0 to CF status. Kinds 2 and 3 use a listed length and stamp the device
    // header, so half of all longer messages look like real replies.
    const int kind = rng.nextInt (4);
    // Example: kind 0 with nextInt (200) returning 0 gives length 1, never 0, so b[0] always
    // exists for the status rewrite.
    int length = kind == 0 ? 1 + rng.nextInt (200) : lengths[rng.nextInt ((int) std::size (lengths))];
    Bytes b ((size_t) length);

    for (auto& x : b)
        x = (juce::uint8) rng.nextInt (256);

    // A length above 8 makes sure the six header bytes, the group, the command and byte 8 all fit.
    // The last byte stays random, so a trailing F7 is not guaranteed.
    if (kind >= 2 && length > 8)
    {
        const Bytes header { 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00 };
        std::copy (header.begin(), header.end(), b.begin());
        static const juce::uint8 groups[] = { 0x70, 0x10, 0x00 };
        static const juce::uint8 commands[] = { 0x01, 0x02, 0x05, 0x07, 0x08, 0x20, 0x27, 0x28 };
        b[6] = groups[rng.nextInt (3)];
        b[7] = commands[rng.nextInt ((int) std::size (commands))];

        // For command 05, byte 8 is limited to 0..8, which covers the sub-selectors 01, 02, 06 and
        // 07 that the status replies use.
        if (b[7] == 0x05)
            b[8] = (juce::uint8) rng.nextInt (9);
    }

    // Example: the two random draws returning 1 and 3 give 0xb0 + 0x10 + 3 = 0xc3.
    if (kind == 1 && length <= 3)
        b[0] = (juce::uint8) (0xb0 + 0x10 * rng.nextInt (2) + rng.nextInt (16)); // B0-CF

    return b;
}

// This lists every notification name allowed with its exact payload size. A name missing from the
// map fails the test.
const std::map<juce::String, unsigned long> payloadSizes {
    { "main switchPreset", 4 },
    { "main setCurSet", 48 },
    { "main setConnectStatus", 1 },
    { "main set_short_connect", 1 },
    { "main setManualMode", 0 },
    { "main choosePreset", 4 },
    { "main dealMidiCC", 4 },
    { "main choosePreset update", 0 },
    { "main manual update", 0 },
    { "FirmwareVersionChange", 1 },
};

// This maps callback codes to payload sizes. For example, code 11 carries the 48-byte current
// block and code 12 carries the 38-byte table, as in the reply tests.
const std::map<int, unsigned long> callbackSizes {
    { 2, 1 },
    { 3, 0 },
    { 6, 4 },
    { 7, 4 },
    { 8, 1 },
    { 9, 0 },
    { 11, 48 },
    { 12, 38 },
    { 13, 0 },
    { 14, 0 },
    { 16, 8 },
};
} // namespace

TEST (ProtocolFuzz, AnyIncomingBytesAreHandledSafely)
{
    // A fixed seed makes every run see the same 6000 messages, so a failure can be reproduced.
    juce::Random rng (0x05714e1);
    NotificationRecorder notes;
    CallbackRecorder rec;
    KivMidiTransmission t;

    // The rename request names index 5 and holds 32 'a' bytes. shortRequest is only F0 F7.
    // Together with nullptr, this means a check that compares against its request meets a full
    // request, a truncated one and none at all.
    auto rename = makeRequest (KivMidiTransmission::makeRenameMessage (5, Bytes (32, 'a').data()), &rec);
    auto shortRequest = makeRequest (hex ("F0 F7"), &rec);

    int accepted = 0, notified = 0;

    for (int iteration = 0; iteration < 6000; ++iteration)
    {
        const auto bytes = randomMessage (rng);
        const auto message = toMessage (bytes);

        // Choosing manualMode at random drives both mode branches of the incoming handler and of
        // the checks.
        t.manualMode = (juce::uint8) rng.nextInt (2);
        t.handleIncomingMidiMessage (nullptr, message);

        for (auto check : allChecks)
        {
            for (auto* request : { &rename, &shortRequest, (ostravel::KIV_MIDI_IO::SendData*) nullptr })
            {
                const auto result = (t.*check) (message, request);
                ASSERT_TRUE (result == 0 || result == -1) << "checks answer -1 or 0 only";
                // A result of 0 adds one. The total shows whether the generator reaches accepting
                // paths.
                accepted += result == 0;
            }
        }

        // take() empties the recorder, so each pass judges only the notifications raised by this
        // message.
        for (auto& n : notes.take())
        {
            ++notified;
            const auto expected = payloadSizes.find (n.name);
            ASSERT_NE (expected, payloadSizes.end()) << n.name;
            ASSERT_EQ (n.size, expected->second) << n.name;

            if (n.name == "main switchPreset")
            {
                // The switched preset must be a row index from 0 to 127.
                ASSERT_TRUE (juce::isPositiveAndBelow (NotificationRecorder::asInt (n), 128));
            }

            if (n.name == "main choosePreset")
            {
                // The chosen preset is counted from 1, so it must lie between 1 and 128.
                ASSERT_TRUE (juce::isPositiveAndNotGreaterThan (NotificationRecorder::asInt (n), 128) && NotificationRecorder::asInt (n) >= 1);
            }
        }

        for (auto& c : rec.calls)
        {
            const auto expected = callbackSizes.find (c.code);
            ASSERT_NE (expected, callbackSizes.end()) << c.code;
            ASSERT_EQ (c.size, expected->second) << c.code;

            if (c.code == 2)
            {
                // The single payload byte of code 2 must be 7-bit.
                ASSERT_LT (c.data[0], 0x80);
            }

            if (c.code == 7)
            {
                ASSERT_TRUE (juce::isPositiveAndBelow (CallbackRecorder::asInt (c), 128));
            }
        }

        // Clearing here keeps the calls of one message from being judged again on the next pass.
        rec.calls.clear();

        // Whatever was stored, every name reads back within its 32 bytes and every
        // write built from the store can travel in 7-bit SysEx.
        const int row = rng.nextInt (128);
        // The 6 extra characters leave room for the prefix that getPresetName puts before the
        // name, as in "05 B. Lead".
        ASSERT_LE (t.getPresetName (row, false).length(), 6 + 32);

        const auto write = t.makeWritePresetMessage (row);
        // A preset write must be a complete 90-byte SysEx frame whose inner bytes are all 7-bit,
        // whatever the random dumps stored.
        ASSERT_EQ (write.size(), 90u);
        ASSERT_EQ (write.front(), 0xf0);
        ASSERT_EQ (write.back(), 0xf7);
        ASSERT_TRUE (std::all_of (write.begin() + 1, write.end() - 1, [] (juce::uint8 b) { return b < 0x80; }));
    }

    // The generator must actually reach the interesting paths.
    EXPECT_GT (accepted, 1000);
    EXPECT_GT (notified, 500);
    // firmwareVersion is static, so the value left by random version replies is cleared before
    // other tests run.
    KivMidiTransmission::firmwareVersion = 0;
}

TEST (ProtocolFuzz, NamesFromAnyTextAreSevenBitAndFit)
{
    juce::Random rng (0x4e4d45);
    KivMidiTransmission t;

    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        juce::String text;
        // Lengths run from 0 to 59, so many texts are longer than the 32-byte field and exercise
        // truncation, and some are empty.
        const int length = rng.nextInt (60);

        for (int i = 0; i < length; ++i)
        {
            // ASCII, Latin, CJK and astral characters, never a surrogate or zero.
            static const int ranges[][2] = { { 0x01, 0x7f }, { 0x80, 0x7ff }, { 0x4e00, 0x9fff }, { 0x1f300, 0x1f5ff } };
            const auto& r = ranges[rng.nextInt (4)];
            // r[0] + nextInt (r[1] - r[0] + 1) picks a value from the range with both ends
            // included; for example { 0x01, 0x7f } gives 1..127.
            text += juce::String::charToString ((juce::juce_wchar) (r[0] + rng.nextInt (r[1] - r[0] + 1)));
        }

        const int index = rng.nextInt (128);
        // Every text must be accepted, including an empty one or one longer than the field.
        ASSERT_TRUE (t.setStoredName (index, text));

        // The stored bytes are read straight from the preset row, so the message is checked
        // against the store itself.
        const juce::uint8* field = t.presets[index] + PresetData::nameOffset;
        const auto message = KivMidiTransmission::makeRenameMessage (index, field);
        // The 42 bytes are the 9-byte head ending in the index, the 32 name bytes and F7. That is
        // why the name starts at offset 9.
        ASSERT_EQ (message.size(), 42u);
        ASSERT_EQ (0, std::memcmp (message.data() + 9, field, 32)) << "the message carries the stored bytes";
        ASSERT_TRUE (std::all_of (message.begin() + 1, message.end() - 1, [] (juce::uint8 b) { return b < 0x80; }));

        // One stored character per character of the text, as long as it fits.
        const auto stored = PresetData::decodeName (field, 32);
        // Each character of the text, even a CJK or astral one, must come back as one decoded
        // character, up to 32 of them.
        ASSERT_EQ (stored.length(), juce::jmin (32, text.length()));
    }
}

TEST (ProtocolFuzz, AnyBytesAreDescribedOnOneLineWithoutReadingPastThem)
{
    juce::Random rng (0x6d6f6e);
    KivMidiTransmission state;
    // One describer can read state from a protocol object and one has none, so both paths meet
    // every message.
    MidiStreamDescriber streams[] = { MidiStreamDescriber (&state), MidiStreamDescriber() };
    int named = 0;

    for (int iteration = 0; iteration < 6000; ++iteration)
    {
        auto bytes = randomMessage (rng);

        // Every third one in the shape of an upload message or its acknowledgement.
        if (iteration % 3 == 0 && bytes.size() > 8)
        {
            // 128 and 13 bytes with group 70 and command 50 or 58 give the shape of an upload
            // message and of its acknowledgement.
            bytes.resize (rng.nextBool() ? 128 : 13);
            bytes[6] = 0x70;
            bytes[7] = rng.nextBool() ? 0x50 : 0x58;
            bytes.back() = 0xf7;
        }

        // Described from a heap block of exactly its size, so that a read past the end
        // is caught by the address sanitizer.
        juce::HeapBlock<juce::uint8> exact (bytes.size());
        // Only exact is passed to the describers below, never bytes.
        std::copy (bytes.begin(), bytes.end(), exact.get());
        const int size = (int) bytes.size();

        for (auto direction : { MidiDirection::toUnit, MidiDirection::fromUnit })
        {
            for (auto& describer : streams)
            {
                const auto text = describer.describe (exact.get(), size, direction);
                ASSERT_TRUE (text.isNotEmpty());
                ASSERT_FALSE (text.containsAnyOf ("\t\r\n")) << text;
                // This counts only descriptions taken from the catalogue, not the generic SysEx
                // fallback or "unknown".
                named += ! text.startsWith ("SysEx,") && text != "unknown";
            }

            const auto step = irUploadStepOf (exact.get(), size, direction);
            // The upload step must lie in 0..irUploadMessageCount, with both ends included.
            ASSERT_TRUE (step.step >= 0 && step.step <= irUploadMessageCount);
        }

        ASSERT_TRUE (describeAwaitedRequest (exact.get(), size).isNotEmpty());
        // Any message that starts with F0 must be classed as SysEx.
        ASSERT_TRUE (kindOfMessage (exact.get(), size) == MidiMessageKind::sysEx || bytes[0] != 0xf0);
    }

    // The generator must reach the catalogue, not only the fallbacks.
    EXPECT_GT (named, 300);
}
