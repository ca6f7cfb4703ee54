// Preset export and import through the main panel against the simulated unit: the
// files written, what reaches the unit, the sync's window, and every way a sync can
// end - completed and checked, a unit that answers late, garbles, stops answering or
// is unplugged, a cancel, a backup that cannot be written.
#include "presets/PresetBackups.h"
#include "presets/PresetFile.h"
#include "presets/PresetFileBuilder.h"
#include "sim/SimulatedUnit.h"
#include "support/TestUtilities.h"
#include "ui/main/MainContentComponent.h"
#include "ui/presets/ExportPresetListComponent.h"
#include "ui/presets/PresetPlaceChooser.h"
#include "ui/presets/ProcessDialog.h"
#include "ui/support/PanelRig.h"
#include "ui/support/ScriptedDialogHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
using namespace presetfiles;

// Every test gets a fresh rig connected to the simulated unit, with the unit's log cleared and the
// 128 presets it held right after connecting kept in `before` as the reference for "unchanged".
// The `unit` and `panel` members are references into the rig, so they are only valid while `rig`
// holds it.
class PresetFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Backups go into this test's own temporary folder, so `PresetBackups::list` sees only the
        // backups made by the test; that is why tests can expect exactly one.
        rig->panel->backupFolder = tmp.folder.getChildFile ("Backups");
        ASSERT_TRUE (rig->connect());
        // The connection's own traffic is allowed to finish and then dropped from the log. After
        // this, `writesReceived`, `programChanges` and `getSysExCount` count only what the test
        // causes.
        ASSERT_TRUE (unit->waitUntilIdle (2000));
        unit->clearLog();

        // These are read straight from the unit, not from the editor's copies, so a test can tell
        // whether the unit itself was changed.
        for (int i = 0; i < 128; ++i)
            before.push_back (unit->getPreset (i));
    }

    // The rig is destroyed here, while `tmp` and `dialogs` are still alive for the panel's
    // teardown. The `unit` and `panel` references dangle from here on.
    void TearDown() override { rig.reset(); }

    // Defaults to 20 seconds, long enough for a sync to reach the point a test waits for.
    bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 20000) { return testutil::pumpUntil (done, timeoutMs); }

    /** Pumps until the sync's window is up (it stays at least two seconds). */
    bool syncStarted (size_t count = 1) { return pumpUntil ([this, count] { return dialogs.progressWindows.size() >= count; }); }

    /** Pumps until the sync has ended and its window is gone. */
    bool syncEnded (int timeoutMs = 30000)
    {
        // Both conditions are needed: the sync can stop being busy while its window is still up,
        // and the test must wait for that window to be gone.
        return pumpUntil ([this] { return ! panel->presetSync->isBusy() && panel->processDialog == nullptr; }, timeoutMs);
    }

    // Compares a dump with expected bytes from byte 8 on, skipping the first eight bytes. `b` must
    // be exactly 90 bytes or the answer is false; byte 8 holds the place, which the caller sets
    // itself beforehand, as the single-preset test does with place 3.
    bool sameFromIndexOn (const SimulatedUnit::PresetDump& a, const Bytes& b) const
    {
        return b.size() == 90 && std::equal (a.begin() + 8, a.end(), b.begin() + 8);
    }

    // Counts SysEx messages of kind (0x70, 0x08) that reached the unit since the log was cleared.
    // The tests treat these as preset writes.
    int writesReceived() const { return unit->getSysExCount (0x70, 0x08); }

    // Gives an empty string when no message was shown, so checks such as `contains` simply fail
    // instead of reading past the end.
    juce::String lastMessage() const { return dialogs.messages.empty() ? juce::String() : dialogs.messages.back().text; }

    // Program change numbers the unit received since the log was cleared, in the order they
    // arrived.
    std::vector<juce::uint8> programChanges() const
    {
        std::vector<juce::uint8> pcs;
        for (auto& m : unit->getReceivedMessages())
            if (m.isProgramChange())
                pcs.push_back ((juce::uint8) m.getProgramChangeNumber());
        return pcs;
    }

    // The file is queued as the next answer before the click, so the scripted host hands it to the
    // chooser the import opens.
    void importFile (const juce::File& f)
    {
        dialogs.fileAnswers.push_back (f);
        panel->presetImportButton.triggerClick();
    }

    /** A whole set of all 128 made outside the editor. */
    juce::File wholeSetFile (const std::vector<int>& present)
    {
        // Every call writes to the same "set.kivpreset", replacing the one before. Only the places
        // listed in `present` carry presets, and each is named "Set <place>".
        return writeBytes (tmp.folder, "set.kivpreset", container (wholeSetPayload (present)));
    }

    // The places 0 to 127, for a set that fills the whole unit.
    static std::vector<int> all128()
    {
        std::vector<int> v;
        for (int i = 0; i < 128; ++i)
            v.push_back (i);
        return v;
    }

    // Declared first so that it is destroyed last, after everything that might still hold files in
    // it.
    TempFolder tmp;
    ScriptedDialogHost dialogs;
    // Held by pointer so that TearDown can destroy the panel and unit ahead of the other members.
    std::unique_ptr<testutil::PanelRig> rig = std::make_unique<testutil::PanelRig>();
    // Bound to the rig's members at construction; this works only because `rig` is declared above.
    std::unique_ptr<SimulatedUnit>& unit = rig->unit;
    std::unique_ptr<MainContentComponent>& panel = rig->panel;
    std::vector<SimulatedUnit::PresetDump> before;
};
} // namespace

