// The "Demo unit" window's panel against a simulated unit: each control must reach
// the unit as the player's action it stands for, and the display must follow the
// unit whoever changed it.
#include <gtest/gtest.h>

#include "sim/SimTestHost.h"
#include "support/TestUtilities.h"

#include <ui/demo/DemoUnitComponent.h>
#include <ui/demo/DemoUnitWindow.h>

namespace
{
using Bytes = std::vector<juce::uint8>;

// Sent from the editor's end to ask the unit for its controller table; each answer to it checked
// below is 47 bytes long.
const Bytes tableRequest { 0xF0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x00, 0xF7 };

// Builds the status message the unit sends when its state changes. As the tests use it, sub 0x01
// carries the mode and 0x02 the chain setting, and a and b hold the new values; status (0x01,
// 0x01, 9) is the unit going back to preset 9.
Bytes status (juce::uint8 sub, juce::uint8 a, juce::uint8 b)
{
    return { 0xF0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x05, sub, a, b, 0x00, 0x00, 0xF7 };
}

// Joins the simulated unit, a host standing in for the editor and the panel under test through one
// shared virtual MIDI backend.
class DemoUnitPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test talks through the host, so a host that failed to open would make each later
        // wait time out instead of failing here with a clear cause.
        ASSERT_TRUE (host.isOpen());
    }

    /** Clicks as a user would (the click arrives through the message loop) and returns
        the message the unit sent because of it. */
    Bytes clickAndReceive (juce::Button& button)
    {
        // Lets traffic already in flight arrive first, so nothing sent before the click is counted
        // as its answer.
        EXPECT_TRUE (backend->waitUntilDelivered (2000));
        // The index of the first message the click can cause; reading from here rather than from
        // the end yields the click's first message even if it causes several.
        const auto before = host.received().size();
        button.triggerClick();
        EXPECT_TRUE (testutil::pumpUntil ([&] { return host.received().size() > before; }, 2000))
            << "nothing reached the editor's end after clicking " << button.getButtonText();
        const auto all = host.received();
        // On a timeout an empty message comes back, so the caller's comparison fails with a
        // readable difference instead of indexing past the end.
        return all.size() > before ? all[before] : Bytes();
    }

    /** Clicks and waits until the unit shows the effect. */
    void clickUntil (juce::Button& button, const std::function<bool()>& done)
    {
        // Read before the click, since the mode and cable buttons change their text when clicked
        // and the failure message should name the button as it was pressed.
        const auto text = button.getButtonText();
        button.triggerClick();
        EXPECT_TRUE (testutil::pumpUntil (done, 2000)) << "clicking " << text << " had no effect on the unit";
    }

    // Selects the chooser entry whose text equals name. With no match the selection stays as it
    // was and the assertion below stops the test; with duplicate texts the last match wins.
    void chooseControl (const juce::String& name)
    {
        auto& chooser = panel.getControlChooser();

        // The synchronous notification makes the panel react, and update its controller text,
        // before this returns.
        for (int i = 0; i < chooser.getNumItems(); ++i)
            if (chooser.getItemText (i) == name)
                chooser.setSelectedItemIndex (i, juce::sendNotificationSync);

        ASSERT_EQ (chooser.getText(), name);
    }

    // Counts messages as clickAndReceive does, but the slider's synchronous notification sends at
    // once, so the host's own wait for one more message is enough.
    Bytes moveSliderAndReceive (int value)
    {
        EXPECT_TRUE (backend->waitUntilDelivered (2000));
        const auto before = host.received().size();
        panel.getControlSlider().setValue (value, juce::sendNotificationSync);
        const auto all = host.waitFor (before + 1);
        return all.size() > before ? all[before] : Bytes();
    }

    // Declaration order matters: the unit and host take the backend and the panel takes the unit,
    // so each is built after what it refers to and destroyed before it.
    std::shared_ptr<ostravel::VirtualMidiBackend> backend = std::make_shared<ostravel::VirtualMidiBackend>();
    SimulatedUnit unit { backend };
    SimTestHost host { *backend };
    DemoUnitComponent panel { unit };
};
} // namespace

