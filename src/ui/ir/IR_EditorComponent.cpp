/*
 * An editor window for the cabinet impulse-response slots: each slot has a button that selects it,
 * a volume knob and a gain label. Selecting a slot shows its name and waveform and sends the slot
 * number to the unit; "replace" imports a wav file into the selected slot and "reset" drops its
 * user response. Volumes are asked of the unit when the editor opens, and the knobs stay disabled
 * until that answer arrives. pendingVolumeWrites counts writes still unanswered, so that while a
 * knob turns only the last answer moves the knobs. openIREditor builds the editor, selects the
 * slot the table names and launches the window.
 */
#include "IR_EditorComponent.h"
#include "ui/Design.h"

#include "ir/IRConversion.h"
#include "ir/IRListFile.h"
#include "protocol/KivMidiTransmission.h"
#include "ui/DialogHost.h"
#include "ui/effects/EffectBlocks.h"
#include "ui/widgets/Pictures.h"

#include <algorithm>
#include <cstring>

namespace
{
// Looked up in the table to find the cabinet entry, and sent as the controller number when the
// table has no such entry.
constexpr int cabModeControl = 71;
constexpr float initialVolume = 6.0f;
// Caps both the volumes received from the unit and the volumes sent to it.
constexpr int maxVolume = 100;

const juce::Colour cabColour = juce::Colours::chocolate;
const juce::Colour cabOnColour { 0xffdd6b0a };
const juce::Colour cabSelectedColour { 0xff005bb6 };

// Column centres as fractions of the width; slots 0 to 3 form the upper row and slots 4 and up the
// lower row, in the same columns.
constexpr float knobX[] = { 0.2075f, 0.4538f, 0.7f, 0.9513f };
constexpr float cabX[] = { 0.0875f, 0.3338f, 0.58f, 0.8313f };

void styleLabel (juce::Label& label, const juce::String& name, const juce::String& text)
{
    label.setName (name);
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (Design::Type::caption, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, Design::colour (label, Design::dialogTextColourId));
    label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour (juce::TextEditor::backgroundColourId, Design::colour (label, Design::editingColourId));
    label.setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    label.setColour (juce::Label::backgroundWhenEditingColourId, Design::colour (label, Design::editingColourId));
}

void styleCabButton (juce::TextButton& b)
{
    b.setColour (juce::TextButton::buttonColourId, cabColour);
    b.setColour (juce::TextButton::buttonOnColourId, cabOnColour);
    b.setColour (juce::TextButton::textColourOffId, Design::colour (b, Design::dialogTextColourId));
    b.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}

juce::Rectangle<int> centred (float cx, float cy, float w, float h)
{
    return juce::Rectangle<float> (w, h).withCentre ({ cx, cy }).toNearestInt();
}

juce::Rectangle<int> rect (float x, float y, float w, float h)
{
    return juce::Rectangle<float> (x, y, w, h).toNearestInt();
}
} // namespace

