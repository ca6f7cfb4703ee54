// The sub-menu pages: the settings bytes they write, the boost and cabinet controls
// they send, what they show from the unit, and how they open and close.
#include "EffectsFixture.h"

#include "ir/IRData.h"

using namespace effects_test;

namespace
{
// Builds the 14-byte settings message the unit is expected to receive. The command sits at index 8
// and the value at index 10, so `settingsRequests()` can pick these out by size and by bytes 7 and
// 8.
Bytes settingsRequest (juce::uint8 command, juce::uint8 value)
{
    return { 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x05, command, 0x01, value, 0x00, 0x00, 0xf7 };
}

// Reads the "on" text colour, which is how the pages mark which choice is lit.
juce::Colour textOn (const juce::Button& b)
{
    return b.findColour (juce::TextButton::textColourOnId);
}

// The two text colours a choice can show: `on` when it is the one chosen, `off` otherwise.
const juce::Colour on { 0xff50e3c2 }, off { 0xff9b9b9b };

/** Whether the page draws the accent ring along the top of `area` (at its middle). */
bool ringed (juce::Component& page, juce::Rectangle<int> area)
{
    // The whole page is snapshotted, so `area` is in the page's coordinates. Only the pixel at the
    // centre column of the area's top row and the row below it is sampled. A pixel counts as part
    // of the ring when its red and green are each within 60 of `on` and its green is above 150.
    const auto image = page.createComponentSnapshot (page.getLocalBounds());

    for (int y : { area.getY(), area.getY() + 1 })
    {
        const auto pixel = image.getPixelAt (area.getCentreX(), y);

        if (std::abs (pixel.getGreen() - on.getGreen()) < 60 && std::abs (pixel.getRed() - on.getRed()) < 60 && pixel.getGreen() > 150)
            return true;
    }

    return false;
}

// Images of different sizes count as different. Otherwise the first pixel that differs ends the
// scan with false.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace

// Test fixture built on the effects fixture. Its helpers click, collect settings requests and
// unplug the simulated unit, all on the shared panel's sub-menu.
class SubMenuTest : public EffectsTest
{
protected:
    // Every test reaches its pages through this one sub-menu owned by the panel.
    SubMenuComponent& menu() { return *panel->subMenu; }

    // Pumps the message loop briefly after the click, so anything the click queues gets the chance
    // to be handled before the test checks.
    void click (juce::Button& b)
    {
        b.triggerClick();
        testutil::pumpFor (5);
    }

    /** The settings requests (system 06, pedal 07) the unit has received, in order. */
    std::vector<Bytes> settingsRequests() const
    {
        // Keeps only 14-byte messages whose byte 7 is 0x05 and whose byte 8 is 0x06 or 0x07, the
        // shape `settingsRequest` builds. Their order is the order the unit logged them.
        std::vector<Bytes> out;
        for (auto& m : unit->getReceivedMessages())
        {
            const auto b = bytesOf (m);
            if (b.size() == 14 && b[7] == 0x05 && (b[8] == 0x06 || b[8] == 0x07))
                out.push_back (b);
        }
        return out;
    }

