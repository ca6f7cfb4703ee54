// The effect block editor: what each knob and footswitch sends and stores, with the
// factory assignments and with reassigned controllers, what it shows, and how it closes.
#include "EffectsFixture.h"

using namespace effects_test;
using Block = BoxParameterEditComponent::Block;

namespace
{
// How a case opens the editor: the block and its type, plus the shimmerState to set first;
// Block::none leaves the editor as it was.
struct Opener
{
    const char* what;
    Block block;
    int type;
    int shimmer; // the main panel's shimmerState while opening
};

// Opens only for a real block; the type is passed to show unchanged.
void open (BoxParameterEditComponent& editor, const Opener& o)
{
    if (o.block != Block::none)
        editor.show (o.block, o.type);
}

// Any k other than 1 or 2 yields the third knob.
KivImageRotarySlider* knobOf (BoxParameterEditComponent& editor, int k)
{
    return k == 1 ? editor.knob1.get() : k == 2 ? editor.knob2.get()
                                                : editor.knob3.get();
}
} // namespace

class EffectEditorTest : public EffectsTest
{
protected:
    // The editor under test is the panel's own, so it shares the panel's state and its lower
    // panel.
    BoxParameterEditComponent& editor() { return *panel->paramEditor; }
};

TEST_F (EffectEditorTest, EveryKnobSendsItsFactoryControlAndTheLowerPanelFollows)
{
    useFactoryAssignments();

    struct Case
    {
        Opener opener;
        int knob;
        float position;
        int control, expectedValue;
    };

    // Each expected value is position × 127 / 100 with the fraction dropped: 50 gives 63.5 → 63,
    // 99 gives 125.73 → 125, 90 gives 114.3 → 114. Shimmer swaps the reverb knobs: knob 1 sends 86
    // without it and 87 with it.
    const Case cases[] = {
        { { "delay 0", Block::delay, 0, -1 }, 1, 100, 31, 127 },
        { { "delay 0", Block::delay, 0, -1 }, 2, 50, 82, 63 },
        { { "delay 0", Block::delay, 0, -1 }, 3, 1, 30, 1 },
        { { "delay 1", Block::delay, 1, -1 }, 1, 99, 30, 125 },
        { { "delay 1", Block::delay, 1, -1 }, 2, 20, 31, 25 },
        { { "delay 1", Block::delay, 1, -1 }, 3, 30, 82, 38 },
        { { "delay 2", Block::delay, 2, -1 }, 1, 40, 31, 50 },
        { { "delay 2", Block::delay, 2, -1 }, 2, 60, 30, 76 },
        { { "delay 2", Block::delay, 2, -1 }, 3, 70, 82, 88 },
        { { "reverb, no shimmer", Block::reverb, 1, -1 }, 1, 10, 86, 12 },
        { { "reverb, no shimmer", Block::reverb, 2, -1 }, 2, 80, 87, 101 },
        { { "reverb, shimmer on", Block::reverb, 0, 1 }, 1, 90, 87, 114 },
        { { "reverb, shimmer on", Block::reverb, 3, 1 }, 2, 33, 86, 41 },
        { { "chorus 0", Block::chorus, 0, -1 }, 1, 11, 55, 13 },
        { { "chorus 1", Block::chorus, 1, -1 }, 2, 22, 53, 27 },
        { { "chorus 2", Block::chorus, 2, -1 }, 3, 44, 54, 55 },
        { { "modulation 0", Block::modulation, 0, -1 }, 1, 55, 51, 69 },
        { { "modulation 2", Block::modulation, 2, -1 }, 2, 66, 52, 83 },
        { { "overdrive", Block::overdrive, 0, -1 }, 1, 77, 15, 97 },
        { { "overdrive", Block::overdrive, 0, -1 }, 2, 88, 13, 111 },
        { { "overdrive", Block::overdrive, 0, -1 }, 3, 2, 14, 2 },
        { { "distortion", Block::distortion, 0, -1 }, 1, 3, 21, 3 },
        { { "distortion", Block::distortion, 0, -1 }, 2, 97, 17, 123 },
        { { "distortion", Block::distortion, 0, -1 }, 3, 12, 10, 15 },
    };

    // The running total of control changes expected so far; each turn must add exactly one.
    size_t sent = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.opener.what) + ", knob " + juce::String (c.knob));
        // Set before opening, since which controls the reverb's knobs send depends on it.
        panel->panelState.shimmerState = c.opener.shimmer;
        open (editor(), c.opener);
        ASSERT_TRUE (editor().isVisible());

        // Each turn must refresh the lower panel exactly once.
        const int updatesBefore = panel->lowerPanel->getNumInfoUpdates();
        knobOf (editor(), c.knob)->setSliderValue (c.position, true); // as a turn reports it

        ASSERT_TRUE (receivedControlChanges (++sent));
        EXPECT_EQ (controlChanges().back(), (Bytes { 0xb0, (juce::uint8) c.control, (juce::uint8) c.expectedValue }));
        EXPECT_EQ (valueOfControl (c.control), c.expectedValue);
        EXPECT_EQ (panel->lowerPanel->getNumInfoUpdates(), updatesBefore + 1);
    }

    EXPECT_EQ (controlChanges().size(), std::size (cases)) << "one message per turn";
}