IR_EditorComponent::IR_EditorComponent()
{
    resetButton.setName ("resetButton");
    resetButton.setButtonText (TRANS ("reset"));
    resetButton.setColour (juce::TextButton::buttonColourId, juce::Colours::brown);
    resetButton.setColour (juce::TextButton::textColourOffId, Design::colour (*this, Design::dialogTextColourId));

    replaceButton.setName ("replaceButton");
    replaceButton.setButtonText (TRANS ("replace"));
    replaceButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff9e9e4e));
    replaceButton.setColour (juce::TextButton::textColourOffId, Design::colour (*this, Design::dialogTextColourId));

    const auto strip = Pictures::get ("knob_ir_volume.png");

    for (int i = 0; i < irSlotCount; ++i)
    {
        auto& b = cabButtons[(size_t) i];
        b.setName (i == 0 ? "cabTypeButton0" : "0");
        b.setButtonText (TRANS ("load"));
        styleCabButton (b);

        // A slot with a built-in response shows its name; any other slot keeps the "load" text.
        if (auto* builtIn = juce::isPositiveAndBelow (i, (int) irList.builtInIRs.size()) ? irList.builtInIRs[(size_t) i].get() : nullptr)
            b.setButtonText (irFieldText (builtIn->displayName));

        b.addListener (this);
        b.addMouseListener (this, false);
        addAndMakeVisible (b);

        auto& label = gainLabels[(size_t) i];
        styleLabel (label, "cabDB0", TRANS ("0.0dB"));
        label.setEditable (false);
        addAndMakeVisible (label);

        auto& knob = volumeKnobs[(size_t) i];
        knob.setName ("cabSlider0");
        EffectBlocks::configureKnob (knob, 100.0, 0.1);
        knob.stripImage = std::make_unique<juce::Image> (strip);
        knob.addListener (this);
        knob.setSize (strip.getWidth() / 12, strip.getWidth() / 12);
        knob.setSliderValue (initialVolume, false);

        // A notch or a key moves one whole volume (0.12 dB): a tenth changes nothing
        // on the unit. The bubble and the typed value speak in decibels, as the label.
        knob.step = 1.0;
        // The volume scale 0 to 100 maps onto -6 to +6 dB, as gainText does.
        knob.textFromValue = [] (double v) { return gainText ((float) v); };
        knob.valueFromText = [] (const juce::String& typed) -> std::optional<double> {
            // U+2212 becomes an ASCII hyphen so that getDoubleValue reads it as a sign.
            const auto text = typed.trim().replaceCharacter (0x2212, '-');

            // Text with no digit is rejected rather than read as 0.
            if (! text.containsAnyOf ("0123456789"))
                return std::nullopt;

            // The inverse of gainText: typing 1.2 gives (1.2 + 6) / 12 x 100 = 60.
            return (text.getDoubleValue() + 6.0) / 12.0 * 100.0;
        };

        // The unit's volumes are not known yet: a turn now would overwrite all
        // eight of them with the placeholder values.
        knob.setEnabled (false);
        addAndMakeVisible (knob);
    }

    resetButton.addListener (this);
    replaceButton.addListener (this);
    addAndMakeVisible (resetButton);
    addAndMakeVisible (replaceButton);
    addAndMakeVisible (waveform);

    styleLabel (nameLabel, "nameLabel", TRANS ("name"));
    nameLabel.setEditable (true, true, false);
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);

    mixChannels.setTooltip (TRANS ("A stereo file gives its left channel; ticked, its channels mixed"));
    mixChannels.setColour (juce::ToggleButton::textColourId, Design::colour (*this, Design::dialogTextColourId));
    mixChannels.setColour (juce::ToggleButton::tickColourId, Design::colour (*this, Design::accentColourId));
    addAndMakeVisible (mixChannels);

    importReport.setName ("importReport");
    importReport.setFont (juce::Font (Design::Type::small));
    importReport.setJustificationType (juce::Justification::centredLeft);
    importReport.setColour (juce::Label::textColourId, Design::colour (*this, Design::mutedColourId));
    importReport.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (importReport);

    setSize (800, 250);
}

IR_EditorComponent::~IR_EditorComponent()
{
    // Renamings live only in the library until it is saved.
    exportIRList (irList, {});

    // The panel is told once more, so it shows the names as the editor leaves them.
    if (auto* panel = host.get())
        panel->updateCabInfo();
}

void IR_EditorComponent::attachTo (PanelHost& panel)
{
    host = &panel;
}

void IR_EditorComponent::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    for (int i = 0; i < irSlotCount; ++i)
    {
        const int column = i % 4;
        const bool lower = i >= 4;
        // Both knob and label sit in the same column as their slot's button, a little to its
        // right.
        cabButtons[(size_t) i].setBounds (centred (cabX[column] * w, (lower ? 0.408f : 0.124f) * h, 0.15f * w, 0.128f * h));
        volumeKnobs[(size_t) i].setBounds (centred (knobX[column] * w, (lower ? 0.396f : 0.108f) * h, 48.0f, 48.0f));
        gainLabels[(size_t) i].setBounds (centred (knobX[column] * w, (lower ? 0.534f : 0.234f) * h, 90.0f, 25.0f));
    }

    waveform.setBounds (rect (0.0f, 0.58f * h, 0.875f * w, 0.4f * h));
    nameLabel.setBounds (rect (0.6775f * w, 0.612f * h, 0.2f * w, 0.12f * h));
    // Over the waveform where a response's curve has died down: the report along
    // its top, the choice under the name.
    importReport.setBounds (rect (0.2f * w, 0.585f * h, 0.47f * w, 0.07f * h));
    mixChannels.setBounds (rect (0.6775f * w, 0.88f * h, 0.2f * w, 0.1f * h));

    const bool hasUserIR = irList.getUserIR (selectedSlot) != nullptr;
    // A slot with a user response makes room for "reset" by moving "replace" up; "reset" is shown
    // only then.
    replaceButton.setBounds (rect (0.89f * w, (hasUserIR ? 0.62f : 0.716f) * h, 0.1f * w, 0.152f * h));
    resetButton.setBounds (rect (0.89f * w, 0.812f * h, 0.1f * w, 0.152f * h));
    resetButton.setVisible (hasUserIR);
}

