// "Whole unit" in the main panel against the simulated unit: a backup through the file
// chooser, a restore of the parts ticked in its dialog, and the ways it can end early:
// a damaged file, a cancel, an unplugged cable. The editor must show the unit as it
// is afterwards, and never say a part is back that the unit did not confirm.
#include "backup/UnitFile.h"
#include "presets/PresetFileBuilder.h"
#include "sim/SimulatedUnit.h"
#include "support/TestUtilities.h"
#include "ui/backup/UnitRestoreComponent.h"
#include "ui/main/MainContentComponent.h"
#include "ui/support/PanelRig.h"
#include "ui/support/ScriptedDialogHost.h"

#include <gtest/gtest.h>

namespace
{
class UnitBackupPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig->panel->backupFolder = tmp.folder.getChildFile ("Backups");
        ASSERT_TRUE (rig->connect());
        ASSERT_TRUE (unit->waitUntilIdle (2000));
    }

    void TearDown() override { rig.reset(); }

    bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 20000) { return testutil::pumpUntil (done, timeoutMs); }

    const ScriptedDialogHost::Message* messageTitled (const juce::String& title) const
    {
        for (auto it = dialogs.messages.rbegin(); it != dialogs.messages.rend(); ++it)
            if (it->title == title)
                return &*it;

        return nullptr;
    }

    /** Backs the unit up through the panel, the chooser answered with `name`. */
    juce::File backUp (const juce::String& name)
    {
        dialogs.fileAnswers.push_back (tmp.folder.getChildFile (name));
        panel->backUpWholeUnit();
        EXPECT_TRUE (pumpUntil ([this] { return messageTitled ("Back up the whole unit") != nullptr; }));
        dialogs.messages.clear();
        return tmp.folder.getChildFile (name.endsWith (".kivunit") ? name : name + ".kivunit");
    }

    /** Opens the restore of `file` and returns its dialog, or null. */
    UnitRestoreComponent* openRestore (const juce::File& file)
    {
        dialogs.fileAnswers.push_back (file);
        panel->chooseUnitFileToRestore();
        pumpUntil ([this] { return dialogs.openDialog() != nullptr || ! dialogs.messages.empty(); });
        return dialogs.openDialog() != nullptr ? dynamic_cast<UnitRestoreComponent*> (dialogs.openDialog()->content.get()) : nullptr;
    }

    presetfiles::TempFolder tmp;
    ScriptedDialogHost dialogs;
    std::unique_ptr<testutil::PanelRig> rig = std::make_unique<testutil::PanelRig>();
    std::unique_ptr<SimulatedUnit>& unit = rig->unit;
    std::unique_ptr<MainContentComponent>& panel = rig->panel;
};
} // namespace

TEST_F (UnitBackupPanelTest, TheUnitBackedUpAndTheTickedPartsRestoredComeBackAsTheyWere)
{
    const auto file = backUp ("gig");
    const auto saved = UnitFile::read (file);
    ASSERT_TRUE (saved.ok()) << saved.problem;
    const auto name3 = unit->getPresetName (3);
    const auto system = unit->getSystemSettings();
    const auto table = unit->getControllerTable();

    // The player changes the unit; the editor follows.
    unit->renamePreset (3, "Other");
    panel->globalTapButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return unit->getSystemSettings() != system; }));

    auto* restore = openRestore (file);
    ASSERT_NE (restore, nullptr);
    EXPECT_TRUE (restore->restoreButton.isEnabled());
    restore->table.setToggleState (false, juce::sendNotificationSync);
    unit->clearLog();
    restore->restoreButton.triggerClick();

    ASSERT_TRUE (pumpUntil ([this] { return messageTitled ("Restore the whole unit") != nullptr; }, 60000));
    const auto report = messageTitled ("Restore the whole unit")->text;
    EXPECT_TRUE (report.startsWith ("Restored presets, impulse responses and settings, and each was checked on the unit.")) << report;

    EXPECT_EQ (unit->getPresetName (3), name3);
    EXPECT_EQ (unit->getSystemSettings(), system);
    EXPECT_EQ (unit->getControllerTable(), table);
    EXPECT_EQ (unit->getSysExCount (0x70, 0x02), 0) << "the table was not ticked";
    EXPECT_EQ (unit->getSysExCount (0x70, 0x08), 1) << "only the renamed preset differed";

    // The unit as it was before the restore is kept, and named in the progress window.
    ASSERT_FALSE (dialogs.progressWindows.empty());
    EXPECT_TRUE (dialogs.progressWindows.back()->note.startsWith ("The unit as it was is saved in Unit ")) << dialogs.progressWindows.back()->note;
    EXPECT_FALSE (dialogs.progressWindows.back()->open);
    EXPECT_EQ (tmp.folder.getChildFile ("Backups").findChildFiles (juce::File::findFiles, false, "Unit *.kivunit").size(), 1);

    // The editor reads the unit again and shows what it holds.
    ASSERT_TRUE (pumpUntil ([this] { return rig->readOutDone(); }));
    EXPECT_EQ (panel->transmission.getPresetName (3).trimEnd(), "01 D. " + name3);
    EXPECT_EQ (panel->panelState.systemSettings, system);
}