TEST_F (EffectEditorTest, FootswitchesSwitchTheirBlockAndTheLightFollows)
{
    useFactoryAssignments();

    const struct
    {
        Opener opener;
        int control;
        size_t offsetInUnit; // where the unit keeps the switch in its current sound
    } cases[] = {
        { { "delay", Block::delay, 1, -1 }, 28, 1 },
        { { "reverb", Block::reverb, 0, -1 }, 36, 2 },
        { { "chorus", Block::chorus, 2, -1 }, 57, 11 },
        { { "modulation", Block::modulation, 1, -1 }, 56, 12 },
        { { "overdrive", Block::overdrive, 0, -1 }, 111, 27 },
        { { "distortion", Block::distortion, 0, -1 }, 84, 23 },
    };

    size_t sent = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.opener.what);
        // Each switch starts off, so the first press must send 127 and the second 0, and the light
        // must start hidden.
        table->findEntryOfControl (c.control)->value = 0;
        open (editor(), c.opener);
        EXPECT_FALSE (editor().light->isVisible());

        for (int expected : { 127, 0 })
        {
            editor().footswitch->triggerClick();
            ASSERT_TRUE (receivedControlChanges (++sent));
            EXPECT_EQ (controlChanges().back(), (Bytes { 0xb0, (juce::uint8) c.control, (juce::uint8) expected }));
            EXPECT_EQ (valueOfControl (c.control), expected);
            EXPECT_EQ (editor().light->isVisible(), expected == 127);
            // The lower panel's miniature of the same block must light along with the editor.
            EXPECT_EQ (panel->lowerPanel->getMiniature (c.opener.block).light->isVisible(), expected == 127);

            // The unit handles messages asynchronously, so it is waited on before its settings are
            // read.
            ASSERT_TRUE (unit->waitUntilIdle (2000));
            EXPECT_EQ (unit->getCurrentSettings()[c.offsetInUnit], expected);
        }
    }
}

