// Undo and redo of the effect panels' edits, against the simulated unit: every edit is
// one step; undoing sends what setting the old value by hand sends and redoing what the
// edit sent, nothing more; the panels and the unit end where they were.
#include "EffectsFixture.h"

#include "ui/presets/PresetListComponent.h"

#include <cmath>
#include <functional>

using namespace effects_test;
using Block = EffectBlocks::Block;

namespace
{
/** Where on the knob a press points at `proportion` of its travel (0 start, 1 end). */
juce::Point<float> pointOnTravel (const KivImageRotarySlider& knob, double proportion)
{
    const double angle = knob.rotaryStartAngle + proportion * (knob.rotaryEndAngle - knob.rotaryStartAngle);
    const double radius = juce::jmin (knob.getWidth(), knob.getHeight()) / 2.0 - 2.0;
    return { (float) (knob.getWidth() / 2 + radius * std::sin (angle)),
             (float) (knob.getHeight() / 2 - radius * std::cos (angle)) };
}

void press (KivImageRotarySlider& knob, double proportion)
{
    knob.mouseDown (mouseAt (knob, pointOnTravel (knob, proportion)));
}

void dragTo (KivImageRotarySlider& knob, double proportion)
{
    knob.mouseDrag (mouseAt (knob, pointOnTravel (knob, proportion)));
}

void release (KivImageRotarySlider& knob, double proportion)
{
    knob.mouseUp (mouseAt (knob, pointOnTravel (knob, proportion)));
}

/** A press and release at one place on the knob. */
void turnTo (KivImageRotarySlider& knob, double proportion)
{
    press (knob, proportion);
    release (knob, proportion);
}

/** A click as the mouse makes one: the button clicks itself on the message loop. */
void click (juce::Button& button)
{
    bool clicked = false;
    button.onClick = [&clicked] { clicked = true; };
    button.triggerClick();
    const bool done = testutil::pumpUntil ([&clicked] { return clicked; }, 5000);
    button.onClick = nullptr;
    ASSERT_TRUE (done) << "the click never happened: " << button.getName();
}

/** What a panel shows, one item after another. */
juce::String joined (std::initializer_list<juce::String> items)
{
    juce::String s;
    for (const auto& item : items)
        s << (s.isEmpty() ? "" : " ") << item;
    return s;
}

juce::String onOff (bool on)
{
    return on ? "on" : "off";
}

/** Which of the buttons show as selected (in the page's "on" colour). */
template <typename Buttons>
juce::String selected (const Buttons& buttons)
{
    juce::String s;
    for (const auto& b : buttons)
        s << (b.findColour (juce::TextButton::textColourOnId) == juce::Colour (0xff50e3c2) ? "1" : "0");
    return s;
}

template <typename Boxes>
juce::String ticked (const Boxes& boxes)
{
    juce::String s;
    for (const auto& b : boxes)
        s << (b.getToggleState() ? "1" : "0");
    return s;
}
} // namespace

class ParameterUndoTest : public EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        if (! HasFatalFailure())
            useFactoryAssignments();
    }

    juce::UndoManager& history() { return panel->undoManager; }
    BoxParameterEditComponent& editor() { return *panel->paramEditor; }
    SubMenuComponent& menu() { return *panel->subMenu; }
    DownBackGroundComponent::Miniature& mini (Block b) { return panel->lowerPanel->getMiniature (b); }

    /** Everything the unit receives for `action` (and proof that nothing else was on its
        way), with the unit's answers applied to the panels. */
    std::vector<Bytes> sentFor (const std::function<void()>& action)
    {
        action();
        auto sent = receivedBeforeMarker();
        settle();
        return sent;
    }

    /** The knob turned there by the mouse as the start of a fresh history; what that sent. */
    std::vector<Bytes> startAt (KivImageRotarySlider& knob, double proportion)
    {
        auto sent = sentFor ([&knob, proportion] { turnTo (knob, proportion); });
        history().clearUndoHistory();
        return sent;
    }

    /** The editor opened on a block by a click on its miniature in the lower panel. */
    void openEditorOn (Block block)
    {
        click (*mini (block).pedal);
        ASSERT_TRUE (editor().isVisible());
        ASSERT_EQ (editor().getShownBlock(), block);
    }

    /** A sub-menu page opened by its button on the main panel. */
    void openPage (juce::Button& button, int page)
    {
        click (button);
        ASSERT_TRUE (menu().isVisible());
        ASSERT_EQ (menu().getPage(), page);
    }

    juce::uint8 unitCurrent (size_t offset) const
    {
        EXPECT_TRUE (unit->waitUntilIdle (2000));
        return unit->getCurrentSettings()[offset];
    }

    void unplugUnit()
    {
        unit->unplug();
        panel->midiIO->scanPorts();
        ASSERT_TRUE (testutil::pumpUntil ([this] { return panel->noDeviceLabel.isVisible(); }, 5000));
    }
};

