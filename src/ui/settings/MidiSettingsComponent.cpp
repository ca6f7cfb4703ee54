/*
 * Lists the system's MIDI input and output ports in two combo boxes and opens the port the user
 * picks in the shared KIV_MIDI_IO transport. fillBox rebuilds a box from the backend's current
 * names and selects the port that is open, matched by name. comboBoxChanged passes the picked name
 * to choose, which fetches the shared transport again, opens the port through openPortByName and
 * reports the outcome with device-change events or a message. After a vanished or unsteady outcome
 * the box is refilled, so it shows the ports there are now.
 */
#include "MidiSettingsComponent.h"
#include "ui/Design.h"

#include "ui/DialogHost.h"
#include "ui/settings/SettingData.h"
#include "ui/settings/SettingsLookAndFeel.h"

namespace
{
// Without a backend both lists come back empty, and the boxes show "(no ports)".
juce::StringArray currentPortNames (bool isInput)
{
    auto backend = ostravel::MidiPortLayer::getBackend();

    if (backend == nullptr)
        return {};

    return isInput ? backend->getInputNames() : backend->getOutputNames();
}

std::unique_ptr<juce::Label> makeCaption (const juce::String& text)
{
    // Right-justified, so the caption text ends next to its box: captions span 8 to 72 and the
    // boxes start at 80.
    auto label = std::make_unique<juce::Label> (text, text);
    label->setFont (juce::Font (Design::Type::caption, juce::Font::plain));
    label->setJustificationType (juce::Justification::centredRight);
    label->setColour (juce::Label::textColourId, Design::colour (*label, Design::dialogTextColourId));
    label->setEditable (false, false, false);
    return label;
}
} // namespace

MidiSettingsComponent::MidiSettingsComponent (SettingData* settingsToUse)
    : midiIO (ostravel::KIV_MIDI_IO_Manager::getOrCreate()),
      settings (settingsToUse)
{
    inputBox = std::make_unique<juce::ComboBox> ("input");
    outputBox = std::make_unique<juce::ComboBox> ("output");

    for (auto* box : { inputBox.get(), outputBox.get() })
    {
        box->setEditableText (false);
        box->setJustificationType (juce::Justification::centredLeft);
        box->setTextWhenNothingSelected ("(none)");
        box->setTextWhenNoChoicesAvailable ("(no ports)");
        box->addListener (this);
    }

    inputBox->setTitle ("MIDI input port");
    outputBox->setTitle ("MIDI output port");

    inputLabel = makeCaption ("input");
    outputLabel = makeCaption ("output");

    addAndMakeVisible (*inputLabel);
    addAndMakeVisible (*outputLabel);
    addAndMakeVisible (*inputBox);
    addAndMakeVisible (*outputBox);

    fillBox (*inputBox, true);
    fillBox (*outputBox, false);
}

MidiSettingsComponent::~MidiSettingsComponent() = default;

void MidiSettingsComponent::fillBox (juce::ComboBox& box, bool isInput)
{
    const auto names = currentPortNames (isInput);
    // Items are cleared and selected without notification, so refilling never reaches
    // comboBoxChanged and never reopens a port.
    box.clear (juce::dontSendNotification);

    for (int i = 0; i < names.size(); ++i)
        box.addItem (names[i], i + 1);

    // Without a transport the names are listed, but none is selected.
    if (midiIO == nullptr)
        return;

    // The transport's index belongs to the list it saw when it opened the port,
    // which need not be this one; its name is what identifies the port.
    const auto info = isInput ? midiIO->getInputInfo() : midiIO->getOutputInfo();

    if (info.isOpen)
    {
        const auto index = names.indexOf (info.name);

        if (index >= 0)
            box.setSelectedItemIndex (index, juce::dontSendNotification);
    }
}

// At most three attempts. A port that the transport reports as not open also counts as opened, so
// the caller announces the transport's state as it is.
MidiSettingsComponent::Outcome MidiSettingsComponent::openPortByName (ostravel::KIV_MIDI_IO& io, bool isInput,
                                                                      const juce::String& name,
                                                                      ostravel::KIV_MIDI_IO::Listener* listener)
{
    // The transport reads the list again when it opens; should a port come or go
    // between that and our look-up, it opens some other port. That is seen from the
    // name it reports and the look-up is made once more.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        // The name is looked up again on every attempt, because the list may have shifted since
        // the last one.
        const auto index = currentPortNames (isInput).indexOf (name);

        if (index < 0)
            return Outcome::vanished;

        if (isInput)
            io.setMidiInput (index, listener);
        else
            io.setMidiOutput (index);

        const auto info = isInput ? io.getInputInfo() : io.getOutputInfo();

        // A port that opened under a different name means the list moved in between, and the loop
        // tries again.
        if (! info.isOpen || info.name == name)
            return Outcome::opened;
    }

    // After three mismatches the direction is closed, so no port other than the chosen one is left
    // open.
    if (isInput)
        io.setMidiInput (-1, listener);
    else
        io.setMidiOutput (-1);

    return Outcome::unsteady;
}

void MidiSettingsComponent::choose (bool isInput, const juce::String& name)
{
    // The transport may have been deleted while the window stayed open (quitting).
    midiIO = ostravel::KIV_MIDI_IO_Manager::sharedMidiIO;

    // An empty name, as with nothing selected, and a missing transport both leave the ports as
    // they are.
    if (midiIO == nullptr || name.isEmpty())
        return;

    // The input's listener comes from the settings and may be null.
    auto* listener = settings != nullptr ? settings->inputListener : nullptr;
    const auto outcome = openPortByName (*midiIO, isInput, name, listener);
    const auto direction = juce::String (isInput ? "input" : "output");

    switch (outcome)
    {
        case Outcome::opened:
            // Said even when the port would not open: the listeners look at the
            // transport's state, as after an automatic connection.
            midiIO->sendDeviceChangeEvent (true, isInput);
            return;

        case Outcome::vanished:
            DialogHost::get().showMessage ("MIDI Settings",
                                           "The MIDI " + direction + " \"" + name + "\" is no longer available. The list now shows the ports there are.",
                                           "OK");
            break;

        case Outcome::unsteady:
            // The direction was closed in openPortByName, so the listeners are told it is no
            // longer connected.
            midiIO->sendDeviceChangeEvent (false, isInput);
            DialogHost::get().showMessage ("MIDI Settings",
                                           "The MIDI " + direction + " \"" + name + "\" could not be opened because the ports kept changing. Please choose it again.",
                                           "OK");
            break;
    }

    // Reached only after a vanished or unsteady outcome; the refill drops the stale name and shows
    // which port, if any, is open.
    fillBox (isInput ? *inputBox : *outputBox, isInput);
}

void MidiSettingsComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box == inputBox.get())
        choose (true, inputBox->getText());
    else if (box == outputBox.get())
        choose (false, outputBox->getText());
}

void MidiSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (Design::colour (*this, Design::panelColourId));
}

void MidiSettingsComponent::resized()
{
    inputLabel->setBounds (8, 8, 64, 24);
    outputLabel->setBounds (8, 40, 64, 24);
    // The boxes stretch with the page and leave a 13-pixel margin on the right.
    inputBox->setBounds (80, 8, getWidth() - 93, 24);
    outputBox->setBounds (80, 40, getWidth() - 93, 24);
}
