// The main panel against the simulated unit: the read-out, the preset view, the
// signal chain, the header's buttons and what reaches the unit.
#include "ir/IRData.h"
#include "sim/SimulatedUnit.h"
#include "support/TestUtilities.h"
#include "ui/effects/DownBackGroundComponent.h"
#include "ui/main/MainContentComponent.h"
#include "ui/presets/PresetListComponent.h"
#include "ui/presets/PresetPlaceChooser.h"
#include "ui/settings/MidiCCEditComponent.h"
#include "ui/support/PanelRig.h"
#include "ui/support/ScriptedDialogHost.h"
#include "ui/widgets/KivImageComponent.h"
#include "ui/widgets/Pictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace
{
using Bytes = std::vector<juce::uint8>;

// Copies the raw bytes, including a whole system-exclusive message, into a vector so messages
// compare with ==.
Bytes bytesOf (const juce::MidiMessage& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}

// unit and panel are references to the rig's own unique_ptrs, so they see any reset of them.
// Members are destroyed in reverse order, so dialogs, declared first, outlives the rig.
class MainPanelTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Before the rig: the dialog host outlives every dialog the panel launched.
        rig.reset();
    }

    bool readOutDone() const { return rig->readOutDone(); }
    bool connect (int timeoutMs = 20000) { return rig->connect (timeoutMs); }

    bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 5000)
    {
        return testutil::pumpUntil (done, timeoutMs);
    }

    /** Messages the unit received that start with these bytes. */
    int countReceived (const Bytes& prefix) const
    {
        // An empty prefix counts every message. Messages shorter than the prefix never match.
        int n = 0;

        for (auto& m : unit->getReceivedMessages())
        {
            const auto b = bytesOf (m);
            if (b.size() >= prefix.size() && std::equal (prefix.begin(), prefix.end(), b.begin()))
                ++n;
        }

        return n;
    }

    // Only the byte at index 10 varies, and it is the preset's place. An index above 255 would
    // wrap in the uint8 cast.
    static Bytes storeMessage (int index)
    {
        return { 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x05, 0x08, 0x01, (juce::uint8) index, 0x00, 0x00, 0xf7 };
    }

    // handleNotification only queues the event, and applyPendingDeviceEvents applies it. The two
    // together let a test drive the panel synchronously, without a message loop.
    void postNotification (const ostravel::KivNotification::Any& notification)
    {
        panel->handleNotification (notification);
        panel->applyPendingDeviceEvents();
    }

    ScriptedDialogHost dialogs;
    std::unique_ptr<testutil::PanelRig> rig = std::make_unique<testutil::PanelRig>();
    std::unique_ptr<SimulatedUnit>& unit = rig->unit;
    std::unique_ptr<MainContentComponent>& panel = rig->panel;
};

// Compares the button's normal image with the picture Pictures::get returns for that file name.
bool showsPicture (const juce::ImageButton& b, const char* fileName)
{
    return b.getNormalImage() == Pictures::get (fileName);
}
} // namespace

//==============================================================================
TEST_F (MainPanelTest, TheReadOutShowsTheUnitsPresetChainTableAndCabinet)
{
    // The unit sits on preset 5 before the panel connects, so the read-out has to discover it
    // rather than assume preset 0.
    unit->selectPreset (5);
    ASSERT_TRUE (unit->waitUntilIdle (2000));

    // Before the connection only the no-device label shows, with the looking-for-unit text, and
    // the connected widgets are hidden.
    EXPECT_TRUE (panel->noDeviceLabel.isVisible());
    EXPECT_FALSE (panel->tapButton.isVisible());
    EXPECT_EQ (panel->noDeviceLabel.getText(), MainContentComponent::lookingForUnitText);

    ASSERT_TRUE (connect());

    EXPECT_EQ (unit->getSysExCount (0x70, 0x06), 128);
    // Number texts expected across these tests: place 5 reads "02 B. ", 9 reads "03 B. " and 2
    // reads "01 C. ".
    EXPECT_EQ (panel->presetNumberLabel.getText(), "02 B. ");
    EXPECT_EQ (panel->presetNameLabel.getText(), unit->getPresetName (5));
    EXPECT_TRUE (panel->presetNameLabel.isEditable());
    EXPECT_EQ (panel->panelState.curPreset, 5);
    EXPECT_EQ (unit->getCurrentPreset(), 5);

    // The final refresh re-selects the preset the unit plays.
    const auto& received = unit->getReceivedMessages();
    ASSERT_FALSE (received.empty());
    // Only the last received message is checked, so earlier traffic of the read-out may be
    // anything.
    EXPECT_EQ (bytesOf (received.back()), (Bytes { 0xc0, 0x05 }));

    const auto dump = unit->getPreset (5);
    SDevCtrl block;
    // The parameter block is copied from byte 41 of the preset's dump. The test relies on that
    // layout to predict tempo, delay, reverb and routing.
    std::memcpy (&block, dump.data() + 41, sizeof (block));
    EXPECT_EQ (panel->tempoLabel.getText(), getTempoText (block));
    EXPECT_EQ (panel->panelState.delayType, block.delayMode);
    EXPECT_EQ (panel->panelState.reverbType, block.reverbMode);
    EXPECT_EQ (panel->panelState.fxLine, block.reverbRouting);

    // The unit's own assignments replace the factory ones; Delay Level sits on 20 there.
    const auto unitTable = unit->getControllerTable();
    // Table offsets 2 to 37 map to controlIds[offset - 2]. Offsets 0 and 1 are left out of this
    // comparison.
    for (int offset = 2; offset < 38; ++offset)
    {
        const auto* entry = panel->ccTable->findEntryOfControl (SDevCtrlCC::controlIds[(size_t) offset - 2]);
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->controller, unitTable[(size_t) offset]) << "table offset " << offset;
    }

    // The cabinet label takes the library's display name for the slot in the block's cabMode.
    const int slot = block.cabMode;
    EXPECT_EQ (panel->cabNameLabel.getText(), irFieldText (irList.getEffectiveIR (slot)->displayName));

    for (auto* c : std::initializer_list<juce::Component*> { &panel->tapButton, &panel->tempoLabel, &panel->saveButton,
                                                             &panel->presetSelectButton, &panel->reverbPedal,
                                                             &panel->globalTapButton, &panel->cabNameLabel })
        EXPECT_TRUE (c->isVisible()) << c->getTitle();

    EXPECT_FALSE (panel->pathButton.isVisible());
    EXPECT_TRUE (panel->saveButton.isEnabled());
    EXPECT_EQ (panel->getStatusText(), "");
}