void IR_EditorComponent::buttonClicked (juce::Button* b)
{
    for (int i = 0; i < irSlotCount; ++i)
        if (b == &cabButtons[(size_t) i])
            selectSlot (i);

    if (b == &replaceButton)
        chooseFileToReplace();
    else if (b == &resetButton)
        resetSlot();

    // Layout is redone after every click, so the reset button follows the slot now selected.
    resized();
}

void IR_EditorComponent::selectSlot (int slot)
{
    // An out-of-range slot is ignored and nothing is sent.
    if (! juce::isPositiveAndBelow (slot, irSlotCount))
        return;

    // Every button is restyled first, so only this slot keeps the selected colour.
    for (auto& other : cabButtons)
        styleCabButton (other);

    auto& button = cabButtons[(size_t) slot];
    button.setColour (juce::TextButton::buttonOnColourId, cabSelectedColour);
    selectedSlot = slot;
    button.setToggleState (true, juce::dontSendNotification);

    if (const auto* record = irList.getEffectiveIR (slot))
    {
        const auto name = irFieldText (record->displayName);
        button.setButtonText (name);
        nameLabel.setText (name, juce::dontSendNotification);
        // Only a user response can be renamed; a built-in keeps its name.
        nameLabel.setEnabled (irList.getUserIR (slot) != nullptr);
        waveform.showIR (*record);
    }

    // The cabinet answers to whatever number the unit's table gives it now.
    auto* entry = host != nullptr ? host->getTable().findEntryOfControl (cabModeControl) : nullptr;

    // The unit learns the slot as the value of the cabinet controller.
    if (auto* io = ostravel::KIV_MIDI_IO_Manager::getOrCreate())
        io->addControllerEvent (entry != nullptr ? entry->controller : cabModeControl, slot, 0, true);

    // The table takes the slot at once, limited to seven bits, so the panel state agrees with what
    // was just sent.
    if (entry != nullptr)
        entry->value = (juce::uint8) (slot & 0x7f);

    if (auto* panel = host.get())
        panel->updateCabInfo();
}

void IR_EditorComponent::chooseFileToReplace()
{
    // The chooser answers on a later turn of the message loop; by then the editor may
    // be gone (the unit was unplugged and its window closed), or the user may have
    // picked another slot: the file goes to the slot "replace" was pressed for.
    const int slot = selectedSlot;
    // The slot goes into the lambda by value, and the SafePointer turns the call into a no-op once
    // the editor has been deleted.
    DialogHost::get().chooseFile (false, TRANS ("Choose a wav file to load."), "*.wav",
                                  [editor = juce::Component::SafePointer<IR_EditorComponent> (this), slot] (const juce::File& file) {
        if (auto* e = editor.getComponent())
            e->importFile (slot, file);
    });
}