//==============================================================================
TEST_F (PresetFilesTest, ExportWritesOneSetOrOneFilePerPresetAndReportsWhatFailed)
{
    // The slash in this name tests the made-safe file name: it appears as "AC_DC" in the exported
    // file's name.
    panel->transmission.setStoredName (0, "AC/DC");
    panel->presetExportButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return dialogs.openDialog() != nullptr; }));
    EXPECT_EQ (dialogs.openDialog()->options.title, "Export preset");
    auto* exporter = dynamic_cast<ExportPresetListComponent*> (dialogs.openDialog()->content.get());
    ASSERT_NE (exporter, nullptr);

    // Selection drives "Export".
    EXPECT_FALSE (exporter->exportButton.isEnabled());
    // Each click on a button toggles its preset, so a second click on the same button leaves
    // nothing selected and disables Export again.
    exporter->buttons[5]->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return exporter->exportButton.isEnabled(); }));
    exporter->buttons[5]->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! exporter->exportButton.isEnabled(); }));
    exporter->selectAllButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return exporter->getNumSelected() == 128 && exporter->exportButton.isEnabled(); }));
    exporter->deselectAllButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return exporter->getNumSelected() == 0 && ! exporter->exportButton.isEnabled(); }));

    // A cancelled folder chooser leaves the dialog open.
    exporter->buttons[0]->triggerClick();
    // Places 0 and 5 selected; with no file answer queued, the folder chooser comes back empty.
    exporter->buttons[5]->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return exporter->getNumSelected() == 2; }));
    exporter->exportButton.triggerClick();
    // The pause gives a closing dialog time to go, so the check after it means something.
    testutil::pumpFor (50);
    ASSERT_NE (dialogs.openDialog(), nullptr);

    // A folder that cannot take files: every file is named, and the dialog stays.
    const auto blocker = writeBytes (tmp.folder, "plain file", { 0 });
    // A folder inside a plain file cannot be created, so every file fails. The message names each
    // one: place 0 as "01 A." and place 5 as "02 B.".
    dialogs.fileAnswers.push_back (blocker.getChildFile ("sub"));
    exporter->exportButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return ! dialogs.messages.empty(); }));
    EXPECT_TRUE (lastMessage().contains ("01 A. AC_DC.kivpreset")) << lastMessage();
    EXPECT_TRUE (lastMessage().contains ("02 B. ")) << lastMessage();
    ASSERT_NE (dialogs.openDialog(), nullptr);

    // Two presets: two files named by their entries, one of them made safe.
    const auto two = tmp.folder.getChildFile ("two");
    two.createDirectory();
    dialogs.fileAnswers.push_back (two);
    exporter->exportButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return dialogs.openDialog() == nullptr; }));

    const auto files = two.findChildFiles (juce::File::findFilesAndDirectories, true);
    ASSERT_EQ (files.size(), 2);
    const auto first = two.getChildFile ("01 A. AC_DC.kivpreset");
    const auto second = two.getChildFile ("02 B. " + unit->getPresetName (5) + ".kivpreset");
    ASSERT_TRUE (first.existsAsFile());
    ASSERT_TRUE (second.existsAsFile());
    // The container's 32 bytes plus the single-preset payload.
    EXPECT_EQ (second.getSize(), 32 + 94);
    EXPECT_EQ (dialogs.messages.back().title, "Export preset");
    EXPECT_EQ (lastMessage(), "Exported 2 presets to " + two.getFullPathName());
    EXPECT_EQ (dialogs.fileRequests.back().title, "Export the Preset data.");
    // For an export the chooser asks for a folder, not a file.
    EXPECT_TRUE (dialogs.fileRequests.back().folder);

    const auto one = PresetFile::read (second);
    ASSERT_EQ (one.kind, PresetFile::Contents::Kind::singlePreset);
    // All 90 bytes of the file's dump, index included, match what the unit held before.
    EXPECT_TRUE (std::equal (before[5].begin(), before[5].end(), one.presets[0].dump.begin()));

    // All 128: one whole-set file.
    panel->presetExportButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return dialogs.openDialog() != nullptr; }));
    exporter = dynamic_cast<ExportPresetListComponent*> (dialogs.openDialog()->content.get());
    ASSERT_NE (exporter, nullptr);
    exporter->selectAllButton.triggerClick();
    const auto whole = tmp.folder.getChildFile ("whole");
    whole.createDirectory();
    dialogs.fileAnswers.push_back (whole);
    exporter->exportButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return dialogs.openDialog() == nullptr; }));

    // Selecting all 128 gives one whole-set file with this fixed name instead of 128 single files.
    const auto set = whole.getChildFile ("OstravelAllPreset.kivpreset");
    ASSERT_EQ (whole.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (lastMessage(), "Exported 128 presets to " + set.getFullPathName());
    // The container's 32 bytes plus the whole-set payload.
    EXPECT_EQ (set.getSize(), 32 + 23176);
    const auto contents = PresetFile::read (set);
    ASSERT_EQ (contents.kind, PresetFile::Contents::Kind::wholeSet);
    ASSERT_EQ (contents.presets.size(), 128u);
    EXPECT_TRUE (std::equal (before[100].begin(), before[100].end(), contents.presets[100].dump.begin()));
    // Against the log cleared in SetUp: the whole export sent no preset write.
    EXPECT_EQ (writesReceived(), 0) << "exporting sends nothing";
}