TEST_F (MainPanelTest, AUnitInManualModeShowsManualModeAndIsAskedForItsCurrentSettings)
{
    // Manual mode is set before the connection, so the read-out itself must choose the manual-mode
    // view.
    unit->enterManualMode();
    ASSERT_TRUE (unit->waitUntilIdle (2000));
    ASSERT_TRUE (connect());

    EXPECT_EQ (panel->presetNameLabel.getText(), "Manual Mode");
    EXPECT_FALSE (panel->presetNameLabel.isEditable());
    EXPECT_FALSE (panel->presetSelectButton.isVisible());
    EXPECT_FALSE (panel->presetNumberLabel.isVisible());
    EXPECT_FALSE (panel->saveButton.isEnabled());
    // At least one request is required, not exactly one. A prefix of 0xc0 alone counts any program
    // change.
    EXPECT_GE (unit->getSysExCount (0x70, 0x26), 1);
    EXPECT_EQ (countReceived ({ 0xc0 }), 0) << "manual mode selects no preset";
}

TEST_F (MainPanelTest, ProgressWhileReadingAndASilentUnitAreShownInPlaceOfNoDevice)
{
    // A 15 ms reply delay keeps the read-out slow enough for its progress text to be seen.
    // scanPorts starts the read-out without going through connect().
    unit->setReplyDelay (15);
    panel->midiIO->scanPorts();

    ASSERT_TRUE (pumpUntil ([this] { return panel->noDeviceLabel.getText().startsWith ("Reading presets "); }));
    EXPECT_TRUE (panel->noDeviceLabel.isVisible());

    unit->setSilent (true);
    // Silence in the middle of the read must produce a status naming the preset being read. It is
    // given 8 s rather than the default 5.
    ASSERT_TRUE (pumpUntil ([this] { return panel->getStatusText().startsWith ("The unit is not answering (reading preset "); },
                            8000))
        << panel->getStatusText();
    EXPECT_TRUE (panel->getStatusText().endsWith (")\nCheck the USB cable, or switch the unit off and on again."))
        << panel->getStatusText();

    unit->setSilent (false);
    unit->setReplyDelay (0);
    // Once replies resume, the read-out completes and both the status label and its text are
    // cleared.
    ASSERT_TRUE (testutil::pumpUntil ([this] { return readOutDone(); }, 20000));
    EXPECT_FALSE (panel->statusLabel.isVisible());
    EXPECT_EQ (panel->getStatusText(), "");
}

TEST_F (MainPanelTest, TheUnitsOwnChangesShowAtOnce)
{
    ASSERT_TRUE (connect());

    unit->selectPreset (9);
    // The panel follows the unit's own preset switch without being asked, which the label "03 B. "
    // for place 9 confirms.
    ASSERT_TRUE (pumpUntil ([this] { return panel->presetNumberLabel.getText() == "03 B. "; }));
    EXPECT_EQ (panel->presetNameLabel.getText(), unit->getPresetName (9));

    unit->moveControl (88, 2); // delay type
    ASSERT_TRUE (pumpUntil ([this] { return panel->panelState.delayType == 2; }));
    EXPECT_TRUE (showsPicture (panel->delayPedal, "chain_delay_2.png"));

    unit->moveControl (34, 1); // delay, then reverb: the delay is drawn on the right
    ASSERT_TRUE (pumpUntil ([this] { return panel->panelState.fxLine == 1; }));
    EXPECT_LT (panel->reverbPedal.getX(), panel->delayPedal.getX());
    // With reverb drawn left of delay, the selection frame is centred on the reverb pedal.
    EXPECT_EQ (panel->frameImage->getBounds().getCentre(), panel->reverbPedal.getBounds().getCentre());

    unit->changeShortConnect (0x02);
    // Short-connect 0x02 shows the input and output labels and the two-step junction image.
    // Setting it back to 0x00 hides the labels again.
    ASSERT_TRUE (pumpUntil ([this] { return panel->fxInputLabel.isVisible(); }));
    EXPECT_TRUE (panel->fxOutputLabel.isVisible());
    EXPECT_TRUE (showsPicture (panel->shortConnectImage, "junction_two_step.png"));
    unit->changeShortConnect (0x00);
    ASSERT_TRUE (pumpUntil ([this] { return ! panel->fxInputLabel.isVisible(); }));

    unit->enterManualMode();
    ASSERT_TRUE (pumpUntil ([this] { return panel->presetNameLabel.getText() == "Manual Mode"; }));
    EXPECT_FALSE (panel->saveButton.isEnabled());
}

