// The controller-assignment editor on the main panel's table against the simulated
// unit: what the unit receives when the user confirms, and that it then answers to
// the new numbers. The editor is wired to the panel here as the panel's "MIDI"
// button wires it.
#include "sim/SimulatedUnit.h"
#include "support/TestUtilities.h"
#include "ui/main/MainContentComponent.h"
#include "ui/settings/MidiCCEditComponent.h"
#include "ui/settings/SettingsDialogs.h"
#include "ui/support/PanelRig.h"
#include "ui/support/ScriptedDialogHost.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<juce::uint8>;

constexpr int delayEnableRow = 1, delayLevelRow = 3, volumePedalRow = 32;
constexpr int delayLevelOffset = 4; // in the table message's 38 data bytes

const Bytes writeTableHeader { 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x02 };

class SettingsWithUnitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (rig->connect());
        unit->clearLog();
    }

    void TearDown() override
    {
        dialogs.dialogs.clear();
        rig.reset();
    }

    MidiCCEditComponent& openEditor()
    {
        openMidiCCEditor (*panel->getControllerTable(), panel.get());
        auto& editor = dynamic_cast<MidiCCEditComponent&> (*dialogs.openDialog()->content);
        editor.setSize (800, 900);
        editor.table->updateContent();
        flush();
        return editor;
    }

    void choose (MidiCCEditComponent& editor, int row, int number)
    {
        auto* cell = dynamic_cast<MidiCCEditComponent::ComboBoxCell*> (
            editor.table->getCellComponent (MidiCCEditComponent::assignedColumn, row));
        ASSERT_NE (cell, nullptr);
        cell->setSelectedId (number + 1, juce::sendNotificationSync);
    }

    void click (juce::Button& b)
    {
        b.triggerClick();
        flush();
    }

    static void flush()
    {
        bool done = false;
        juce::MessageManager::callAsync ([&done] { done = true; });
        ASSERT_TRUE (testutil::pumpUntil ([&done] { return done; }, 2000));
    }

    /** The table writes the unit received, once it has answered each of them. */
    std::vector<Bytes> tableWrites()
    {
        EXPECT_TRUE (unit->waitUntilIdle (2000));
        std::vector<Bytes> writes;

        for (auto& m : unit->getReceivedMessages())
        {
            const auto b = testutil::rawBytes (m);
            if (b.size() >= writeTableHeader.size() && std::equal (writeTableHeader.begin(), writeTableHeader.end(), b.begin()))
                writes.push_back (b);
        }

        return writes;
    }

    bool waitForTableWrites (size_t count)
    {
        return testutil::pumpUntil ([&] { return unit->getSysExCount (0x70, 0x02) >= (int) count && panel->midiIO->getNumQueuedMessages() == 0; },
                                    3000);
    }

    MidiCCEntry& entry (int row) { return panel->getControllerTable()->entries[row]; }

    SDevCtrl currentSettings() const
    {
        const auto block = unit->getCurrentSettings();
        SDevCtrl s;
        std::memcpy (&s, block.data(), sizeof (s));
        return s;
    }

    ScriptedDialogHost dialogs;
    std::unique_ptr<testutil::PanelRig> rig = std::make_unique<testutil::PanelRig>();
    std::unique_ptr<SimulatedUnit>& unit = rig->unit;
    std::unique_ptr<MainContentComponent>& panel = rig->panel;
};
} // namespace

//==============================================================================
TEST_F (SettingsWithUnitTest, OkWritesTheTableAndTheUnitAnswersOnTheNewNumbers)
{
    ASSERT_EQ ((int) entry (delayLevelRow).controller, 20) << "the unit's own table was read";

    auto& editor = openEditor();
    choose (editor, delayLevelRow, 40);
    editor.channelBox->setSelectedId (1, juce::sendNotificationSync); // omni: the unit was on channel 1
    click (*editor.okButton);

    ASSERT_TRUE (waitForTableWrites (1));
    const auto writes = tableWrites();
    ASSERT_EQ (writes.size(), 1u);

    SDevCtrlCC expected {};
    panel->getControllerTable()->getMidiCCData (expected);
    EXPECT_EQ ((int) expected.channel, 16);
    EXPECT_EQ ((int) expected.bytes()[delayLevelOffset], 40);

    Bytes message = writeTableHeader;
    message.insert (message.end(), expected.bytes(), expected.bytes() + sizeof (expected));
    message.push_back (0xf7);
    EXPECT_EQ (writes[0], message);
    ASSERT_EQ (writes[0].size(), 47u);

    const auto unitTable = unit->getControllerTable();
    EXPECT_TRUE (std::equal (unitTable.begin(), unitTable.end(), expected.bytes()));

    // The editor's control change on the new number moves Delay Level on the unit;
    // the old number no longer does.
    panel->midiIO->addControllerEvent (40, 127, 0, true);
    ASSERT_TRUE (testutil::pumpUntil ([this] { return currentSettings().delayLevel == 100; }, 2000))
        << (int) currentSettings().delayLevel;

    const int controlChanges = unit->getChannelMessageCount (0xb0);
    panel->midiIO->addControllerEvent (20, 0, 0, true);
    ASSERT_TRUE (testutil::pumpUntil ([&] { return unit->getChannelMessageCount (0xb0) > controlChanges && unit->waitUntilIdle (0); },
                                      2000));
    EXPECT_EQ ((int) currentSettings().delayLevel, 100);

    // And a player's move on the unit comes back to Delay Level in the editor.
    unit->moveControl (40, 64);
    ASSERT_TRUE (testutil::pumpUntil ([this] { return entry (delayLevelRow).value == 64; }, 2000));
}