    void unplugUnit()
    {
        unit->unplug();
        panel->midiIO->scanPorts();
        // Waits up to 5000 ms for the panel's no-device label. That shows the rescan noticed the
        // unplugged unit before the test goes on without it.
        ASSERT_TRUE (testutil::pumpUntil ([this] { return panel->noDeviceLabel.isVisible(); }, 5000));
    }
};

TEST_F (SubMenuTest, TheMainPanelsButtonsOpenTheirPages)
{
    // Clears the shimmer state and picks reverb type 1, so the reverb page opens on that type's
    // plain reverb face, which is checked below.
    panel->panelState.shimmerState = -1;
    panel->set_reverb_type (1);

    const struct
    {
        juce::Button* button;
        int page;
        juce::Component* shown;
        juce::Component* hidden;
    } cases[] = {
        { &panel->cfspButton, SubMenuComponent::globalSettings, &menu().cfspPage.cfspButtons[3], menu().boostPage.pvbSlider.get() },
        { &panel->pvbButton, SubMenuComponent::boost, &menu().boostPage.pvbSwitch, &menu().cfspPage.cfspButtons[0] },
        { &panel->expButton, SubMenuComponent::expressionPedal, &menu().pedalPage.rBoxes[2], &menu().boostPage.pvbDBLabel },
        { &panel->reverbPedal, SubMenuComponent::reverb, &menu().reverbPage.shimmerButton, &menu().pedalPage.tLabels[0] },
        { &panel->cabButton, SubMenuComponent::cabinet, &menu().cabinetPage.cabButtons[7], &menu().reverbPage.reverbButton },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.page);
        // Each case starts from a hidden menu, so waiting for it to become visible proves that
        // this button opened it.
        menu().setVisible (false);
        c.button->triggerClick();
        // Each case requires the right page, a control of that page visible on the panel, a
        // control of another page hidden, and the shown control inside the page box.
        ASSERT_TRUE (testutil::pumpUntil ([this] { return menu().isVisible(); }, 2000));
        EXPECT_EQ (menu().getPage(), c.page);
        EXPECT_TRUE (visibleOnPanel (*c.shown));
        EXPECT_FALSE (c.hidden->isVisible());
        EXPECT_TRUE (menu().pageBox.getBounds().contains (c.shown->getBounds()));
    }

    // The preset's reverb pedal, with knobs in its empty wells.
    using Block = EffectBlocks::Block;
    // The reverb button's face must match the face drawn for reverb type 1, the type set above,
    // and not the face for type 2.
    const auto shown = menu().reverbPage.reverbButton.getNormalImage();
    EXPECT_TRUE (samePixels (shown, BoxParameterEditComponent::faceWithKnobs (Block::reverb, 1)));
    EXPECT_FALSE (samePixels (shown, BoxParameterEditComponent::faceWithKnobs (Block::reverb, 2)));
    // At (59, 58) the picture with knobs must differ from the bare picture. At (110, 300) the two
    // must match, so only the wells change.
    EXPECT_NE (shown.getPixelAt (59, 58), Pictures::get ("face_reverb_1.png").getPixelAt (59, 58)) << "a knob sits in the well";
    EXPECT_EQ (shown.getPixelAt (110, 300), Pictures::get ("face_reverb_1.png").getPixelAt (110, 300));
    EXPECT_TRUE (receivedBeforeMarker().empty()) << "opening a page sends nothing";
}

TEST_F (SubMenuTest, TheCfspChoiceReplacesOnlyItsBits)
{
    // Starts from system byte 0x05. Tap Tempo then gives 0x35 and Remote 0x45. The choice replaces
    // the upper bits and leaves the low 0x05 as it was.
    ASSERT_EQ (panel->getTransmission().sysCtrl.load(), 0x05);
    menu().setVisible (true);
    menu().setSubMenuType (SubMenuComponent::globalSettings);

    click (menu().cfspPage.cfspButtons[3]); // "Tap Tempo"
    ASSERT_TRUE (testutil::pumpUntil ([this] { return unit->getSystemSettings() == 0x35; }, 5000));
    // Exactly one settings request went out, command 0x06 with the new byte.
    EXPECT_EQ (settingsRequests(), (std::vector<Bytes> { settingsRequest (0x06, 0x35) }));

    // Exactly one of the buttons, index 3, shows the `on` colour.
    for (size_t i = 0; i < menu().cfspPage.cfspButtons.size(); ++i)
        EXPECT_EQ (textOn (menu().cfspPage.cfspButtons[i]), i == 3 ? on : off) << menu().cfspPage.cfspButtons[i].getButtonText();

    click (menu().cfspPage.cfspButtons[4]); // "Remote"
    ASSERT_TRUE (testutil::pumpUntil ([this] { return unit->getSystemSettings() == 0x45; }, 5000));

    // What the unit answers is what the page shows, ringed as well as lit.
    settle();
    // Checked after `settle()`, so the lit and ringed button comes from the unit's answer, not
    // only from the click.
    EXPECT_EQ (textOn (menu().cfspPage.cfspButtons[4]), on);
    EXPECT_EQ (textOn (menu().cfspPage.cfspButtons[3]), off);
    EXPECT_TRUE (ringed (menu().cfspPage, menu().cfspPage.cfspButtons[4].getBounds()));
    EXPECT_FALSE (ringed (menu().cfspPage, menu().cfspPage.cfspButtons[3].getBounds()));
    EXPECT_EQ (menu().cfspPage.cfspButtons[1].getButtonText(), "Boost(pvb)");
}