TEST_F (MainPanelTest, ControllerChangesFromTheUnitUpdateTableTempoAndChain)
{
    // The panel is marked connected without a real connection, so the posted notifications alone
    // drive the table and the view.
    panel->setConnectStatus (true);
    auto* table = panel->ccTable;
    // Looks up the controller number currently assigned to a control id, so each notification
    // follows the table rather than fixed numbers. A missing control would dereference null.
    auto controllerOf = [table] (int controlId) { return (int) table->findEntryOfControl (controlId)->controller; };

    struct TempoCase
    {
        int high, low;
        const char* text;
    };
    // The tempo's high part is written straight into the entry of control 6, and its low part
    // arrives as control 38's change. For example, 23 and 34 make 23 × 128 + 34 = 2978.
    for (auto c : { TempoCase { 0, 0, "40 Bpm" }, TempoCase { 127, 127, "480 Bpm" }, TempoCase { 23, 34, "120 Bpm" } })
    {
        table->findEntryOfControl (6)->value = (juce::uint8) c.high;
        // A notification packs the controller above the value: controller 20 with value 5 is 20 <<
        // 8 | 5 = 5125.
        postNotification (ostravel::KivNotification::DealMidiCC { controllerOf (38) << 8 | c.low });
        EXPECT_EQ (panel->tempoLabel.getText(), c.text);
    }

    // Each case names a control, the value to send and the PanelState field that must then hold
    // it. The field is reached through a pointer to member.
    struct ChainCase
    {
        int controlId, value;
        int PanelState::*member;
    };
    for (auto c : { ChainCase { 88, 1, &PanelState::delayType }, ChainCase { 37, 2, &PanelState::reverbType },
                    ChainCase { 61, 2, &PanelState::chorusType }, ChainCase { 58, 1, &PanelState::modType },
                    ChainCase { 34, 2, &PanelState::fxLine } })
    {
        postNotification (ostravel::KivNotification::DealMidiCC { controllerOf (c.controlId) << 8 | c.value });
        EXPECT_EQ (panel->panelState.*c.member, c.value) << "control " << c.controlId;
        EXPECT_EQ (table->findEntryOfControl (c.controlId)->value, c.value);
    }

    // Routing 0 with only the distortion on: the distortion alone.
    table->findEntryOfControl (84)->value = 1;
    postNotification (ostravel::KivNotification::DealMidiCC { controllerOf (111) << 8 | 0 });
    postNotification (ostravel::KivNotification::DealMidiCC { controllerOf (11) << 8 | 0 });
    EXPECT_EQ (panel->panelState.driveLine, 6);
    EXPECT_TRUE (panel->distPedal.isVisible());
    EXPECT_FALSE (panel->odPedal.isVisible());

    // A controller number beyond the table's range changes no value but still refreshes.
    std::vector<int> before;
    // This snapshot of every value lets the next check prove that the out-of-range change altered
    // nothing.
    for (int i = 0; i < table->count; ++i)
        before.push_back (table->entries[i].value);
    const int refreshes = panel->lowerPanel->getNumInfoUpdates();

    // Controller 130 is above the 0–127 range of MIDI controllers: 130 << 8 | 5 = 33285.
    postNotification (ostravel::KivNotification::DealMidiCC { 130 << 8 | 5 });

    for (int i = 0; i < table->count; ++i)
        EXPECT_EQ (table->entries[i].value, before[(size_t) i]);
    EXPECT_EQ (panel->lowerPanel->getNumInfoUpdates(), refreshes + 1);
}

TEST_F (MainPanelTest, ABurstOfControlChangesRefreshesTheViewsOnce)
{
    panel->setConnectStatus (true);
    const int refreshes = panel->lowerPanel->getNumInfoUpdates();
    const int controller = panel->ccTable->findEntryOfControl (13)->controller;

    // 3000 changes are queued before one apply. The last value, 2999 % 128 = 55, must win, and the
    // views must refresh once.
    for (int i = 0; i < 3000; ++i)
    {
        panel->handleNotification (ostravel::KivNotification::DealMidiCC { controller << 8 | (i % 128) });
    }

    panel->applyPendingDeviceEvents();
    EXPECT_EQ (panel->ccTable->findEntryOfControl (13)->value, 2999 % 128);
    EXPECT_EQ (panel->lowerPanel->getNumInfoUpdates(), refreshes + 1);
}

TEST_F (MainPanelTest, TheRoutingRuleDecidesTheDrivePedals)
{
    panel->setConnectStatus (true);

    struct Case
    {
        int routing, dist, od;
        int expectedLine;
        bool odShown, distShown;
    };
    // Each case starts from drive routing 1 (both pedals, one after the other).
    const Case cases[] = {
        { 0, 1, 0, 6, false, true },
        { 0, 0, 1, 5, true, false },
        { 0, 0, 0, 4, false, false },
        { 0, 1, 1, 1, true, true },
        { 7, 0, 0, 1, true, true },
        { 2, 0, 0, 2, true, true },
        { 3, 1, 1, 3, true, true },
    };

    for (auto& c : cases)
    {
        panel->set_dist_od_line (1);
        SDevCtrl block {};
        block.routing = (juce::uint8) c.routing;
        block.distEnable = (juce::uint8) c.dist;
        block.odEnable = (juce::uint8) c.od;
        panel->setCurSet (block);

        EXPECT_EQ (panel->panelState.driveLine, c.expectedLine) << c.routing << " " << c.dist << " " << c.od;
        EXPECT_EQ (panel->odPedal.isVisible(), c.odShown) << c.routing << " " << c.dist << " " << c.od;
        EXPECT_EQ (panel->distPedal.isVisible(), c.distShown) << c.routing << " " << c.dist << " " << c.od;
    }

    // A parameter block's values reach the table scaled, by controller number.
    SDevCtrl block {};
    // Controller 82 is looked up by number in the panel's table, which no read-out has replaced
    // here. The checks show 100 % stored as 127, 50 % as 63, and 1 % kept at 1 rather than 0.
    for (auto [percent, stored] : { std::pair { 100, 127 }, { 50, 63 }, { 1, 1 } })
    {
        block.delayLevel = (juce::uint8) percent;
        panel->setCurSet (block);
        EXPECT_EQ (panel->ccTable->findEntryForController (82)->value, stored);
    }

    // With bpmValid at 0 the tempo shows dashes, even though both tempo parts are nonzero.
    block.bpmValid = 0;
    block.bpmHigh = 1;
    block.bpmLow = 2;
    panel->setCurSet (block);
    EXPECT_EQ (panel->tempoLabel.getText(), "- - Bpm");
}