TEST_F (PresetFilesTest, ASinglePresetGoesWhereTheUserClicksIsCheckedAndSelectedAfterItsWrite)
{
    // The file's dump belongs to place 42; the import below is expected to place it at 3.
    const auto dump = dumpBytes (42, "Imported Lead");
    const auto file = writeBytes (tmp.folder, "lead.kivpreset", container (singlePayload (dump)));

    importFile (file);
    ASSERT_TRUE (pumpUntil ([this] { return dialogs.openDialog() != nullptr; }));
    EXPECT_EQ (dialogs.fileRequests.back().title, "Import the Preset data.");
    EXPECT_EQ (dialogs.fileRequests.back().pattern, "*.kivpreset;*.kivbundle");
    EXPECT_EQ (dialogs.openDialog()->options.title, "Replace preset");
    auto* replacer = dynamic_cast<PresetPlaceChooser*> (dialogs.openDialog()->content.get());
    ASSERT_NE (replacer, nullptr);
    // The heading uses typographic quotation marks and an ellipsis, given here as UTF-8 bytes.
    EXPECT_EQ (replacer->heading.getText(), juce::String::fromUTF8 ("Import \xe2\x80\x9cImported Lead\xe2\x80\x9d into\xe2\x80\xa6"));

    // A click only chooses; the button asks about the preset there; only then is it written.
    replacer->buttons[3]->triggerClick();
    // The first press only asks the question, so no write may have gone out yet.
    replacer->actionButton.triggerClick();
    testutil::pumpFor (50);
    EXPECT_EQ (replacer->getQuestion(), "Replace " + panel->transmission.getPresetName (3).trimEnd() + "?");
    EXPECT_EQ (writesReceived(), 0) << "nothing is written before the replacement is confirmed";

    // The second press confirms, and the sync starts.
    replacer->actionButton.triggerClick();
    ASSERT_TRUE (syncStarted());
    ASSERT_TRUE (syncEnded());

    // The unit holds the file's preset in place 3, byte for byte from the index on.
    auto expected = dump;
    // The write carries the chosen place, 3, instead of the file's 42. `sameFromIndexOn` then
    // compares everything from that byte on.
    expected[8] = 3;
    EXPECT_TRUE (sameFromIndexOn (unit->getPreset (3), expected));
    EXPECT_EQ (unit->getPresetName (3), "Imported Lead");
    EXPECT_EQ (writesReceived(), 1);

    // Selected with a program change after the write, never before it.
    const auto received = unit->getReceivedMessages();
    // Each index keeps the last matching message and stays -1 if none came, which makes the
    // `EXPECT_GE` fail.
    int writeAt = -1, pcAt = -1;
    for (int i = 0; i < (int) received.size(); ++i)
    {
        const auto& m = received[(size_t) i];
        // A write is recognised by its 90-byte size and byte 7 being 0x08.
        if (m.isSysEx() && m.getRawDataSize() == 90 && m.getRawData()[7] == 0x08)
            writeAt = i;
        if (m.isProgramChange() && m.getProgramChangeNumber() == 3)
            pcAt = i;
    }
    EXPECT_GE (writeAt, 0);
    // The program change must come later in the log than the write, not merely exist.
    EXPECT_GT (pcAt, writeAt);
    // The editor's view follows the selection to place 3.
    EXPECT_EQ (panel->panelState.curPreset, 3);
    EXPECT_EQ (panel->presetNameLabel.getText(), "Imported Lead");

    // The window went from preparing to complete, said where the backup is, and the
    // outcome is "Finished!".
    ASSERT_EQ (dialogs.progressWindows.size(), 1u);
    // The single progress window this import opened; SetUp left none before it.
    const auto& progress = *dialogs.progressWindows.back();
    EXPECT_EQ (progress.title, "Synchronizing to device");
    EXPECT_EQ (progress.buttonText, "Cancel");
    // The acknowledgement came at once: no count was shown on the way to completion.
    EXPECT_EQ (progress.statuses[0], "Initializing");
    EXPECT_TRUE (progress.statuses.contains ("Send data complete")) << progress.statuses.joinIntoString ("|");
    // With the acknowledgement at once, an intermediate "0 / 1" status would mean a count was
    // shown needlessly.
    EXPECT_FALSE (progress.statuses.contains ("0 / 1"));
    EXPECT_FALSE (progress.open);

    // Beside those, the count, and a bar that fills as the write and its check are
    // done rather than one that only moves.
    EXPECT_EQ (progress.details[0], "Written 0 / 1, checked 0 / 1") << progress.details.joinIntoString ("|");
    EXPECT_TRUE (progress.details.contains ("Written 1 / 1, checked 1 / 1")) << progress.details.joinIntoString ("|");
    ASSERT_FALSE (progress.progressSteps.empty());
    // Starting at 0, ending at 1 and sorted, so the bar never moves backwards.
    EXPECT_EQ (progress.progressSteps.front(), 0.0);
    EXPECT_EQ (progress.progressSteps.back(), 1.0);
    EXPECT_TRUE (std::is_sorted (progress.progressSteps.begin(), progress.progressSteps.end()));
    EXPECT_EQ (dialogs.messages.back().title, "Synchronizing to device");
    EXPECT_EQ (lastMessage(), "Finished!");

    // The backup holds the unit's presets as they were before.
    const auto backups = PresetBackups::list (panel->backupFolder);
    // Exactly one backup, because the folder was empty before this import.
    ASSERT_EQ (backups.size(), 1);
    EXPECT_TRUE (progress.note.contains (backups[0].getFullPathName())) << progress.note;
    const auto saved = PresetFile::read (backups[0]);
    ASSERT_EQ (saved.presets.size(), 128u);
    // Place 3 as it was before the write, read from the backup file.
    EXPECT_TRUE (std::equal (before[3].begin(), before[3].end(), saved.presets[3].dump.begin()));
}

