// The lower panel: miniatures that mirror the controller table, stand in the order of
// the signal chain, take no clicks on their knobs and lamps, and open the editor.
#include "EffectsFixture.h"

using namespace effects_test;
using Block = DownBackGroundComponent::Block;

namespace
{
/** A click where the user would make it, through hit-testing; returns what took it. */
juce::Component* clickAt (juce::Component& root, juce::Point<int> p)
{
    // Hit-testing picks the topmost component at the point, so a child that refuses clicks hands
    // them to its parent; the same event is sent down then up, so a component that acts on
    // release, as a juce::Button does by default, sees a whole click.
    auto* target = root.getComponentAt (p);

    if (target != nullptr)
    {
        // The root point is converted into the target's own coordinates, because the event's
        // position is read relative to the component that receives it.
        const auto e = mouseAt (*target, target->getLocalPoint (&root, p).toFloat());
        target->mouseDown (e);
        target->mouseUp (e);
    }

    return target;
}

juce::Point<int> centreIn (juce::Component& root, juce::Component& c)
{
    // Bounds are in the parent's coordinates, so their centre is converted from the parent into
    // the root, which works however deep the component sits.
    return root.getLocalPoint (c.getParentComponent(), c.getBounds().getCentre());
}
} // namespace

class LowerPanelTest : public EffectsTest
{
protected:
    DownBackGroundComponent& lower() { return *panel->lowerPanel; }
    DownBackGroundComponent::Miniature& mini (Block b) { return lower().getMiniature (b); }
};

TEST_F (LowerPanelTest, KnobsAndLampsShowTheTableAndAClickAnywhereOnAMiniatureOpensTheEditor)
{
    useFactoryAssignments();
    // -1 keeps shimmer off, so the reverb miniature shows the pictures and knob meanings of its
    // chain type.
    panel->panelState.shimmerState = -1;
    panel->set_dist_od_line (1);
    panel->set_delay_type (1);
    panel->set_reverb_type (2);
    panel->set_chorus_type (1);
    panel->set_mod_type (2);

    // Every control a distinct value; every block on.
    const int controls[] = { 30, 31, 82, 86, 87, 55, 53, 54, 51, 52, 15, 13, 14, 21, 17, 10 };
    // Each value is 7 * i + 3, giving 3, 10, 17 up to 108 for the sixteenth control: all distinct
    // and below 128.
    for (size_t i = 0; i < std::size (controls); ++i)
        table->findEntryOfControl (controls[i])->value = (juce::uint8) (7 * i + 3);
    // 127 turns each of the six blocks on, so every lamp should be visible.
    for (int sw : { 28, 36, 57, 56, 111, 84 })
        table->findEntryOfControl (sw)->value = 127;
    lower().updateInfo();

    // The knob ids run left to right; -1 marks a knob a two-knob miniature lacks, and the loop
    // stops at numKnobs before reaching it.
    const struct
    {
        Block block;
        int knobControls[3];
    } blocks[] = {
        { Block::delay, { 30, 31, 82 } },
        { Block::reverb, { 86, 87, -1 } },
        { Block::chorus, { 55, 53, 54 } },
        { Block::modulation, { 51, 52, -1 } },
        { Block::overdrive, { 15, 13, 14 } },
        { Block::distortion, { 21, 17, 10 } },
    };

    for (const auto& b : blocks)
    {
        auto& m = mini (b.block);
        SCOPED_TRACE (m.pedal->getTitle());
        ASSERT_TRUE (visibleOnPanel (*m.pedal));
        EXPECT_TRUE (m.light->isVisible());

        for (int k = 0; k < m.numKnobs; ++k)
        {
            const int byte = valueOfControl (b.knobControls[k]);
            // A knob shows its byte as a percentage: 10 gives 10 / 127 * 100 = 7.87, rounded to 8.
            EXPECT_EQ (m.knobs[(size_t) k]->value, std::round (byte / 127.0f * 100.0f)) << "knob " << k + 1;
            // Hit-testing at the knob's centre finds the pedal, which proves the knob itself takes
            // no clicks.
            EXPECT_EQ (lower().getComponentAt (centreIn (lower(), *m.knobs[(size_t) k])), m.pedal.get()) << "knob " << k + 1;
        }

        EXPECT_EQ (lower().getComponentAt (centreIn (lower(), *m.light)), m.pedal.get()) << "lamp";

        // Hiding the editor first means its visibility afterwards can only come from this click.
        panel->paramEditor->setVisible (false);
        EXPECT_EQ (clickAt (lower(), centreIn (lower(), *m.knobs[0])), m.pedal.get());
        ASSERT_TRUE (panel->paramEditor->isVisible());
        EXPECT_EQ (panel->paramEditor->getShownBlock(), b.block);

        // The editor opens on the same values.
        EXPECT_EQ (panel->paramEditor->knob1->value, m.knobs[0]->value);
        EXPECT_TRUE (panel->paramEditor->light->isVisible());
    }

    // Until a miniature opens it, the editor holds -1; the click makes it take the chain's delay
    // type set above.
    EXPECT_EQ (panel->paramEditor->delayType, -1);
    clickAt (lower(), centreIn (lower(), *mini (Block::delay).pedal));
    EXPECT_EQ (panel->paramEditor->delayType, 1) << "the editor opens on the chain's type";

    // The marker shows nothing was queued either, so the miniatures sent nothing at all.
    EXPECT_TRUE (receivedBeforeMarker().empty()) << "the miniatures only show";
}