// Each case puts the unit on a preset, steps once with Previous or Next, and checks the program
// change sent, the unit's state and the panel's text.
TEST_F (DemoUnitPanel, PresetStepsWrapAroundAndTheUnitSendsTheProgramChange)
{
    struct Case
    {
        int start;
        bool next;
        int expected;
        const char* number;
    };

    // Presets show as a two-digit bank and a letter, bank = preset / 4 + 1 and letter = preset % 4
    // counted from A: 127 gives 32 D, 6 gives 02 C, 4 gives 02 A. The first two cases step past
    // both ends and must wrap.
    for (const auto& c : { Case { 0, false, 127, "32 D. " }, Case { 127, true, 0, "01 A. " },
                           Case { 5, true, 6, "02 C. " }, Case { 5, false, 4, "02 A. " } })
    {
        SCOPED_TRACE (juce::String (c.start) + (c.next ? " next" : " previous"));
        unit.selectPreset (c.start);

        // The unit's table puts it on channel 1.
        EXPECT_EQ (clickAndReceive (c.next ? panel.getNextButton() : panel.getPreviousButton()),
                   (Bytes { 0xC0, (juce::uint8) c.expected }));
        // The step must put the unit itself on the preset and out of manual mode, not only change
        // the panel's display.
        EXPECT_EQ (unit.getCurrentPreset(), c.expected);
        EXPECT_FALSE (unit.isManualMode());
        EXPECT_EQ (panel.getPresetText(), c.number + unit.getPresetName (c.expected));
    }
}

TEST_F (DemoUnitPanel, MovingTheSliderSendsTheChosenControlUnderItsCurrentNumber)
{
    // The unit's factory content assigns the first three controls numbers of its own.
    struct Case
    {
        const char* name;
        int controller;
    };

    // Delay, Chorus and Dist get numbers from the unit's factory content (20, 22, 21), while Boost
    // Level keeps 103; each case sends both ends of the slider's range.
    for (const auto& c : { Case { "Delay Level", 20 }, Case { "Chorus Level", 22 },
                           Case { "Dist Gain", 21 }, Case { "Boost Level", 103 } })
    {
        SCOPED_TRACE (c.name);
        chooseControl (c.name);
        EXPECT_EQ (panel.getControllerText(), "CC " + juce::String (c.controller));

        EXPECT_EQ (moveSliderAndReceive (0), (Bytes { 0xB0, (juce::uint8) c.controller, 0 }));
        // A snapshot at the bottom, so the top message can be shown to have changed the unit's own
        // settings and not only to have been sent.
        const auto atBottom = unit.getCurrentSettings();
        EXPECT_EQ (moveSliderAndReceive (127), (Bytes { 0xB0, (juce::uint8) c.controller, 127 }));
        EXPECT_NE (unit.getCurrentSettings(), atBottom) << "the unit's own parameter did not move";
    }
}

TEST_F (DemoUnitPanel, AControlReassignedByTheEditorIsSentUnderItsNewNumber)
{
    chooseControl ("Delay Level");
    ASSERT_EQ (panel.getControllerText(), "CC 20");

    // The editor writes the table: Delay Level (table offset 4) now answers to 25.
    auto table = unit.getControllerTable();
    // Delay Level sits at table offset 4, so writing 25 there reassigns it; every other entry is
    // written back unchanged.
    table[4] = 25;
    Bytes write { 0xF0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x02 };
    write.insert (write.end(), table.begin(), table.end());
    write.push_back (0xF7);
    // The unit answers the write with 9 bytes; the panel must then pick up the new number without
    // the control being chosen again.
    ASSERT_EQ (host.exchange (write).size(), 9u);

    EXPECT_TRUE (testutil::pumpUntil ([&] { return panel.getControllerText() == "CC 25"; }, 2000));
    EXPECT_EQ (moveSliderAndReceive (90), (Bytes { 0xB0, 25, 90 }));
}