TEST_F (EffectEditorTest, ReassignedControlsGoOutOnTheirNewNumbersAndLandInTheirOwnRows)
{
    useFactoryAssignments();
    // reassign takes the control first and its new number second. Moving Volume Pedal onto 82
    // checks that values are stored by control, not by the number a message went out on.
    reassign (82, 20);  // Delay Level
    reassign (28, 40);  // Delay Enable
    reassign (7, 82);   // Volume Pedal now answers to Delay Level's old number
    reassign (111, 41); // Over Drive Enable
    reassign (13, 42);  // Over Drive Drive
    // Distinct starting values: 9 marks the Volume Pedal row so a stray write shows, and 0 makes
    // the first footswitch press turn the delay on.
    table->findEntryOfControl (7)->value = 9;
    table->findEntryOfControl (28)->value = 0;

    editor().showDelayType (0);
    editor().knob2->setSliderValue (100, true);
    ASSERT_TRUE (receivedControlChanges (1));
    EXPECT_EQ (controlChanges().back(), (Bytes { 0xb0, 20, 127 }));
    EXPECT_EQ (valueOfControl (82), 127);
    EXPECT_EQ (valueOfControl (7), 9) << "the row that took over number 82 is not the delay level";

    editor().footswitch->triggerClick();
    ASSERT_TRUE (receivedControlChanges (2));
    EXPECT_EQ (controlChanges().back(), (Bytes { 0xb0, 40, 127 }));
    EXPECT_EQ (valueOfControl (28), 127);
    EXPECT_TRUE (editor().light->isVisible());

    editor().showOD();
    editor().knob2->setSliderValue (50, true);
    editor().footswitch->triggerClick();
    ASSERT_TRUE (receivedControlChanges (4));
    EXPECT_EQ (controlChanges()[2], (Bytes { 0xb0, 42, 63 }));
    // Only the number byte of the enable message is checked; its value depends on the row's
    // earlier state, which current[27] is compared against below.
    EXPECT_EQ (controlChanges()[3][1], 41);
    EXPECT_EQ (valueOfControl (13), 63);

    // The unit, holding the same assignments, set exactly those parameters.
    ASSERT_TRUE (unit->waitUntilIdle (2000));
    const auto current = unit->getCurrentSettings();
    // The unit keeps these in percent: 127 becomes 100, and 63 becomes 50 (63 × 100 / 127 ≈ 49.6).
    EXPECT_EQ (current[3], 100); // delay level, kept in percent
    EXPECT_EQ (current[1], 127); // delay on
    EXPECT_EQ (current[28], 50); // drive, percent of 63
    EXPECT_EQ (current[27], valueOfControl (111));

    // The editor and the lower panel read the control's own row back.
    editor().showDelayType (0);
    // Moves the knob without sending, so the 100 read back can only come from the row of control
    // 82.
    editor().knob2->setSliderValue (0, false);
    editor().updateSliderValue();
    EXPECT_EQ (editor().knob2->value, 100.0f);
    EXPECT_EQ (panel->lowerPanel->getMiniature (Block::delay).knobs[1]->value, 100.0f);
}

TEST_F (EffectEditorTest, TableValuesSetTheKnobsAndLightWithoutSendingAnything)
{
    useFactoryAssignments();
    editor().showChorusType (0);

    const struct
    {
        int byte;
        // Shown values are byte × 100 / 127 rounded: 63 gives 49.6 → 50, 64 gives 50.4 → 50, 100
        // gives 78.7 → 79, 1 gives 0.79 → 1.
        float shown;
    } cases[] = { { 0, 0 }, { 1, 1 }, { 63, 50 }, { 64, 50 }, { 100, 79 }, { 126, 99 }, { 127, 100 } };

    for (const auto& c : cases)
    {
        table->findEntryOfControl (55)->value = (juce::uint8) c.byte;
        // Odd bytes put the enable row at 1 and even ones at 0, so the light must alternate across
        // the cases.
        table->findEntryOfControl (57)->value = (juce::uint8) (c.byte & 1);
        editor().updateSliderValue();
        editor().updateLight();
        EXPECT_EQ (editor().knob1->value, c.shown) << "table value " << c.byte;
        EXPECT_EQ (editor().light->isVisible(), (c.byte & 1) != 0) << "table value " << c.byte;
    }

    EXPECT_TRUE (receivedBeforeMarker().empty()) << "refreshes never send";
}

TEST_F (EffectEditorTest, TheUnitsControlChangesMoveTheOpenEditor)
{
    editor().showModType (1);
    // No factory assignments here, so the numbers are read from the table rather than assumed.
    const int rate = table->findEntryOfControl (51)->controller;
    const int enable = table->findEntryOfControl (56)->controller;

    unit->moveControl (rate, 0);
    unit->moveControl (enable, 127);
    // The unit's messages come back through the message loop before the editor moves, hence the
    // wait; 0 and 127 map to 0 and 100.
    ASSERT_TRUE (testutil::pumpUntil ([this] { return editor().knob1->value == 0.0f && editor().light->isVisible(); }, 5000));

    unit->moveControl (rate, 127);
    unit->moveControl (enable, 0);
    ASSERT_TRUE (testutil::pumpUntil ([this] { return editor().knob1->value == 100.0f && ! editor().light->isVisible(); }, 5000));
    EXPECT_TRUE (receivedBeforeMarker().empty()) << "showing the unit's values sends nothing back";
}

