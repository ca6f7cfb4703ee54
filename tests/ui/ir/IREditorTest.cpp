// The impulse-response editor against the simulated unit: opening from the main
// panel, the slot volumes, WAV import and reset as the unit receives them, renaming,
// closing, and the waveform view.
#include "ir/IRListFile.h"
#include "ir/IRTestSupport.h"
#include "sim/SimulatedUnit.h"
#include "support/TestUtilities.h"
#include "ui/ir/IR_EditorComponent.h"
#include "ui/main/MainContentComponent.h"
#include "ui/support/ScriptedDialogHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using Bytes = std::vector<juce::uint8>;

/** Frames of a loud 24-bit response with both signs, longer than 512 frames. */
std::vector<int> responseFrames (int seed)
{
    // 600 frames, so the import must cut the response to 512. The peak of 8,000,000 stays under
    // the 24-bit limit of 8,388,608.
    std::vector<int> frames (600);

    // A sine decaying over about 350 frames, with a frequency set by `seed`. The `k % 7 - 3` term
    // adds -3 to 3, so the low bits are not all zero.
    for (int k = 0; k < (int) frames.size(); ++k)
        frames[(size_t) k] = (int) (std::sin (0.31 * k * (seed + 1)) * 8000000.0 * std::exp (-k / 350.0)) + k % 7 - 3;

    return frames;
}

class IREditorTest : public ::testing::Test
{
protected:
    // The virtual backend is installed before the unit and the panel are created, so both open
    // ports on it. Each test gets a fresh, empty temporary folder for its WAV files.
    void SetUp() override
    {
        // Held through a `shared_ptr`, as the port layer and the simulated unit both keep it.
        backend = std::make_shared<ostravel::VirtualMidiBackend>();
        ostravel::MidiPortLayer::setBackend (backend);
        unit = std::make_unique<SimulatedUnit> (backend);
        panel = std::make_unique<MainContentComponent>();
        // `getNonexistentChildFile` gives a new name each run, so one test never sees another's
        // files.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ostravel-ir-editor", "");
        ASSERT_TRUE (folder.createDirectory());
    }

    // Teardown runs in the reverse order of setup, with the backend removed only after everything
    // that used it is gone.
    void TearDown() override
    {
        // The transport goes first, as in the editor's window.
        ostravel::KIV_MIDI_IO_Manager::deleteShared();
        panel.reset();
        unit.reset();
        ostravel::MidiPortLayer::setBackend (nullptr);
        folder.deleteRecursively();
    }

    // Connected means all presets are read, no read is running, nothing is queued and the unit is
    // idle, within 20 s. `waitUntilIdle (0)` acts as a check that does not wait.
    bool connect()
    {
        panel->midiIO->scanPorts();
        return testutil::pumpUntil ([this] {
            return panel->hasReadAllPresets() && ! panel->isReadingUnit() && panel->midiIO->getNumQueuedMessages() == 0 && unit->waitUntilIdle (0);
        },
                                    20000);
    }

    /** Everything queued has reached the unit and been answered. */
    bool settle (int timeoutMs = 10000)
    {
        // Used after each action so that the unit's log and state are final before they are
        // compared.
        return testutil::pumpUntil ([this] { return panel->midiIO->getNumQueuedMessages() == 0 && unit->waitUntilIdle (0); }, timeoutMs);
    }

    // Clicks the panel's edit button and takes the dialog the scripted host opened. The result is
    // null when no dialog opened or its content is not the impulse-response editor.
    IR_EditorComponent* openEditor()
    {
        panel->buttonClicked (&panel->editButton);
        auto* d = dialogs.openDialog();
        return d != nullptr ? dynamic_cast<IR_EditorComponent*> (d->content.get()) : nullptr;
    }

    // Returns null also when the unit's volumes do not arrive within 5 s, because the knobs stay
    // disabled until they do.
    IR_EditorComponent* openEditorWithVolumes()
    {
        auto* editor = openEditor();

        // The wait is skipped when the editor is null, because the lambda would dereference it.
        if (editor == nullptr || ! testutil::pumpUntil ([editor] { return editor->hasUnitVolumes(); }, 5000))
            return nullptr;

        return editor;
    }

