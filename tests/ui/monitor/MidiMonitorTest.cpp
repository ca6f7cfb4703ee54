// The MIDI monitor: its list (the newest 10 000 rows, pause, clear, filters, copy) and
// the window against the simulated unit, opened through the dialog host.
#include "protocol/ProtocolTestSupport.h"
#include "ir/IRTestSupport.h"
#include "ui/monitor/MidiMonitorComponent.h"
#include "support/TestUtilities.h"
#include "ui/monitor/MonitorRig.h"
#include "ui/support/ScriptedDialogHost.h"

#include <protocol/IRMessages.h>

#include <gtest/gtest.h>

#include <numeric>

using protocol_test::Bytes;
using protocol_test::hex;
using Event = ostravel::KIV_MIDI_IO::Monitor::Event;
using Filter = MidiMonitorModel::Filter;
using Column = MidiMonitorModel::Column;

namespace
{
// Builds one tap event as the transport would record it; e.size is set before storedSize() is
// read, so the copy length follows the message length and is capped at MidiTrafficTap::maxBytes,
// as the 200-byte case in the copy test shows with its " ...".
MidiTrafficTap::Event tapped (Event what, const Bytes& bytes, double timeMs)
{
    MidiTrafficTap::Event e;
    e.what = what;
    e.timeMs = timeMs;
    e.size = (int) bytes.size();
    std::copy_n (bytes.begin(), e.storedSize(), e.bytes.begin());
    return e;
}

// Collects the meaning column of the rows the current filter shows, in list order, so a test can
// compare a whole view with one StringArray.
juce::StringArray visibleMeanings (const MidiMonitorModel& model)
{
    juce::StringArray texts;

    for (int i = 0; i < model.getNumVisibleRows(); ++i)
        texts.add (model.getCellText (i, Column::meaning));

    return texts;
}

// A request and its reply, used throughout; the model describes them as "read firmware version"
// and "firmware version 23".
const Bytes versionRequest = hex ("F0 00 11 22 20 00 00 00 F7");
const Bytes versionReply = hex ("F0 00 11 22 20 00 10 17 F7");
} // namespace

//==============================================================================
TEST (MidiMonitorModel, KeepsTheNewestTenThousandRowsAndCountsTheVisibleOnesThatWent)
{
    // A null first argument and a start time of 0 ms; the SysEx filter is set before any rows
    // arrive, so the drop count below counts only SysEx rows.
    MidiMonitorModel model (nullptr, 0.0);
    model.setFilter (Filter::sysEx);

    // Alternately a SysEx request and a control change, time = sequence number.
    const int total = MidiMonitorModel::maxRows + 11;
    // Events go in batches of 1000, with a last, shorter batch, so the row cap is reached across
    // several add calls rather than in one.
    std::vector<MidiTrafficTap::Event> batch;

    for (int i = 0; i < total; ++i)
    {
        batch.push_back (i % 2 == 0 ? tapped (Event::sent, versionRequest, i) : tapped (Event::sent, hex ("B0 07 10"), i));

        if (batch.size() == 1000 || i == total - 1)
        {
            model.add (batch, 0);
            batch.clear();
        }
    }

    // maxRows + 11 events leave the 11 oldest out (times 0 to 10); 6 of those (times 0, 2, 4, 6, 8
    // and 10) were SysEx, and half of the remaining rows are SysEx.
    EXPECT_EQ (model.getNumRows(), MidiMonitorModel::maxRows);
    EXPECT_EQ (model.getNumVisibleRows(), MidiMonitorModel::maxRows / 2);
    EXPECT_EQ (model.takeVisibleRowsDropped(), 6) << "rows 0, 2, .. 10 went";
    // takeVisibleRowsDropped reports the count once and then resets it, so a second call gives 0.
    EXPECT_EQ (model.takeVisibleRowsDropped(), 0);
    // Time 11 was a control change and is hidden by the SysEx filter, so the first visible row is
    // time 12.
    EXPECT_EQ (model.getVisibleRow (0)->timeMs, 12.0);

    model.setFilter (Filter::all);
    // Under the all filter the oldest kept row, time 11, comes first, and the newest, total - 1,
    // is last.
    EXPECT_EQ (model.getVisibleRow (0)->timeMs, 11.0);
    EXPECT_EQ (model.getVisibleRow (MidiMonitorModel::maxRows - 1)->timeMs, (double) (total - 1));
}