TEST_F (DemoUnitPanel, ModeButtonSwitchesBetweenManualAndTheCurrentPreset)
{
    // Preset 9 is chosen so the return to preset mode can be seen to carry the same preset back.
    unit.selectPreset (9);

    // Entering manual mode sends the mode status with both values zero.
    EXPECT_EQ (clickAndReceive (panel.getModeButton()), status (0x01, 0x00, 0x00));
    EXPECT_TRUE (unit.isManualMode());
    EXPECT_EQ (panel.getModeText(), "Manual");
    EXPECT_EQ (panel.getModeButton().getButtonText(), "Back to preset mode");

    // Leaving manual mode sends 0x01 together with the preset the unit returns to.
    EXPECT_EQ (clickAndReceive (panel.getModeButton()), status (0x01, 0x01, 9));
    EXPECT_FALSE (unit.isManualMode());
    EXPECT_EQ (unit.getCurrentPreset(), 9);
    EXPECT_EQ (panel.getModeText(), "Preset");
}

TEST_F (DemoUnitPanel, ChainButtonFlipsOnlyTheSplitBit)
{
    struct Case
    {
        juce::uint8 before, after;
        const char* shownAfter;
    };

    // Only bit 0x02 is toggled and the other bits are kept, so 0x41 becomes 0x43 and 0x03 becomes
    // 0x01; the panel shows Split when that bit is set and Joined when it is clear.
    for (const auto& c : { Case { 0x02, 0x00, "Joined" }, Case { 0x00, 0x02, "Split" },
                           Case { 0x03, 0x01, "Joined" }, Case { 0x41, 0x43, "Split" } })
    {
        SCOPED_TRACE (juce::String::toHexString (c.before));
        unit.changeShortConnect (c.before);

        EXPECT_EQ (clickAndReceive (panel.getChainButton()), status (0x02, c.after, 0x00));
        EXPECT_EQ (unit.getShortConnect(), c.after);
        EXPECT_EQ (panel.getChainText(), c.shownAfter);
    }
}

TEST_F (DemoUnitPanel, CableButtonWithdrawsAndRepublishesTheUnitsPorts)
{
    // The ports count as published only when the input and the output are both listed.
    auto portsListed = [this] { return backend->getInputNames().contains ("Ostravel") && backend->getOutputNames().contains ("Ostravel"); };
    ASSERT_TRUE (portsListed());

    // Unplugging takes effect asynchronously, so the click waits on the unit's state before the
    // port lists are checked.
    clickUntil (panel.getCableButton(), [&] { return ! unit.isPlugged(); });
    EXPECT_FALSE (backend->getInputNames().contains ("Ostravel"));
    EXPECT_FALSE (backend->getOutputNames().contains ("Ostravel"));
    EXPECT_EQ (panel.getCableText(), "Unplugged");
    EXPECT_EQ (panel.getCableButton().getButtonText(), "Plug the cable in");

    clickUntil (panel.getCableButton(), [&] { return unit.isPlugged(); });
    EXPECT_TRUE (portsListed());
    EXPECT_EQ (panel.getCableText(), "Plugged in");

    // An editor on the new cable is answered again.
    SimTestHost reconnected (*backend);
    // A host opened only after replugging shows the unit answers on the republished ports, not
    // just on the connection made before.
    ASSERT_TRUE (reconnected.isOpen());
    EXPECT_EQ (reconnected.exchange (tableRequest).size(), 47u);
}

