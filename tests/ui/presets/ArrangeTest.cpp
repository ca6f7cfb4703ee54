// The unit's presets put in a new order in the editor and applied: only the places
// that change are written, through the sync, and the unit then holds the new order
// byte for byte.
#include "ui/presets/ArrangeComponent.h"
#include "ui/support/PanelRig.h"
#include "ui/support/ScriptedDialogHost.h"

#include <gtest/gtest.h>

namespace
{
struct ArrangeTest : ::testing::Test
{
    ArrangeTest()
    {
        connected = rig.connect();

        for (int i = 0; i < PresetData::numPresets; ++i)
            before[(size_t) i] = rig.unit->getPreset (i);
    }

    ArrangeComponent* open()
    {
        rig.panel->openArrangeWindow();
        auto* dialog = dialogs.openDialog();
        if (dialog == nullptr || dialog->options.title != "Arrange the unit")
            return nullptr;
        return dynamic_cast<ArrangeComponent*> (dialog->content.get());
    }

    bool applied (ArrangeComponent& arrange)
    {
        arrange.apply();
        return testutil::pumpUntil ([this] { return ! rig.panel->presetSync->isBusy() && rig.unit->waitUntilIdle (0); }, 30000);
    }

    /** The unit's place holds, name and parameters, what `from` held before. */
    bool holds (int place, int from) const
    {
        const auto now = rig.unit->getPreset (place);
        const auto& was = before[(size_t) from];
        return std::equal (now.begin() + PresetData::nameOffset, now.end(), was.begin() + PresetData::nameOffset);
    }

    ScriptedDialogHost dialogs;
    testutil::PanelRig rig;
    bool connected = false;
    std::array<SimulatedUnit::PresetDump, PresetData::numPresets> before {};
};
} // namespace

TEST_F (ArrangeTest, AMoveWritesOnlyThePlacesItChangesAndNothingGoesOutBeforeApply)
{
    ASSERT_TRUE (connected);
    auto* arrange = open();
    ASSERT_NE (arrange, nullptr);
    const int writesBefore = rig.unit->getSysExCount (0x70, 0x08);

    arrange->dragPreset (5, 7, false);
    EXPECT_TRUE (arrange->status.getText().startsWith ("3 places change")) << arrange->status.getText();
    arrange->dragPreset (40, 41, true);
    EXPECT_TRUE (arrange->status.getText().startsWith ("5 places change")) << arrange->status.getText();
    testutil::pumpUntil ([] { return false; }, 200);
    EXPECT_EQ (rig.unit->getSysExCount (0x70, 0x08), writesBefore) << "nothing is written before Apply";

    ASSERT_TRUE (applied (*arrange));
    EXPECT_EQ (rig.unit->getSysExCount (0x70, 0x08) - writesBefore, 5) << "only the places that change";

    EXPECT_TRUE (holds (5, 6));
    EXPECT_TRUE (holds (6, 7));
    EXPECT_TRUE (holds (7, 5));
    EXPECT_TRUE (holds (40, 41));
    EXPECT_TRUE (holds (41, 40));
    EXPECT_TRUE (holds (4, 4));
    EXPECT_TRUE (holds (8, 8));

    // Taken back: the places it wrote hold again what they held, written the same way.
    const int writesAfter = rig.unit->getSysExCount (0x70, 0x08);
    arrange = open();
    ASSERT_NE (arrange, nullptr);
    ASSERT_TRUE (arrange->undoLastButton.isVisible());
    arrange->undoLastButton.triggerClick();
    ASSERT_TRUE (testutil::pumpUntil ([this] { return rig.panel->presetSync->isBusy(); }, 5000)
                 || rig.unit->getSysExCount (0x70, 0x08) > writesAfter);
    ASSERT_TRUE (testutil::pumpUntil ([this] { return ! rig.panel->presetSync->isBusy() && rig.unit->waitUntilIdle (0); }, 30000));
    EXPECT_EQ (rig.unit->getSysExCount (0x70, 0x08) - writesAfter, 5);

    for (int place = 0; place < PresetData::numPresets; ++place)
        EXPECT_TRUE (holds (place, place)) << place;

    EXPECT_FALSE (rig.panel->canUndoLastBatch()) << "taken back once";
}

TEST_F (ArrangeTest, AllOfTheUnitReversedIsReadBackInTheNewOrder)
{
    ASSERT_TRUE (connected);
    auto* arrange = open();
    ASSERT_NE (arrange, nullptr);

    // The last preset to the front, 128 times: the whole unit reversed.
    for (int place = 0; place < PresetData::numPresets; ++place)
        arrange->dragPreset (PresetData::numPresets - 1, place, false);

    for (int place = 0; place < PresetData::numPresets; ++place)
        ASSERT_EQ (arrange->getArrangement().sourceOf (place), PresetData::numPresets - 1 - place);

    ASSERT_TRUE (applied (*arrange));

    for (int place = 0; place < PresetData::numPresets; ++place)
        EXPECT_TRUE (holds (place, PresetData::numPresets - 1 - place)) << place;

    // And the editor's own copy agrees with the unit.
    for (int place = 0; place < PresetData::numPresets; ++place)
    {
        juce::uint8 copy[PresetData::dumpSize];
        ASSERT_TRUE (rig.panel->transmission.copyDump (place, copy));
        const auto unit = rig.unit->getPreset (place);
        EXPECT_TRUE (std::equal (unit.begin() + PresetData::nameOffset, unit.end(), copy + PresetData::nameOffset)) << place;
    }
}

TEST_F (ArrangeTest, UnpluggedHalfwayEveryPlaceHoldsOldOrNewAndTheUndoPutsBackTheOld)
{
    ASSERT_TRUE (connected);
    auto* arrange = open();
    ASSERT_NE (arrange, nullptr);

    for (int place = 0; place < PresetData::numPresets; ++place)
        arrange->dragPreset (PresetData::numPresets - 1, place, false);

    rig.unit->setReplyDelay (10);
    arrange->apply();
    ASSERT_TRUE (testutil::pumpUntil ([this] { return rig.panel->presetSync->getAcknowledged() >= 20; }, 20000));
    rig.unit->unplug();
    ASSERT_TRUE (testutil::pumpUntil ([this] { return ! rig.panel->presetSync->isBusy(); }, 20000));

    // Each place holds its own preset or the one it was to get: nothing else.
    for (int place = 0; place < PresetData::numPresets; ++place)
        EXPECT_TRUE (holds (place, place) || holds (place, PresetData::numPresets - 1 - place)) << place;

    // Once the unit is back, the last change is taken back from the backup read before it.
    rig.unit->setReplyDelay (0);
    rig.unit->plug();
    ASSERT_TRUE (testutil::pumpUntil ([this] { return rig.readOutDone(); }, 20000));
    ASSERT_TRUE (rig.panel->canUndoLastBatch());
    arrange = open();
    ASSERT_NE (arrange, nullptr);
    arrange->undoLastButton.triggerClick();
    ASSERT_TRUE (testutil::pumpUntil ([this] { return rig.panel->presetSync->isBusy(); }, 5000));
    ASSERT_TRUE (testutil::pumpUntil ([this] { return ! rig.panel->presetSync->isBusy() && rig.unit->waitUntilIdle (0); }, 30000));

    for (int place = 0; place < PresetData::numPresets; ++place)
        EXPECT_TRUE (holds (place, place)) << place;
}