    // Writes into the test folder and returns the file for the scripted chooser to hand back.
    juce::File writeFile (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        auto f = folder.getChildFile (name);
        // `EXPECT` rather than `ASSERT`, because gtest's `ASSERT` macros can only be used in
        // functions that return void.
        EXPECT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
        return f;
    }

    // Collects the SysEx messages whose command byte, at index 7, matches. Messages of 7 bytes or
    // fewer are skipped before any indexing.
    std::vector<Bytes> received (int command) const
    {
        std::vector<Bytes> out;

        for (auto& m : unit->getReceivedMessages())
        {
            const auto b = testutil::rawBytes (m);
            if (b.size() > 7 && b[0] == 0xf0 && b[7] == command)
                out.push_back (b);
        }

        return out;
    }

    // Counts messages equal to `message` byte for byte, so a repeat of the same message shows as
    // more than 1.
    int countReceived (const Bytes& message) const
    {
        int n = 0;

        for (auto& m : unit->getReceivedMessages())
            n += testutil::rawBytes (m) == message ? 1 : 0;

        return n;
    }

    // MIDI allows only 7-bit data between 0xF0 and the closing byte. The inner loop checks every
    // byte except the first and the last. A fatal failure here ends only this helper, but the test
    // still fails.
    void expectSevenBitSysEx() const
    {
        for (auto& m : unit->getReceivedMessages())
        {
            const auto b = testutil::rawBytes (m);
            if (b.front() != 0xf0)
                continue;

            for (size_t j = 1; j + 1 < b.size(); ++j)
            {
                ASSERT_LE (b[j], 0x7f) << "command " << (int) b[7] << ", byte " << j;
            }
        }
    }

    // Declared first, so it is destroyed after the panel and the unit that may still refer to its
    // dialogs.
    ScriptedDialogHost dialogs;
    std::shared_ptr<ostravel::VirtualMidiBackend> backend;
    std::unique_ptr<SimulatedUnit> unit;
    std::unique_ptr<MainContentComponent> panel;
    juce::File folder;
};
} // namespace

//==============================================================================
TEST_F (IREditorTest, OpeningSelectsTheTablesCabinetSlotAndShowsTheUnitsVolumes)
{
    ASSERT_TRUE (connect());

    struct Case
    {
        int controller, value, expectedSlot;
    };
    // The cabinet is found by its identity wherever the user moved its number, and the
    // choice goes out on that number.
    for (auto c : { Case { 71, 3, 3 }, Case { 72, 6, 6 } })
    {
        // The cabinet row is found by its identity (71) even after the second case moves it to
        // number 72. The choice must then go out exactly once, on the row's current number.
        auto* entry = panel->ccTable->findEntryOfControl (71);
        ASSERT_NE (entry, nullptr);
        entry->controller = (juce::uint8) c.controller;
        entry->value = (juce::uint8) c.value;
        // The log is cleared for each case, so the counts and reads below belong to this case
        // alone.
        unit->clearLog();

        auto* editor = openEditorWithVolumes();
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (settle());

        EXPECT_EQ (dialogs.openDialog()->options.title, "I.R. Select");
        EXPECT_EQ (editor->getWidth(), 800);
        EXPECT_EQ (editor->getHeight(), 250);
        EXPECT_EQ (editor->selectedSlot, c.expectedSlot);
        EXPECT_TRUE (editor->cabButtons[(size_t) c.expectedSlot].getToggleState());
        // Exactly one message sets the slot from the table's value.
        EXPECT_EQ (countReceived ({ 0xb0, (juce::uint8) c.controller, (juce::uint8) c.expectedSlot }), 1);
        EXPECT_EQ (editor->nameLabel.getText(), irFieldText (irList.getEffectiveIR (c.expectedSlot)->displayName));
        EXPECT_FALSE (editor->nameLabel.isEnabled()) << "a built-in cannot be renamed";
        EXPECT_FALSE (editor->resetButton.isVisible());
        // With a built-in in the slot, the replace button sits at 0.716 x 250, or 179.
        EXPECT_EQ (editor->replaceButton.getY(), 179); // 0.716 x 250

        const auto volumes = unit->getIrVolumes();
        for (int i = 0; i < irSlotCount; ++i)
        {
            EXPECT_EQ (editor->cabButtons[(size_t) i].getButtonText(), irFieldText (irList.getEffectiveIR (i)->displayName));
            EXPECT_FLOAT_EQ (editor->volumeKnobs[(size_t) i].value, volumes[(size_t) i]) << "slot " << i;
            // The gain label is volume / 100 x 12 - 6 dB. Volume 50 gives 0.0dB, 0 gives -6.0dB
            // and 100 gives 6.0dB.
            EXPECT_EQ (editor->gainLabels[(size_t) i].getText(),
                       juce::String::formatted ("%.1fdB", volumes[(size_t) i] / 100.0 * 12.0 - 6.0));
        }

        // Asking is a read: operation 0 and no volumes.
        const auto reads = received (0x0f);
        ASSERT_EQ (reads.size(), 1u);
        // An 18-byte read with operation byte 0 at index 8 and eight zero volume bytes.
        EXPECT_EQ (reads[0], (Bytes { 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf7 }));

        // Closing with result 0 makes the next case open a new editor.
        DialogHost::get().closeDialog (dialogs.openDialog()->content.get(), 0);
    }
}