TEST_F (MainPanelTest, PedalsArePlacedByBothRoutingsAtAnySize)
{
    // At double size x and sizes double exactly, but y can differ by one from rounding: 115
    // becomes 231, not 230. In the third case both drive pedals share one rectangle.
    struct Case
    {
        int width, height, fxLine, driveLine;
        juce::Rectangle<int> reverb, delay, od, dist;
    };
    // Worked out by hand from the fractions of the layout.
    const Case cases[] = {
        { 1140, 680, 1, 3, { 74, 115, 64, 72 }, { 146, 115, 64, 72 }, { 432, 75, 64, 72 }, { 432, 156, 64, 72 } },
        { 1140, 680, 0, 1, { 100, 75, 64, 72 }, { 100, 156, 64, 72 }, { 449, 115, 64, 72 }, { 383, 115, 64, 72 } },
        { 2280, 1360, 1, 5, { 148, 231, 128, 144 }, { 292, 231, 128, 144 }, { 834, 231, 128, 144 }, { 834, 231, 128, 144 } },
    };

    for (auto& c : cases)
    {
        // The size is set before the routings, so the placement is worked out at the new size.
        panel->setSize (c.width, c.height);
        panel->set_delay_reverb_line (c.fxLine);
        panel->set_dist_od_line (c.driveLine);
        EXPECT_EQ (panel->reverbPedal.getBounds(), c.reverb) << c.width << " " << c.fxLine;
        EXPECT_EQ (panel->delayPedal.getBounds(), c.delay) << c.width << " " << c.fxLine;
        EXPECT_EQ (panel->odPedal.getBounds(), c.od) << c.width << " " << c.driveLine;
        EXPECT_EQ (panel->distPedal.getBounds(), c.dist) << c.width << " " << c.driveLine;
    }

    // The header's fixed widgets scale with the panel.
    panel->setSize (1140, 680);
    // The header is 241 pixels tall and the lower panel takes the rest: 241 + 439 = 680.
    EXPECT_EQ (panel->headerImage->getBounds(), juce::Rectangle<int> (0, 0, 1140, 241));
    EXPECT_EQ (panel->lowerPanel->getBounds(), juce::Rectangle<int> (0, 241, 1140, 439));
    EXPECT_EQ (panel->tempoLabel.getBounds(), juce::Rectangle<int> (432, 2, 111, 32));
    EXPECT_EQ (panel->tapButton.getBounds(), juce::Rectangle<int> (357, 0, 75, 41));
}

TEST_F (MainPanelTest, TheChooserSelectsAndSaveStoresWithoutChangingTheView)
{
    ASSERT_TRUE (connect());
    // The log is cleared after the read-out, so the counts below cover only the chooser and the
    // saves.
    unit->clearLog();

    panel->presetSelectButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return dialogs.openDialog() != nullptr; }));
    auto* dialog = dialogs.openDialog();
    EXPECT_EQ (dialog->options.title, "Select a preset");
    auto* list = dynamic_cast<PresetListComponent*> (dialog->content.get());
    ASSERT_NE (list, nullptr);
    // The list's buttons are indexed by preset place, and each shows the number text followed by
    // the unit's name.
    EXPECT_EQ (list->buttons[2]->getButtonText(), "01 C. " + unit->getPresetName (2));

    list->buttons[2]->triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return unit->getCurrentPreset() == 2 && panel->panelState.curPreset == 2; }));
    EXPECT_EQ (panel->presetNumberLabel.getText(), "01 C. ");
    // Choosing sends exactly one program change for place 2, and no system-exclusive message at
    // all.
    EXPECT_EQ (countReceived ({ 0xc0, 0x02 }), 1);
    EXPECT_EQ (countReceived ({ 0xf0 }), 0) << "a choice is a program change only";

    // "Save" asks where, and under which name, and asks again before it replaces another preset.
    panel->saveButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return dialogs.openDialog() != nullptr; }));
    EXPECT_EQ (dialogs.openDialog()->options.title, "Save");
    auto* chooser = dynamic_cast<PresetPlaceChooser*> (dialogs.openDialog()->content.get());
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->heading.getText(), juce::String::fromUTF8 ("Save the current sound into\xe2\x80\xa6"));
    // The chooser starts on the current place, with that place's name in the field.
    EXPECT_EQ (chooser->getChosenPlace(), 2) << "its own place to begin with";
    EXPECT_EQ (chooser->nameField.getText(), unit->getPresetName (2));

    // The name shown in the replace question is the panel's own copy, with trailing spaces
    // trimmed.
    const auto placeNine = panel->transmission.getPresetName (9).trimEnd();
    chooser->buttons[9]->triggerClick();
    chooser->nameField.setText ("My Lead");
    // The first click on the action button only asks the question. The second click below confirms
    // the replacement.
    chooser->actionButton.triggerClick();
    testutil::pumpFor (50);
    EXPECT_EQ (chooser->getQuestion(), "Replace " + placeNine + "?");
    EXPECT_EQ (countReceived ({ 0xf0 }), 0) << "a click in the grid stores nothing";

    chooser->actionButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return countReceived (storeMessage (9)) == 1; }));
    ASSERT_TRUE (pumpUntil ([this] { return unit->getPresetName (9) == "My Lead"; }));
    ASSERT_TRUE (pumpUntil ([this] { return panel->noticeLabel.isVisible(); }));
    // The notice names the destination place, while the view stays on place 2 and save mode ends.
    EXPECT_EQ (panel->noticeLabel.getText(), "Saved to 03 B. My Lead");
    EXPECT_EQ (panel->presetNumberLabel.getText(), "01 C. ");
    EXPECT_EQ (panel->panelState.curPreset, 2);
    EXPECT_FALSE (panel->saveMode);

    // Into its own place under its own name: no question, no rename.
    unit->clearLog();
    panel->saveButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return dialogs.openDialog() != nullptr; }));
    chooser = dynamic_cast<PresetPlaceChooser*> (dialogs.openDialog()->content.get());
    ASSERT_NE (chooser, nullptr);
    chooser->actionButton.triggerClick();
    // waitUntilIdle (0) only polls, so the predicate can be retried until the unit has also
    // finished replying.
    ASSERT_TRUE (pumpUntil ([this] { return countReceived (storeMessage (2)) == 1 && unit->waitUntilIdle (0); }));
    testutil::pumpFor (50);
    EXPECT_EQ (countReceived ({ 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x20 }), 0) << "no rename";
    // Exactly two system-exclusive messages: the store and its read-back.
    EXPECT_EQ (countReceived ({ 0xf0 }), 2) << "the store and its read-back, nothing else";
}