TEST (MidiMonitorModel, TimesShowTheClockToTheMillisecondAndTheTimeSinceOpeningBeside)
{
    // The monitor opened at 23:59:58.990 local time, its counter then at 5000 ms.
    const auto opened = juce::Time (2026, 11, 13, 23, 59, 58, 990, true);
    // The clock column is the opening wall-clock time plus (timeMs - 5000); the last argument true
    // makes the time local.
    MidiMonitorModel model (nullptr, 5000.0, opened.toMilliseconds());

    model.add ({ tapped (Event::sent, versionRequest, 5000.0), tapped (Event::received, versionReply, 5012.7),
                 tapped (Event::sent, versionRequest, 6010.0) },
               0);

    struct Case
    {
        int row;
        const char* clock;
        const char* sinceOpened;
    };
    // For row 1, 5012.7 - 5000 = 12.7 ms added to 58.990 s gives 59.0027, shown as 59.002 because
    // the clock drops the part below a millisecond, while the since-opened text rounds to 0.013.
    // For row 2, 6010 - 5000 = 1010 ms gives 58.990 + 1.010 = 60.000, which is 00:00:00.000 on the
    // next day.
    const Case cases[] = {
        { 0, "23:59:58.990", "0.000 s after the monitor opened" },
        { 1, "23:59:59.002", "0.013 s after the monitor opened" }, // 12.7 ms: the clock shows whole ms reached
        { 2, "00:00:00.000", "1.010 s after the monitor opened" }, // past midnight
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row);
        EXPECT_EQ (model.getCellText (c.row, Column::time), c.clock);
        EXPECT_EQ (MidiMonitorModel::sinceOpenedText (*model.getVisibleRow (c.row)), c.sinceOpened);
    }
}

TEST (MidiMonitorModel, PauseHoldsNewRowsUntilResumedAndClearForgetsThemToo)
{
    MidiMonitorModel model (nullptr, 100.0);
    model.add ({ tapped (Event::sent, versionRequest, 110.0), tapped (Event::received, versionReply, 111.0) }, 0);

    // While paused, add puts new events in a held queue: the visible count stays at 2 and
    // getNumHeld counts the waiting event.
    model.setPaused (true);
    model.add ({ tapped (Event::sent, hex ("C0 01"), 120.0) }, 0);
    EXPECT_EQ (model.getNumVisibleRows(), 2);
    EXPECT_EQ (model.getNumHeld(), 1);

    // Resuming appends the held event after the existing rows and empties the queue.
    model.setPaused (false);
    EXPECT_EQ (visibleMeanings (model), juce::StringArray ("read firmware version", "firmware version 23", "program change 01 B."));
    EXPECT_EQ (model.getNumHeld(), 0);

    model.setPaused (true);
    model.add ({ tapped (Event::sent, hex ("C0 02"), 130.0) }, 0);
    // clear while paused also throws away the held event, so resuming afterwards lists nothing.
    model.clear();
    model.setPaused (false);
    EXPECT_EQ (model.getNumRows(), 0);
    EXPECT_EQ (model.getNumVisibleRows(), 0);
}

TEST (MidiMonitorModel, EachFilterShowsItsKindOnly)
{
    MidiMonitorModel model (nullptr, 0.0);
    // The second argument, 2, is a count of events not taken; it becomes its own row at the end of
    // the list. The unanswered event becomes a "no reply for 3 s:" row.
    model.add ({ tapped (Event::sent, versionRequest, 1.0), tapped (Event::received, versionReply, 2.0),
                 tapped (Event::sent, hex ("B0 1E 40"), 3.0), tapped (Event::received, hex ("C0 05"), 4.0),
                 tapped (Event::unanswered, hex ("F0 00 11 22 20 00 70 06 0C F7"), 5.0) },
               2);

    // Each filter keeps only its kind; the rows for the untaken events and the unanswered request
    // appear only under the filters that list them.
    const struct
    {
        Filter filter;
        juce::StringArray expected;
    } cases[] = {
        { Filter::all, { "read firmware version", "firmware version 23", "CC 30 = 64 (Delay Time)", "program change 02 B.", "no reply for 3 s: read preset 12 (04 A.)", "2 messages not listed: they came faster than the monitor could take them" } },
        { Filter::sysEx, { "read firmware version", "firmware version 23" } },
        { Filter::channel, { "CC 30 = 64 (Delay Time)", "program change 02 B." } },
        { Filter::unanswered, { "no reply for 3 s: read preset 12 (04 A.)" } },
    };

    for (const auto& c : cases)
    {
        model.setFilter (c.filter);
        EXPECT_EQ (visibleMeanings (model), c.expected) << (int) c.filter;
    }
}