TEST_F (SubMenuTest, TheBoostSendsItsLevelOnlyWhileOn)
{
    // Boost page on factory assignments: 104 is the boost switch and 103 the level. The label
    // starts at 0.0dB.
    useFactoryAssignments();
    menu().setVisible (true);
    menu().setSubMenuType (SubMenuComponent::boost);
    menu().updateSubMenu();
    EXPECT_EQ (menu().boostPage.pvbDBLabel.getText(), "0.0dB");

    // Off: the label follows the knob, nothing goes out.
    menu().boostPage.pvbSlider->setSliderValue (3.5f, true);
    // With the boost off, the knob changes only the label. The stored level byte for 103 stays 0
    // and no message goes out.
    EXPECT_EQ (menu().boostPage.pvbDBLabel.getText(), "3.5dB");
    EXPECT_TRUE (receivedBeforeMarker().empty());
    EXPECT_EQ (valueOfControl (103), 0);

    // Turning the boost on sends the switch first, then the stored level. The wire value and the
    // table value use different scales: 3.5 dB goes out as 74 (3.5 / 6 x 127) but is stored as 58
    // (3.5 x 100 / 6, truncated).
    click (menu().boostPage.pvbSwitch);
    ASSERT_TRUE (receivedControlChanges (2));
    EXPECT_EQ (controlChanges(), (std::vector<Bytes> { { 0xb0, 104, 127 }, { 0xb0, 103, 74 } }));
    EXPECT_EQ (valueOfControl (104), 127);
    EXPECT_EQ (valueOfControl (103), 58);
    EXPECT_EQ (textOn (panel->pvbButton), on);

    // Once the boost is on, a knob move sends the level at once. 6.0 dB, the top, goes out as 127
    // and is stored as 100.
    menu().boostPage.pvbSlider->setSliderValue (6.0f, true);
    ASSERT_TRUE (receivedControlChanges (3));
    EXPECT_EQ (controlChanges().back(), (Bytes { 0xb0, 103, 127 }));
    EXPECT_EQ (valueOfControl (103), 100);

    click (menu().boostPage.pvbSwitch);
    ASSERT_TRUE (receivedControlChanges (4));
    // Switching the boost off sends only the switch with 0, with no level message.
    EXPECT_EQ (controlChanges().back(), (Bytes { 0xb0, 104, 0 }));
    EXPECT_EQ (textOn (panel->pvbButton), off);

    ASSERT_TRUE (unit->waitUntilIdle (2000));
    // The unit keeps the level in settings byte 43 on the 0–100 scale (100 here, although 127 went
    // out). Byte 46 holds the boost switch, now 0.
    EXPECT_EQ (unit->getCurrentSettings()[43], 100);
    EXPECT_EQ (unit->getCurrentSettings()[46], 0);
}