TEST_F (PresetFilesTest, AWholeSetIsWrittenVerifiedAndInManualModeLeavesTheViewAlone)
{
    // In manual mode the import must not send program changes. The log is cleared once the editor
    // sees the mode, so the mode change itself is not counted.
    unit->enterManualMode();
    ASSERT_TRUE (pumpUntil ([this] { return panel->transmission.manualMode.load() == 1; }));
    ASSERT_TRUE (unit->waitUntilIdle (2000));
    unit->clearLog();

    // A whole set of 128 presets needs no place chooser and goes straight to the sync.
    importFile (wholeSetFile (all128()));
    ASSERT_TRUE (syncStarted());
    ASSERT_TRUE (syncEnded());

    EXPECT_EQ (lastMessage(), "Finished!");
    EXPECT_EQ (writesReceived(), 128);
    EXPECT_EQ (unit->getSysExCount (0x70, 0x06), 2 * 128) << "each preset is read once for the backup and once to check its write";
    EXPECT_TRUE (programChanges().empty()) << "manual mode: the view does not change";

    for (int i = 0; i < 128; ++i)
    {
        // Each expected dump carries its own place as index and the name "Set <place>".
        auto expected = dumpBytes (i, ("Set " + std::to_string (i)).c_str());
        EXPECT_TRUE (sameFromIndexOn (unit->getPreset (i), expected)) << i;
        // The editor's name for a place is its number text followed by the stored name.
        EXPECT_EQ (panel->transmission.getPresetName (i), PresetData::getPresetNumberText (i) + "Set " + juce::String (i));
    }
}