TEST_F (MainPanelTest, ASaveThatWasNotCompletedNeverStoresOverAPreset)
{
    ASSERT_TRUE (connect());
    unit->clearLog();

    panel->saveButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return dialogs.openDialog() != nullptr; }));

    // The player picks a preset on the unit while the chooser is open...
    unit->enterPresetMode (4);
    // The unit's switch reaches the panel while the Save chooser is still open.
    ASSERT_TRUE (pumpUntil ([this] { return panel->panelState.curPreset == 4; }));

    // ...and then the chooser is closed without a choice; then the unit changes again.
    dialogs.closeDialog (dialogs.openDialog()->content.get(), 0);
    // Closing with result 0 is a close without a choice, and it must leave save mode.
    testutil::pumpFor (50);
    EXPECT_FALSE (panel->saveMode);

    unit->enterPresetMode (7);
    ASSERT_TRUE (pumpUntil ([this] { return panel->panelState.curPreset == 7; }));
    ASSERT_TRUE (unit->waitUntilIdle (2000));
    testutil::pumpFor (50);

    // Every one of the 128 places is checked, so no later preset change may have completed the
    // abandoned save.
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (countReceived (storeMessage (i)), 0) << "stored over preset " << i;
}

TEST_F (MainPanelTest, RenamingCutsTo32CharactersAndSendsWhatIsStored)
{
    ASSERT_TRUE (connect());

    struct Case
    {
        juce::String typed, stored;
    };
    // A 40-character name is cut to its first 32 characters, and characters outside ASCII are
    // stored as '?'.
    const Case cases[] = {
        { "A forty character name for a preset here", "A forty character name for a pre" },
        { juce::CharPointer_UTF8 ("Caf\xc3\xa9 Cr\xc3\xa8me"), "Caf? Cr?me" },
    };

    for (auto& c : cases)
    {
        // sendNotificationSync runs the label's listener at once, as an edit by the user would.
        panel->presetNameLabel.setText (c.typed, juce::sendNotificationSync);
        // The rename and its read-back both answered: the editor has settled.
        ASSERT_TRUE (pumpUntil ([&] { return unit->getPresetName (panel->panelState.curPreset) == c.stored && panel->midiIO->getNumQueuedMessages() == 0; }))
            << unit->getPresetName (panel->panelState.curPreset);
        // After the unit's name matches and the queue is empty, a short pump lets the label show
        // the stored form.
        testutil::pumpFor (20);
        EXPECT_EQ (panel->presetNameLabel.getText(), c.stored);
        // The panel's copy of the name is the number text followed by the stored name.
        EXPECT_EQ (panel->getTransmission().getPresetName (panel->panelState.curPreset),
                   PresetData::getPresetNumberText (panel->panelState.curPreset) + c.stored);
    }
}

TEST_F (MainPanelTest, TapTempoShowsAndSendsTheTempo)
{
    ASSERT_TRUE (connect());

    struct Case
    {
        double interval;
        const char* shown;
    };
    // tapTempo takes a time in seconds. The first tap of a series returns 0 and changes nothing.
    double t = 1000.0;

    // The shown values agree with 60 / interval, clamped to 40–480: 0.5 s gives 120, 0.1 s gives
    // 600 shown as 480, 1.9 s gives about 31.6 shown as 40.
    for (auto c : { Case { 0.5, "120 Bpm" }, Case { 0.1, "480 Bpm" }, Case { 1.9, "40 Bpm" } })
    {
        t += 10.0; // a pause of more than 2 s starts a new series
        const auto before = panel->tempoLabel.getText();
        EXPECT_EQ (panel->tapTempo (t), 0.0f);
        EXPECT_EQ (panel->tempoLabel.getText(), before) << "the first tap changes nothing";

        // Taps two and three must both show the same tempo.
        for (int tap = 2; tap <= 3; ++tap)
        {
            t += c.interval;
            panel->tapTempo (t);
            EXPECT_EQ (panel->tempoLabel.getText(), c.shown) << "tap " << tap << " at " << c.interval << " s";
        }
    }

    // 120 Bpm is the word 2978: 23 and 34, on the unit's channel (1).
    ASSERT_TRUE (unit->waitUntilIdle (2000));
    // One series of two taps 0.5 s apart must send exactly four controller messages. They follow
    // the standard NRPN form: the parameter number on CC 98 and 99, then the value on data-entry
    // CC 6 and 38.
    unit->clearLog();
    t += 10.0;
    panel->tapTempo (t);
    panel->tapTempo (t + 0.5);
    ASSERT_TRUE (unit->waitUntilIdle (2000));
    ASSERT_EQ (unit->getReceivedMessages().size(), 4u);
    const auto received = unit->getReceivedMessages();
    const std::vector<Bytes> expected { { 0xb0, 98, 6 }, { 0xb0, 99, 38 }, { 0xb0, 6, 23 }, { 0xb0, 38, 34 } };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (bytesOf (received[i]), expected[i]);
}