void IR_EditorComponent::importFile (int slot, const juce::File& file)
{
    // An empty file (the chooser was cancelled) or no panel skips the import, but the slot is
    // still selected again.
    if (file != juce::File() && host != nullptr)
    {
        IRImportReport report;
        const auto channels = mixChannels.getToggleState() ? IRChannels::mix : IRChannels::first;
        const bool imported = importIRFile (
            irList, slot, file, [this] (const IRRecord& record, int target) {
                // Each record the import produces is sent to the unit for its target slot; the
                // unit's answer goes to afterIRDataComing.
                host->getProtocol().chooseIR (&IR_EditorComponent::afterIRDataComing, &record, target);
            },
            channels, &report);

        if (imported)
        {
            importReport.setText (file.getFileName() + ": " + report.text, juce::dontSendNotification);
            host->updateCabInfo();
        }
        else
            DialogHost::get().showMessage (TRANS ("I.R. Select"),
                                           TRANS ("\"FILE\" could not be read as audio. The cabinet keeps its impulse response.")
                                               .replace ("FILE", file.getFileName()),
                                           TRANS ("Close"));
    }

    // Selecting the slot again shows whatever it holds now: the new response, or the one it kept.
    selectSlot (slot);
    resized();
}

void IR_EditorComponent::resetSlot()
{
    const int slot = selectedSlot;
    // The library is saved straight away, then the response the slot falls back to is sent and
    // shown.
    irList.removeUserIR (slot);
    exportIRList (irList, {});

    if (host != nullptr)
        host->getProtocol().chooseIR (&IR_EditorComponent::afterIRDataComing, irList.getEffectiveIR (slot), slot);

    selectSlot (slot);
}

void IR_EditorComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    for (int i = 0; i < irSlotCount; ++i)
    {
        // Only a double click on one of the slot buttons counts; the loop returns after the first
        // match.
        if (e.eventComponent != &cabButtons[(size_t) i])
            continue;

        // The clicks have chosen the slot already; a built-in keeps its name.
        if (i == selectedSlot && irList.getUserIR (i) != nullptr)
            nameLabel.showEditor();

        return;
    }
}

void IR_EditorComponent::labelTextChanged (juce::Label* label)
{
    if (label != &nameLabel)
        return;

    auto* record = irList.getEffectiveIR (selectedSlot);

    if (record == nullptr)
        return;

    // The field holds at most 47 bytes of UTF-8; the label shows what was stored, so
    // label, button and main panel never disagree.
    const auto typed = nameLabel.getText();
    setIRField (record->displayName, typed);
    const auto stored = irFieldText (record->displayName);

    // A name cut to fit the field is written back, for example a long typed name shows only its
    // stored part.
    if (stored != typed)
        nameLabel.setText (stored, juce::dontSendNotification);

    auto& button = cabButtons[(size_t) selectedSlot];

    if (button.getButtonText() != stored)
        button.setButtonText (stored);

    if (auto* panel = host.get())
        panel->updateCabInfo();
}

juce::String IR_EditorComponent::gainText (float volume)
{
    // Volume 50 gives "0.0dB", 0 gives "-6.0dB" and 100 gives "6.0dB"; one whole volume is 0.12
    // dB.
    return juce::String::formatted ("%.1fdB", (double) volume / 100.0 * 12.0 - 6.0);
}

void IR_EditorComponent::requestVolumes()
{
    // With no bytes and a count of 0 this asks for the volumes; the answer is handled as a read.
    if (host != nullptr)
        host->getProtocol().sendIRVolume (volumeCallback (false), nullptr, 0);
}

ostravel::KIV_MIDI_IO::Callback IR_EditorComponent::volumeCallback (bool isWrite)
{
    // The flag travels with the callback, so an answer can be told apart as the reply to a write
    // or to a read.
    return [editor = juce::Component::SafePointer<IR_EditorComponent> (this), isWrite] (const DeviceReply& reply) {
        afterMidiDataComing (editor, isWrite, reply);
    };
}

void IR_EditorComponent::afterMidiDataComing (juce::Component::SafePointer<IR_EditorComponent> editor, bool isWrite,
                                               const DeviceReply& reply)
{
    // Runs under the transport's locks: copy, and touch nothing of the editor here.
    const auto* answer = reply.as<Reply::IRVolumes>();

    if (answer == nullptr)
        return;

    // The volumes are copied out of the reply here, and the copy goes to the message thread by
    // value.
    Volumes volumes;
    std::copy (answer->volumes.begin(), answer->volumes.end(), volumes.begin());

    juce::MessageManager::callAsync ([editor, isWrite, volumes] {
        auto* e = editor.getComponent();

        if (e == nullptr)
            return;

        // Example: three quick writes raise the count to 3; the first two answers lower it to 2
        // and 1 and are dropped, and the third brings it to 0 and is applied. The count never goes
        // below 0, and the answer to a read always applies.
        if (isWrite)
            e->pendingVolumeWrites = juce::jmax (0, e->pendingVolumeWrites - 1);

        // While the user turns a knob, answers to earlier writes would pull it back;
        // only the answer to the last write shows.
        if (! isWrite || e->pendingVolumeWrites == 0)
            e->applyVolumes (volumes);
    });
}