TEST_F (IREditorTest, KnobsTakeNoInputUntilTheUnitsVolumesArriveThenWriteAllEight)
{
    ASSERT_TRUE (connect());
    // While the unit is silent, the volume read is never answered, so the knobs must stay
    // disabled.
    unit->setSilent (true);

    auto* editor = openEditor();
    ASSERT_NE (editor, nullptr);
    auto& knob = editor->volumeKnobs[2];
    EXPECT_FALSE (knob.isEnabled());

    // What a drag ends in: the value arrives through the knob's own notification.
    knob.sliderValueChanged (80.0f);
    // The input is ignored: the knob stays at 6.0 and the label at 0.0dB.
    EXPECT_FLOAT_EQ (knob.value, 6.0f);
    EXPECT_EQ (editor->gainLabels[2].getText(), "0.0dB");

    unit->setSilent (false);
    ASSERT_TRUE (testutil::pumpUntil ([editor] { return editor->hasUnitVolumes(); }, 5000));
    ASSERT_TRUE (settle());
    for (auto& m : received (0x0f))
        ASSERT_EQ (m[8], 0) << "only reads reached the unit";
    EXPECT_TRUE (knob.isEnabled());
    auto volumes = unit->getIrVolumes();

    struct Case
    {
        float knobValue;
        juce::uint8 sent;
        const char* label;
    };
    // Sent volumes are the knob value truncated (37.9 becomes 37), but the label uses the exact
    // value: 37.9 / 100 x 12 - 6 = -1.45, shown as -1.5dB.
    for (auto c : { Case { 37.9f, 37, "-1.5dB" }, Case { 0.0f, 0, "-6.0dB" }, Case { 100.0f, 100, "6.0dB" }, Case { 50.0f, 50, "0.0dB" } })
    {
        unit->clearLog();
        knob.sliderValueChanged (c.knobValue);
        EXPECT_EQ (editor->gainLabels[2].getText(), c.label);
        ASSERT_TRUE (settle());

        volumes[2] = c.sent;
        // Each write is operation 1 followed by all eight volumes. Only slot 2 differs from the
        // unit's last state.
        Bytes expected { 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x0f, 0x01 };
        expected.insert (expected.end(), volumes.begin(), volumes.end());
        expected.push_back (0xf7);

        EXPECT_EQ (received (0x0f), std::vector<Bytes> { expected }) << c.knobValue;
        EXPECT_EQ (unit->getIrVolumes(), volumes);
        // The knob keeps the fractional value it was given, even after the unit answers with the
        // whole number.
        EXPECT_FLOAT_EQ (knob.value, c.knobValue) << "the unit's answer does not move the knob back";
    }

    // A step within the same whole volume changes nothing on the unit.
    unit->clearLog();
    // 50.4 truncates to 50, the volume already sent, so no write goes out.
    knob.sliderValueChanged (50.4f);
    ASSERT_TRUE (settle());
    EXPECT_TRUE (received (0x0f).empty());
}