TEST_F (PresetFilesTest, BadFilesAreRefusedWithAMessageAndTouchNothing)
{
    auto wrongMap = wholeSetPayload ({ 0, 1, 2 });
    wrongMap[8 + 1] = 0x90; // neither FF nor 0-127: once, a sync that waited for ever

    auto hostileDump = wholeSetPayload ({ 0, 1 });
    hostileDump[136 + 90 + 20] = 0xf7; // an early end inside the message

    // Five files, each refused for its own reason: a bad map byte, an early end inside a dump, a
    // foreign header, a version of 2, and bytes that are no container at all.
    const std::pair<const char*, Bytes> files[] = {
        { "a map byte above 127", container (wrongMap) },
        { "a dump that would break the message", container (hostileDump) },
        { "another header", container (singlePayload (dumpBytes (1, "x")), "Somebody Else's Data") },
        { "version 2", container (singlePayload (dumpBytes (1, "x"), 2)) },
        { "not a container at all", Bytes (300, 0x41) },
    };

    for (auto& f : files)
    {
        SCOPED_TRACE (f.first);
        const auto messagesBefore = dialogs.messages.size();
        importFile (writeBytes (tmp.folder, "bad.kivpreset", f.second));
        // Each refusal must show one new message within five seconds.
        ASSERT_TRUE (pumpUntil ([&] { return dialogs.messages.size() > messagesBefore; }, 5000));

        EXPECT_EQ (dialogs.messages.back().title, "Import the Preset data.");
        EXPECT_TRUE (lastMessage().contains ("\"bad.kivpreset\" was not imported.")) << lastMessage();
        // Neither a chooser nor a sync window may open for a refused file.
        EXPECT_EQ (dialogs.openDialog(), nullptr);
        EXPECT_TRUE (dialogs.progressWindows.empty());
    }

    // Gives any late traffic time to arrive before counting the writes.
    testutil::pumpFor (100);
    EXPECT_EQ (writesReceived(), 0);
    // The backup folder is created only when a sync goes ahead, so it must not exist here.
    EXPECT_FALSE (panel->backupFolder.exists()) << "nothing to back up for a refused file";

    // The editor's 90-byte copies are left as they were before.
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (0, std::memcmp (panel->transmission.presets[i], before[(size_t) i].data(), 90)) << i;
}

TEST_F (PresetFilesTest, NothingIsWrittenWhenTheBackupCannotBeSaved)
{
    // A folder under a plain file cannot be created, so the backup fails. The import must stop
    // before its first write.
    panel->backupFolder = writeBytes (tmp.folder, "plain file", { 0 }).getChildFile ("Backups");

    importFile (wholeSetFile ({ 1, 2, 3 }));
    ASSERT_TRUE (pumpUntil ([this] { return ! dialogs.messages.empty(); }));

    EXPECT_TRUE (lastMessage().contains ("could not be backed up")) << lastMessage();
    testutil::pumpFor (100);
    EXPECT_EQ (writesReceived(), 0);
    EXPECT_TRUE (dialogs.progressWindows.empty());
    // Place 2 was in the set, yet the editor still holds its old copy.
    EXPECT_EQ (0, std::memcmp (panel->transmission.presets[2], before[2].data(), 90));
}

TEST_F (PresetFilesTest, APresetTheUnitStoresDifferentlyIsNamedNotFinished)
{
    // Only the next two writes are stored differently. Of places 10 to 13 that is 10 and 11, named
    // "03 C." and "03 D."; 12 is "04 A." and must not be named.
    unit->garbleNextPresetWrites (2);
    importFile (wholeSetFile ({ 10, 11, 12, 13 }));
    ASSERT_TRUE (syncStarted());
    ASSERT_TRUE (syncEnded());

    EXPECT_NE (lastMessage(), "Finished!");
    // The count covers all presets in the set, here four, not all 128.
    EXPECT_TRUE (lastMessage().contains ("2 of 4 presets came back from the unit different")) << lastMessage();
    EXPECT_TRUE (lastMessage().contains ("03 C. ")) << lastMessage();
    EXPECT_TRUE (lastMessage().contains ("03 D. ")) << lastMessage();
    EXPECT_FALSE (lastMessage().contains ("04 A. ")) << lastMessage();

    // The editor now shows what the unit really holds.
    EXPECT_EQ (0, std::memcmp (panel->transmission.presets[10], unit->getPreset (10).data(), 90));
}

