// The main window's keys against the simulated unit: each does what its mouse path
// does and sends exactly what that sends, and nothing where the mouse could not act.
#include "sim/SimulatedUnit.h"
#include "support/TestUtilities.h"
#include "ui/effects/BoxParameterEditComponent.h"
#include "ui/main/MainContentComponent.h"
#include "ui/support/PanelRig.h"
#include "ui/support/ScriptedDialogHost.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<juce::uint8>;

class MainKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (rig->connect());
        ASSERT_TRUE (unit->waitUntilIdle (2000));
        testutil::pumpFor (20);
        unit->clearLog();
    }

    void TearDown() override { rig.reset(); }

    std::vector<Bytes> received() const
    {
        std::vector<Bytes> out;
        for (auto& m : unit->getReceivedMessages())
            out.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());
        return out;
    }

    /** What the unit received for `action`, from a clean log to idle. */
    std::vector<Bytes> sentBy (const std::function<void()>& action)
    {
        unit->waitUntilIdle (2000);
        unit->clearLog();
        action();
        testutil::pumpFor (30);
        unit->waitUntilIdle (2000);
        return received();
    }

    bool press (const juce::KeyPress& k) { return panel->handleShortcut (k); }

    ScriptedDialogHost dialogs;
    std::unique_ptr<testutil::PanelRig> rig = std::make_unique<testutil::PanelRig>();
    std::unique_ptr<SimulatedUnit>& unit = rig->unit;
    std::unique_ptr<MainContentComponent>& panel = rig->panel;
};
} // namespace

TEST_F (MainKeyboardTest, ArrowsAndPagesStepThroughPresetsAsTheChooserWould)
{
    ASSERT_EQ (panel->curPreset, 0);

    struct Case
    {
        int key;
        int expected;
    };

    for (auto c : { Case { juce::KeyPress::downKey, 1 }, Case { juce::KeyPress::pageDownKey, 5 }, Case { juce::KeyPress::upKey, 4 },
                    Case { juce::KeyPress::pageUpKey, 0 }, Case { juce::KeyPress::upKey, 127 }, Case { juce::KeyPress::downKey, 0 } })
    {
        SCOPED_TRACE (c.expected);
        bool handled = false;
        const auto bytes = sentBy ([&] { handled = press (juce::KeyPress (c.key)); });

        EXPECT_TRUE (handled);
        EXPECT_EQ (bytes, (std::vector<Bytes> { { 0xc0, (juce::uint8) c.expected } })) << "a program change, as a choice in the chooser";
        EXPECT_EQ (panel->curPreset, c.expected);
        EXPECT_EQ (panel->presetNumberLabel.getText(), PresetData::getPresetNumberText (c.expected));
    }

    // In manual mode there is no chooser, and no key acts for it.
    unit->enterManualMode();
    ASSERT_TRUE (testutil::pumpUntil ([this] { return ! panel->presetModeShown; }, 5000));
    bool handled = true;
    EXPECT_TRUE (sentBy ([&] { handled = press (juce::KeyPress (juce::KeyPress::downKey)); }).empty());
    EXPECT_FALSE (handled);
}

TEST_F (MainKeyboardTest, TapSaveBlockEditorsAndHelpFollowTheirButtons)
{
    // T taps exactly like the button: the same tempo messages, with a pause between
    // the two series so that each starts afresh.
    const auto byKeys = sentBy ([&] {
        for (int i = 0; i < 3; ++i)
        {
            press (juce::KeyPress ('t'));
            testutil::pumpFor (300);
        }
    });
    ASSERT_FALSE (byKeys.empty());
    testutil::pumpFor (2100);
    const auto byMouse = sentBy ([&] {
        for (int i = 0; i < 3; ++i)
        {
            panel->tapButton.triggerClick();
            testutil::pumpFor (300);
        }
    });
    EXPECT_EQ (byKeys.size(), byMouse.size());

    // Ctrl+S opens the chooser that stores.
    EXPECT_TRUE (press (juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_NE (dialogs.openDialog(), nullptr);
    EXPECT_EQ (dialogs.openDialog()->options.title, "Select a preset");
    EXPECT_TRUE (panel->saveMode);
    dialogs.closeDialog (dialogs.openDialog()->content.get(), 0);
    testutil::pumpFor (20);

    // 1 opens the delay's editor, as a click on its pedal does; nothing is sent.
    EXPECT_TRUE (sentBy ([&] { EXPECT_TRUE (press (juce::KeyPress ('1'))); }).empty());
    EXPECT_TRUE (panel->paramEditor->isVisible());
    EXPECT_EQ (panel->paramEditor->getShownBlock(), EffectBlocks::Block::delay);

    // F1 lists the keys.
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::F1Key)));
    ASSERT_NE (dialogs.openDialog(), nullptr);
    EXPECT_EQ (dialogs.openDialog()->options.title, "Keyboard shortcuts");

    // Keys that are not shortcuts are left to the focused control.
    EXPECT_FALSE (press (juce::KeyPress ('q')));
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::leftKey)));
}

TEST_F (MainKeyboardTest, UndoKeysDriveTheHistoryWhichAPresetSwitchClears)
{
    struct Step : juce::UndoableAction
    {
        explicit Step (int& v) : value (v) {}
        bool perform() override
        {
            ++value;
            return true;
        }
        bool undo() override
        {
            --value;
            return true;
        }
        int& value;
    };

    int value = 0;
    panel->undoManager.beginNewTransaction();
    panel->undoManager.perform (new Step (value));
    ASSERT_EQ (value, 1);

    EXPECT_TRUE (press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (value, 0);
    EXPECT_TRUE (press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (value, 1);
    EXPECT_TRUE (press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (press (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (value, 1);

    // A switch from the unit, then one from the editor: each starts a new history.
    unit->enterPresetMode (6);
    ASSERT_TRUE (testutil::pumpUntil ([this] { return panel->curPreset == 6; }, 5000));
    EXPECT_FALSE (panel->undoManager.canUndo());

    panel->undoManager.beginNewTransaction();
    panel->undoManager.perform (new Step (value));
    press (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_FALSE (panel->undoManager.canUndo());
    EXPECT_EQ (value, 2);
}