TEST_F (SubMenuTest, ReassignedBoostAndCabinetGoOutOnTheirNewNumbers)
{
    useFactoryAssignments();
    // Controls keep their identity while their numbers move. Boost Enable's identity (76) now owns
    // number 103, which the level used to have.
    reassign (103, 45);
    reassign (104, 46);
    reassign (71, 47);
    reassign (76, 103); // Boost Enable takes the level's old number

    // The row of control 76 holds 9. The level now goes out on 45, so that 9 must come through the
    // test untouched.
    table->findEntryOfControl (76)->value = 9;
    menu().setVisible (true);
    menu().setSubMenuType (SubMenuComponent::boost);
    menu().updateSubMenu();
    // The slider is set without a notification, so 3.0 dB only goes out when the switch is
    // clicked.
    menu().boostPage.pvbSlider->setSliderValue (3.0f, false);
    click (menu().boostPage.pvbSwitch);

    menu().setSubMenuType (SubMenuComponent::cabinet);
    click (menu().cabinetPage.cabButtons[2]);

    ASSERT_TRUE (receivedControlChanges (3));
    // Each message goes out on the new number. 3.0 dB becomes 63 on the wire (3.0 / 6 x 127 =
    // 63.5, truncated) and 50 in the table.
    EXPECT_EQ (controlChanges(), (std::vector<Bytes> { { 0xb0, 46, 127 }, { 0xb0, 45, 63 }, { 0xb0, 47, 2 } }));
    EXPECT_EQ (valueOfControl (104), 127);
    EXPECT_EQ (valueOfControl (103), 50);
    EXPECT_EQ (valueOfControl (71), 2);
    // The row now numbered 103 is not written by the level.
    EXPECT_EQ (valueOfControl (76), 9);

    ASSERT_TRUE (unit->waitUntilIdle (2000));
    const auto current = unit->getCurrentSettings();
    // The unit places each value by the number it arrived on: 46 is the switch byte, 43 the level
    // and 44 the cabinet.
    EXPECT_EQ (current[46], 127);
    EXPECT_EQ (current[43], 50);
    EXPECT_EQ (current[44], 2);

    // Refreshing reads the controls' own rows.
    menu().updateSubMenu();
    // The refresh finds the switch and level by identity, not by number, so the page still shows
    // on and 3.0dB.
    EXPECT_TRUE (menu().boostPage.pvbSwitch.getToggleState());
    EXPECT_EQ (menu().boostPage.pvbDBLabel.getText(), "3.0dB");
}

TEST_F (SubMenuTest, ARefreshNeverSendsTheLevelNorWearsItsByteDown)
{
    useFactoryAssignments();
    menu().setVisible (true);
    menu().setSubMenuType (SubMenuComponent::boost);
    // The boost is on, so a refresh that chose to send would send the level; none may go out.
    table->findEntryOfControl (104)->value = 127;

    // Every possible level byte is tried. Two refreshes in a row catch any drift from converting
    // byte to dB and back.
    for (int byte = 0; byte < 128; ++byte)
    {
        table->findEntryOfControl (103)->value = (juce::uint8) byte;
        menu().updateSubMenu();
        menu().updateSubMenu();

        EXPECT_EQ (valueOfControl (103), byte);
        const float level = menu().boostPage.pvbSlider->value;
        // The shown level is the byte x 0.06 dB, capped at 6.0: byte 50 shows 3.0 and every byte
        // from 100 upwards shows 6.0. The tolerance of 0.05 allows for the label's one decimal.
        EXPECT_NEAR (level, juce::jmin (6.0f, byte * 0.06f), 0.05f + 1e-4f) << "byte " << byte;
        EXPECT_EQ (menu().boostPage.pvbDBLabel.getText(), juce::String (level, 1) + "dB") << "byte " << byte;
    }

    // Nothing was sent by any of the 256 refreshes.
    EXPECT_TRUE (receivedBeforeMarker().empty()) << "a refresh sends nothing";

    // Switching the boost off and on again sends the level shown, and keeps the byte.
    unplugUnit();
    // The unit is unplugged here, so the switch can be toggled for every byte without sending to
    // the unit.
    for (int byte = 0; byte < 128; ++byte)
    {
        table->findEntryOfControl (103)->value = (juce::uint8) byte;
        table->findEntryOfControl (104)->value = 0;
        menu().updateSubMenu();
        const float shown = menu().boostPage.pvbSlider->value;

        // A synchronous notification, so the switch handler runs before the next check.
        menu().boostPage.pvbSwitch.setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (valueOfControl (104), 127);
        // Switching on keeps the stored byte even where the shown level would map to another byte:
        // byte 127 shows 6.0, which the knob would store as 100.
        EXPECT_EQ (valueOfControl (103), byte) << "byte " << byte;

        menu().updateSubMenu();
        // After switching on, a refresh shows the same level as before, so the round trip changes
        // nothing.
        EXPECT_EQ (menu().boostPage.pvbSlider->value, shown) << "byte " << byte;
    }
}