TEST_F (IREditorTest, AVolumeAnswerForAClosedEditorIsDropped)
{
    ASSERT_TRUE (connect());
    // Delaying the answer by 100 lets the editor close while the read is still waiting for it.
    unit->setReplyDelay (100);

    auto* editor = openEditor();
    ASSERT_NE (editor, nullptr);
    DialogHost::get().closeDialog (editor, 0);

    ASSERT_TRUE (settle());
    testutil::pumpFor (20);
    // Only the read itself appears: the late answer must not cause any write.
    EXPECT_EQ (received (0x0f).size(), 1u) << "the answer came after the editor had gone";

    // The panel goes on working: a new editor gets its own answer.
    unit->setReplyDelay (0);
    auto* second = openEditorWithVolumes();
    ASSERT_NE (second, nullptr);
    // The second editor takes knob 7's value from the unit's current volumes.
    EXPECT_FLOAT_EQ (second->volumeKnobs[7].value, unit->getIrVolumes()[7]);
}

TEST_F (IREditorTest, ReplaceUploadsTheFilesFirstChannelAndResetBringsBackTheBuiltIn)
{
    ASSERT_TRUE (connect());
    auto* editor = openEditorWithVolumes();
    ASSERT_NE (editor, nullptr);
    // Slot 5 is selected first, so the import goes to slot 5.
    editor->buttonClicked (&editor->cabButtons[5]);
    ASSERT_TRUE (settle());

    // A name outside ASCII: the unit receives 7-bit data only, the editor shows it whole.
    const juce::String fileName = juce::CharPointer_UTF8 ("Kabinet \xc5\xbdlu\xc5\xa5ou\xc4\x8dk\xc3\xbd.wav");
    const auto frames = responseFrames (2);
    dialogs.fileAnswers.push_back (writeFile (fileName, irtest::wav24 (frames, 44100)));
    const int uploadsBefore = unit->getIrUploadsStored();

    editor->buttonClicked (&editor->replaceButton);
    ASSERT_EQ (dialogs.fileRequests.size(), 1u);
    EXPECT_EQ (dialogs.fileRequests[0].title, "Choose a wav file to load.");
    EXPECT_EQ (dialogs.fileRequests[0].pattern, "*.wav");
    EXPECT_FALSE (dialogs.fileRequests[0].forSaving);

    // An upload can take many messages, so the test waits up to 30 s for the unit to count one
    // more stored upload.
    ASSERT_TRUE (testutil::pumpUntil ([&] { return unit->getIrUploadsStored() == uploadsBefore + 1; }, 30000));
    ASSERT_TRUE (settle());
    EXPECT_EQ (unit->getIrUploadsRefused(), 0) << unit->getLastIrRefusal();
    expectSevenBitSysEx();

    const auto* user = irList.getUserIR (5);
    ASSERT_NE (user, nullptr);
    const auto atUnit = unit->getIrSlot (5);
    for (int k = 0; k < irSampleCount; ++k)
    {
        // A 24-bit frame is shifted left 8 bits and multiplied by 2^-31. Frame 8,000,000 becomes
        // 2,048,000,000 / 2^31, about 0.954. The record and the unit hold the samples reversed,
        // with frame k at index `irSampleCount - 1 - k`, while the waveform keeps frame order.
        const float expected = (float) (frames[(size_t) k] * 256) * 4.656612873077393e-10f;
        ASSERT_EQ (user->samples[irSampleCount - 1 - k], expected) << "frame " << k;
        ASSERT_EQ (atUnit.samples[(size_t) (irSampleCount - 1 - k)], expected) << "frame " << k;
        ASSERT_EQ (editor->waveform.points[k], expected) << "frame " << k;
    }

    EXPECT_EQ (irFieldText (user->displayName), fileName);
    EXPECT_EQ (editor->cabButtons[5].getButtonText(), fileName);
    EXPECT_EQ (editor->nameLabel.getText(), fileName);
    EXPECT_EQ (panel->cabNameLabel.getText(), fileName);
    // The report gives the first 512 of the file's 600 frames.
    EXPECT_EQ (editor->importReport.getText(), fileName + ": 44.1 kHz mono, 512 samples");
    EXPECT_TRUE (editor->nameLabel.isEnabled());
    EXPECT_TRUE (editor->resetButton.isVisible());
    // With a user record in the slot, the replace button moves up to 0.62 x 250, or 155, and the
    // reset button appears.
    EXPECT_EQ (editor->replaceButton.getY(), 155); // 0.62 x 250

    IR_DataList saved;
    // Reads the saved list back from disk. Its record must be byte-identical to the one held in
    // memory.
    ASSERT_TRUE (importIRList (saved, {}));
    ASSERT_NE (saved.getUserIR (5), nullptr);
    EXPECT_EQ (std::memcmp (saved.getUserIR (5), user, sizeof (IRRecord)), 0);

    // "reset" drops the user record, saves, and uploads the built-in.
    editor->buttonClicked (&editor->resetButton);
    // Reset counts as one more upload, the built-in samples going back to the unit.
    ASSERT_TRUE (testutil::pumpUntil ([&] { return unit->getIrUploadsStored() == uploadsBefore + 2; }, 30000));
    ASSERT_TRUE (settle());

    const auto* builtIn = irList.builtInIRs[5].get();
    EXPECT_EQ (irList.getUserIR (5), nullptr);
    EXPECT_EQ (std::memcmp (unit->getIrSlot (5).samples.data(), builtIn->samples, sizeof (builtIn->samples)), 0);
    EXPECT_EQ (editor->nameLabel.getText(), irFieldText (builtIn->displayName));
    EXPECT_FALSE (editor->nameLabel.isEnabled());
    EXPECT_FALSE (editor->resetButton.isVisible());
    EXPECT_EQ (panel->cabNameLabel.getText(), irFieldText (builtIn->displayName));

    // After the reset, the file on disk has no user record for slot 5.
    IR_DataList afterReset;
    ASSERT_TRUE (importIRList (afterReset, {}));
    EXPECT_EQ (afterReset.getUserIR (5), nullptr);
}

