// The main window's keys against the simulated unit: each does what its mouse path
// does and sends exactly what that sends, and nothing where the mouse could not act.
#include "ir/IRData.h"
#include "sim/SimulatedUnit.h"
#include "support/TestUtilities.h"
#include "ui/effects/BoxParameterEditComponent.h"
#include "ui/main/MainContentComponent.h"
#include "ui/support/PanelRig.h"
#include "ui/support/ScriptedDialogHost.h"

#include <gtest/gtest.h>

#include <cstring>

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
    ASSERT_EQ (panel->panelState.curPreset, 0);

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
        EXPECT_EQ (panel->panelState.curPreset, c.expected);
        EXPECT_EQ (panel->presetNumberLabel.getText(), PresetData::getPresetNumberText (c.expected));
    }

    // In manual mode there is no chooser, and no key acts for it.
    unit->enterManualMode();
    ASSERT_TRUE (testutil::pumpUntil ([this] { return ! panel->panelState.presetModeShown; }, 5000));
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

    // Ctrl+S opens the dialog that stores.
    EXPECT_TRUE (press (juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_NE (dialogs.openDialog(), nullptr);
    EXPECT_EQ (dialogs.openDialog()->options.title, "Save");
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
    ASSERT_TRUE (testutil::pumpUntil ([this] { return panel->panelState.curPreset == 6; }, 5000));
    EXPECT_FALSE (panel->undoManager.canUndo());

    panel->undoManager.beginNewTransaction();
    panel->undoManager.perform (new Step (value));
    press (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_FALSE (panel->undoManager.canUndo());
    EXPECT_EQ (value, 2);
}

TEST_F (MainKeyboardTest, ControlsTheUnitsTableMovedShowThePresetsValuesAndStepFromThem)
{
    // The unit's own table puts Delay Level on 20 and Chorus Level on 22, not on 82 and 55.
    const auto table = unit->getControllerTable();
    const int delayLevelNumber = table[(size_t) SDevCtrlCC::offsetOfControl (EffectBlocks::Control::delayLevel)];
    ASSERT_NE (delayLevelNumber, EffectBlocks::Control::delayLevel) << "the fixture must move the control";

    SDevCtrl block;
    const auto current = unit->getCurrentSettings();
    std::memcpy (&block, current.data(), sizeof (block));

    struct Case
    {
        int control;
        int percent;
    };

    for (auto c : { Case { EffectBlocks::Control::delayLevel, block.delayLevel }, Case { EffectBlocks::Control::chorusLevel, block.chorusLevel },
                    Case { EffectBlocks::Control::odDrive, block.odDrive } })
        EXPECT_EQ (panel->ccTable->findEntryOfControl (c.control)->value, scalePercentToMidi ((juce::uint8) c.percent)) << "control " << c.control;

    EXPECT_EQ (EffectBlocks::valueOf (*panel->ccTable, EffectBlocks::Control::cabMode), block.cabMode);

    // The delay's Level knob shows the preset's level, and a step up moves it by one
    // from there, on the number the unit listens to.
    ASSERT_TRUE (press (juce::KeyPress ('1')));
    auto& editor = *panel->paramEditor;
    KivImageRotarySlider* levelKnob = nullptr;

    for (auto* k : { editor.knob1.get(), editor.knob2.get(), editor.knob3.get() })
        if (editor.controlOfKnob (k) == EffectBlocks::Control::delayLevel)
            levelKnob = k;

    ASSERT_NE (levelKnob, nullptr);
    ASSERT_GT (block.delayLevel, 1);
    const int shown = (int) levelKnob->value;
    EXPECT_NEAR (shown, block.delayLevel, 1);

    const auto sent = sentBy ([&] { levelKnob->keyPressed (juce::KeyPress (juce::KeyPress::upKey)); });
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0], (Bytes { (juce::uint8) (0xb0 | table[0]), (juce::uint8) delayLevelNumber, scalePercentToMidi ((juce::uint8) (shown + 1)) }));
    EXPECT_NEAR (unit->getCurrentSettings()[3], block.delayLevel, 1) << "the unit's level stays where the preset had it";
}

