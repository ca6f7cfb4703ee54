// What the main panel finds in the configuration folder as it starts: temporary files
// of writes killed in an earlier run.
#include "presets/PresetBackups.h"
#include "support/TestUtilities.h"
#include "ui/support/PanelRig.h"
#include "ui/support/ScriptedDialogHost.h"

#include <gtest/gtest.h>

namespace
{
juce::File configFolder()
{
    return juce::ConfigLoader::getConfigRoot().getChildFile ("KIV");
}
} // namespace

TEST (ConfigFolder, TheStartRemovesWhatKilledWritesLeft)
{
    const auto backups = configFolder().getChildFile ("Backups");
    ASSERT_TRUE (backups.createDirectory());

    const juce::File leftovers[] = { configFolder().getChildFile (".com.kiv.ostravel_temp1a2b3c4d.cfg"),
                                     backups.getChildFile (".Presets 2026-11-12 15-44-30_tempffee01.kivpreset") };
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