TEST_F (IREditorTest, AFileThatCannotBeDecodedLeavesSlotAndUnitAsTheyWereAndSaysSo)
{
    ASSERT_TRUE (connect());
    auto* editor = openEditorWithVolumes();
    ASSERT_NE (editor, nullptr);
    // Slot 2 first gets a good file, so the failed import below has a user record it must leave as
    // it was.
    editor->buttonClicked (&editor->cabButtons[2]);

    dialogs.fileAnswers.push_back (writeFile ("Good.wav", irtest::wav24 (responseFrames (4))));
    editor->buttonClicked (&editor->replaceButton);
    ASSERT_TRUE (testutil::pumpUntil ([&] { return irList.getUserIR (2) != nullptr; }, 5000));
    ASSERT_TRUE (settle (30000));
    const auto unitBefore = unit->getIrSlot (2);
    const auto recordBefore = *irList.getUserIR (2);
    const int uploads = unit->getIrUploadsStored();
    unit->clearLog();

    // 12,000 bytes of "RIFX" repeated, which the decoder must reject.
    juce::MemoryBlock garbage;
    for (int i = 0; i < 3000; ++i)
        garbage.append ("RIFX", 4);
    dialogs.fileAnswers.push_back (writeFile ("Broken.wav", garbage));
    editor->buttonClicked (&editor->replaceButton);
    ASSERT_TRUE (testutil::pumpUntil ([&] { return ! dialogs.messages.empty(); }, 5000));
    ASSERT_TRUE (settle());

    // The record is byte-identical, no upload was counted, and neither command 0x50 nor 0x58
    // reached the unit since the log was cleared.
    ASSERT_NE (irList.getUserIR (2), nullptr);
    EXPECT_EQ (std::memcmp (irList.getUserIR (2), &recordBefore, sizeof (IRRecord)), 0);
    EXPECT_EQ (unit->getIrUploadsStored(), uploads);
    EXPECT_TRUE (received (0x50).empty());
    EXPECT_TRUE (received (0x58).empty());
    EXPECT_EQ (unit->getIrSlot (2).samples, unitBefore.samples);
    EXPECT_EQ (editor->nameLabel.getText(), "Good.wav");

    // Exactly one message is shown, and it names the file that failed.
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_TRUE (dialogs.messages[0].text.contains ("Broken.wav")) << dialogs.messages[0].text;
}