TEST_F (PresetFilesTest, ASlowUnitIsWaitedFor)
{
    // Nearly as late as the queue's repeat, for the writes and the reads that check them.
    unit->setReplyDelay (900);
    // Three presets, each written and read back late, which is why the end is given 40 seconds
    // instead of 30.
    importFile (wholeSetFile ({ 20, 21, 22 }));
    ASSERT_TRUE (syncStarted());
    ASSERT_TRUE (syncEnded (40000));

    EXPECT_EQ (lastMessage(), "Finished!");

    for (int i : { 20, 21, 22 })
        EXPECT_EQ (unit->getPresetName (i), "Set " + juce::String (i));
}

TEST_F (PresetFilesTest, AUnitThatStopsAnsweringEndsTheSyncAndNothingIsWrittenLater)
{
    // The sync gives up after 1.5 seconds without an answer, so the test does not wait long for
    // that.
    panel->presetSync->stallTimeout = 1500;
    unit->setReplyDelay (10); // the writes take long enough to be caught midway
    importFile (wholeSetFile (all128()));
    // Some presets are confirmed first, so the report has a partial count to give.
    ASSERT_TRUE (pumpUntil ([this] { return panel->presetSync->getAcknowledged() >= 10; }));
    unit->setSilent (true);

    ASSERT_TRUE (syncEnded());
    const auto text = lastMessage();
    EXPECT_TRUE (text.contains ("The unit stopped answering during the sync.")) << text;

    const int reached = panel->presetSync->getAcknowledged();
    // The sync must have stopped short of all 128.
    ASSERT_LT (reached, 128);
    EXPECT_TRUE (text.contains (juce::String (reached) + " of 128 presets reached the unit.")) << text;
    // The report points to the backup made before the writes.
    EXPECT_TRUE (text.contains (PresetBackups::list (panel->backupFolder)[0].getFullPathName())) << text;
    // Ending the sync empties the transport's queue.
    EXPECT_EQ (panel->midiIO->getNumQueuedMessages(), 0);

    // What the unit never confirmed shows as it was, in the editor.
    for (int i = reached; i < 128; ++i)
        EXPECT_EQ (0, std::memcmp (panel->transmission.presets[i], before[(size_t) i].data(), 90)) << i;

    // Once the unit answers again, no forgotten write reaches it.
    const int writes = writesReceived();
    // Once the unit answers again, a second and a half is waited to show that nothing left in the
    // queue still goes out.
    unit->setSilent (false);
    testutil::pumpFor (1500);
    EXPECT_EQ (writesReceived(), writes);
}

TEST_F (PresetFilesTest, UnpluggingMidwayReportsWhichPresetsReachedTheUnitAndLosesNone)
{
    // The delay makes the writes slow enough to unplug the unit midway.
    unit->setReplyDelay (10);
    importFile (wholeSetFile (all128()));
    ASSERT_TRUE (pumpUntil ([this] { return panel->presetSync->getAcknowledged() >= 20; }));
    unit->unplug();

    ASSERT_TRUE (syncEnded());
    const auto text = lastMessage();
    EXPECT_TRUE (text.contains ("The unit was disconnected during the sync.")) << text;
    EXPECT_TRUE (text.contains ("These were not confirmed")) << text;
    // Place 127, "32 D.", cannot have been reached after only about 20 acknowledgements, so it
    // must be among those not confirmed.
    EXPECT_TRUE (text.contains ("32 D.")) << text;

    // Every place holds either its old preset or the new one. Each one reported as
    // reached is new; of the others, only a write whose answer was cut off by the
    // unplugging can be.
    const int reached = panel->presetSync->getAcknowledged();
    EXPECT_TRUE (text.contains (juce::String (reached) + " of 128 presets reached the unit.")) << text;
    // Counts the places that hold their new preset.
    int isNewCount = 0;

    for (int i = 0; i < 128; ++i)
    {
        const bool isNew = unit->getPresetName (i) == "Set " + juce::String (i);
        const bool isOld = std::equal (before[(size_t) i].begin(), before[(size_t) i].end(), unit->getPreset (i).begin());
        EXPECT_TRUE (isNew || isOld) << i;
        // Every place below the acknowledged count must hold its new preset.
        EXPECT_TRUE (isNew || i >= reached) << i;
        isNewCount += isNew ? 1 : 0;
    }

    EXPECT_GE (isNewCount, reached);
    // At most one write beyond the count can have landed: the one whose answer was lost to the
    // unplugging.
    EXPECT_LE (isNewCount, reached + 1);

    // The backup brings the old presets back.
    const auto backup = PresetBackups::list (panel->backupFolder)[0];
    // The delay is dropped before plugging back in, so the read-out and the restore run at full
    // speed.
    unit->setReplyDelay (0);
    unit->plug();
    ASSERT_TRUE (pumpUntil ([this] { return rig->readOutDone(); }));
    // The backup is imported directly, so a second progress window is expected.
    panel->importPresetFile (backup);
    ASSERT_TRUE (syncStarted (2));
    ASSERT_TRUE (syncEnded());
    EXPECT_EQ (lastMessage(), "Finished!");

    // From byte 8 on, as the writes carry their own place index.
    for (int i = 0; i < 128; ++i)
        EXPECT_TRUE (std::equal (before[(size_t) i].begin() + 8, before[(size_t) i].end(), unit->getPreset (i).begin() + 8)) << i;
}