TEST_F (ParameterUndoTest, EachEditIsOneStepThatUndoesAndRedoesWithTheControlsOwnMessages)
{
    // Moved controls: what goes out is what the table assigns, on every path.
    reassign (13, 42);  // Over Drive Drive
    reassign (111, 41); // Over Drive Enable
    reassign (103, 45); // Boost Level
    reassign (104, 46); // Boost Enable
    reassign (71, 47);  // Cabinet

    auto& transmission = panel->getTransmission();

    // Opening each control as the user would.
    const auto overdriveEditor = [this] { openEditorOn (Block::overdrive); };
    const auto boostPageWith = [this] (bool on) {
        openPage (panel->pvbButton, SubMenuComponent::boost);

        if (menu().boostPage.pvbSwitch.getToggleState() != on)
            click (menu().boostPage.pvbSwitch);

        // 2.4 dB: not sent while the boost is off, but sent with switching it on.
        if (! on)
            turnTo (*menu().boostPage.pvbSlider, 0.4);
    };
    const auto reverbPage = [this] {
        panel->set_reverb_type (0); // the preset's reverb, which shimmer joins
        openPage (panel->reverbPedal, SubMenuComponent::reverb);
    };

    // What the panels and the unit show of each.
    const auto driveShown = [this] {
        return joined ({ juce::String (editor().knob2->value), juce::String (mini (Block::overdrive).knobs[1]->value), juce::String (valueOfControl (13)), juce::String (unitCurrent (28)) });
    };
    const auto overdriveOnShown = [this] {
        return joined ({ onOff (editor().light->isVisible()), onOff (mini (Block::overdrive).light->isVisible()), juce::String (valueOfControl (111)), juce::String (unitCurrent (27)) });
    };
    const auto boostShown = [this] {
        const bool headerOn = panel->pvbButton.findColour (juce::TextButton::textColourOnId) == juce::Colour (0xff50e3c2);
        return joined ({ onOff (menu().boostPage.pvbSwitch.getToggleState()), onOff (headerOn), menu().boostPage.pvbDBLabel.getText(), juce::String (valueOfControl (104)), juce::String (unitCurrent (46)) });
    };
    const auto levelShown = [this] {
        return joined ({ juce::String (menu().boostPage.pvbSlider->value), menu().boostPage.pvbDBLabel.getText(), juce::String (valueOfControl (103)), juce::String (unitCurrent (43)) });
    };
    const auto cfspShown = [this, &transmission] {
        return joined ({ selected (menu().cfspPage.cfspButtons), juce::String (transmission.sysCtrl.load() & 0x70), juce::String (unit->getSystemSettings() & 0x70) });
    };
    const auto shimmerShown = [this, &transmission] {
        return joined ({ juce::String (menu().reverbPage.shimmerBase), juce::String (panel->panelState.shimmerState), juce::String (transmission.sysCtrl.load() & 0x0c), juce::String (unit->getSystemSettings() & 0x0c) });
    };
    const auto pedalShown = [this, &transmission] {
        return joined ({ ticked (menu().pedalPage.tBoxes), ticked (menu().pedalPage.rBoxes), selected (menu().pedalPage.expFunctionButtons), juce::String (transmission.exPedal.load()), juce::String (unit->getExpressionPedal()) });
    };
    const auto cabinetShown = [this] {
        return joined ({ selected (menu().cabinetPage.cabButtons), panel->cabNameLabel.getText(), juce::String (valueOfControl (71)), juce::String (unitCurrent (44)) });
    };

    struct Case
    {
        const char* what;
        std::function<void()> open, toOld, toNew;
        size_t newMessages; // what the edit to the new value sends by itself
        std::function<juce::String()> shown;
    };

    // The boost switch goes on (its level with it) and then off; the level turns while it is on.
    const Case cases[] = {
        { "effect editor knob", overdriveEditor, [this] { turnTo (*editor().knob2, 0.2); }, [this] { turnTo (*editor().knob2, 0.8); }, 1, driveShown },
        { "effect editor footswitch", overdriveEditor, [this] { click (*editor().footswitch); }, [this] { click (*editor().footswitch); }, 1, overdriveOnShown },
        { "boost switch", [&] { boostPageWith (false); }, [this] { click (menu().boostPage.pvbSwitch); }, [this] { click (menu().boostPage.pvbSwitch); }, 1, boostShown },
        { "boost level knob", [&] { boostPageWith (true); }, [this] { turnTo (*menu().boostPage.pvbSlider, 0.3); }, [this] { turnTo (*menu().boostPage.pvbSlider, 0.75); }, 1, levelShown },
        { "CFSP function", [this] { openPage (panel->cfspButton, SubMenuComponent::globalSettings); }, [this] { click (menu().cfspPage.cfspButtons[1]); }, [this] { click (menu().cfspPage.cfspButtons[3]); }, 1, cfspShown },
        { "shimmer", reverbPage, [this] { click (menu().reverbPage.reverbButton); }, [this] { click (menu().reverbPage.shimmerButton); }, 1, shimmerShown },
        { "expression pedal switch", [this] { openPage (panel->expButton, SubMenuComponent::expressionPedal); }, [this] { click (menu().pedalPage.rBoxes[0]); }, [this] { click (menu().pedalPage.rBoxes[3]); }, 1, pedalShown },
        { "cabinet", [this] { openPage (panel->cabButton, SubMenuComponent::cabinet); }, [this] { click (menu().cabinetPage.cabButtons[2]); }, [this] { click (menu().cabinetPage.cabButtons[5]); }, 1, cabinetShown },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.open();
        sentFor ([] {}); // whatever opening took is not part of the edit

        const auto oldBytes = sentFor (c.toOld);
        const auto oldShown = c.shown();
        ASSERT_FALSE (oldBytes.empty());
        history().clearUndoHistory();

        const auto newBytes = sentFor (c.toNew);
        const auto newShown = c.shown();
        EXPECT_EQ (newBytes.size(), c.newMessages) << "recording the edit sends nothing of its own";
        ASSERT_NE (newShown, oldShown);
        ASSERT_TRUE (history().canUndo());

        EXPECT_EQ (sentFor ([this] { history().undo(); }), oldBytes);
        EXPECT_EQ (c.shown(), oldShown);
        EXPECT_FALSE (history().canUndo()) << "the edit is one step";

        EXPECT_EQ (sentFor ([this] { history().redo(); }), newBytes);
        EXPECT_EQ (c.shown(), newShown);
        EXPECT_FALSE (history().canRedo());
    }
}

