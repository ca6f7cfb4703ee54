/*
 * These tests call each reply check of KivMidiTransmission directly. Each test builds the request
 * record and the incoming message from hex bytes and calls the check through a member pointer. The
 * 0 or -1 result is compared with the callback codes caught by CallbackRecorder or the
 * notifications caught by NotificationRecorder. Table-driven cases pin down acceptance by length,
 * group, command and matching index. Further tests trace payload contents, the stored preset row,
 * the static firmware version, the settings bytes, the mode flag and the batch counter. Each case
 * builds a fresh protocol object, and the tests that set the static version reset it to 0
 * afterwards.
 */
#include "ProtocolTestSupport.h"

using namespace protocol_test;

namespace
{
using CheckFn = int (KivMidiTransmission::*) (const juce::MidiMessage&, const ostravel::KIV_MIDI_IO::SendData*);

// One row gives a check, the request it answers, the incoming reply, the expected result and the
// callback codes in order. An empty request is replaced by shortAck when the case runs.
struct CheckCase
{
    const char* what;
    CheckFn check;
    Bytes request;
    Bytes incoming;
    int result;
    std::vector<int> codes;
};

// This is a 14-byte status reply with command 05, sub-selector 06 and 0x2A in byte 10.
const Bytes anyStatus = hex ("F0 00 11 22 20 00 70 05 06 00 2A 00 00 F7");
// This is a 9-byte group-70 reply with command 02.
const Bytes shortAck = hex ("F0 00 11 22 20 00 70 02 F7");
// This is a 9-byte reply with command 03; it matches shortAck in length only.
const Bytes otherNine = hex ("F0 00 11 22 20 00 70 03 F7");
// This is an 11-byte reply with command 08 and preset index 5 in byte 8.
const Bytes writeAck = hex ("F0 00 11 22 20 00 70 08 05 00 F7");
// This is a 90-byte write of preset 5; the write checks compare the reply's index with it.
const Bytes writeReq = makeDump (0x08, 5, "Lead", 3);
const Bytes readReq = hex ("F0 00 11 22 20 00 70 06 05 F7");
// It has a 9-byte head with index 5 in byte 8, then 32 bytes of 0x41 and F7, for 42 bytes in all.
const Bytes renameReq = [] { Bytes b = hex ("F0 00 11 22 20 00 70 20 05"); b.resize (41, 0x41); b.push_back (0xf7); return b; }();
} // namespace