TEST_F (EffectEditorTest, ShowsTheTypesPedalAndKeepsTheLastOneForTypesWithoutOne)
{
    useFactoryAssignments();
    panel->panelState.shimmerState = -1;

    editor().showDelayType (2);
    EXPECT_EQ (editor().face->image, Pictures::get ("face_delay_2.png"));
    EXPECT_EQ (editor().light->image, Pictures::get ("led_delay_2.png"));
    ASSERT_NE (editor().knob3->stripImage, nullptr);
    EXPECT_EQ (*editor().knob3->stripImage, Pictures::get ("knob_delay_2.png"));
    // Places of the second delay type's pedal at the panel's base size.
    EXPECT_EQ (editor().face->getBounds(), juce::Rectangle<int> (460, 155, 220, 370));
    EXPECT_EQ (editor().knob3->getBounds(), juce::Rectangle<int> (541, 237, 60, 60));
    EXPECT_EQ (editor().footswitch->getBounds(), juce::Rectangle<int> (537, 412, 65, 65));
    EXPECT_EQ (editor().light->getBounds(), juce::Rectangle<int> (559, 329, 30, 30));

    // A delay type the unit has no pedal for: the last pedal stays, its knobs control nothing.
    editor().showDelayType (3);
    // Type 3 has no pedal of its own, so the second type's face and places stay, and the turn
    // below must send nothing.
    EXPECT_EQ (editor().face->image, Pictures::get ("face_delay_2.png"));
    EXPECT_EQ (editor().knob3->getBounds(), juce::Rectangle<int> (541, 237, 60, 60));
    editor().knob1->setSliderValue (70, true);
    EXPECT_TRUE (receivedBeforeMarker().empty());

    // Shimmer only exists while the unit has it switched on.
    editor().showReverbType (3);
    // With shimmer off, type 3's shimmer pedal is not shown: the face stays, the editor still
    // counts as on the reverb, and only two knobs are visible.
    EXPECT_EQ (editor().face->image, Pictures::get ("face_delay_2.png"));
    EXPECT_EQ (editor().getShownBlock(), Block::reverb);
    EXPECT_TRUE (editor().knob2->isVisible());
    EXPECT_FALSE (editor().knob3->isVisible());

    panel->panelState.shimmerState = 1;
    editor().showReverbType (3);
    EXPECT_EQ (editor().face->image, Pictures::get ("face_reverb_3.png"));

    // Uni-Vibe is square; every place scales with the panel.
    panel->setSize (2280, 1360);
    // 2280 × 1360 is twice the 1140 × 680 base, so every place doubles: modulation type 2's square
    // face is 680 on a side and its footswitch 130.
    editor().showModType (2);
    EXPECT_EQ (editor().face->getBounds(), juce::Rectangle<int> (800, 340, 680, 680));
    EXPECT_EQ (editor().knob2->getBounds(), juce::Rectangle<int> (1212, 388, 160, 160));
    EXPECT_EQ (editor().footswitch->getBounds(), juce::Rectangle<int> (1082, 872, 130, 130));
}

TEST_F (EffectEditorTest, OnlyAPressOnTheDimmedSurroundOrEscapeCloses)
{
    panel->setSize (1140, 680);
    editor().showOD();

    // Presses on the pedal's face or on a knob reach those parts and leave the editor open.
    EXPECT_EQ (pressAt (*panel, { 570, 160 }), editor().face.get());
    EXPECT_TRUE (editor().isVisible());
    EXPECT_EQ (pressAt (*panel, { 522, 213 }), editor().knob1.get());
    EXPECT_TRUE (editor().isVisible());

    // A press away from the pedal lands on the editor itself, the dimmed surround, which closes
    // it.
    EXPECT_EQ (pressAt (*panel, { 100, 600 }), &editor());
    EXPECT_FALSE (editor().isVisible());

    editor().showOD();
    // Escape is reported as handled as well as closing the editor.
    EXPECT_TRUE (editor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor().isVisible());
    EXPECT_TRUE (receivedBeforeMarker().empty()) << "closing sends nothing";
}