TEST_F (LowerPanelTest, MiniaturesStandInTheOrderOfTheChain)
{
    // A fixed size gives fixed pixel bounds; the lower panel fills the width below y = 241.
    panel->setSize (1140, 680);
    ASSERT_EQ (lower().getBounds(), juce::Rectangle<int> (0, 241, 1140, 439));
    panel->set_delay_type (0);

    panel->set_delay_reverb_line (0);
    panel->set_dist_od_line (1);
    EXPECT_EQ (mini (Block::delay).pedal->getBounds(), juce::Rectangle<int> (31, 110, 171, 219));
    EXPECT_EQ (mini (Block::chorus).pedal->getBounds(), juce::Rectangle<int> (372, 111, 171, 219));

    // Knob bounds are relative to the pedal, so they must stay equal while the pedal moves.
    const auto delayKnobInPedal = mini (Block::delay).knobs[0]->getBounds();

    const struct
    {
        // Driving these lines: fxLine 1 puts reverb left of delay; driveLine 5 hides distortion, 6
        // hides overdrive, and 4 hides both.
        int fxLine, driveLine;
        bool reverbLeftOfDelay, odLeftOfDist, odShown, distShown;
    } cases[] = {
        { 0, 1, false, false, true, true },
        { 2, 3, false, false, true, true },
        { 1, 2, true, true, true, true },
        { 1, 5, true, false, true, false },
        { 0, 6, false, false, false, true },
        { 2, 4, false, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("fxLine " + juce::String (c.fxLine) + ", driveLine " + juce::String (c.driveLine));
        panel->set_delay_reverb_line (c.fxLine);
        panel->set_dist_od_line (c.driveLine);

        EXPECT_EQ (mini (Block::reverb).pedal->getX() < mini (Block::delay).pedal->getX(), c.reverbLeftOfDelay);
        EXPECT_EQ (mini (Block::overdrive).pedal->isVisible(), c.odShown);
        EXPECT_EQ (mini (Block::distortion).pedal->isVisible(), c.distShown);

        // The order of the two drive pedals is checked only when both are shown.
        if (c.odShown && c.distShown)
        {
            EXPECT_EQ (mini (Block::overdrive).pedal->getX() < mini (Block::distortion).pedal->getX(), c.odLeftOfDist);
        }

        // The knobs travel with their pedal.
        EXPECT_EQ (mini (Block::delay).knobs[0]->getBounds(), delayKnobInPedal);
    }

    // Twice the size, twice the places.
    panel->setSize (2280, 1360);
    // The pedal width scales with the panel: 171 at 1140 wide becomes 342 at 2280.
    EXPECT_EQ (mini (Block::delay).pedal->getWidth(), 342);
    EXPECT_EQ (mini (Block::delay).knobs[0]->getBounds().getTopLeft(), juce::Point<int> (68, 17));
}

TEST_F (LowerPanelTest, ChainTypesSetThePicturesAndPlaces)
{
    panel->panelState.shimmerState = -1;
    panel->set_mod_type (2);
    panel->set_reverb_type (1);

    auto& mod = mini (Block::modulation);
    EXPECT_EQ (mod.pedal->getNormalImage(), Pictures::get ("face_mod_2.png"));
    ASSERT_NE (mod.knobs[1]->stripImage, nullptr);
    EXPECT_EQ (*mod.knobs[1]->stripImage, Pictures::get ("knob_mod_2.png"));
    EXPECT_EQ (mod.light->image, Pictures::get ("led_mod_2.png"));
    // The type moves the knob inside the pedal as well as changing its pictures.
    EXPECT_EQ (mod.knobs[1]->getBounds(), juce::Rectangle<int> (674, 146, 40, 39));

    // Shimmer pictures only while the unit has shimmer on; otherwise the last ones stay.
    auto& reverb = mini (Block::reverb);
    // With shimmer at -1, type 3 leaves the type 1 face and lamp place as they were.
    panel->set_reverb_type (3);
    EXPECT_EQ (reverb.pedal->getNormalImage(), Pictures::get ("face_reverb_1.png"));
    EXPECT_EQ (reverb.light->getBounds(), juce::Rectangle<int> (77, 75, 20, 19));

    // With shimmerState 0, type 3 shows its own face and moves the lamp by one pixel.
    panel->panelState.shimmerState = 0;
    panel->set_reverb_type (3);
    EXPECT_EQ (reverb.pedal->getNormalImage(), Pictures::get ("face_reverb_3.png"));
    EXPECT_EQ (reverb.light->getBounds(), juce::Rectangle<int> (78, 74, 20, 19));
}

TEST_F (LowerPanelTest, KnobsFollowTheChainsDelayTypeAndShimmer)
{
    useFactoryAssignments();
    table->findEntryOfControl (31)->value = 127; // repeat
    table->findEntryOfControl (30)->value = 64;  // time
    table->findEntryOfControl (82)->value = 1;   // level
    table->findEntryOfControl (86)->value = 127; // decay
    table->findEntryOfControl (87)->value = 0;   // level

    auto& delay = mini (Block::delay);
    auto& reverb = mini (Block::reverb);

    // The state is written directly and updateInfo called, so only the miniatures' mapping is
    // exercised, without any sending.
    panel->panelState.delayType = 0;
    panel->panelState.shimmerState = -1;
    lower().updateInfo();
    // Delay type 0 puts repeat first: 127 shows 100, level 1 shows 0.79 rounded to 1, and time 64
    // shows 50.39 rounded to 50.
    EXPECT_EQ (delay.knobs[0]->value, 100.0f);
    EXPECT_EQ (delay.knobs[1]->value, 1.0f);
    EXPECT_EQ (delay.knobs[2]->value, 50.0f);
    EXPECT_EQ (reverb.knobs[0]->value, 100.0f);

    panel->panelState.delayType = 1;
    panel->panelState.shimmerState = 2;
    lower().updateInfo();
    // Delay type 1 puts the same three values in the order time, repeat, level.
    EXPECT_EQ (delay.knobs[0]->value, 50.0f);
    EXPECT_EQ (delay.knobs[1]->value, 100.0f);
    EXPECT_EQ (delay.knobs[2]->value, 1.0f);
    EXPECT_EQ (reverb.knobs[0]->value, 0.0f) << "with shimmer the left knob is the level";

    // Delay type 3 shows 0 on all three knobs, whatever the table holds.
    panel->panelState.delayType = 3;
    lower().updateInfo();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (delay.knobs[(size_t) k]->value, 0.0f);
}

TEST_F (LowerPanelTest, DisconnectedOnlyThePedalboardShows)
{
    table->findEntryOfControl (57)->value = 127; // chorus on
    table->findEntryOfControl (56)->value = 0;   // modulation off
    panel->set_dist_od_line (5);

    // Disconnected, every child except the background is hidden, whatever the table says.
    panel->setConnectStatus (false);
    lower().updateInfo();
    for (auto* child : lower().getChildren())
        EXPECT_EQ (child->isVisible(), child == lower().background.get()) << child->getName();

    // Only setConnectStatus is called here, so lamps and pedals come back from the table and line
    // set before, without another updateInfo.
    panel->setConnectStatus (true);
    EXPECT_TRUE (mini (Block::chorus).light->isVisible());
    EXPECT_FALSE (mini (Block::modulation).light->isVisible());
    EXPECT_TRUE (mini (Block::overdrive).pedal->isVisible());
    EXPECT_FALSE (mini (Block::distortion).pedal->isVisible());
    // The knobs show even on a block that is off; only its lamp follows the switch.
    EXPECT_TRUE (mini (Block::modulation).knobs[1]->isVisible());
}