void IR_EditorComponent::applyVolumes (const Volumes& volumes)
{
    for (size_t i = 0; i < volumes.size(); ++i)
    {
        const auto v = (juce::uint8) juce::jmin ((int) volumes[i], maxVolume);
        // lastSentVolumes takes what the unit holds, so the next write is compared with the unit's
        // own values.
        lastSentVolumes[i] = v;
        auto& knob = volumeKnobs[i];
        knob.setEnabled (true);

        // A knob at 37.9 already stands for the 37 the unit reports: leave it where
        // the user put it.
        if (volumesKnown && (int) knob.value == v)
            continue;

        gainLabels[i].setText (gainText (v), juce::dontSendNotification);
        knob.setSliderValue (v, false);
    }

    volumesKnown = true;
}

void IR_EditorComponent::imageRotarySliderValueChanged (KivImageRotarySlider* knob)
{
    writeVolumes (knob);
}

void IR_EditorComponent::writeVolumes (KivImageRotarySlider* moved)
{
    // The position of the moved knob among the knobs; a knob that is not among them gives the end,
    // which the next test rejects.
    const auto index = (size_t) std::distance (volumeKnobs.begin(), std::find_if (volumeKnobs.begin(), volumeKnobs.end(), [moved] (auto& k) {
                                                   return &k == moved;
                                               }));

    if (index >= volumeKnobs.size())
        return;

    // Before the unit has answered, the knob is put back at the placeholder and nothing is sent.
    if (! volumesKnown)
    {
        moved->setSliderValue (initialVolume, false);
        return;
    }

    Volumes bytes;

    // A write carries every volume at once, each knob truncated to a whole volume and kept within
    // 0 to 100.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (juce::uint8) juce::jlimit (0, maxVolume, (int) volumeKnobs[i].value);

    // The label shows the knob to the tenth even when nothing is sent.
    gainLabels[index].setText (gainText (moved->value), juce::dontSendNotification);

    // Steps of 0.1 within one whole volume change nothing on the unit.
    if (bytes == lastSentVolumes || host == nullptr)
        return;

    lastSentVolumes = bytes;
    // The count goes up before sending, so the answer never finds it at zero.
    ++pendingVolumeWrites;
    host->getProtocol().sendIRVolume (volumeCallback (true), bytes.data(), 1);
}

juce::Component* openIREditor (PanelHost& panel)
{
    auto editor = std::make_unique<IR_EditorComponent>();
    // The panel is attached first: requestVolumes and the selection below both go through it.
    editor->attachTo (panel);
    editor->requestVolumes();

    const auto* entry = panel.getTable().findEntryOfControl (cabModeControl);
    // With no cabinet entry in the table, slot 0 is taken; a value beyond the slots leaves none
    // selected.
    const int slot = entry != nullptr ? entry->value : 0;

    if (slot < irSlotCount)
    {
        editor->selectedSlot = slot;
        // Going through buttonClicked selects the slot the same way a press does, sending it to
        // the unit and redoing the layout.
        editor->buttonClicked (&editor->cabButtons[(size_t) slot]);
    }

    // Every button takes the name of its slot's current response, user or built-in.
    for (int i = 0; i < irSlotCount; ++i)
        if (const auto* record = irList.getEffectiveIR (i))
            editor->cabButtons[(size_t) i].setButtonText (irFieldText (record->displayName));

    editor->resized();

    DialogHost::WindowOptions options;
    options.title = "I.R. Select";
    options.background = Design::colour (*editor, Design::windowColourId);
    options.resizable = true;
    options.escapeCloses = true;
    options.nativeTitleBar = true;

    return DialogHost::get().launchDialog (std::move (editor), options, {});
}