TEST_F (EffectEditorTest, KnobsTurnedByMouseAndKeysSendLikeAnyTurn)
{
    useFactoryAssignments();
    editor().showDIST();
    auto& gain = *editor().knob1;

    // A press straight above the centre is the middle of the travel.
    gain.mouseDown (mouseAt (gain, { gain.getWidth() / 2.0f, 2.0f }));
    // The press has already sent 63, the middle by 50 × 127 / 100 with the fraction dropped; one
    // key step up then sends 64, so two messages arrive in that order.
    EXPECT_TRUE (gain.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    ASSERT_TRUE (receivedControlChanges (2));
    EXPECT_EQ (controlChanges()[0], (Bytes { 0xb0, 21, 63 }));
    EXPECT_EQ (controlChanges()[1], (Bytes { 0xb0, 21, 64 }));
    EXPECT_EQ (valueOfControl (21), 64);
}

TEST_F (EffectEditorTest, AKnobTheBlockDoesNotUseSendsNothingButStillRefreshes)
{
    editor().showModType (0);
    const int before = panel->lowerPanel->getNumInfoUpdates();
    // Called directly for the third knob, which modulation type 0 does not use; the lower panel
    // must still refresh exactly once.
    editor().imageRotarySliderValueChanged (editor().knob3.get());
    EXPECT_EQ (panel->lowerPanel->getNumInfoUpdates(), before + 1);
    EXPECT_TRUE (receivedBeforeMarker().empty());
}

TEST_F (EffectEditorTest, AMissingOnOffRowCountsAsOffAndStoresNothing)
{
    useFactoryAssignments();
    // The table has lost Dist Enable (a table from somewhere else, say).
    auto* row = table->findEntryOfControl (84);
    // A new control id leaves the table with no Dist Enable row, while the value 5 would show as
    // on if the row were still found.
    row->controlId = 200;
    row->value = 5;

    editor().showDIST();
    EXPECT_FALSE (editor().light->isVisible());
    editor().footswitch->triggerClick();
    ASSERT_TRUE (receivedControlChanges (1));
    // The press still goes out on number 84 and lights the pedal, while the orphaned row keeps its
    // value.
    EXPECT_EQ (controlChanges().back(), (Bytes { 0xb0, 84, 127 }));
    EXPECT_TRUE (editor().light->isVisible());
    EXPECT_EQ (row->value, 5) << "a row that is not Dist Enable keeps its value";
}

TEST_F (EffectEditorTest, AnEditorOfItsOwnReadsTheShimmerFromItsHostAtEachTurn)
{
    // A second editor on the same panel: it holds no copy of the shimmer state, so a
    // change the unit makes while the reverb is open moves its knobs to the other controls.
    useFactoryAssignments();
    // Built on the same panel, so changes to panel->panelState reach it on its very next turn.
    BoxParameterEditComponent second (*panel);
    second.setSize (1140, 680);

    panel->panelState.shimmerState = -1;
    second.showReverbType (1);
    second.knob1->setSliderValue (10, true);
    ASSERT_TRUE (receivedControlChanges (1));
    EXPECT_EQ (controlChanges().back(), (Bytes { 0xb0, 86, 12 }));

    // No reopen between the turns; the switch to 87 shows the shimmer state is read at each turn.
    panel->panelState.shimmerState = 1;
    second.knob1->setSliderValue (90, true);
    ASSERT_TRUE (receivedControlChanges (2));
    EXPECT_EQ (controlChanges().back(), (Bytes { 0xb0, 87, 114 })) << "the turn after the change";

    second.showDelayType (0);
    // After moving to the delay, knob 1 sends the delay's number 31 again.
    second.knob1->setSliderValue (100, true);
    ASSERT_TRUE (receivedControlChanges (3));
    EXPECT_EQ (controlChanges().back(), (Bytes { 0xb0, 31, 127 }));
}