TEST_F (MainPanelTest, GlobalTapFollowsTheUnitAndSendsTheSettingsByte)
{
    // Before the unit has been heard, the first click turns global tap off.
    EXPECT_TRUE (panel->globalTapOn);

    ASSERT_TRUE (connect());
    // After the read-out, the panel's system-settings byte equals the unit's.
    EXPECT_EQ (panel->getTransmission().sysCtrl.load(), unit->getSystemSettings());
    EXPECT_TRUE (panel->globalTapOn);
    EXPECT_EQ (panel->panelState.shimmerState, 2); // only bit 2 of the unit's 05
    unit->clearLog();

    panel->globalTapButton.triggerClick();
    // One click sends the settings byte as a single system-exclusive message. The unit must end up
    // holding 0x04.
    ASSERT_TRUE (pumpUntil ([this] { return unit->getSystemSettings() == 0x04; }));
    EXPECT_EQ (countReceived ({ 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x05, 0x06, 0x01, 0x04, 0x00, 0x00, 0xf7 }), 1);
    // The button turns grey, and globalTapOn is cleared.
    ASSERT_TRUE (pumpUntil ([this] {
        return panel->globalTapButton.findColour (juce::TextButton::textColourOnId) == juce::Colour (0xff9b9b9b);
    }));
    EXPECT_FALSE (panel->globalTapOn);
}

TEST_F (MainPanelTest, AStartWithoutAUnitLooksForItAWhileThenSaysHowToConnectIt)
{
    // The unit is unplugged before the panel ever saw it, and timing starts here.
    unit->unplug();
    const auto start = juce::Time::getMillisecondCounterHiRes();

    // The first look at the ports is a second away: no "No Device" before it.
    EXPECT_EQ (panel->getStatusText(), MainContentComponent::lookingForUnitText);
    EXPECT_FALSE (panel->unpluggedLabel.isVisible());

    // The wait allows lookingForUnitMs plus a 3 s margin. The elapsed time must be at least
    // lookingForUnitMs.
    ASSERT_TRUE (pumpUntil ([this] { return panel->getStatusText() == "No Device"; }, MainContentComponent::lookingForUnitMs + 3000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, (double) MainContentComponent::lookingForUnitMs)
        << "the time to look counts from the running message loop, however long the start took";
    EXPECT_TRUE (panel->unpluggedLabel.isVisible());
    EXPECT_EQ (panel->unpluggedLabel.getText(), MainContentComponent::unpluggedAdvice());

    // Plugged in: the read-out says what it does, the advice goes.
    unit->plug();
    ASSERT_TRUE (connect());
    EXPECT_FALSE (panel->unpluggedLabel.isVisible());
}

TEST_F (MainPanelTest, UnpluggingShowsNoDeviceClosesTheChooserLaterAndPluggingReadsAgain)
{
    ASSERT_TRUE (connect());
    // The spy starts at 0xff, so a notified version of 0 can be told apart from no notification.
    juce::uint8 firmwareSeen = 0xff;
    struct FirmwareSpy : ostravel::KivMessageManagerListener
    {
        explicit FirmwareSpy (juce::uint8& v) : seen (v) {}
        void handleNotification (const ostravel::KivNotification::Any& notification) override
        {
            if (const auto* change = std::get_if<ostravel::KivNotification::FirmwareVersionChange> (&notification))
                seen = change->version;
        }
        juce::uint8& seen;
    } spy (firmwareSeen);
    ostravel::KivMessageManager::addListener (&spy);

    panel->presetSelectButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return dialogs.openDialog() != nullptr; }));
    auto* chooser = dialogs.openDialog();

    // The unit goes while the preset chooser is open.
    unit->unplug();
    ASSERT_TRUE (pumpUntil ([this] { return panel->noDeviceLabel.isVisible(); }, 5000));
    EXPECT_EQ (panel->noDeviceLabel.getText(), "No Device");
    EXPECT_TRUE (panel->unpluggedLabel.isVisible()) << "a unit that was there and went is not looked for in silence";
    // With the unit gone, every connected widget is hidden, and the firmware version is reset to 0
    // and announced.
    for (auto* c : std::initializer_list<juce::Component*> { &panel->tapButton, &panel->presetNameLabel, &panel->saveButton,
                                                             &panel->presetSelectButton, &panel->reverbPedal })
        EXPECT_FALSE (c->isVisible());
    EXPECT_EQ (KivMidiTransmission::firmwareVersion.load(), 0);
    EXPECT_EQ (firmwareSeen, 0);

    // The chooser closes only after a pump, with result 0, and the current preset stays as the
    // unit had it.
    ASSERT_TRUE (pumpUntil ([chooser] { return chooser->closed; }));
    EXPECT_EQ (chooser->result, 0);
    testutil::pumpFor (20);
    EXPECT_EQ (panel->panelState.curPreset, unit->getCurrentPreset()) << "closing the chooser chose nothing";

    unit->plug();
    // Plugging the unit back in starts a new read-out without connect(), and the firmware version
    // becomes known again.
    ASSERT_TRUE (testutil::pumpUntil ([this] { return readOutDone(); }, 20000));
    EXPECT_GT (KivMidiTransmission::firmwareVersion.load(), 0);
    ostravel::KivMessageManager::removeListener (&spy);
}