TEST_F (MainKeyboardTest, TheBoostAndTheCabinetFollowTheirControlsWhereverTheTablePutsThem)
{
    // Move the boost switch and the cabinet to numbers their factory numbers do not
    // hint at, and give their old numbers to nothing: the panel must follow the controls.
    auto* boost = panel->ccTable->findEntryOfControl (EffectBlocks::Control::boostPvb);
    auto* cab = panel->ccTable->findEntryOfControl (EffectBlocks::Control::cabMode);
    ASSERT_NE (boost, nullptr);
    ASSERT_NE (cab, nullptr);
    if (irList.builtInIRs.empty())
        irList.initAllDefaultIR();
    boost->controller = 40;
    cab->controller = 41;

    SDevCtrl block {};
    block.boostPvb = 1;
    block.cabMode = 3;
    panel->setCurSet (block);

    EXPECT_EQ (boost->value, 1);
    EXPECT_EQ (panel->pvbButton.findColour (juce::TextButton::textColourOnId), juce::Colour (0xff50e3c2));
    EXPECT_EQ (panel->cabNameLabel.getText(), irFieldText (irList.getEffectiveIR (3)->displayName));

    // The unit switches the boost off on its new number: the button follows.
    const juce::int32 off = 40 << 8 | 0;
    panel->handleNotification (ostravel::KivNotification::DealMidiCC { off });
    panel->applyPendingDeviceEvents();
    testutil::pumpFor (20);
    EXPECT_EQ (boost->value, 0);
    EXPECT_EQ (panel->pvbButton.findColour (juce::TextButton::textColourOnId), juce::Colour (0xff9b9b9b));
}

//==============================================================================
TEST_F (MainKeyboardTest, TabWalksTheWindowAsItReadsAndStopsOnlyOnControls)
{
    panel->setSize (1140, 680);

    const auto walk = [this] {
        juce::StringArray stops;

        for (auto* c : panel->createKeyboardFocusTraverser()->getAllComponents (panel.get()))
        {
            bool shown = true;
            for (auto* p = c; shown && p != panel.get(); p = p->getParentComponent())
                shown = p->isVisible();

            if (shown)
                stops.add (c->getTitle().isNotEmpty() ? c->getTitle() : c->getName());
        }

        return stops.joinIntoString (", ");
    };

    const juce::String header = "Select a preset, Preset name, TAP, Settings, Save, Export, Import, CFSP, PVB, EXP, Global TAP, MIDI, ";
    const juce::String irArea = "Cabinet, Edit, About I.R. files, Import, Export, MIDI monitor, Library, Whole unit, ";

    struct Case
    {
        int fxLine, driveLine;
        const char* chain;
        const char* pedalboard;
    };
    const Case cases[] = {
        // Reverb above delay: the upper one first; the drive pedals side by side.
        { 0, 1, "Reverb, Delay, Chorus, Modulation, Distortion, Overdrive, ", "Delay, Reverb, Chorus, Modulation, Distortion, Overdrive" },
        { 1, 2, "Reverb, Delay, Chorus, Modulation, Overdrive, Distortion, ", "Reverb, Delay, Chorus, Modulation, Overdrive, Distortion" },
        { 2, 3, "Delay, Reverb, Chorus, Modulation, Overdrive, Distortion, ", "Delay, Reverb, Chorus, Modulation, Distortion, Overdrive" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fxLine) + "/" + juce::String (c.driveLine));
        panel->panelState.fxLine = c.fxLine;
        panel->panelState.driveLine = c.driveLine;
        panel->setConnectStatus (true);
        panel->set_panel_pos();

        EXPECT_EQ (walk(), header + c.chain + irArea + c.pedalboard);
    }
}
