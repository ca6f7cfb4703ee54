// The editor keeps what it sees in the library without being asked: the read-out,
// its own stores and renames (read back), and each slot's history across read-outs.
#include "library/LibraryKeeper.h"
#include "presets/PresetBackups.h"
#include "presets/PresetFileBuilder.h"
#include "sim/SimulatedUnit.h"
#include "support/TestUtilities.h"
#include "ui/support/PanelRig.h"
#include "ui/library/LibraryComponent.h"
#include "ui/presets/PresetPlaceChooser.h"
#include "ui/support/ScriptedDialogHost.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Snapshot that look returns: every kept entry, and the history of the one slot asked for.
struct Seen
{
    // Every entry returned by a search with an empty query and a limit of 100000, which the tests
    // use as the whole library.
    std::vector<PresetLibrary::Entry> all;
    // Changes of the requested slot in the order slotHistory returns them; the tests read index 0
    // as the first read-out and back() as the latest change.
    std::vector<PresetLibrary::SlotChange> history;
};

// Waits for the keeper to go idle, posts a job that reads the library on the keeper's side, then
// waits again. The job captures seen by reference, so the second wait is what lets it finish
// before seen is returned. Each wait fails the test non-fatally after 10 seconds.
Seen look (LibraryKeeper& keeper, int slot)
{
    Seen seen;
    EXPECT_TRUE (keeper.waitUntilIdle (10000));
    keeper.post ([&seen, slot] (PresetLibrary& library) {
        seen.all = library.search ("", 100000);
        seen.history = library.slotHistory (slot);
    });
    EXPECT_TRUE (keeper.waitUntilIdle (10000));
    return seen;
}

// Finds the name of the entry with this id in the snapshot; an id that is not among the entries
// gives a default-constructed juce::String.
juce::String nameOf (const Seen& seen, juce::int64 id)
{
    for (const auto& e : seen.all)
        if (e.id == id)
            return e.name;
    return {};
}
} // namespace

// The unit is connected once, so the library holds one read-out of every slot before anything is
// changed.
TEST (EditorLibrary, KeepsTheReadOutItsOwnStoresAndEverySlotsChanges)
{
    ScriptedDialogHost dialogs;
    testutil::PanelRig rig;
    // Everything below needs a connected unit and its read-out; the panel's library keeper must
    // also exist.
    ASSERT_TRUE (rig.connect());
    auto* keeper = rig.panel->library.get();
    ASSERT_NE (keeper, nullptr);

    // Every slot is kept; a preset in two slots (same sound, same name) is one.
    std::set<std::pair<std::vector<juce::uint8>, std::vector<juce::uint8>>> distinct;
    // Builds the expected entry count. Each slot contributes two byte ranges: its name (nameOffset
    // up to blockOffset) and its sound block (blockSize bytes from blockOffset). The set drops
    // pairs it already holds, so two slots equal in both count once. Bytes before nameOffset are
    // not compared.
    for (int i = 0; i < PresetData::numPresets; ++i)
    {
        const auto d = rig.unit->getPreset (i);
        distinct.insert ({ { d.begin() + PresetData::nameOffset, d.begin() + PresetData::blockOffset },
                           { d.begin() + PresetData::blockOffset, d.begin() + PresetData::blockOffset + PresetData::blockSize } });
    }

    // After the first read-out, slot 9 has exactly one change, and the editor did not make it.
    auto seen = look (*keeper, 9);
    EXPECT_EQ (seen.all.size(), distinct.size());
    ASSERT_EQ (seen.history.size(), 1u);
    EXPECT_FALSE (seen.history[0].writtenByEditor);
    // The name slot 9 held at the read-out, kept to check the before side of the editor's store.
    const auto before = nameOf (seen, seen.history[0].after);
    EXPECT_EQ (before, rig.unit->getPresetName (9));

    // The editor stores the current sound over slot 9 under a new name.
    rig.panel->storeCurrentSound (9, "My Lead");
    // The notice label showing is taken as the sign that the store has finished; the library is
    // read only after that.
    ASSERT_TRUE (testutil::pumpUntil ([&] { return rig.panel->noticeLabel.isVisible(); }, 10000));
    seen = look (*keeper, 9);
    // The store adds a second change to slot 9, marked as the editor's. Its before is the entry
    // read at connect and its after has the new name.
    ASSERT_EQ (seen.history.size(), 2u);
    EXPECT_TRUE (seen.history[1].writtenByEditor);
    EXPECT_EQ (nameOf (seen, seen.history[1].before), before);
    EXPECT_EQ (nameOf (seen, seen.history[1].after), "My Lead");

    // The player renames slot 10 on the unit; the next read-out notes it, as not the editor's.
    rig.unit->renamePreset (10, "Renamed On Unit");
    // The rename reaches the library only through a fresh read-out. Unplugging, waiting for the
    // no-device label, then plugging in and connecting again makes the panel read every slot once
    // more.
    rig.unit->unplug();
    ASSERT_TRUE (testutil::pumpUntil ([&] { return rig.panel->noDeviceLabel.isVisible(); }, 5000));
    rig.unit->plug();
    ASSERT_TRUE (rig.connect());

    seen = look (*keeper, 10);
    // Slot 10 gains one change from that read-out, and it is not marked as the editor's.
    ASSERT_EQ (seen.history.size(), 2u);
    EXPECT_FALSE (seen.history[1].writtenByEditor);
    EXPECT_EQ (nameOf (seen, seen.history[1].after), "Renamed On Unit");
    // In the second read-out, slot 9 holds what the editor stored, so its history stays at two
    // changes.
    EXPECT_EQ (look (*keeper, 9).history.size(), 2u) << "a slot read again unchanged is no change";
}