TEST_F (ParameterUndoTest, ATurnFromPressToReleaseIsOneStepAndOneThatEndsWhereItBeganIsNone)
{
    openEditorOn (Block::distortion);
    auto& gain = *editor().knob1;

    const auto before = startAt (gain, 0.2);
    ASSERT_EQ (before, (std::vector<Bytes> { { 0xb0, 21, 25 } }));

    const auto turn = sentFor ([&gain] {
        press (gain, 0.3);
        for (int i = 1; i <= 12; ++i)
            dragTo (gain, 0.3 + i * 0.05);
        dragTo (gain, 0.75);
        dragTo (gain, 0.6);
        release (gain, 0.6);
    });
    ASSERT_EQ (turn.size(), 15u);
    EXPECT_EQ (turn.back(), (Bytes { 0xb0, 21, 76 }));

    EXPECT_EQ (sentFor ([this] { history().undo(); }), before);
    EXPECT_FALSE (history().canUndo()) << "fifteen values, both ways, one turn: one step";
    EXPECT_EQ (gain.value, 20.0f);
    EXPECT_EQ (mini (Block::distortion).knobs[0]->value, 20.0f);

    // Out and back to where it was: nothing recorded, and the step undone stays redoable.
    const auto outAndBack = sentFor ([&gain] {
        press (gain, 0.2);
        dragTo (gain, 0.5);
        dragTo (gain, 0.2);
        release (gain, 0.2);
    });
    EXPECT_EQ (outAndBack.size(), 3u);
    EXPECT_FALSE (history().canUndo());
    ASSERT_TRUE (history().canRedo());

    EXPECT_EQ (sentFor ([this] { history().redo(); }), (std::vector<Bytes> { turn.back() }));
    EXPECT_EQ (valueOfControl (21), 76);
    EXPECT_EQ (gain.value, 60.0f);
}

