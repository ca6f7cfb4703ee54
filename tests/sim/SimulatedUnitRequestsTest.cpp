// The unit's answers to the editor's requests, byte for byte.
#include "SimTestHost.h"

namespace
{
// The six-byte header that begins every SysEx request and reply in these tests.
const char* const H = "F0 00 11 22 20 00";

std::vector<juce::uint8> msg (const char* body)
{
    return concat ({ hexBytes (H), hexBytes (body) });
}

struct SimulatedUnitRequests : public ::testing::Test
{
    std::shared_ptr<ostravel::VirtualMidiBackend> backend = std::make_shared<ostravel::VirtualMidiBackend>();
    SimulatedUnit unit { backend };
    SimTestHost host { *backend };
};

// A dump is 90 bytes: header, two command bytes, the index at 8, a 32-byte name at 9 to 40, this
// 48-byte block at 41 to 88, and F7.
std::vector<juce::uint8> block (const std::vector<juce::uint8>& dump)
{
    return { dump.begin() + 41, dump.begin() + 89 };
}
} // namespace

TEST_F (SimulatedUnitRequests, AnswersFixedRequestsWithTheirReplies)
{
    ASSERT_TRUE (host.isOpen());

    struct Case
    {
        const char* request;
        const char* reply;
    };
    // Cases run in order and share the unit, so later reads see earlier writes. The settings read
    // 05, then 0D after the write. The volume write's 7F (127) is echoed and read back as 64
    // (100).
    const Case cases[] = {
        // firmware version
        { "00 00 F7", "10 17 F7" },
        // controller table: channel 1, remote on, Delay Level at 20, Chorus Level at 22, Volume Pedal at 27
        { "70 00 F7", "70 01 00 01 1C 24 14 1E 1F 56 57 58 22 25 39 38 35 36 16 33 34 3D 3A 65 0B 54 15 11 0A 6F "
                      "0D 0E 0F 4C 09 1B 70 67 47 68 F7" },
        // mode: preset mode at preset 0
        { "70 05 01 00 00 00 00 F7", "70 05 01 01 00 00 00 F7" },
        // short-connect state
        { "70 05 02 00 00 00 00 F7", "70 05 02 02 00 00 00 F7" },
        // settings bytes: read, write, read again
        { "70 05 06 00 00 00 00 F7", "70 05 06 00 05 00 00 F7" },
        { "70 05 06 01 0D 00 00 F7", "70 05 06 01 0D 00 00 F7" },
        { "70 05 06 00 00 00 00 F7", "70 05 06 00 0D 00 00 F7" },
        { "70 05 07 00 00 00 00 F7", "70 05 07 00 02 00 00 F7" },
        { "70 05 07 01 03 00 00 F7", "70 05 07 01 03 00 00 F7" },
        // IR volumes: read, write (above 100 is held at 100), read back
        { "70 0F 00 00 00 00 00 00 00 00 00 F7", "70 0F 00 32 2D 3C 32 46 23 32 64 F7" },
        { "70 0F 01 00 25 32 7F 0A 14 1E 28 F7", "70 0F 01 00 25 32 64 0A 14 1E 28 F7" },
        { "70 0F 00 00 00 00 00 00 00 00 00 F7", "70 0F 00 00 25 32 64 0A 14 1E 28 F7" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (host.exchange (msg (c.request)), msg (c.reply)) << "request " << c.request;

    // These getters confirm that the writes reached the unit's state, not just its replies.
    EXPECT_EQ (unit.getSystemSettings(), 0x0D);
    EXPECT_EQ (unit.getExpressionPedal(), 0x03);
    EXPECT_EQ (unit.getIrVolumes(), (SimulatedUnit::Volumes { 0, 0x25, 0x32, 0x64, 0x0A, 0x14, 0x1E, 0x28 }));
}

TEST_F (SimulatedUnitRequests, RequestsOfWrongLengthOrUnknownCommandGetNoReply)
{
    // If any of these were answered, that answer would arrive before the version reply.
    host.send (msg ("70 06 F7"));                        // read preset without its index
    host.send (msg ("70 05 01 00 00 F7"));               // status of 12 bytes
    host.send (msg ("70 05 09 00 00 00 00 F7"));         // unknown sub-command
    host.send (msg ("70 33 00 F7"));                     // unknown command
    host.send (hexBytes ("F0 00 11 22 21 00 00 00 F7")); // another maker's header
    EXPECT_EQ (host.exchange (msg ("00 00 F7")), msg ("10 17 F7"));
    // Exactly one message arrived in all, so no late answer to the bad requests came after the
    // reply either.
    EXPECT_EQ (host.received().size(), 1u);
}

TEST_F (SimulatedUnitRequests, ReadsPresetsAsDumps)
{
    // Read preset 70 06 n is answered with 70 07 n and the dump. Preset 0's name is 11 characters
    // followed by a zero.
    const auto p0 = host.exchange (msg ("70 06 00 F7"));
    ASSERT_EQ (p0.size(), 90u);
    EXPECT_EQ (std::vector<juce::uint8> (p0.begin(), p0.begin() + 9), msg ("70 07 00"));
    EXPECT_EQ (juce::String ((const char*) p0.data() + 9, 11), "Clean Verse");
    EXPECT_EQ (p0[20], 0);
    EXPECT_EQ (p0[89], 0xF7);

    const auto p77 = host.exchange (msg ("70 06 4D F7"));
    ASSERT_EQ (p77.size(), 90u);
    EXPECT_EQ (p77[8], 0x4D);
    EXPECT_EQ (std::count (p77.begin() + 9, p77.begin() + 41, 0), 0) << "a name of 32 bytes has no terminator";

    const auto stored = unit.getPreset (77);
    EXPECT_EQ (p77, std::vector<juce::uint8> (stored.begin(), stored.end()));
}

TEST_F (SimulatedUnitRequests, WritesPresetsAndKeepsEveryByte)
{
    // A dump with command 08 for preset 5, reserved bytes set.
    auto write = msg ("70 08 05");
    const char name[] = "Written Here";
    write.insert (write.end(), name, name + 12);
    // Padding to 41 bytes zero-fills the rest of the 32-byte name field.
    write.resize (41, 0);

    // (i * 37 + 11) & 0x7F gives varied 7-bit values, 11 for i = 0 and 48 for i = 1, so the
    // reserved bytes are nonzero too.
    for (int i = 0; i < 48; ++i)
        write.push_back ((juce::uint8) ((i * 37 + 11) & 0x7F));

    write.push_back (0xF7);
    ASSERT_EQ (write.size(), 90u);

    // The write is acknowledged with 70 08, the index and 00.
    EXPECT_EQ (host.exchange (write), msg ("70 08 05 00 F7"));

    auto expected = write;
    // The read-back equals the write except at offset 7, where the read reply carries 07 in place
    // of 08.
    expected[7] = 0x07;
    EXPECT_EQ (host.exchange (msg ("70 06 05 F7")), expected);
    EXPECT_EQ (unit.getPresetName (5), "Written Here");
}

TEST_F (SimulatedUnitRequests, RenamesOnlyTheName)
{
    const auto before = unit.getPreset (9);

    // A rename carries only the 32-byte name, 42 bytes in all.
    auto rename = msg ("70 20 09");
    const char name[] = "Renamed Lead";
    rename.insert (rename.end(), name, name + 12);
    rename.resize (41, 0);
    rename.push_back (0xF7);
    ASSERT_EQ (rename.size(), 42u);

    EXPECT_EQ (host.exchange (rename), msg ("70 20 09 00 F7"));

    const auto after = unit.getPreset (9);
    EXPECT_EQ (unit.getPresetName (9), "Renamed Lead");
    // Offsets 41 to the end, the block and F7, stay as they were.
    EXPECT_TRUE (std::equal (after.begin() + 41, after.end(), before.begin() + 41));
}

TEST_F (SimulatedUnitRequests, CurrentSettingsFollowTheSelectedPresetAndCanBeStored)
{
    // The program change selects preset 10 and gets no reply, so the exchange that follows returns
    // the settings reply.
    host.send (hexBytes ("C0 0A"));
    const auto cur = host.exchange (msg ("70 26 00 F7"));
    ASSERT_EQ (cur.size(), 90u);
    // 70 26 is answered by 70 27 with the current preset's index at offset 8.
    EXPECT_EQ (std::vector<juce::uint8> (cur.begin(), cur.begin() + 9), msg ("70 27 0A"));

    const auto p10 = unit.getPreset (10);
    EXPECT_EQ (block (cur), std::vector<juce::uint8> (p10.begin() + 41, p10.begin() + 89));
    EXPECT_EQ (unit.getCurrentPreset(), 10);

    // Store the current settings into preset 3: its block changes, its name does not.
    EXPECT_EQ (host.exchange (msg ("70 05 08 01 03 00 00 F7")), msg ("70 05 08 01 03 00 00 F7"));
    // The store request is echoed, and preset 3 takes the current block while keeping its own
    // name.
    const auto p3 = unit.getPreset (3);
    EXPECT_EQ (std::vector<juce::uint8> (p3.begin() + 41, p3.begin() + 89), block (cur));
    EXPECT_EQ (unit.getPresetName (3), "Ambient Swell");
}

TEST_F (SimulatedUnitRequests, StoresAWrittenControllerTable)
{
    auto table = msg ("70 02");

    // 38 table bytes: 16 first, then 41 to 77.
    for (int i = 0; i < 38; ++i)
        table.push_back ((juce::uint8) (i == 0 ? 16 : 40 + i));

    table.push_back (0xF7);
    ASSERT_EQ (table.size(), 47u);

    EXPECT_EQ (host.exchange (table), msg ("70 02 F7"));

    auto expected = table;
    // The table read reply holds the same bytes, with 01 at offset 7 instead of 02.
    expected[7] = 0x01;
    EXPECT_EQ (host.exchange (msg ("70 00 F7")), expected);
}

TEST_F (SimulatedUnitRequests, ControlChangesFromTheEditorSetTheCurrentSettings)
{
    host.send (hexBytes ("B0 14 40")); // Delay Level, moved to 20 on this unit
    host.send (hexBytes ("B0 52 7F")); // 82 is no longer Delay Level: nothing
    host.send (hexBytes ("B1 3A 02")); // another channel: ignored
    host.send (hexBytes ("B0 3A 01")); // Modfx Mode
    host.send (hexBytes ("B0 47 06")); // Cab Mode
    // Tempo 120: t = (120 - 40) * 16383 / 440 = 2978 = 23 * 128 + 34
    for (auto* cc : { "B0 62 06", "B0 63 26", "B0 06 17", "B0 26 22" })
        host.send (hexBytes (cc));

    // Control changes get no reply, so idle is the sign that they were handled.
    ASSERT_TRUE (unit.waitUntilIdle (2000));
    const auto cur = unit.getCurrentSettings();
    // Delay Level sent as 0x40 (64) is stored as 50, not as the raw 64.
    EXPECT_EQ (cur[3], 50);
    EXPECT_EQ (cur[19], 1);
    // Cab Mode 6 lands at block offset 44 and Modfx Mode 1 at offset 19.
    EXPECT_EQ (cur[44], 6);
    EXPECT_EQ (cur[37], 1);
    // The four NRPN messages end up as 120 bpm split into two 7-bit bytes, so offset 38 holds 0
    // and offset 39 holds 120.
    EXPECT_EQ (cur[38] * 128 + cur[39], 120);
}

TEST (SimFactoryContent, PresetsAreValidAndVaried)
{
    // Expects 128 dumps, each a valid read reply for its own index, with only 7-bit bytes between
    // F0 and F7.
    const auto presets = SimFactory::makePresets();
    std::set<int> routings, cabs, delayTypes;
    int reservedSet = 0, withoutTempo = 0;

    for (int i = 0; i < 128; ++i)
    {
        const auto& d = presets[(size_t) i];
        EXPECT_EQ (d[0], 0xF0);
        EXPECT_EQ (d[7], 0x07);
        EXPECT_EQ (d[8], i);
        EXPECT_EQ (d[89], 0xF7);
        EXPECT_TRUE (std::all_of (d.begin() + 1, d.end() - 1, [] (juce::uint8 b) { return b < 0x80; })) << i;
        EXPECT_NE (d[9], 0) << "every preset has a name";

        const auto* b = d.data() + 41;
        // These block offsets must stay at or below 100.
        for (int o : { 3, 4, 5, 6, 7, 13, 14, 15, 16, 17, 24, 25, 26, 28, 29, 30, 43 })
            EXPECT_LE (b[o], 100);

        routings.insert (b[22]);
        cabs.insert (b[44]);
        delayTypes.insert (b[8]);
        reservedSet += (b[0] | b[20] | b[31] | b[47]) != 0;
        withoutTempo += b[37] == 0;
    }

    // The content must span 4 routings, 8 cabs and 3 delay types, set some reserved bytes, and
    // leave tempo off in at least one preset.
    EXPECT_EQ (routings.size(), 4u);
    EXPECT_EQ (cabs.size(), 8u);
    EXPECT_EQ (delayTypes.size(), 3u);
    EXPECT_GT (reservedSet, 0);
    EXPECT_GT (withoutTempo, 0);
    // A second call must give identical content.
    EXPECT_EQ (presets, SimFactory::makePresets()) << "the content is the same every time";
}

TEST_F (SimulatedUnitRequests, RepliesStaySevenBitWhateverTheRequestCarried)
{
    // Requests with top bits set in their data: the unit stores or echoes those bytes,
    // yet nothing it sends back may carry a top bit inside its SysEx.
    auto tableWrite = msg ("70 02");
    for (int i = 0; i < 38; ++i)
        tableWrite.push_back ((juce::uint8) (0x80 | i));
    tableWrite.push_back (0xF7);

    auto presetWrite = msg ("70 08 85");
    presetWrite.resize (89, 0xC1);
    presetWrite.push_back (0xF7);

    auto rename = msg ("70 20 8A");
    rename.resize (41, 0xE9);
    rename.push_back (0xF7);

    auto upload = msg ("70 50 83 84 85");
    // An upload data message of the full messageSize, with the top bit set in its first three data
    // bytes.
    upload.resize ((size_t) SimIrReceiver::messageSize - 1, 0x01);
    upload.push_back (0xF7);

    const std::vector<std::vector<juce::uint8>> requests = {
        tableWrite, msg ("70 00 F7"),                // the table read back
        presetWrite, msg ("70 06 05 F7"),            // preset 5 (85 masked) read back
        rename, msg ("70 06 0A F7"),                 // preset 10's name read back
        msg ("70 0F 81 90 A0 B0 C0 D0 E0 F0 FF F7"), // volumes
        upload,
        msg ("70 05 06 81 FF 00 00 F7"), // settings byte with a top bit
    };

    for (const auto& request : requests)
    {
        SCOPED_TRACE (juce::String::toHexString (request.data(), (int) request.size()).toStdString());
        const auto reply = host.exchange (request);
        // Header, two command bytes and F7 make 9 bytes, the shortest reply.
        ASSERT_GE (reply.size(), 9u) << "every request here is answered";
        EXPECT_EQ (reply.front(), 0xF0);
        EXPECT_EQ (reply.back(), 0xF7);
        // Only F0 and F7 may carry a top bit.
        EXPECT_TRUE (std::all_of (reply.begin() + 1, reply.end() - 1, [] (juce::uint8 b) { return b < 0x80; }));
    }
}