TEST_F (SubMenuTest, EveryLevelRoundTripsThroughTheTable)
{
    useFactoryAssignments();
    menu().setVisible (true);
    menu().setSubMenuType (SubMenuComponent::boost);
    table->findEntryOfControl (104)->value = 127;

    std::vector<int> wire;
    // Walks every tenth of a dB from 0.0 to 6.0. Each step is sent with a notification, which
    // writes the table and sends a message.
    for (int tenths = 0; tenths <= 60; ++tenths)
    {
        menu().boostPage.pvbSlider->setSliderValue ((float) tenths / 10.0f, true);
        const int stored = valueOfControl (103);
        // Stored bytes use integer division: 3.5 dB is 35 x 100 / 60 = 58 and 6.0 dB is 100.
        EXPECT_EQ (stored, tenths * 100 / 60) << tenths;

        // The slider is zeroed without a notification, so only the refresh can restore it, from
        // the stored byte alone.
        menu().boostPage.pvbSlider->setSliderValue (0.0f, false);
        menu().updateSubMenu();
        // The refresh must give back the exact tenth, shown on the label as whole and tenths
        // digits, and must leave the stored byte alone.
        EXPECT_EQ (juce::roundToInt (menu().boostPage.pvbSlider->value * 10.0f), tenths);
        EXPECT_EQ (menu().boostPage.pvbDBLabel.getText(), juce::String::formatted ("%d.%ddB", tenths / 10, tenths % 10));
        EXPECT_EQ (valueOfControl (103), stored);
    }

    // 61 messages, one for each step, in the order sent.
    ASSERT_TRUE (receivedControlChanges (61));
    for (const auto& m : controlChanges())
        wire.push_back (m[2]);

    // Wire values use the 0–127 scale, truncated: 0.1 dB is 2 and 3.5 dB is 74. They never go down
    // as the level rises.
    EXPECT_EQ (wire[35], 74);
    EXPECT_EQ (wire[60], 127);
    EXPECT_EQ (wire[1], 2);
    EXPECT_TRUE (std::is_sorted (wire.begin(), wire.end()));
}