TEST_F (SettingsWithUnitTest, CancelSendsNothingAndKeepsTheTable)
{
    const auto before = entry (delayLevelRow);
    auto& editor = openEditor();
    choose (editor, delayLevelRow, 40);
    click (*editor.defaultButton);
    click (*editor.cancelButton);

    EXPECT_TRUE (tableWrites().empty());
    EXPECT_EQ (entry (delayLevelRow).controller, before.controller);
    EXPECT_EQ ((int) unit->getControllerTable()[delayLevelOffset], 20);
}

// "Default" then "OK" writes the factory assignments, and the live values, which the
// unit keeps changing while the dialog is open, stay as the unit last reported them.
TEST_F (SettingsWithUnitTest, DefaultThenOkWritesTheFactoryTableAndKeepsTheLiveValues)
{
    auto& editor = openEditor();

    unit->moveControl (20, 99); // Delay Level, on the unit's own number
    ASSERT_TRUE (testutil::pumpUntil ([this] { return entry (delayLevelRow).value == 99; }, 2000));
    const auto pedal = entry (volumePedalRow).value;
    const auto delayOn = entry (delayEnableRow).value;

    click (*editor.defaultButton);
    click (*editor.okButton);
    ASSERT_TRUE (waitForTableWrites (1));

    const auto writes = tableWrites();
    ASSERT_EQ (writes.size(), 1u);
    const Bytes factory { 16, 0, 28, 36, 82, 30, 31, 86, 87, 88, 34, 37, 57, 56, 53, 54, 55, 51, 52,
                          61, 58, 101, 11, 84, 21, 17, 10, 111, 13, 14, 15, 76, 9, 7, 112, 103, 71, 104 };
    EXPECT_EQ (Bytes (writes[0].begin() + 8, writes[0].end() - 1), factory);

    EXPECT_EQ ((int) entry (delayLevelRow).controller, 82);
    EXPECT_EQ ((int) entry (delayLevelRow).value, 99);
    EXPECT_EQ (entry (volumePedalRow).value, pedal);
    EXPECT_EQ (entry (delayEnableRow).value, delayOn);
}

// A number the unit holds that the editor does not offer travels back unchanged: no
// byte of the table message may be above 7F.
TEST_F (SettingsWithUnitTest, AReservedNumberFromTheUnitIsWrittenBackAsItIs)
{
    SDevCtrlCC odd {};
    panel->getControllerTable()->getMidiCCData (odd);
    odd.bytes()[delayLevelOffset] = 6;
    panel->getTransmission().setMidiccID ({}, odd);
    ASSERT_TRUE (testutil::pumpUntil ([this] { return unit->getControllerTable()[delayLevelOffset] == 6; }, 2000));

    auto* target = panel.get();
    panel->getTransmission().readMidiCCTable ([target] (const DeviceReply& reply) { target->afterMidiDataComing (reply); });
    ASSERT_TRUE (testutil::pumpUntil ([this] { return entry (delayLevelRow).controller == 6; }, 2000));
    unit->clearLog();

    auto& editor = openEditor();
    choose (editor, delayEnableRow, 29);
    click (*editor.okButton);
    ASSERT_TRUE (waitForTableWrites (1));

    const auto writes = tableWrites();
    ASSERT_EQ (writes.size(), 1u);
    ASSERT_EQ (writes[0].size(), 47u);
    EXPECT_EQ ((int) writes[0][8 + delayLevelOffset], 6);
    EXPECT_EQ ((int) writes[0][8 + 2], 29);

    for (size_t i = 1; i + 1 < writes[0].size(); ++i)
        EXPECT_LE ((int) writes[0][i], 0x7f) << "byte " << i;

    EXPECT_EQ ((int) unit->getControllerTable()[delayLevelOffset], 6);
}