TEST_F (UnitBackupPanelTest, ADamagedFileOrABundleIsRefusedAndNothingReachesTheUnit)
{
    const auto file = backUp ("gig.kivunit");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    bytes.setSize (bytes.getSize() - 40);
    const auto damaged = tmp.folder.getChildFile ("damaged.kivunit");
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto bundle = tmp.folder.getChildFile ("friend.kivunit");
    UnitFile::Contents c;
    c.kind = UnitFile::Kind::bundle;
    c.presets.push_back ({ 2, PresetFile::copyDump (panel->transmission, 2) });
    ASSERT_TRUE (UnitFile::write (bundle, c));

    for (const auto& [f, says] : { std::pair<juce::File, const char*> { damaged, "cannot be restored" }, { bundle, "is a preset bundle" } })
    {
        SCOPED_TRACE (f.getFileName());
        dialogs.messages.clear();
        unit->clearLog();
        EXPECT_EQ (openRestore (f), nullptr);
        ASSERT_NE (messageTitled ("Restore the whole unit"), nullptr);
        EXPECT_TRUE (messageTitled ("Restore the whole unit")->text.contains (says)) << messageTitled ("Restore the whole unit")->text;
        EXPECT_TRUE (unit->getReceivedMessages().empty());
    }
}

TEST_F (UnitBackupPanelTest, ACancelOrAnUnpluggedCableEndsTheRestoreWithATruthfulReport)
{
    const auto file = backUp ("gig");
    auto changed = UnitFile::read (file).contents;
    changed.systemSettings ^= 0x01;
    ASSERT_TRUE (UnitFile::write (file, changed));

    // Slow replies, so that the restore is still writing when the user acts.
    unit->setReplyDelay (20);

    for (const bool unplug : { false, true })
    {
        SCOPED_TRACE (unplug ? "unplugged" : "cancelled");
        dialogs.messages.clear();

        if (unplug)
        {
            ASSERT_TRUE (pumpUntil ([this] { return rig->readOutDone(); }, 60000));
        }

        auto* restore = openRestore (file);
        ASSERT_NE (restore, nullptr);
        restore->restoreButton.triggerClick();
        ASSERT_TRUE (pumpUntil ([this] { return panel->isTransferringUnit() && panel->unitTransfer->isWriting(); }));

        if (unplug)
            unit->unplug();
        else
            dialogs.progressWindows.back()->press();

        ASSERT_TRUE (pumpUntil ([this] { return messageTitled ("Restore the whole unit") != nullptr; }));
        const auto report = messageTitled ("Restore the whole unit")->text;
        EXPECT_TRUE (report.startsWith (unplug ? "The unit was disconnected during the restore." : "You pressed cancel!")) << report;
        EXPECT_TRUE (report.contains ("The unit as it was before is saved in")) << report;
        EXPECT_FALSE (panel->isTransferringUnit());

        // Nothing of the restore reaches the unit after the report (a cancelled one is
        // read again, which writes nothing).
        const auto writes = [this] {
            return unit->getSysExCount (0x70, 0x08) + unit->getSysExCount (0x70, 0x02) + unit->getSysExCount (0x70, 0x50)
                   + unit->getSysExCount (0x70, 0x58) + unit->getSysExCount (0x70, 0x0f);
        };
        const auto writesAtReport = writes();
        pumpUntil ([this] { return panel->midiIO->getNumQueuedMessages() == 0 && unit->waitUntilIdle (0); }, 30000);
        EXPECT_EQ (writes(), writesAtReport);
    }
}