TEST_F (SubMenuTest, APedalFunctionIsNeverOnBothSwitches)
{
    // The pedal byte holds the T function in bits 0–2 and the R function in bits 3–5. A row's code
    // is its index plus one, so Boost is 1 and Tap Tempo is 2. 0x02 means T is Tap Tempo and R is
    // empty.
    ASSERT_EQ (panel->getTransmission().exPedal.load(), 0x02); // T: Tap Tempo
    menu().setVisible (true);
    menu().setSubMenuType (SubMenuComponent::expressionPedal);
    menu().updateSubMenu();
    EXPECT_TRUE (menu().pedalPage.tBoxes[1].getToggleState());
    EXPECT_EQ (textOn (menu().pedalPage.expFunctionButtons[1]), on);

    // R set to Boost gives 1 << 3 | 2 = 0x0a.
    click (menu().pedalPage.rBoxes[0]); // R: Boost
    ASSERT_TRUE (testutil::pumpUntil ([this] { return unit->getExpressionPedal() == 0x0a; }, 5000));

    // T takes Boost from R. R is cleared first (0x02), then T is set (0x01), so two requests go
    // out and no byte ever has Boost on both switches.
    click (menu().pedalPage.tBoxes[0]); // T: Boost, which R has
    ASSERT_TRUE (testutil::pumpUntil ([this] { return unit->getExpressionPedal() == 0x01; }, 5000));
    settle();
    // Three requests in all, in the order the unit must see them.
    EXPECT_EQ (settingsRequests(), (std::vector<Bytes> { settingsRequest (0x07, 0x0a), settingsRequest (0x07, 0x02),
                                                         settingsRequest (0x07, 0x01) }));
    EXPECT_TRUE (menu().pedalPage.tBoxes[0].getToggleState());
    EXPECT_FALSE (menu().pedalPage.tBoxes[1].getToggleState());
    EXPECT_FALSE (menu().pedalPage.rBoxes[0].getToggleState());

    // Unticking T clears it to 0x00. With no function chosen, no row stays lit.
    click (menu().pedalPage.tBoxes[0]); // untick
    ASSERT_TRUE (testutil::pumpUntil ([this] { return unit->getExpressionPedal() == 0x00; }, 5000));
    settle();
    for (size_t row = 0; row < 4; ++row)
        EXPECT_EQ (textOn (menu().pedalPage.expFunctionButtons[row]), off) << row;

    // Codes the page has no row for tick nothing and mark nothing.
    panel->getTransmission().exPedal = 0x2d; // T 5, R 5
    // 0x2d decodes to code 5 on both switches. The page has only four rows, so the refresh must
    // leave every box unticked and every row unlit.
    menu().updateSubMenu();
    for (size_t row = 0; row < 4; ++row)
    {
        EXPECT_FALSE (menu().pedalPage.tBoxes[row].getToggleState()) << row;
        EXPECT_FALSE (menu().pedalPage.rBoxes[row].getToggleState()) << row;
        EXPECT_EQ (textOn (menu().pedalPage.expFunctionButtons[row]), off) << row;
    }
}

TEST_F (SubMenuTest, ShimmerChoiceReachesTheUnitAndTheEditorFollowsItsAnswer)
{
    useFactoryAssignments();
    // The factory assignments start with shimmer state 2. Choosing the reverb must bring it to -1
    // and choosing shimmer must bring it to 0, both on the panel and in the unit's system byte.
    ASSERT_EQ (panel->panelState.shimmerState, 2);
    panel->set_reverb_type (0);
    panel->reverbPedal.triggerClick();
    ASSERT_TRUE (testutil::pumpUntil ([this] { return menu().isVisible(); }, 2000));

    click (menu().reverbPage.reverbButton);
    // Reverb gives system byte 0x01.
    ASSERT_TRUE (testutil::pumpUntil ([this] { return unit->getSystemSettings() == 0x01 && panel->panelState.shimmerState == -1; }, 5000));
    settle();
    // The area is expanded by 4 so the sampled rows sit where the ring is drawn around the button.
    // Only the chosen picture is ringed.
    EXPECT_TRUE (ringed (menu().reverbPage, menu().reverbPage.reverbButton.getBounds().expanded (4)));
    EXPECT_FALSE (ringed (menu().reverbPage, menu().reverbPage.shimmerButton.getBounds().expanded (4)));

    click (menu().reverbPage.shimmerButton);
    // Shimmer gives system byte 0x0d.
    ASSERT_TRUE (testutil::pumpUntil ([this] { return unit->getSystemSettings() == 0x0d && panel->panelState.shimmerState == 0; }, 5000));

    // With shimmer on the reverb's left knob is the level.
    panel->paramEditor->showReverbType (0);
    // Once the editor shows reverb type 0 with shimmer on, the left knob at 100 goes out on
    // control 87 as 127.
    panel->paramEditor->knob1->setSliderValue (100, true);
    ASSERT_TRUE (receivedControlChanges (1));
    EXPECT_EQ (controlChanges().back(), (Bytes { 0xb0, 87, 127 }));

    // A preset on the shimmer type: the shimmer picture keeps the bits as they are.
    panel->set_reverb_type (3);
    // With the preset on reverb type 3, choosing shimmer sends 0x0d again, the same byte as
    // before, rather than changing any other bits.
    click (menu().reverbPage.shimmerButton);
    ASSERT_TRUE (testutil::pumpUntil ([this] { return settingsRequests().size() == 3; }, 5000));
    // One request for each of the three clicks, none merged or dropped.
    EXPECT_EQ (settingsRequests(), (std::vector<Bytes> { settingsRequest (0x06, 0x01), settingsRequest (0x06, 0x0d),
                                                         settingsRequest (0x06, 0x0d) }));
}