TEST_F (MainPanelTest, PresetActionsWaitUntilEveryPresetHasBeenRead)
{
    unit->setReplyDelay (10);
    panel->midiIO->scanPorts();
    // A 10 ms reply delay, and a wait for five reads, leave the read-out running when the switch
    // comes.
    ASSERT_TRUE (pumpUntil ([this] { return unit->getSysExCount (0x70, 0x06) >= 5; }));

    // The player switches presets mid-read: the connected view shows early.
    unit->enterPresetMode (3);
    // The switch makes the connected view show before every preset is read.
    ASSERT_TRUE (pumpUntil ([this] { return panel->tapButton.isVisible() && panel->panelState.curPreset == 3; }));
    ASSERT_FALSE (panel->hasReadAllPresets());

    // Until the read-out ends, save, select and export are disabled, and even a direct
    // openPresetChooser (true) opens nothing.
    EXPECT_FALSE (panel->saveButton.isEnabled());
    EXPECT_FALSE (panel->presetSelectButton.isEnabled());
    EXPECT_FALSE (panel->presetExportButton.isEnabled());
    panel->openPresetChooser (true);
    EXPECT_EQ (dialogs.openDialog(), nullptr);

    unit->setReplyDelay (0);
    ASSERT_TRUE (testutil::pumpUntil ([this] { return readOutDone(); }, 20000));
    EXPECT_TRUE (panel->saveButton.isEnabled());
    EXPECT_TRUE (panel->presetSelectButton.isEnabled());
    EXPECT_TRUE (panel->presetExportButton.isEnabled());
}

TEST_F (MainPanelTest, TheCabinetNameComesFromTheLibraryForSlotsItHas)
{
    // irList is shared by all tests, so its built-in entries are filled only if no earlier test
    // has filled them.
    if (irList.builtInIRs.empty())
        irList.initAllDefaultIR();

    auto* cab = panel->ccTable->findEntryForController (71);
    ASSERT_NE (cab, nullptr);

    // Slots 0, 3 and 7 are named from the library. Slots 8, 100 and 127 show dashes instead.
    for (int slot : { 0, 3, 7 })
    {
        cab->value = (juce::uint8) slot;
        panel->updateCabInfo();
        EXPECT_EQ (panel->cabNameLabel.getText(), irFieldText (irList.getEffectiveIR (slot)->displayName));
    }

    for (int slot : { 8, 100, 127 })
    {
        cab->value = (juce::uint8) slot;
        panel->updateCabInfo();
        EXPECT_EQ (panel->cabNameLabel.getText(), "- -") << slot;
    }
}

TEST_F (MainPanelTest, TheInfoButtonShowsTheLoaderNote)
{
    panel->setConnectStatus (true);
    panel->irInfoButton.triggerClick();
    // The note appears inside a CallOutBox among the panel's children. The last Label found in
    // such a box is the one checked.
    ASSERT_TRUE (pumpUntil ([this] {
        for (auto* c : panel->getChildren())
            if (dynamic_cast<juce::CallOutBox*> (c) != nullptr)
                return true;
        return false;
    }));

    juce::Label* note = nullptr;
    for (auto* c : panel->getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (c))
            for (auto* inner : box->getChildren())
                if (auto* l = dynamic_cast<juce::Label*> (inner))
                    note = l;

    ASSERT_NE (note, nullptr);
    EXPECT_EQ (note->getText(), "I.R. loader:\nSuports only wave(*.wav) file.\n44.1kHz Sampling Rate, 24-Bit\n"
                                "Automatic Resolution: 512 Samples\n");
    EXPECT_EQ (note->getWidth(), 300);
    EXPECT_EQ (note->getHeight(), 100);
}

TEST_F (MainPanelTest, IRListImportReportsSuccessOrFailure)
{
    // createTempFile only picks an unused name. createDirectory then turns that name into a
    // folder.
    const auto dir = juce::File::createTempFile ("irlists");
    dir.createDirectory();
    const auto good = dir.getChildFile ("mine.kivcfg");
    const auto bad = dir.getChildFile ("broken.kivcfg");
    bad.replaceWithText ("not a list");

    // The answer has no extension. The export must add ".kivcfg", since the wait is for
    // "mine.kivcfg".
    dialogs.fileAnswers = { dir.getChildFile ("mine") };
    panel->irExportButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return good.existsAsFile(); }));
    EXPECT_EQ (dialogs.fileRequests.back().title, "Export the I.R. data.");
    EXPECT_EQ (dialogs.fileRequests.back().pattern, "*.kivcfg");

    for (auto [file, text] : { std::pair { good, "Succeed" }, { bad, "Failour" } })
    {
        dialogs.fileAnswers = { file };
        // Earlier messages are cleared, so index 0 is this import's answer.
        dialogs.messages.clear();
        panel->irImportButton.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return ! dialogs.messages.empty(); }));
        EXPECT_EQ (dialogs.messages[0].title, "Load I.R. List");
        EXPECT_EQ (dialogs.messages[0].text, text);
        EXPECT_EQ (dialogs.messages[0].button, "Close");
        EXPECT_EQ (dialogs.fileRequests.back().title, "Import the I.R. data.");
    }

    dir.deleteRecursively();
}