TEST_F (IREditorTest, AFileChosenAfterTheUnitWasUnpluggedIsDropped)
{
    ASSERT_TRUE (connect());
    auto* editor = openEditorWithVolumes();
    ASSERT_NE (editor, nullptr);
    editor->buttonClicked (&editor->cabButtons[6]);
    dialogs.fileAnswers.push_back (writeFile ("Late.wav", irtest::wav24 (responseFrames (1))));

    // The disconnection closes the window on the next turn of the loop, before the
    // chooser's answer comes back.
    unit->unplug();
    panel->midiIO->scanPorts();
    panel->applyPendingDeviceEvents();
    editor->buttonClicked (&editor->replaceButton);

    // After the dialog closes, the loop is pumped for 50 more so any late file answer could still
    // arrive. Slot 6 must still have no user record, and the panel must hold no open dialog.
    ASSERT_TRUE (testutil::pumpUntil ([this] { return dialogs.openDialog() == nullptr; }, 5000));
    testutil::pumpFor (50);
    EXPECT_EQ (irList.getUserIR (6), nullptr);
    EXPECT_EQ (panel->openDialog, nullptr);
}

TEST_F (IREditorTest, RenamingStoresAtMost47BytesAtACharacterBoundaryAndClosingSaves)
{
    ASSERT_TRUE (connect());
    // Slot 4 gets a user record, which can be renamed, and the table's cabinet row is pointed at
    // slot 4 by its current number 71.
    irList.setUserIR (4, irtest::sampleRecord (4, "Mine.wav"));
    panel->ccTable->findEntryForController (71)->value = 4;

    auto* editor = openEditorWithVolumes();
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (editor->nameLabel.isEnabled());

    // A double-click on the slot's button opens the same field; a built-in's does not.
    const auto doubleClickOn = [editor] (juce::Component& c) {
        // Builds a double-click (click count 2) with the button as both the event's component and
        // its originator.
        const auto now = juce::Time::getCurrentTime();
        editor->mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f,
                                                    0.0f, 0.0f, 0.0f, &c, &c, now, {}, now, 2, false));
    };
    doubleClickOn (editor->cabButtons[4]);
    EXPECT_TRUE (editor->nameLabel.isBeingEdited());
    editor->nameLabel.hideEditor (true);
    // Slot 0 holds a built-in, so a double-click on it must not start editing.
    editor->buttonClicked (&editor->cabButtons[0]);
    doubleClickOn (editor->cabButtons[0]);
    EXPECT_FALSE (editor->nameLabel.isBeingEdited());
    editor->buttonClicked (&editor->cabButtons[4]);
    ASSERT_TRUE (settle());

    const juce::String e = juce::CharPointer_UTF8 ("\xc3\xa9");            // two bytes
    const juce::String clef = juce::CharPointer_UTF8 ("\xf0\x9d\x84\x9e"); // four bytes
    struct Case
    {
        juce::String typed, stored;
    };
    const Case cases[] = {
        { "Twenty chars exactly", "Twenty chars exactly" },
        { juce::String::repeatedString ("0123456789", 6), juce::String::repeatedString ("0123456789", 5).substring (0, 47) },
        { juce::String::repeatedString (e, 30), juce::String::repeatedString (e, 23) },
        { "ab" + juce::String::repeatedString (clef, 12), "ab" + juce::String::repeatedString (clef, 11) },
    };

    for (auto& c : cases)
    {
        editor->nameLabel.setText (c.typed, juce::sendNotificationSync);
        const auto* record = irList.getUserIR (4);

        EXPECT_EQ (editor->nameLabel.getText(), c.stored);
        EXPECT_EQ (editor->cabButtons[4].getButtonText(), c.stored);
        EXPECT_EQ (irFieldText (record->displayName), c.stored);
        EXPECT_EQ (panel->cabNameLabel.getText(), c.stored);
        EXPECT_LE (irFieldLength (record->displayName), 47u);
        // Only the display name changes. The stored name stays "Mine.wav".
        EXPECT_EQ (irFieldText (record->name), "Mine.wav") << "the name the unit knows stays";
    }

    // The label is set to "stale" without a notification, so only the closing can change it back
    // to the stored name.
    panel->cabNameLabel.setText ("stale", juce::dontSendNotification);
    DialogHost::get().closeDialog (editor, 0);
    EXPECT_EQ (panel->cabNameLabel.getText(), cases[3].stored);

    // The name is also on disk once the editor has closed.
    IR_DataList saved;
    ASSERT_TRUE (importIRList (saved, {}));
    ASSERT_NE (saved.getUserIR (4), nullptr);
    EXPECT_EQ (irFieldText (saved.getUserIR (4)->displayName), cases[3].stored);
}