TEST_F (DemoUnitPanel, AnswerButtonSilencesTheUnitAndBringsItBack)
{
    // A first answer proves the link works, so the silence checked later comes from the button.
    ASSERT_EQ (host.exchange (tableRequest).size(), 47u);

    panel.getAnswerButton().triggerClick();
    ASSERT_TRUE (testutil::pumpUntil ([&] { return panel.getAnswerText() == "Silent"; }, 2000));
    // Only 300 ms, since the expectation is that no answer arrives at all.
    EXPECT_TRUE (host.exchange (tableRequest, 300).empty()) << "a silent unit answered";
    EXPECT_EQ (panel.getAnswerButton().getButtonText(), "Answer again");

    panel.getAnswerButton().triggerClick();
    ASSERT_TRUE (testutil::pumpUntil ([&] { return panel.getAnswerText() == "Answering"; }, 2000));
    EXPECT_EQ (host.exchange (tableRequest).size(), 47u);
}

TEST_F (DemoUnitPanel, DisplayFollowsChangesMadeByTheEditor)
{
    // The editor selects preset 16 with a program change; the unit goes there.
    host.send ({ 0xC0, 16 });
    // Preset 16 is bank 16 / 4 + 1 = 5 with letter A, so the panel must show 05 A. and the
    // preset's name once the program change reaches the unit.
    EXPECT_TRUE (testutil::pumpUntil ([&] { return panel.getPresetText() == "05 A. " + unit.getPresetName (16); }, 2000))
        << panel.getPresetText();

    // Changed on the unit directly, not through the panel, and the display must still follow.
    unit.enterManualMode();
    EXPECT_TRUE (testutil::pumpUntil ([&] { return panel.getModeText() == "Manual"; }, 2000));
    EXPECT_EQ (panel.getModeButton().getButtonText(), "Back to preset mode");
}

TEST_F (DemoUnitPanel, TabVisitsEveryControlInReadingOrder)
{
    // The traverser's full list is compared, so a missing or extra focusable control fails just as
    // a wrong order does.
    const auto order = panel.createKeyboardFocusTraverser()->getAllComponents (&panel);
    const std::vector<juce::Component*> expected { &panel.getPreviousButton(), &panel.getNextButton(), &panel.getControlChooser(),
                                                   &panel.getControlSlider(), &panel.getModeButton(), &panel.getChainButton(),
                                                   &panel.getCableButton(), &panel.getAnswerButton() };
    EXPECT_EQ (order, expected);
}

TEST (DemoUnitWindowPlacement, BesideTheEditorWhereverThereIsRoom)
{
    // Sizes of the editor's main window and of the demo window placed next to it.
    const juce::Point<int> main { 1140, 680 }, demo { 400, 430 };

    struct Case
    {
        const char* what;
        juce::Rectangle<int> area, expectedMain, expectedDemo;
    };

    // In 1920 × 1080 the pair, 1140 + 24 + 400 = 1564 wide, is centred at (1920 − 1564) / 2 = 178
    // with both tops at (1080 − 680) / 2 = 200. Where 1564 does not fit but 680 + 24 + 430 = 1134
    // does, the demo goes below with matching left edges: x (1366 − 1140) / 2 = 113, y (1200 −
    // 1134) / 2 = 33, demo y 33 + 680 + 24 = 737. Otherwise the main is centred and the demo sits
    // flush right, 24 from the top.
    const Case cases[] = {
        { "wide: side by side, the pair centred", { 0, 0, 1920, 1080 }, { 178, 200, 1140, 680 }, { 1342, 200, 400, 430 } },
        { "second display", { 1920, 40, 1920, 1040 }, { 2098, 220, 1140, 680 }, { 3262, 220, 400, 430 } },
        { "narrow but tall: below", { 0, 0, 1366, 1200 }, { 113, 33, 1140, 680 }, { 113, 737, 400, 430 } },
        { "neither: top-right corner", { 0, 0, 1280, 1024 }, { 70, 172, 1140, 680 }, { 880, 24, 400, 430 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto p = DemoUnitWindow::placeBeside (c.area, main, demo);
        EXPECT_EQ (p.main, c.expectedMain);
        EXPECT_EQ (p.demo, c.expectedDemo);
        // Whichever layout is chosen, the demo window must lie wholly inside the given display
        // area.
        EXPECT_TRUE (c.area.contains (p.demo));
    }
}