TEST_F (ParameterUndoTest, KeyAndWheelStepsOneWayAreOneStepAndTurningBackStartsAnother)
{
    openEditorOn (Block::overdrive);
    auto& tone = *editor().knob3;

    const auto start = startAt (tone, 0.5);
    ASSERT_EQ (start, (std::vector<Bytes> { { 0xb0, 14, 63 } }));

    juce::MouseWheelDetails up {};
    up.deltaY = 0.2f;

    const auto upwards = sentFor ([&] {
        EXPECT_TRUE (tone.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
        EXPECT_TRUE (tone.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
        tone.mouseWheelMove (mouseAt (tone, { 1.0f, 1.0f }), up);
    });
    ASSERT_EQ (upwards.size(), 3u);
    EXPECT_EQ (upwards.back(), (Bytes { 0xb0, 14, 67 }));

    const auto downwards = sentFor ([&] { EXPECT_TRUE (tone.keyPressed (juce::KeyPress (juce::KeyPress::downKey))); });
    EXPECT_EQ (downwards, (std::vector<Bytes> { { 0xb0, 14, 66 } }));

    // The way back is a step of its own, then the way up is one.
    EXPECT_EQ (sentFor ([this] { history().undo(); }), (std::vector<Bytes> { upwards.back() }));
    EXPECT_EQ (tone.value, 53.0f);
    ASSERT_TRUE (history().canUndo());
    EXPECT_EQ (sentFor ([this] { history().undo(); }), start);
    EXPECT_EQ (tone.value, 50.0f);
    EXPECT_EQ (mini (Block::overdrive).knobs[2]->value, 50.0f);
    EXPECT_FALSE (history().canUndo());

    // A step the same way as the last one, after an undo, does not join the step undone.
    sentFor ([&] { EXPECT_TRUE (tone.keyPressed (juce::KeyPress (juce::KeyPress::downKey))); });
    EXPECT_FALSE (history().canRedo());
    EXPECT_EQ (sentFor ([this] { history().undo(); }), start);
    EXPECT_FALSE (history().canUndo());

    // Nor does a step after another edit join the steps before it.
    table->findEntryOfControl (111)->value = 0;
    const auto stepped = sentFor ([&] {
        EXPECT_TRUE (tone.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
        click (*editor().footswitch);
        EXPECT_TRUE (tone.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    });
    ASSERT_EQ (stepped.size(), 3u);
    EXPECT_EQ (sentFor ([this] { history().undo(); }), (std::vector<Bytes> { stepped[0] }));
    EXPECT_EQ (sentFor ([this] { history().undo(); }), (std::vector<Bytes> { { 0xb0, 111, 0 } }));
    EXPECT_EQ (sentFor ([this] { history().undo(); }), start);
    EXPECT_FALSE (history().canUndo());
}

TEST_F (ParameterUndoTest, TakingAPedalFunctionFromTheOtherSwitchIsOneStep)
{
    ASSERT_EQ (panel->getTransmission().exPedal.load(), 0x02); // T: Tap Tempo
    openPage (panel->expButton, SubMenuComponent::expressionPedal);

    const auto rHasBoost = sentFor ([this] { click (menu().pedalPage.rBoxes[0]); });
    ASSERT_EQ (rHasBoost.size(), 1u);
    history().clearUndoHistory();

    // T takes Boost from R: the page clears R first, then sets T.
    const auto tTakesBoost = sentFor ([this] { click (menu().pedalPage.tBoxes[0]); });
    ASSERT_EQ (tTakesBoost.size(), 2u);
    ASSERT_EQ (unit->getExpressionPedal(), 0x01);

    EXPECT_EQ (sentFor ([this] { history().undo(); }), rHasBoost);
    EXPECT_FALSE (history().canUndo());
    EXPECT_EQ (unit->getExpressionPedal(), 0x0a);
    EXPECT_EQ (ticked (menu().pedalPage.tBoxes), "0100");
    EXPECT_EQ (ticked (menu().pedalPage.rBoxes), "1000");

    EXPECT_EQ (sentFor ([this] { history().redo(); }), (std::vector<Bytes> { tTakesBoost.back() }));
    EXPECT_EQ (unit->getExpressionPedal(), 0x01);
    EXPECT_EQ (ticked (menu().pedalPage.tBoxes), "1000");
    EXPECT_EQ (ticked (menu().pedalPage.rBoxes), "0000");
}

TEST_F (ParameterUndoTest, UndoingAChoiceLeavesTheRestOfTheSettingsByteAlone)
{
    openPage (panel->cfspButton, SubMenuComponent::globalSettings);
    const int shimmer = panel->getTransmission().sysCtrl.load() & 0x0e;
    ASSERT_EQ (panel->getTransmission().sysCtrl.load() & 0x70, 0x00);
    sentFor ([this] { click (menu().cfspPage.cfspButtons[2]); });
    ASSERT_TRUE (history().canUndo());

    // The global tap is switched on the main panel in between, either way; undoing and
    // redoing the choice keep it as it is.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        sentFor ([this] { click (panel->globalTapButton); });
        const int tap = unit->getSystemSettings() & 0x01;

        sentFor ([this] { history().undo(); });
        EXPECT_EQ (unit->getSystemSettings(), (juce::uint8) (shimmer | tap));
        EXPECT_EQ (selected (menu().cfspPage.cfspButtons), "10000");

        sentFor ([this] { history().redo(); });
        EXPECT_EQ (unit->getSystemSettings(), (juce::uint8) (0x20 | shimmer | tap));
        EXPECT_EQ (selected (menu().cfspPage.cfspButtons), "00100");
    }
}

TEST_F (ParameterUndoTest, WithTheUnitAwayUndoAndRedoStillMoveTheTableAndThePanels)
{
    openEditorOn (Block::overdrive);
    table->findEntryOfControl (111)->value = 0;
    click (*editor().footswitch);
    ASSERT_EQ (valueOfControl (111), 127);

    const int cabinet = valueOfControl (71);
    const int first = (cabinet + 1) % 8, second = (cabinet + 2) % 8;
    openPage (panel->cabButton, SubMenuComponent::cabinet);
    click (menu().cabinetPage.cabButtons[(size_t) first]);
    click (menu().cabinetPage.cabButtons[(size_t) second]);
    settle();

    unplugUnit();
    unit->clearLog();

    history().undo();
    EXPECT_EQ (valueOfControl (71), first);
    EXPECT_EQ (selected (menu().cabinetPage.cabButtons), juce::String ("00000000").replaceSection (first, 1, "1"));
    history().undo();
    EXPECT_EQ (valueOfControl (71), cabinet);
    history().undo();
    EXPECT_EQ (valueOfControl (111), 0);
    EXPECT_FALSE (mini (Block::overdrive).light->isVisible());
    EXPECT_FALSE (history().canUndo());

    history().redo();
    EXPECT_EQ (valueOfControl (111), 127);
    EXPECT_TRUE (mini (Block::overdrive).light->isVisible());
    EXPECT_TRUE (unit->getReceivedMessages().empty()) << "nothing reaches a unit that is away";
}

TEST_F (ParameterUndoTest, APresetChangeStartsANewHistory)
{
    const int first = juce::jmax (0, panel->panelState.curPreset);

    // From the unit.
    openEditorOn (Block::overdrive);
    click (*editor().footswitch);
    ASSERT_TRUE (history().canUndo());
    unit->enterPresetMode ((first + 5) % 128);
    ASSERT_TRUE (testutil::pumpUntil ([&] { return panel->panelState.curPreset == (first + 5) % 128; }, 5000));
    EXPECT_FALSE (history().canUndo());

    // From the editor's chooser.
    openEditorOn (Block::overdrive);
    click (*editor().footswitch);
    ASSERT_TRUE (history().canUndo());
    click (panel->presetSelectButton);
    ASSERT_TRUE (testutil::pumpUntil ([this] { return dialogs.openDialog() != nullptr; }, 5000));
    auto* list = dynamic_cast<PresetListComponent*> (dialogs.openDialog()->content.get());
    ASSERT_NE (list, nullptr);
    const int chosen = (first + 9) % 128;
    list->buttons[chosen]->triggerClick();
    ASSERT_TRUE (testutil::pumpUntil ([&] { return panel->panelState.curPreset == chosen && unit->getCurrentPreset() == chosen; }, 5000));
    EXPECT_FALSE (history().canUndo());

    // A turn held while the preset changes belongs to neither preset.
    openEditorOn (Block::overdrive);
    auto& drive = *editor().knob2;
    press (drive, 0.2);
    unit->enterPresetMode (first);
    ASSERT_TRUE (testutil::pumpUntil ([&] { return panel->panelState.curPreset == first; }, 5000));
    dragTo (drive, 0.7);
    release (drive, 0.7);
    EXPECT_FALSE (history().canUndo());
}
