/*
 * Builds the content of the "Restore the whole unit" dialog. It shows a heading, where and with
 * what firmware the file was read, any notes from the reader, four part toggles that all start
 * ticked, and Restore and Cancel buttons. Each toggle click runs partsChanged, which enables
 * Restore only while getParts reports some part ticked. The Restore click checks this again before
 * calling onRestore. The size is fixed at 560 by 300.
 */
#include "UnitRestoreComponent.h"

#include "ui/Design.h"

UnitRestoreComponent::UnitRestoreComponent (const juce::File& file, const UnitFile::ReadResult& read)
{
    const auto& c = read.contents;
    // createdMs is read as milliseconds since the epoch and shown in local time as day, short
    // month name, year and 24-hour time.
    const auto made = juce::Time (c.createdMs).formatted ("%d %b %Y, %H:%M");
    // A version of 0 is shown as "unknown firmware" rather than as "firmware 0".
    const auto firmware = c.firmwareVersion != 0 ? "firmware " + juce::String (c.firmwareVersion) : juce::String ("unknown firmware");

    heading.setText ("Restore the unit from " + Design::quoted (file.getFileName()), juce::dontSendNotification);
    heading.setFont (juce::Font (Design::Type::caption, juce::Font::bold));

    auto text = "Read from a unit with " + firmware + " on " + made + ".";

    for (const auto& n : read.notes)
        text << "\n" << n;

    details.setText (text, juce::dontSendNotification);
    details.setFont (juce::Font (Design::Type::small));
    details.setJustificationType (juce::Justification::topLeft);

    note.setText ("The unit as it is now is saved to the Backups folder first. Each part is checked on the unit after it is written.",
                  juce::dontSendNotification);
    note.setFont (juce::Font (Design::Type::small));
    note.setJustificationType (juce::Justification::topLeft);

    for (auto* label : { &heading, &details, &note })
    {
        label->setColour (juce::Label::textColourId, Design::colour (*this, Design::dialogTextColourId));
        addAndMakeVisible (*label);
    }

    for (auto* toggle : { &presets, &irs, &settings, &table })
    {
        toggle->setToggleState (true, juce::dontSendNotification);
        toggle->setColour (juce::ToggleButton::textColourId, Design::colour (*this, Design::dialogTextColourId));
        toggle->setColour (juce::ToggleButton::tickColourId, Design::colour (*this, Design::accentColourId));
        toggle->onClick = [this] { partsChanged(); };
        addAndMakeVisible (*toggle);
    }

    restoreButton.onClick = [this] {
        const auto parts = getParts();

        // Restore is disabled when nothing is ticked, but the click still checks any() before
        // calling.
        if (parts.any() && onRestore != nullptr)
            onRestore (parts);
    };
    cancelButton.onClick = [this] {
        if (onCancelled != nullptr)
            onCancelled();
    };
    addAndMakeVisible (restoreButton);
    addAndMakeVisible (cancelButton);

    setTitle ("Restore the whole unit");
    setSize (560, 300);
}

UnitTransfer::Parts UnitRestoreComponent::getParts() const
{
    // Built by brace initialisation, so this order (presets, IRs, settings, table) must follow the
    // order of the Parts members.
    return { presets.getToggleState(), irs.getToggleState(), settings.getToggleState(), table.getToggleState() };
}

void UnitRestoreComponent::partsChanged()
{
    // Nothing ticked, nothing to do.
    restoreButton.setEnabled (getParts().any());
}

void UnitRestoreComponent::paint (juce::Graphics& g)
{
    g.fillAll (Design::colour (*this, Design::windowColourId));
}

void UnitRestoreComponent::resized()
{
    auto area = getLocalBounds().reduced (16, 12);
    heading.setBounds (area.removeFromTop (26));
    // Notes add lines to the details, and the box doubles to 52 pixels then; any number of notes
    // still gets 52.
    details.setBounds (area.removeFromTop (details.getText().contains ("\n") ? 52 : 26));
    area.removeFromTop (6);

    for (auto* toggle : { &presets, &irs, &settings, &table })
        toggle->setBounds (area.removeFromTop (30));

    area.removeFromTop (6);
    auto buttons = area.removeFromBottom (30);
    cancelButton.setBounds (buttons.removeFromRight (110));
    buttons.removeFromRight (10);
    restoreButton.setBounds (buttons.removeFromRight (110));
    // The note takes whatever height is left between the toggles and the buttons.
    note.setBounds (area);
}