// User edits on the message thread while the unit streams control changes and
// preset changes from its own thread: nothing may wait for the message thread
// while holding a transport lock. Run under ThreadSanitizer too.
TEST_F (MainPanelTest, StressUserEditsWhileTheUnitStreamsNeverDeadlock)
{
    ASSERT_TRUE (connect());

    std::atomic<bool> finished { false };
    // Checks every 100 ms for up to 1200 rounds, which is 120 s. It then aborts the process, so a
    // deadlock fails the run instead of hanging it.
    std::thread watchdog ([&finished] {
        for (int i = 0; i < 1200 && ! finished; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        if (! finished)
        {
            std::fprintf (stderr, "deadlock: the stress test did not finish in 120 s\n");
            std::abort();
        }
    });

    std::atomic<bool> streaming { true };
    // The unit's own thread moves controllers 13 to 15 through every value. On every 500th move it
    // also selects a preset, which reaches places 0 to 39 over the 20000 moves.
    std::thread player ([this, &streaming] {
        for (int i = 0; streaming && i < 20000; ++i)
        {
            unit->moveControl (13 + i % 3, i % 128);
            if (i % 500 == 0)
                unit->selectPreset ((i / 500) % 128);
        }
        streaming = false;
    });

    // On the message thread, 300 rounds tap every 0.3 s, rename every 20th round, toggle global
    // tap every 50th and choose place 1 + i % 128 every 30th.
    double t = 5000.0;
    for (int i = 0; i < 300; ++i)
    {
        t += 0.3;
        panel->tapTempo (t);
        if (i % 20 == 0)
            panel->presetNameLabel.setText ("Stress " + juce::String (i), juce::sendNotificationSync);
        if (i % 50 == 0)
            panel->globalTapButton.triggerClick();
        if (i % 30 == 0)
            panel->choosePreset (1 + i % 128);
        // One millisecond of pumping per round lets the unit's traffic be handled between the
        // edits.
        testutil::pumpFor (1);
    }

    // The stream is stopped before the join. The test then waits for the unit and the panel's
    // queue to drain before the watchdog is released.
    streaming = false;
    player.join();
    ASSERT_TRUE (unit->waitUntilIdle (10000));
    ASSERT_TRUE (testutil::pumpUntil ([this] { return panel->midiIO->getNumQueuedMessages() == 0; }, 20000));
    testutil::pumpFor (50);

    finished = true;
    watchdog.join();

    // After all that, the unit's latest moves are what the table and the view hold.
    unit->moveControl (13, 17);
    // The delay-type move is sent last and serves as a marker. Once it shows, the two earlier
    // moves must already be in the table, which assumes they are applied in the order sent.
    unit->moveControl (14, 18);
    unit->moveControl (88, 1);
    ASSERT_TRUE (testutil::pumpUntil ([this] { return panel->panelState.delayType == 1; }, 5000));
    EXPECT_EQ (panel->ccTable->findEntryForController (13)->value, 17);
    EXPECT_EQ (panel->ccTable->findEntryForController (14)->value, 18);
}

TEST_F (MainPanelTest, APanelThatGoesTakesItsOpenDialogWithItAtOnce)
{
    ASSERT_TRUE (connect());
    panel->saveButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return dialogs.openDialog() != nullptr; }));
    auto* chooser = dialogs.openDialog();

    // The shared MIDI manager is deleted before the panel.
    ostravel::KIV_MIDI_IO_Manager::deleteShared();
    panel.reset();

    // The chooser lists the panel's presets: it must not outlive them by a message-loop turn.
    EXPECT_TRUE (chooser->closed);
    // Destroying the panel closes the chooser and drops its content at once, with no pumping. The
    // pump after it confirms that no store follows.
    EXPECT_EQ (chooser->content, nullptr);
    testutil::pumpFor (20);
    EXPECT_EQ (countReceived (storeMessage (0)), 0);
}

TEST_F (MainPanelTest, MidiAndGearOpenTheirDialogsAndOnlyTheTableEditorClosesOnUnplug)
{
    ASSERT_TRUE (connect());
    unit->clearLog();

    panel->midiButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return dialogs.openDialog() != nullptr; }));
    auto* tableDialog = dialogs.openDialog();
    auto* editor = dynamic_cast<MidiCCEditComponent*> (tableDialog->content.get());
    ASSERT_NE (editor, nullptr);
    // The panel's openDialog refers to the same editor the dialog host shows.
    EXPECT_EQ (panel->openDialog.getComponent(), editor);

    // "OK" hands the table back and the panel writes it to the unit.
    editor->okButton->triggerClick();
    // Exactly one table write reaches the unit after OK.
    ASSERT_TRUE (pumpUntil ([this] { return unit->getSysExCount (0x70, 0x02) == 1; }));

    panel->settingsButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return dialogs.openDialog() != nullptr; }));
    auto* settingsDialog = dialogs.openDialog();
    EXPECT_EQ (settingsDialog->options.title, "Settings");

    panel->midiButton.triggerClick();
    // A second click on MIDI while Settings is open opens a new table dialog. The wait ends when
    // the open dialog is no longer the settings one.
    ASSERT_TRUE (pumpUntil ([&] { return dialogs.openDialog() != settingsDialog; }));
    auto* secondTable = dialogs.openDialog();

    unit->unplug();
    // Unplugging closes the table dialog and leaves Settings open.
    ASSERT_TRUE (pumpUntil ([&] { return secondTable->closed; }));
    EXPECT_FALSE (settingsDialog->closed) << "the settings dialog lets the user pick another port";
}