TEST_F (SubMenuTest, CabinetPageNamesTheSlotsAndChoosesOne)
{
    useFactoryAssignments();
    // The stored cabinet value 6 must light slot 6 when the page opens.
    table->findEntryOfControl (71)->value = 6;
    panel->cabButton.triggerClick();
    ASSERT_TRUE (testutil::pumpUntil ([this] { return menu().isVisible(); }, 2000));

    for (int i = 0; i < 8; ++i)
    {
        // The button text of every slot is the display name of that slot's effective impulse
        // response.
        EXPECT_EQ (menu().cabinetPage.cabButtons[(size_t) i].getButtonText(), irFieldText (irList.getEffectiveIR (i)->displayName));
        EXPECT_EQ (textOn (menu().cabinetPage.cabButtons[(size_t) i]), i == 6 ? on : off) << i;
    }

    // Choosing slot 5 sends control 71 with 5 and moves the light from slot 6 to slot 5.
    click (menu().cabinetPage.cabButtons[5]);
    ASSERT_TRUE (receivedControlChanges (1));
    EXPECT_EQ (controlChanges().back(), (Bytes { 0xb0, 71, 5 }));
    EXPECT_EQ (valueOfControl (71), 5);
    EXPECT_EQ (textOn (menu().cabinetPage.cabButtons[5]), on);
    EXPECT_EQ (textOn (menu().cabinetPage.cabButtons[6]), off);
    // The main panel's cabinet name follows the choice at once, and the unit stores it in settings
    // byte 44.
    EXPECT_EQ (panel->cabNameLabel.getText(), irFieldText (irList.getEffectiveIR (5)->displayName));
    ASSERT_TRUE (unit->waitUntilIdle (2000));
    EXPECT_EQ (unit->getCurrentSettings()[44], 5);
}

TEST_F (SubMenuTest, APressOutsideThePageOrEscapeCloses)
{
    // Runs through every page id from `globalSettings` to `cabinet`. This relies on the ids
    // between them being consecutive.
    for (int page = SubMenuComponent::globalSettings; page <= SubMenuComponent::cabinet; ++page)
    {
        SCOPED_TRACE (page);
        menu().setVisible (true);
        menu().setSubMenuType (page);

        const auto box = menu().pageBox.getBounds();
        ASSERT_FALSE (box.isEmpty());
        // A press 3 px inside the page box lands on the box itself and leaves the menu open.
        EXPECT_EQ (pressAt (*panel, box.getTopLeft() + juce::Point<int> (3, 3)), &menu().pageBox);
        EXPECT_TRUE (menu().isVisible());

        // A press below and to the right of the box lands on the menu's own area and closes it.
        EXPECT_EQ (pressAt (*panel, { box.getRight() + 5, box.getBottom() + 5 }), &menu());
        EXPECT_FALSE (menu().isVisible());
    }

    menu().setVisible (true);
    // Escape is reported as handled and closes the menu.
    EXPECT_TRUE (menu().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (menu().isVisible());
    // Neither opening nor closing any page sent anything.
    EXPECT_TRUE (receivedBeforeMarker().empty()) << "closing sends nothing";
}