TEST (MidiMonitorModel, CopiesTheSelectedRowsAsTabSeparatedLines)
{
    // The monitor opened at 10:00:00.000 local time with its counter at 1000 ms, so 1012.5 ms is
    // shown as 10:00:00.012.
    MidiMonitorModel model (nullptr, 1000.0, juce::Time (2026, 11, 13, 10, 0, 0, 0, true).toMilliseconds());
    Bytes longMessage (200, 0x01);
    longMessage.front() = 0xf0;
    longMessage.back() = 0xf7;

    model.add ({ tapped (Event::sent, versionRequest, 1012.5), tapped (Event::received, versionReply, 1013.0),
                 tapped (Event::sent, hex ("B0 07 7F"), 1014.0), tapped (Event::received, longMessage, 1020.3) },
               0);

    // SparseSet ranges are half-open, so {0, 1} and {2, 4} select rows 0, 2 and 3; row 1, the
    // reply, is left out of the copy.
    juce::SparseSet<int> selection;
    selection.addRange ({ 0, 1 });
    selection.addRange ({ 2, 4 });

    // Only the first maxBytes bytes of the 200-byte message are stored, so the copied bytes end
    // with " ..." while the meaning still gives the full length.
    auto expectedBytes = juce::String::toHexString (longMessage.data(), MidiTrafficTap::maxBytes).toUpperCase() + " ...";

    EXPECT_EQ (model.copyText (selection), "10:00:00.012\tto unit\tF0 00 11 22 20 00 00 00 F7\tread firmware version\n"
                                           "10:00:00.014\tto unit\tB0 07 7F\tCC 7 = 127 (Volume Pedal)\n"
                                           "10:00:00.020\tfrom unit\t" +
                                               expectedBytes + "\tSysEx, 200 bytes\n");
    // An empty selection copies to an empty string, not to a lone newline.
    EXPECT_EQ (model.copyText ({}), "");
}

TEST (MidiMonitorModel, EveryRowOfAnUploadNamesTheSlotOnceItsDataEndHasPassed)
{
    MidiMonitorModel model (nullptr, 0.0);
    // The record goes to slot index 2, which the meanings show as "slot 3"; the upload is split
    // into irUploadMessageCount messages of irUploadMessageSize bytes each.
    const auto upload = buildIRUpload (*irtest::sampleRecord (2, "Green"), 2);
    std::vector<MidiTrafficTap::Event> events;

    for (int i = 0; i < irUploadMessageCount; ++i)
    {
        const Bytes m (upload.begin() + i * irUploadMessageSize, upload.begin() + (i + 1) * irUploadMessageSize);
        events.push_back (tapped (Event::sent, m, i));
        // A made-up acknowledgement for each message, built from bytes 7 to 10 of that message,
        // half a millisecond after it.
        events.push_back (tapped (Event::received, protocol_test::deviceMessage (0x70, m[7], { m[8], m[9], m[10], 0x66 }), i + 0.5));

        // The list takes them in several turns, as the window does.
        if (i % 5 == 4)
        {
            model.add (events, 0);
            events.clear();
        }
    }

    model.add (events, 0);
    const auto meanings = visibleMeanings (model);
    // Every message and every acknowledgement gets a row, even though the slot is only known once
    // the data end has passed.
    ASSERT_EQ (meanings.size(), 2 * irUploadMessageCount);

    for (int i = 0; i < irUploadMessageCount; ++i)
    {
        const auto step = "IR upload " + juce::String (i + 1) + " / 24, slot 3";
        // Only the first and last messages of the upload carry the record's name; all of them,
        // including the acknowledgements, get the slot.
        const auto name = (i == 0 || i == irUploadMessageCount - 1) ? juce::String (" (Green)") : juce::String();
        EXPECT_EQ (meanings[2 * i], step + name);
        EXPECT_EQ (meanings[2 * i + 1], step + " acknowledged");
    }

    // The next upload starts without a slot until its own data end.
    model.add ({ tapped (Event::sent, Bytes (upload.begin(), upload.begin() + irUploadMessageSize), 100.0) }, 0);
    // A new first message has no slot yet, because its own upload has not reached its data end.
    EXPECT_EQ (visibleMeanings (model).strings.getLast(), "IR upload 1 / 24 (Green)");
}