TEST (ReplyCheck, AcceptsAndRejectsByTheCatalogue)
{
    using T = KivMidiTransmission;
    // Its 8 head bytes, 38 data bytes and F7 make 47 bytes. The twin with command 02 has the same
    // length, so only the command separates them.
    Bytes table = deviceMessage (0x70, 0x01, Bytes (38, 0x11));
    Bytes tableWrongCmd = deviceMessage (0x70, 0x02, Bytes (38, 0x11));

    // "single write: 11 bytes" yields codes 2 then 3, one acknowledgement followed by completion.
    // "rename: same index" shows that an 11-byte reply with command 08 is accepted when its index
    // matches the request.
    const CheckCase cases[] = {
        { "table read: table reply", &T::getMidiccID_Check, {}, table, 0, { 12 } },
        { "table read: other 47 bytes", &T::getMidiccID_Check, {}, tableWrongCmd, -1, {} },
        { "table read: a status", &T::getMidiccID_Check, {}, anyStatus, -1, {} },
        { "table write: 02 ack", &T::setMidiccID_Check, {}, shortAck, 0, {} },
        { "table write: other 9 bytes", &T::setMidiccID_Check, {}, otherNine, -1, {} },
        { "table write: 47-byte table", &T::setMidiccID_Check, {}, table, -1, {} },
        { "version: any 9 bytes", &T::getVersionCheck, {}, otherNine, 0, {} },
        { "version: 14 bytes", &T::getVersionCheck, {}, anyStatus, -1, {} },
        { "preset read: dump", &T::getPresetCheck, {}, makeDump (0x07, 3, "x", 1), 0, {} },
        { "preset read: dump of group 10", &T::getPresetCheck, {}, [] { auto d = makeDump (0x07, 3, "x", 1); d[6] = 0x10; return d; }(), -1, {} },
        { "preset read: current settings", &T::getPresetCheck, {}, makeDump (0x27, 3, "x", 1), -1, {} },
        { "current: 27", &T::curSetCheck, {}, makeDump (0x27, 0, "", 1), 0, { 11 } },
        { "current: 28", &T::curSetCheck, {}, makeDump (0x28, 0, "", 1), 0, { 11 } },
        { "current: a preset dump", &T::curSetCheck, {}, makeDump (0x07, 0, "", 1), -1, {} },
        { "single write: 11 bytes", &T::setSinglePresetCheck, writeReq, writeAck, 0, { 2, 3 } },
        { "single write: 14 bytes", &T::setSinglePresetCheck, writeReq, anyStatus, -1, {} },
        { "single write: ack of another preset", &T::setSinglePresetCheck, writeReq, hex ("F0 00 11 22 20 00 70 08 04 00 F7"), -1, {} },
        { "batch write: ack of another preset", &T::setAllPresetCheck, writeReq, hex ("F0 00 11 22 20 00 70 08 06 00 F7"), -1, {} },
        { "read back: the preset asked for", &T::readPresetBackCheck, readReq, makeDump (0x07, 5, "x", 1), 0, { 15 } },
        { "read back: another preset", &T::readPresetBackCheck, readReq, makeDump (0x07, 6, "x", 1), -1, {} },
        { "read back: current settings", &T::readPresetBackCheck, readReq, makeDump (0x27, 5, "x", 1), -1, {} },
        { "rename: same index", &T::presetSetName_Check, renameReq, writeAck, 0, {} },
        { "rename: other index", &T::presetSetName_Check, renameReq, hex ("F0 00 11 22 20 00 70 20 06 00 F7"), -1, {} },
        { "rename: 9 bytes", &T::presetSetName_Check, renameReq, shortAck, -1, {} },
        { "system settings: any 14", &T::sendSysCtrl_Check, {}, anyStatus, 0, { 13 } },
        { "system settings: 11", &T::sendSysCtrl_Check, {}, writeAck, -1, {} },
        { "pedal settings: any 14", &T::sendExPedalCtrl_Check, {}, anyStatus, 0, { 14 } },
        { "pedal settings: 9", &T::sendExPedalCtrl_Check, {}, shortAck, -1, {} },
        { "refresh: any 14", &T::updateConnectedMainView_Check, {}, anyStatus, 0, {} },
        { "refresh: 90", &T::updateConnectedMainView_Check, {}, makeDump (0x07, 0, "", 1), -1, {} },
        { "store: any 14", &T::sendSavePreset_Check, {}, anyStatus, 0, {} },
        { "store: 11", &T::sendSavePreset_Check, {}, writeAck, -1, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KivMidiTransmission t;
        CallbackRecorder rec;
        // Substituting shortAck gives every check a well-formed request, even when it never reads
        // one.
        auto request = makeRequest (c.request.empty() ? shortAck : c.request, &rec);

        // The check is called through the member pointer in the row.
        EXPECT_EQ ((t.*(c.check)) (toMessage (c.incoming), &request), c.result);
        EXPECT_EQ (rec.codes(), c.codes);
    }
}

TEST (ReplyCheck, PayloadsCarryWhatTheReplyHolds)
{
    KivMidiTransmission t;
    CallbackRecorder rec;
    auto request = makeRequest (shortAck, &rec);

    // The values 1..38 make any shifted or shortened copy visible.
    Bytes tableData (38);
    for (int i = 0; i < 38; ++i)
        tableData[(size_t) i] = (juce::uint8) (i + 1);

    ASSERT_EQ (t.getMidiccID_Check (toMessage (deviceMessage (0x70, 0x01, tableData)), &request), 0);
    ASSERT_EQ (t.curSetCheck (toMessage (makeDump (0x28, 9, "Now", 40)), &request), 0);
    auto write = makeRequest (writeReq, &rec);
    ASSERT_EQ (t.setSinglePresetCheck (toMessage (writeAck), &write), 0);

    // There are four calls: one from the table read, one from the current-settings read, and two
    // from the write, an acknowledgement and its completion.
    ASSERT_EQ (rec.calls.size(), 4u);
    EXPECT_EQ (rec.calls[0].size, 38u);
    EXPECT_EQ (rec.calls[0].data, tableData);

    const auto dump = makeDump (0x28, 9, "Now", 40);
    EXPECT_EQ (rec.calls[1].size, 48u);
    // makeDump places data at offset 8, so data[33..80] lands at message bytes 41..88. That is the
    // 48-byte block just before F7.
    EXPECT_EQ (rec.calls[1].data, Bytes (dump.begin() + 41, dump.begin() + 89));

    EXPECT_EQ (rec.calls[2].code, 2);
    // The acknowledgement carries the preset index taken from byte 8 of writeAck.
    EXPECT_EQ (rec.calls[2].data, Bytes { 5 });
    EXPECT_EQ (rec.calls[3].code, 3);
    EXPECT_FALSE (rec.calls[3].hasData);
    EXPECT_EQ (rec.calls[3].size, 0u);
}

TEST (ReplyCheck, PresetReadStoresTheDumpInItsMaskedRow)
{
    KivMidiTransmission t;
    // The index byte 0x80 | 17 is 0x91. The check must use only its low seven bits, 17, as the
    // row.
    const auto dump = makeDump (0x07, 0x80 | 17, "Lead", 9);
    auto request = makeRequest (hex ("F0 00 11 22 20 00 70 06 11 F7"), nullptr);

    ASSERT_EQ (t.getPresetCheck (toMessage (dump), &request), 0);
    // The row keeps the whole 90-byte dump, header and F7 included.
    EXPECT_EQ (0, std::memcmp (t.presets[17], dump.data(), 90));
    EXPECT_EQ (t.getPresetName (17, false), juce::String ("05 B. Lead"));
}

TEST (ReplyCheck, VersionIsTakenOnlyFromTheVersionReply)
{
    NotificationRecorder notes;
    KivMidiTransmission t;
    auto request = makeRequest (hex ("F0 00 11 22 20 00 00 00 F7"), nullptr); // no callback, as at connection
    KivMidiTransmission::firmwareVersion = 0;

    // Group 10 marks the version reply, and byte 7, 0x23, becomes firmwareVersion.
    ASSERT_EQ (t.getVersionCheck (toMessage (hex ("F0 00 11 22 20 00 10 23 F7")), &request), 0);
    EXPECT_EQ (KivMidiTransmission::firmwareVersion.load(), 0x23);

    // A group-70 message of nine bytes ends the exchange but is no version.
    ASSERT_EQ (t.getVersionCheck (toMessage (shortAck), &request), 0);
    EXPECT_EQ (KivMidiTransmission::firmwareVersion.load(), 0x23);

    const auto n = notes.take();
    // Only the group-10 reply notifies; the accepted shortAck raises nothing.
    ASSERT_EQ (n.size(), 1u);
    EXPECT_EQ (n[0].name, juce::String ("FirmwareVersionChange"));
    EXPECT_EQ (n[0].data, Bytes { 0x23 });

    KivMidiTransmission::firmwareVersion = 0;
}

TEST (ReplyCheck, SettingsRepliesOverwriteTheLocalBytes)
{
    KivMidiTransmission t;
    CallbackRecorder rec;
    auto request = makeRequest (anyStatus, &rec);

    // Starting values that differ from the replies show that byte 10 of each reply overwrites
    // them.
    t.sysCtrl = 0x0d;
    t.exPedal = 0x08;
    ASSERT_EQ (t.sendSysCtrl_Check (toMessage (hex ("F0 00 11 22 20 00 70 05 06 00 05 00 00 F7")), &request), 0);
    ASSERT_EQ (t.sendExPedalCtrl_Check (toMessage (hex ("F0 00 11 22 20 00 70 05 07 00 19 00 00 F7")), &request), 0);

    EXPECT_EQ (t.sysCtrl.load(), 0x05);
    EXPECT_EQ (t.exPedal.load(), 0x19);
    EXPECT_EQ (rec.codes(), (std::vector<int> { 13, 14 }));
}

TEST (ReplyCheck, RefreshAnnouncesTheViewOfTheCurrentMode)
{
    NotificationRecorder notes;
    KivMidiTransmission t;
    auto request = makeRequest (anyStatus, nullptr);

    // manualMode 1 must announce the manual view and 0 the preset view, both without data.
    t.manualMode = 1;
    t.updateConnectedMainView_Check (toMessage (anyStatus), &request);
    t.manualMode = 0;
    t.updateConnectedMainView_Check (toMessage (anyStatus), &request);

    const auto n = notes.take();
    ASSERT_EQ (n.size(), 2u);
    EXPECT_EQ (n[0].name, juce::String ("main manual update"));
    EXPECT_FALSE (n[0].hasData);
    EXPECT_EQ (n[1].name, juce::String ("main choosePreset update"));
    EXPECT_FALSE (n[1].hasData);
}

TEST (ReplyCheck, StatusRequestStepByStep)
{
    struct Step
    {
        const char* what;
        Bytes incoming;
        int result;
        std::vector<int> codes;
        int manualAfter; // -1: unchanged from the starting 7
    };

    // Length and group are rejected first. A matching sub 01 with byte 9 at 00 sets manual mode
    // and calls 9 then 8. Byte 9 at 01 sets preset mode and calls 7 with byte 10 (0x2A), then 8.
    // Byte 9 at 02, command 06 and sub 06 are accepted with no call. Sub 02 calls 6 with byte 9.
    const Step steps[] = {
        { "13 bytes", hex ("F0 00 11 22 20 00 70 05 01 00 00 00 F7"), -1, {}, -1 },
        { "group 10", hex ("F0 00 11 22 20 00 10 05 01 00 00 00 00 F7"), -1, {}, -1 },
        { "command 06", hex ("F0 00 11 22 20 00 70 06 01 00 00 00 00 F7"), 0, {}, -1 },
        { "manual mode", hex ("F0 00 11 22 20 00 70 05 01 00 00 00 00 F7"), 0, { 9, 8 }, 1 },
        { "preset mode", hex ("F0 00 11 22 20 00 70 05 01 01 2A 00 00 F7"), 0, { 7, 8 }, 0 },
        { "mode 02", hex ("F0 00 11 22 20 00 70 05 01 02 2A 00 00 F7"), 0, {}, -1 },
        { "short connect", hex ("F0 00 11 22 20 00 70 05 02 03 00 00 00 F7"), 0, { 6 }, -1 },
        { "sub 06", hex ("F0 00 11 22 20 00 70 05 06 00 03 00 00 F7"), 0, {}, -1 },
    };

    for (auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        KivMidiTransmission t;
        // 7 is neither mode, so any write to the flag shows up.
        t.manualMode = 7;
        CallbackRecorder rec;
        // Every step answers the same sub-01 status request.
        auto request = makeRequest (hex ("F0 00 11 22 20 00 70 05 01 00 00 00 00 F7"), &rec);

        EXPECT_EQ (t.specMsgID_Check (toMessage (s.incoming), &request), s.result);
        EXPECT_EQ (rec.codes(), s.codes);
        EXPECT_EQ (t.manualMode.load(), s.manualAfter < 0 ? 7 : s.manualAfter);

        for (auto& call : rec.calls)
        {
            if (call.code == 7)
            {
                EXPECT_EQ (call.size, 4u);
                EXPECT_EQ (CallbackRecorder::asInt (call), 0x2a);
            }
            if (call.code == 8)
            {
                EXPECT_EQ (call.data, Bytes { 1 });
            }
            if (call.code == 9)
            {
                EXPECT_FALSE (call.hasData);
            }
            if (call.code == 6)
            {
                EXPECT_EQ (call.size, 4u);
                EXPECT_EQ (CallbackRecorder::asInt (call), 3);
            }
        }
    }
}

TEST (ReplyCheck, BatchOfNReportsEachAckAndOneCompletion)
{
    // The cases are a single preset, a few presets, and every one of the 128 rows.
    for (int n : { 1, 3, 128 })
    {
        SCOPED_TRACE (n);
        KivMidiTransmission t;
        CallbackRecorder rec;

        std::vector<int> indices;
        for (int i = 0; i < n; ++i)
            indices.push_back (i);

        // No transport: only the counters move.
        EXPECT_EQ (t.writePresetBatch (nullptr, indices), n);
        // writeTotal is one byte and 255 + n wraps, so it holds n - 1: 0 for one preset, 2 for
        // three, 127 for 128.
        EXPECT_EQ (t.writeTotal.load(), (juce::uint8) (255 + n));

        for (int i = 0; i < n; ++i)
        {
            const Bytes ack = hex ("F0 00 11 22 20 00 70 08 00 00 F7");
            auto a = ack;
            a[8] = (juce::uint8) i;
            auto request = makeRequest (a, &rec); // the write names the same preset
            // Acknowledgements arrive in index order, each with a request naming the same preset.
            ASSERT_EQ (t.setAllPresetCheck (toMessage (a), &request), 0);

            const bool last = i == n - 1;
            // The last acknowledgement still reports code 2, then adds completion 3, as the counts
            // below require.
            EXPECT_EQ (rec.calls.back().code, last ? 3 : 2);
        }

        const auto codes = rec.codes();
        EXPECT_EQ (std::count (codes.begin(), codes.end(), 2), n);
        EXPECT_EQ (std::count (codes.begin(), codes.end(), 3), 1);
        EXPECT_EQ (codes.back(), 3);
        // The first acknowledgement carries index 0.
        EXPECT_EQ (rec.calls[0].data, Bytes { 0 });
    }
}

TEST (ReplyCheck, ChecksWithoutACallbackOrRequestStayQuiet)
{
    KivMidiTransmission t;
    // A default request has no callback, and the check must still return its result without
    // calling anything.
    ostravel::KIV_MIDI_IO::SendData bare; // no callback at all

    EXPECT_EQ (t.getMidiccID_Check (toMessage (deviceMessage (0x70, 0x01, Bytes (38, 1))), &bare), 0);
    EXPECT_EQ (t.setSinglePresetCheck (toMessage (writeAck), nullptr), -1) << "no write to compare with";
    // The status check needs no request to accept a sub-01 reply.
    EXPECT_EQ (t.specMsgID_Check (toMessage (hex ("F0 00 11 22 20 00 70 05 01 01 02 00 00 F7")), nullptr), 0);
    EXPECT_EQ (t.presetSetName_Check (toMessage (writeAck), nullptr), -1) << "no request to compare with";
}

TEST (ReplyCheck, TheWaitedForVersionAndTheCheckedUploadTellTheirCallerWhatTheUnitAnswered)
{
    using T = KivMidiTransmission;
    // The request is 128 bytes: an 11-byte head, zero padding up to 127 bytes, then F7. The
    // acknowledgement repeats the first 11 bytes, and the two acknowledgements differ only in byte
    // 11.
    const Bytes upload = [] { Bytes b = hex ("F0 00 11 22 20 00 70 58 00 01 02"); b.resize (127, 0); b.push_back (0xf7); return b; }();
    const Bytes uploadAck = hex ("F0 00 11 22 20 00 70 58 00 01 02 66 F7");
    const Bytes otherAck = hex ("F0 00 11 22 20 00 70 58 00 01 02 65 F7");
    const Bytes version = hex ("F0 00 11 22 20 00 10 17 F7");

    const struct
    {
        const char* what;
        CheckFn check;
        Bytes request, incoming;
        int result;
        int acknowledged;    // Reply::IRMessageAcknowledged heard
        int firmware;        // Reply::FirmwareVersion heard with this, or -1 for none
    } cases[] = {
        { "checked upload: its answer", &T::uploadIR_Check, upload, uploadAck, 0, 1, -1 },
        { "checked upload: another 13 bytes", &T::uploadIR_Check, upload, otherAck, -1, 0, -1 },
        { "plain upload: its answer calls nobody", &T::chooseIR_Check, upload, uploadAck, 0, 0, -1 },
        { "waited-for version: a version", &T::reportVersionCheck, {}, version, 0, 0, 0x17 },
        { "waited-for version: another 9 bytes", &T::reportVersionCheck, {}, otherNine, 0, 0, 0 },
        { "waited-for version: a status", &T::reportVersionCheck, {}, anyStatus, -1, 0, -1 },
        { "handshake version calls nobody", &T::getVersionCheck, {}, version, 0, 0, -1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KivMidiTransmission t;
        std::vector<DeviceReply> heard;
        ostravel::KIV_MIDI_IO::SendData request;
        const auto bytes = c.request.empty() ? shortAck : c.request;
        request.message = juce::MidiMessage (bytes.data(), (int) bytes.size());
        // heard outlives the check call, so capturing it by reference is enough.
        request.callback = [&heard] (const DeviceReply& r) { heard.push_back (r); };

        EXPECT_EQ ((t.*(c.check)) (toMessage (c.incoming), &request), c.result);

        int acknowledged = 0, firmware = -1;

        for (auto& r : heard)
        {
            acknowledged += r.as<Reply::IRMessageAcknowledged>() != nullptr ? 1 : 0;

            if (const auto* v = r.as<Reply::FirmwareVersion>())
                firmware = v->version;
        }

        EXPECT_EQ (acknowledged, c.acknowledged);
        EXPECT_EQ (firmware, c.firmware);
        // The total must equal the counted replies, so no other reply kind may be delivered.
        EXPECT_EQ (heard.size(), (size_t) (c.acknowledged + (c.firmware >= 0 ? 1 : 0)));
    }
}