//==============================================================================
namespace
{
/** The rows holding curve-coloured pixels, per column. */
struct Strokes
{
    // `top` starts above any real row count and `bottom` at -1, so an image with no curve pixels
    // keeps both values.
    int pixels = 0, top = 1 << 20, bottom = -1, topColumn = -1;
};

Strokes curvePixels (const juce::Image& image)
{
    Strokes s;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // A pixel counts as curve when green is above 150, red below 120 and blue above 100.
            if (p.getGreen() > 150 && p.getRed() < 120 && p.getBlue() > 100)
            {
                ++s.pixels;
                // The comparison is strict, so `topColumn` is the leftmost pixel in the topmost
                // row, the first one the row-by-row scan meets.
                if (y < s.top)
                {
                    s.top = y;
                    s.topColumn = x;
                }
                s.bottom = juce::jmax (s.bottom, y);
            }
        }

    return s;
}
} // namespace

TEST (DrawWaveformTest, ASilentResponseIsAFlatLineThroughTheMiddle)
{
    DrawWaveformComponent view;
    view.setSize (700, 100);
    // With no record shown, the view draws no curve at all.
    EXPECT_EQ (curvePixels (view.createComponentSnapshot (view.getLocalBounds())).pixels, 0) << "nothing before data";

    auto silent = irtest::zeroRecord();
    view.showIR (*silent);
    const auto s = curvePixels (view.createComponentSnapshot (view.getLocalBounds()));

    // A zero response draws across the 700 px width as more than 600 pixels, all in rows 45 to 51
    // around the middle of the 100 px height.
    EXPECT_GT (s.pixels, 600);
    EXPECT_GE (s.top, 45);
    EXPECT_LE (s.bottom, 51);
}

TEST (DrawWaveformTest, TheCurvePeaksAtTheImpulseAndRestsOnTheZeroLine)
{
    DrawWaveformComponent view;
    view.setSize (700, 100);

    struct Case
    {
        int frame;
        float value;
        bool peakAtTop;
    };
    // One case peaks upwards at frame 100, the other downwards at frame 300. `irSampleCount - 1 -
    // frame` puts each frame at its reversed position in the record.
    for (auto c : { Case { 100, 1.0f, true }, Case { 300, -0.5f, false } })
    {
        auto record = irtest::zeroRecord();
        record->samples[irSampleCount - 1 - c.frame] = c.value;
        view.showIR (*record);
        const auto s = curvePixels (view.createComponentSnapshot (view.getLocalBounds()));

        // Usable height 96; the impulse's column is x0 + (frame + 1) * dx.
        const double column = 14 + (c.frame + 1) * (672 / 512.0);
        if (c.peakAtTop)
        {
            EXPECT_LE (s.top, 8);
            EXPECT_NEAR (s.topColumn, column, 3.0);
            // With only a positive peak, zero is the lowest value shown, so the flat part lies
            // near the bottom, at row 92 or below.
            EXPECT_GE (s.bottom, 92) << "the rest lies on the zero line at the bottom";
        }
        else
        {
            // With only a negative peak, the zero line moves to the top and the dip reaches row 85
            // or lower.
            EXPECT_LE (s.top, 2) << "the zero line is at the top";
            EXPECT_GE (s.bottom, 85);
        }
    }
}