// Ctrl+L (JUCE's commandModifier) opens the library as a non-modal dialog. A write from it goes
// through the panel's preset sync and is noted in the library as the editor's.
TEST (EditorLibrary, CtrlLOpensTheLibraryWhoseWriteGoesThroughTheSync)
{
    ScriptedDialogHost dialogs;
    testutil::PanelRig rig;
    ASSERT_TRUE (rig.connect());
    // Waits for the connect read-out to be kept, so the library window has the unit's presets to
    // list.
    ASSERT_TRUE (rig.panel->library->waitUntilIdle (10000));

    // handleShortcut returns true only when the panel takes the key; the dialog it opens is then
    // read from the scripted host.
    ASSERT_TRUE (rig.panel->handleShortcut (juce::KeyPress ('l', juce::ModifierKeys::commandModifier, 0)));
    auto* dialog = dialogs.openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->options.title, "Preset library");
    EXPECT_FALSE (dialog->options.modal) << "the editor stays in use beside it";
    auto* window = dynamic_cast<LibraryComponent*> (dialog->content.get());
    ASSERT_NE (window, nullptr);

    // The preset of slot 3, written to slot 20 from the library.
    const auto name = rig.unit->getPresetName (3);
    // Index of the first shown row named like slot 3's preset, or -1. It is evaluated afresh on
    // each call because the shown rows change as search results arrive.
    const auto rowOf = [&] {
        const auto& shown = window->getShown();
        for (int i = 0; i < (int) shown.size(); ++i)
            if (shown[(size_t) i].name == name)
                return i;
        return -1;
    };
    // Search results arrive asynchronously, so the row is awaited before it is selected.
    window->searchField.setText (name);
    ASSERT_TRUE (testutil::pumpUntil ([&] { return rowOf() >= 0; }, 5000));
    window->table.selectRow (rowOf());
    window->writeSelectionToUnit();

    // The write opens a second dialog, a place chooser; this assumes openDialog now returns that
    // chooser.
    auto* chooser = dynamic_cast<PresetPlaceChooser*> (dialogs.openDialog()->content.get());
    ASSERT_NE (chooser, nullptr);
    // Two presses are made because slot 20 already holds a preset. As LibraryComponentTest shows,
    // the first press on an occupied place only asks, and the second confirms.
    chooser->choosePlace (20);
    chooser->pressAction();
    chooser->pressAction();

    // Slot 20 is compared with slot 3 from nameOffset to the end, because the bytes before
    // nameOffset may differ between places.
    const auto source = rig.unit->getPreset (3);
    ASSERT_TRUE (testutil::pumpUntil ([&] {
        const auto now = rig.unit->getPreset (20);
        return std::equal (now.begin() + PresetData::nameOffset, now.end(), source.begin() + PresetData::nameOffset);
    }, 10000));

    // With a backup first, and the written slot noted as the editor's.
    ASSERT_TRUE (testutil::pumpUntil ([&] { return ! rig.panel->presetSync->isBusy(); }, 10000));
    // Read only once the preset sync is no longer busy, so its write and the library note about it
    // have both been made.
    const auto seen = look (*rig.panel->library, 20);
    ASSERT_FALSE (seen.history.empty());
    // The latest change of slot 20 is the editor's, and its after entry carries slot 3's preset
    // name.
    EXPECT_TRUE (seen.history.back().writtenByEditor);
    EXPECT_EQ (nameOf (seen, seen.history.back().after), name);
}