//==============================================================================
namespace
{
// Each test opens the monitor window on the rig's transport through a scripted dialog host. Copies
// are caught in the clipboard field instead of reaching the system clipboard.
class TransportMonitorWindow : public ::testing::Test,
                               protected testutil::MonitorRig
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (isConnected());
        // openMidiMonitor returns the window as a juce::Component; the cast must succeed for the
        // tests to reach the monitor's model and controls.
        window = openMidiMonitor (*io, transmission);
        monitor = dynamic_cast<MidiMonitorComponent*> (window);
        ASSERT_NE (monitor, nullptr);
        monitor->toClipboard = [this] (const juce::String& text) { clipboard = text; };
    }

    // The window goes before the transport, as when the user closes it.
    void TearDown() override { host.dialogs.clear(); }

    /** Runs the read-out and waits until the window lists all of it. */
    bool handshake()
    {
        const auto before = monitor->getModel().getNumRows();
        queueHandshake();
        // A read-out adds 270 rows; the wait ends when the transport is idle and at least that
        // many new rows are listed, or after 10 s.
        return testutil::pumpUntil ([&] { return idle() && monitor->getModel().getNumRows() >= before + 270; }, 10000);
    }

    juce::String meaning (int row) const { return monitor->getModel().getCellText (row, Column::meaning); }

    ScriptedDialogHost host;
    juce::Component* window = nullptr;
    MidiMonitorComponent* monitor = nullptr;
    juce::String clipboard;
};
} // namespace

TEST_F (TransportMonitorWindow, OpensOnceAndListsTheReadOutAsItHappensUntilClosed)
{
    ASSERT_EQ (host.dialogs.size(), 1u);
    EXPECT_EQ (host.dialogs[0]->options.title, "MIDI monitor");
    // A second open returns the same window and adds no dialog, and the monitor stays attached to
    // the transport.
    EXPECT_EQ (openMidiMonitor (*io, transmission), window) << "a second call brings the open monitor forward";
    EXPECT_EQ (host.dialogs.size(), 1u);
    EXPECT_TRUE (io->hasMonitor());

    ASSERT_TRUE (handshake());
    auto& model = monitor->getModel();
    // After one read-out there are 270 rows, 135 request and reply pairs, which the direction
    // check below relies on.
    EXPECT_EQ (model.getNumRows(), 270);
    EXPECT_EQ (monitor->getSummaryText(), "270 messages");

    EXPECT_EQ (meaning (0), "read controller table");
    EXPECT_EQ (meaning (1), "controller table, channel 1");
    EXPECT_EQ (meaning (2), "read firmware version");
    EXPECT_EQ (meaning (3), "firmware version 23");
    // Described when taken, by then the name may have come in.
    EXPECT_TRUE (meaning (4).startsWith ("read preset 0 (01 A.")) << meaning (4);
    EXPECT_EQ (meaning (5), "preset dump 01 A. " + unit->getPresetName (0));
    // Preset 127 is shown as "32 D.", so preset numbers run four to a bank.
    EXPECT_EQ (meaning (259), "preset dump 32 D. " + unit->getPresetName (127));
    EXPECT_EQ (meaning (261), "mode: preset 01 A. " + unit->getPresetName (0));

    for (int row = 0; row < 270; ++row)
        EXPECT_EQ (model.getCellText (row, Column::direction), row % 2 == 0 ? "to unit" : "from unit") << row;

    EXPECT_EQ (model.getCellText (0, Column::bytes), "F0 00 11 22 20 00 70 00 F7");
    EXPECT_GE (model.getVisibleRow (269)->timeMs, model.getVisibleRow (0)->timeMs);

    // Closing the window takes the monitor off the transport; traffic goes on without it.
    host.closeDialog (window, 0);
    // Closing the dialog detaches the monitor; the program change that follows must still finish,
    // which shows that the transport no longer needs the window.
    EXPECT_FALSE (io->hasMonitor());
    ASSERT_TRUE (transmission.sendProgramChange (4));
    EXPECT_TRUE (testutil::pumpUntil ([this] { return idle(); }, 2000));
}

