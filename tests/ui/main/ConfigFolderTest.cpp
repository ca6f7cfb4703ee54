// What the main panel finds in the configuration folder as it starts: temporary files
// of writes killed in an earlier run, and a configuration file it cannot read as its
// own, which is kept aside (at the start, or when the impulse-response editor saves)
// and reported once.
#include "ir/IRData.h"
#include "ir/IRListFile.h"
#include "presets/PresetBackups.h"
#include "support/TestUtilities.h"
#include "ui/ir/IR_EditorComponent.h"
#include "ui/support/PanelRig.h"
#include "ui/support/ScriptedDialogHost.h"

#include <gtest/gtest.h>

namespace
{
// Every path in this file is built from this folder. The tests therefore touch the same files the
// panel meets as it starts.
juce::File configFolder()
{
    return ostravel::ConfigLoader::getConfigRoot().getChildFile ("KIV");
}

juce::File configFile()
{
    return configFolder().getChildFile ("com.kiv.ostravel.cfg");
}

// Searches only the folder itself, not its subfolders. It finds only files named after the
// configuration file plus ".unreadable-" and some suffix.
juce::Array<juce::File> keptAside()
{
    return configFolder().findChildFiles (juce::File::findFiles, false, "com.kiv.ostravel.cfg.unreadable-*");
}
} // namespace

// The files are checked right after the rig is built, with no pumping. So the removal has to
// happen while the panel is constructed.
TEST (ConfigFolder, TheStartRemovesWhatKilledWritesLeft)
{
    const auto backups = configFolder().getChildFile ("Backups");
    ASSERT_TRUE (backups.createDirectory());

    // One leftover sits in the folder and one in its Backups subfolder. The start must clear both
    // places.
    const juce::File leftovers[] = { configFolder().getChildFile (".com.kiv.ostravel_temp1a2b3c4d.cfg"),
                                     backups.getChildFile (".Presets 2026-11-12 15-44-30_tempffee01.kivpreset") };
    // This name shares the temporary prefix but ends in ".bak". It must survive with its text
    // intact, so the removal may match only the whole temporary pattern.
    const auto notOurs = configFolder().getChildFile (".com.kiv.ostravel_temp1a2b3c4d.cfg.bak");

    for (const auto& f : leftovers)
        ASSERT_TRUE (f.replaceWithText ("partial"));

    ASSERT_TRUE (notOurs.replaceWithText ("kept"));

    ScriptedDialogHost dialogs;
    testutil::PanelRig rig;

    for (const auto& f : leftovers)
        EXPECT_FALSE (f.exists()) << f.getFileName();

    EXPECT_EQ (notOurs.loadFileAsString(), "kept");
    backups.deleteRecursively();
    notOurs.deleteFile();
}

TEST (ConfigFolder, AConfigurationFileNotItsOwnIsKeptAsideAndReportedOnce)
{
    // Another version's list is replaced as the panel starts; a damaged file is only
    // replaced once the impulse-response editor saves, here as it closes.
    juce::MemoryBlock otherVersion ((size_t) irListPayloadSize, true);
    // The block is zero-filled and the size of a real payload. Only its first byte is set to 2,
    // which is what makes it the "version 2" case.
    otherVersion[0] = 2;

    // Each pair holds the case's label and whether the file is replaced only when the editor
    // saves, rather than as the panel starts.
    const std::pair<const char*, bool> cases[] = { { "a list of version 2", false }, { "damaged bytes", true } };

    for (const auto& [what, afterTheEditor] : cases)
    {
        SCOPED_TRACE (what);

        // This clears files kept aside by an earlier case or run, so the count of one below refers
        // to this case alone.
        for (const auto& f : keptAside())
            f.deleteFile();

        takeConfigurationNotices();

        ASSERT_TRUE (configFolder().createDirectory());

        // The damaged case writes plain text. The other goes through saveConfigToFile with the
        // list's header, so it is framed like a real file and differs only in its payload.
        if (afterTheEditor)
            ASSERT_TRUE (configFile().replaceWithText ("damaged bytes"));
        else
            ASSERT_TRUE (ostravel::ConfigLoader::saveConfigToFile (irListHeaderText, otherVersion.getData(), (int) otherVersion.getSize(), configFile().getFullPathName()));

        // These raw bytes are compared against the kept-aside copy, which must be the file moved
        // aside unchanged.
        juce::MemoryBlock before;
        ASSERT_TRUE (configFile().loadFileAsData (before));

        ScriptedDialogHost dialogs;
        testutil::PanelRig rig;
        auto& panel = *rig.panel;

        if (afterTheEditor)
        {
            // While the editor is untouched, 600 ms pass with neither a message nor a kept-aside
            // file. The damaged file alone triggers nothing.
            testutil::pumpFor (600);
            EXPECT_TRUE (dialogs.messages.empty()) << "nothing was replaced yet";
            EXPECT_TRUE (keptAside().isEmpty());

            // The edit button must open an IR_EditorComponent. Closing it with result 0 is the
            // save that replaces the damaged file.
            panel.buttonClicked (&panel.editButton);
            ASSERT_NE (dialogs.openDialog(), nullptr);
            ASSERT_NE (dynamic_cast<IR_EditorComponent*> (dialogs.openDialog()->content.get()), nullptr);
            DialogHost::get().closeDialog (dialogs.openDialog()->content.get(), 0);
        }

        // This waits up to 5 s for the notice, then 600 ms more, so that a second, late notice
        // would still show in the count.
        ASSERT_TRUE (testutil::pumpUntil ([&] { return ! dialogs.messages.empty(); }, 5000)) << "the user was not told";
        testutil::pumpFor (600);

        const auto kept = keptAside();
        ASSERT_EQ (kept.size(), 1);
        ASSERT_EQ (dialogs.messages.size(), 1u) << "told once";
        EXPECT_EQ (dialogs.messages[0].title, "Configuration file");
        // The notice names the kept-aside file in double quotes.
        EXPECT_TRUE (dialogs.messages[0].text.contains ("\"" + kept[0].getFileName() + "\"")) << dialogs.messages[0].text;
        EXPECT_EQ (dialogs.messages[0].button, "Close");

        juce::MemoryBlock after;
        ASSERT_TRUE (kept[0].loadFileAsData (after));
        EXPECT_EQ (after, before);

        IR_DataList saved;
        EXPECT_TRUE (importIRList (saved, {})) << "the new file is the editor's own";
    }

    for (const auto& f : keptAside())
        f.deleteFile();
}