// Backup files already in the backup folder are taken into the library when a panel starts. A file
// already taken is not read again on the next start, even after its bytes have changed.
TEST (EditorLibrary, BackupsMadeBeforeTheLibraryJoinItOnceEach)
{
    // Done before PresetBackups::getFolder, whose folder the test then fills with backup files.
    ostravel::ConfigLoader::initDefaultPath ("KIV", "com.kiv.ostravel.cfg");
    const auto backups = PresetBackups::getFolder();
    // The folder must exist before writeBytes puts files in it.
    ASSERT_TRUE (backups.createDirectory());
    // One backup holding a whole set with slots 0 and 7, which should become two library entries.
    presetfiles::writeBytes (backups, "Presets 2020-01-01 10-00-00.kivpreset", presetfiles::container (presetfiles::wholeSetPayload ({ 0, 7 })));

    // Searches for text found in both backup file names, so only entries from these backups match.
    // The job is posted and then awaited so entries is filled before it is returned; the wait's
    // result is not checked here.
    const auto found = [] (LibraryKeeper& keeper) {
        std::vector<PresetLibrary::Entry> entries;
        keeper.post ([&] (PresetLibrary& library) { entries = library.search ("2020", 100); });
        keeper.waitUntilIdle (10000);
        return entries;
    };

    {
        // Each rig lives in its own scope, so its panel and library are gone before the next one
        // starts. That makes the second rig a fresh start.
        testutil::PanelRig rig;
        // There is no connect here: backups are taken in without any unit.
        ASSERT_NE (rig.panel->library, nullptr);
        const auto entries = found (*rig.panel->library);
        ASSERT_EQ (entries.size(), 2u) << "both presets of the old backup";
        // A backup entry's source begins with "backup " followed by the folder path.
        EXPECT_TRUE (entries[0].sources[0].startsWith ("backup " + backups.getFullPathName())) << entries[0].sources[0];
    }

    // The next start passes a known file over (a backup never changes) and takes a new one.
    presetfiles::writeBytes (backups, "Presets 2020-01-01 10-00-00.kivpreset", presetfiles::container (presetfiles::wholeSetPayload ({ 0, 7, 9 })));
    // A new backup with one preset, from slot 3.
    presetfiles::writeBytes (backups, "Presets 2020-02-02 10-00-00.kivpreset", presetfiles::container (presetfiles::wholeSetPayload ({ 3 })));
    {
        // Collects every source of every matching entry, so presets found in more than one file
        // would each add a source.
        testutil::PanelRig rig;
        juce::StringArray sources;
        for (const auto& e : found (*rig.panel->library))
            sources.addArray (e.sources);

        // Three sources are expected: the two presets from the first start, plus the one from the
        // new file. The rewritten first file's extra slot 9 preset is not added.
        EXPECT_EQ (sources.size(), 3) << sources.joinIntoString ("\n");
        // The expected source texts follow the place numbering the tests show: four places per
        // bank, lettered A to D. Slot 9 is therefore 03 B. and slot 3 is 01 D.
        EXPECT_FALSE (sources.joinIntoString ("\n").contains ("10-00-00.kivpreset 03 B.")) << "the known file is not read again";
        EXPECT_TRUE (sources.joinIntoString ("\n").contains ("2020-02-02 10-00-00.kivpreset 01 D.")) << sources.joinIntoString ("\n");
    }
    // Reached only if no assertion above has stopped the test, because ASSERT returns from the
    // test body.
    backups.deleteRecursively();
}