TEST_F (TransportMonitorWindow, ARequestASilentUnitLeavesUnansweredIsListedOnceAfterThreeSeconds)
{
    unit->setSilent (true);
    transmission.readPreset ([] (const DeviceReply&) {}, 12, true);

    auto& model = monitor->getModel();
    // Counts only the sent rows; the unanswered row begins with "no reply" and is not counted.
    const auto sentRows = [&model] {
        int n = 0;

        for (int i = 0; i < model.getNumRows(); ++i)
            n += model.getCellText (i, Column::meaning) == "read preset 12 (04 A.)";

        return n;
    };

    // Sent at 0, 1, 2 and 3 s; the fourth time it has waited three seconds.
    ASSERT_TRUE (testutil::pumpUntil ([&] { return sentRows() >= 5; }, 7000));

    monitor->setFilter (Filter::unanswered);
    ASSERT_EQ (model.getNumVisibleRows(), 1);
    EXPECT_EQ (meaning (0), "no reply for 3 s: read preset 12 (04 A.)");
    EXPECT_EQ (monitor->getFilterBox().getText(), "Unanswered");
    // Five sends plus the one unanswered row make six rows, of which the filter shows one.
    EXPECT_EQ (monitor->getSummaryText(), "1 of 6 messages shown");

    // The unanswered row comes at least unansweredAfterMs after the first send (row 0 under the
    // all filter) and less than a second later, so it is reported once per request.
    const auto reportedAt = model.getVisibleRow (0)->timeMs;
    monitor->setFilter (Filter::all);
    EXPECT_GE (reportedAt - model.getVisibleRow (0)->timeMs, ostravel::KIV_MIDI_IO::unansweredAfterMs);
    EXPECT_LT (reportedAt - model.getVisibleRow (0)->timeMs, ostravel::KIV_MIDI_IO::unansweredAfterMs + 1000.0);

    // Answered at last: its reply is listed and the transport moves on. On a slow
    // machine the request may go out once more before the answer comes.
    unit->setSilent (false);
    const auto answered = [&model] {
        for (int i = 0; i < model.getNumRows(); ++i)
            if (model.getCellText (i, Column::meaning).startsWith ("preset dump 04 A."))
                return true;

        return false;
    };

    EXPECT_TRUE (testutil::pumpUntil ([&] { return idle() && answered(); }, 5000));
}

TEST_F (TransportMonitorWindow, AWholeSetWriteIsListedWriteByWriteWithItsAcknowledgements)
{
    ASSERT_TRUE (handshake());

    std::atomic<bool> done { false };
    std::vector<int> all (128);
    std::iota (all.begin(), all.end(), 0);
    // Queues writes for all 128 presets and expects 128 to be accepted; done becomes true, and
    // stays true, once a PresetWritesDone reply arrives.
    ASSERT_EQ (transmission.writePresetBatch ([&] (const DeviceReply& reply) { done = done || reply.as<Reply::PresetWritesDone>() != nullptr; }, all), 128);

    auto& model = monitor->getModel();
    // Each write adds a request row and an acknowledgement row: 128 × 2 = 256 rows after the
    // read-out's 270.
    ASSERT_TRUE (testutil::pumpUntil ([&] { return done && model.getNumRows() >= 270 + 256; }, 15000));
    EXPECT_EQ (model.getNumRows(), 270 + 256);

    for (int p = 0; p < 128; ++p)
    {
        const auto preset = PresetData::getPresetNumberText (p) + unit->getPresetName (p);
        EXPECT_EQ (meaning (270 + 2 * p), "write preset " + preset);
        EXPECT_EQ (meaning (271 + 2 * p), "preset write acknowledged " + preset);
    }
}