TEST_F (PresetFilesTest, CancelEmptiesTheQueueAndSaysSo)
{
    // Slow enough replies that the cancel lands while most of the 128 writes are still queued.
    unit->setReplyDelay (20);
    importFile (wholeSetFile (all128()));
    ASSERT_TRUE (pumpUntil ([this] { return panel->presetSync->getAcknowledged() >= 3 && ! dialogs.progressWindows.empty(); }));

    // Presses the window's button, the "Cancel" seen in the single-preset test.
    dialogs.progressWindows.back()->press();
    ASSERT_TRUE (syncEnded());
    ASSERT_TRUE (pumpUntil ([this] { return ! dialogs.messages.empty(); }));

    EXPECT_EQ (dialogs.messages.back().title, "Synchronizing to device");
    EXPECT_EQ (lastMessage(), "You pressed cancel!");
    // Exactly one message for the one cancel.
    EXPECT_EQ (dialogs.messages.size(), 1u) << "one answer to one cancel";
    EXPECT_EQ (panel->midiIO->getNumQueuedMessages(), 0);

    const int writes = writesReceived();
    // The cancel came before all 128 were written.
    EXPECT_LT (writes, 128);
    testutil::pumpFor (300);
    // No further write arrives after the cancel, even after waiting.
    EXPECT_EQ (writesReceived(), writes);
}

TEST_F (PresetFilesTest, ASyncWindowWithNothingToCountEndsAndIsForgotten)
{
    // A map with no place to write gives the window nothing to count. Applying the pending events
    // opens it right away, so it can be checked at once.
    std::vector<juce::uint8> map (128, 0xff);
    panel->handleNotification (ostravel::KivNotification::ShowProcessDialog { map });
    panel->applyPendingDeviceEvents();
    ASSERT_NE (panel->processDialog, nullptr);

    // The window ends by itself within ten seconds, and the panel lets go of it.
    ASSERT_TRUE (pumpUntil ([this] { return panel->processDialog == nullptr; }, 10000));
    EXPECT_EQ (lastMessage(), "Finished!");
    ASSERT_EQ (dialogs.progressWindows.size(), 1u);
    EXPECT_TRUE (dialogs.progressWindows[0]->statuses.contains ("Send data complete"));
    // With nothing to count, no "0 / 0" status is shown.
    EXPECT_FALSE (dialogs.progressWindows[0]->statuses.contains ("0 / 0"));
}