TEST_F (TransportMonitorWindow, ButtonsAndKeysPauseClearFilterAndCopy)
{
    // Tab visits the controls in the order they stand, the list last.
    const auto order = monitor->createKeyboardFocusTraverser()->getAllComponents (monitor);
    const std::vector<juce::Component*> expected { &monitor->getPauseButton(), &monitor->getClearButton(), &monitor->getFilterBox(),
                                                   &monitor->getCopyButton(), &monitor->getTable() };
    EXPECT_EQ (order, expected);

    ASSERT_TRUE (handshake());
    auto& table = monitor->getTable();
    // JUCE's selectRangeOfRows includes both ends, so rows 2 and 3 are selected and the copy has
    // two lines.
    table.selectRangeOfRows (2, 3);
    EXPECT_TRUE (monitor->keyPressed (juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (clipboard, monitor->getModel().copyText (table.getSelectedRows()));
    EXPECT_TRUE (clipboard.startsWith (monitor->getModel().getCellText (2, Column::time) + "\tto unit\tF0 00 11 22 20 00 00 00 F7\tread firmware version\n"));
    EXPECT_EQ (juce::StringArray::fromLines (clipboard.trimEnd()).size(), 2);

    // Paused, new messages wait; resumed, they are listed.
    monitor->getPauseButton().triggerClick();
    ASSERT_TRUE (testutil::pumpUntil ([&] { return monitor->getModel().isPaused(); }, 1000));
    EXPECT_EQ (monitor->getPauseButton().getButtonText(), "Resume");
    // While paused the program change is held, not listed: the row count stays 270 and the summary
    // shows it waiting.
    ASSERT_TRUE (transmission.sendProgramChange (9));
    ASSERT_TRUE (testutil::pumpUntil ([&] { return monitor->getModel().getNumHeld() == 1; }, 1000));
    EXPECT_EQ (monitor->getModel().getNumRows(), 270);
    EXPECT_EQ (monitor->getSummaryText(), "270 messages - paused, 1 waiting");

    monitor->getPauseButton().triggerClick();
    ASSERT_TRUE (testutil::pumpUntil ([&] { return ! monitor->getModel().isPaused(); }, 1000));
    EXPECT_EQ (meaning (270), "program change 03 B. " + unit->getPresetName (9));

    // The filter box chooses what is shown.
    monitor->getFilterBox().setSelectedId ((int) Filter::channel + 1, juce::sendNotificationSync);
    EXPECT_EQ (monitor->getModel().getFilter(), Filter::channel);
    // The only channel row is the program change, so the read-out adds none.
    EXPECT_EQ (monitor->getModel().getNumVisibleRows(), 1);

    monitor->getClearButton().triggerClick();
    ASSERT_TRUE (testutil::pumpUntil ([&] { return monitor->getModel().getNumRows() == 0; }, 1000));
    // Clearing also drops the table's selection, and the summary counts zero of zero.
    EXPECT_EQ (table.getNumSelectedRows(), 0);
    EXPECT_EQ (monitor->getSummaryText(), "0 of 0 messages shown");
}

TEST_F (TransportMonitorWindow, WhenTheOldestRowsGoTheSelectionStaysOnItsMessage)
{
    // Keeps the trace of ten thousand messages out of the test's output until finish.
    testutil::StdoutCapture quiet; // ten thousand messages' trace
    auto& model = monitor->getModel();

    // The program number wraps at 128, so message i carries program i % 128.
    const auto send = [this] (int i) { return transmission.sendProgramChange (i % 128); };
    // Each poll calls monitor->update so the list takes in what the transport has queued.
    const auto listed = [&] (int count) { return testutil::pumpUntil ([&] { monitor->update(); return model.getNumRows() >= count; }, 5000); };

    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE (send (i));

    ASSERT_TRUE (listed (300));
    monitor->getTable().selectRow (200);
    // The bytes repeat every 128 messages, so the time is kept as well to identify the selected
    // message after it has moved.
    const auto selectedBytes = model.getCellText (200, Column::bytes);
    const auto selectedTime = model.getCellText (200, Column::time);

    // 9 800 more messages: 100 of the oldest go, in batches larger than one turn's.
    for (int i = 300; i < MidiMonitorModel::maxRows + 100; ++i)
    {
        ASSERT_TRUE (send (i));

        // update is called only every 2000 sends, so each turn brings in more messages than a
        // single turn would.
        if (i % 2000 == 0)
            monitor->update();
    }

    // With maxRows + 100 messages sent, messages 0 to 99 have gone, and the oldest row is message
    // 100, program 100, which is 0x64.
    ASSERT_TRUE (testutil::pumpUntil ([&] { monitor->update(); return model.getVisibleRow (0) != nullptr && model.getCellText (0, Column::bytes) == "C0 64"; }, 5000));
    EXPECT_EQ (model.getNumRows(), MidiMonitorModel::maxRows);
    // The selection moved from row 200 to row 100 with its message, by as many rows as were
    // dropped.
    EXPECT_EQ (monitor->getTable().getSelectedRow(), 100);
    EXPECT_EQ (model.getCellText (100, Column::bytes), selectedBytes);
    EXPECT_EQ (model.getCellText (100, Column::time), selectedTime);
    quiet.finish();
}