TEST_F (PresetFilesTest, AStoredPresetIsWhatTheListExportsAndTheNextBackupHold)
{
    // The sound of preset 3 stored over preset 9 with "Save".
    panel->choosePreset (4);
    ASSERT_TRUE (pumpUntil ([this] { return unit->getCurrentPreset() == 3 && unit->waitUntilIdle (0); }));
    panel->saveButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return dialogs.openDialog() != nullptr; }));
    auto* chooser = dynamic_cast<PresetPlaceChooser*> (dialogs.openDialog()->content.get());
    ASSERT_NE (chooser, nullptr);
    // The first press asks, the second confirms, as in the single-preset import.
    chooser->choosePlace (9);
    chooser->pressAction();
    chooser->pressAction();

    // Waits for a SysEx of kind (0x70, 0x05) and until both unit and queue are quiet.
    ASSERT_TRUE (pumpUntil ([this] { return unit->getSysExCount (0x70, 0x05) > 0 && unit->waitUntilIdle (0) && panel->midiIO->getNumQueuedMessages() == 0; }));
    const auto stored = unit->getPreset (9);
    // The comparison starts at byte 41, so a store that changes nothing from there on fails here.
    ASSERT_FALSE (std::equal (stored.begin() + 41, stored.end(), before[9].begin() + 41)) << "the store must change preset 9";

    // The editor's copy, and so every export, is what the unit now holds.
    ASSERT_TRUE (pumpUntil ([&] { return std::equal (stored.begin() + 8, stored.end(), panel->transmission.presets[9] + 8); }, 5000))
        << "the editor kept its old copy of the stored preset";
    // The export takes its dump from the editor's copy, which must by now match the unit.
    const auto exported = PresetFile::copyDump (panel->transmission, 9);
    EXPECT_TRUE (std::equal (stored.begin() + 8, stored.end(), exported.begin() + 8));

    // A whole set imported over it next backs the stored sound up first.
    importFile (wholeSetFile (all128()));
    ASSERT_TRUE (syncStarted());
    ASSERT_TRUE (syncEnded());
    const auto backups = PresetBackups::list (panel->backupFolder);
    ASSERT_EQ (backups.size(), 1);
    const auto saved = PresetFile::read (backups[0]);
    ASSERT_EQ (saved.presets.size(), 128u);
    // The backup's place 9 holds the stored sound, not the one place 9 had before.
    EXPECT_TRUE (std::equal (stored.begin() + 8, stored.end(), saved.presets[9].dump.begin() + 8));
}

TEST_F (PresetFilesTest, TheBackupIsReadFromTheUnitNotFromTheEditorsCopies)
{
    // Changed on the unit behind the editor's back: the editor's copies are stale.
    unit->renamePreset (20, "Changed On Unit");
    unit->renamePreset (50, "Also Changed");
    // Confirms the editor's copy really is stale before the imports.
    ASSERT_NE (panel->transmission.getPresetName (20).trimEnd(), "06 A. Changed On Unit");

    // One way of importing, with the names the backup must then hold, by place.
    struct Case
    {
        const char* what;
        std::function<void()> import;
        std::vector<std::pair<int, const char*>> expected; // in the backup
    };

    // The second case renames place 20 again just before its import, so its backup can only show
    // "Changed Again" if it was read from the unit at that moment.
    const Case cases[] = {
        { "one preset into place 20", [this] {
              // A single preset made for place 1, written into place 20 through the chooser.
              importFile (writeBytes (tmp.folder, "one.kivpreset", container (singlePayload (dumpBytes (1, "From File")))));
              ASSERT_TRUE (pumpUntil ([this] { return dialogs.openDialog() != nullptr; }));
              auto* replacer = dynamic_cast<PresetPlaceChooser*> (dialogs.openDialog()->content.get());
              ASSERT_NE (replacer, nullptr);
              replacer->choosePlace (20);
              // Two presses: the first asks about the preset at place 20, the second confirms.
              replacer->pressAction();
              replacer->pressAction(); },
          { { 20, "Changed On Unit" } } },
        { "a whole set", [this] {
              unit->renamePreset (20, "Changed Again");
              importFile (wholeSetFile (all128())); },
          { { 20, "Changed Again" }, { 50, "Also Changed" } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case must add exactly one backup to the ones before it.
        const auto backupsBefore = PresetBackups::list (panel->backupFolder).size();
        const auto windowsBefore = dialogs.progressWindows.size();
        c.import();
        // Each case adds one window to those already opened, so the count starts from the current
        // number.
        ASSERT_TRUE (syncStarted (windowsBefore + 1));
        ASSERT_TRUE (syncEnded());
        EXPECT_EQ (lastMessage(), "Finished!");

        const auto backups = PresetBackups::list (panel->backupFolder);
        ASSERT_EQ (backups.size(), backupsBefore + 1);
        // The test reads `backups[0]` as the backup just made, also in the second case, when two
        // exist.
        const auto saved = PresetFile::read (backups[0]);
        ASSERT_EQ (saved.presets.size(), 128u);

        // Names are decoded from the backup's dumps and compared without trailing spaces.
        for (auto& [index, name] : c.expected)
            EXPECT_EQ (PresetData::decodeName (saved.presets[(size_t) index].dump.data() + PresetData::nameOffset, PresetData::nameSize).trimEnd(), name)
                << "preset " << index;

        // The report says where the backup came from.
        EXPECT_TRUE (dialogs.progressWindows.back()->note.contains ("read from it just now")) << dialogs.progressWindows.back()->note;
    }
}
