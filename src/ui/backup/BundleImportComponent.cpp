/*
 * Builds the content of the "Import bundle" dialog, with one row for each impulse response the
 * bundle carries. Each row has a list of the unit's cabinet slots, and the list starts on the slot
 * proposed for that response. Any change to a list runs choicesChanged. It rebuilds getChoices
 * from the lists and asks getConflict whether two different responses share a slot, and "Next" is
 * enabled only when none do. The only state kept besides the controls is the responses map, used
 * for comparing samples. The window's height is fixed at construction from the measured details
 * text and the row count, and resized lays out the same pieces in the same order.
 */
#include "BundleImportComponent.h"

#include "ui/Design.h"

#include <cmath>
#include <iterator>

namespace
{
juce::String shownName (const IRRecord& record)
{
    // The name as the rows and the conflict line show it, with surrounding spaces trimmed.
    return irFieldText (record.displayName).trim();
}

// Slots are numbered from 1 wherever the user sees them.
juce::String cabinetText (int slot)
{
    return "Cabinet " + juce::String (slot + 1);
}

juce::Font detailsFont()
{
    // Used both by the details label and by detailsHeight, so the measured height matches the text
    // as drawn; changing one without the other clips or pads the text.
    return juce::Font (Design::Type::small + 1.0f);
}
} // namespace

BundleImportComponent::BundleImportComponent (const juce::String& fileName, const UnitFile::ReadResult& read, const IR_DataList& library,
                                              const std::vector<PresetFile::Dump>& unitPresets)
    : responses (read.contents.irs)
{
    const auto& bundle = read.contents;
    const auto textColour = Design::colour (*this, Design::dialogTextColourId);

    heading.setText ("Import " + Design::quoted (fileName), juce::dontSendNotification);
    heading.setFont (juce::Font (Design::Type::caption, juce::Font::bold));

    // Exactly one preset gets the singular text; any other count, 0 included, gets the plural one.
    const int presetCount = (int) bundle.presets.size();
    auto text = presetCount == 1 ? juce::String ("1 preset and the impulse response of its cabinet. The response goes to the slot chosen for it,"
                                                 " and the preset is set to use it there.")
                                 : juce::String (presetCount) + " presets and the impulse responses of their cabinets. Each response goes to the slot"
                                                                " chosen for it, and the presets are set to use it there.";

    // Each note from the reader goes on its own line, and detailsHeight measures these lines when
    // the window is sized.
    for (const auto& n : read.notes)
        text << "\n" << n;

    details.setText (text, juce::dontSendNotification);
    details.setFont (detailsFont());
    details.setJustificationType (juce::Justification::topLeft);
    details.setBorderSize ({});

    // Stays empty until choicesChanged fills it, so the line shows nothing while the choices can
    // be taken.
    conflict.setFont (juce::Font (Design::Type::small + 1.0f));
    conflict.setJustificationType (juce::Justification::centredLeft);
    conflict.setBorderSize ({});
    conflict.setColour (juce::Label::textColourId, Design::colour (*this, Design::warningColourId));
    addAndMakeVisible (conflict);

    for (auto* label : { &heading, &details })
    {
        label->setColour (juce::Label::textColourId, textColour);
        addAndMakeVisible (*label);
    }

    // Maps bundle slots to a proposed choice; a bundle slot missing from it starts on its own
    // number (see below).
    const auto proposed = PresetBundle::proposeSlots (bundle, library, unitPresets);

    // The names the slots hold now, once: every list shows the same unit.
    std::array<juce::String, irSlotCount> slotTexts;
    // Whether each unit slot counts as free; a slot is marked "(free)" only when it does not
    // already hold the response.
    std::array<bool, irSlotCount> free {};

    for (int s = 0; s < irSlotCount; ++s)
    {
        const auto* held = library.getEffectiveIR (s);
        slotTexts[(size_t) s] = cabinetText (s) + (held != nullptr ? ": " + shownName (*held) : juce::String());
        free[(size_t) s] = PresetBundle::isFreeSlot (s, library, unitPresets);
    }

    // Rows follow the map's key order, so they run by ascending bundle slot.
    for (const auto& [slot, record] : bundle.irs)
    {
        auto row = std::make_unique<Row>();
        row->bundleSlot = slot;

        row->name.setText (shownName (record), juce::dontSendNotification);
        row->name.setFont (juce::Font (Design::Type::caption));
        row->name.setColour (juce::Label::textColourId, textColour);
        row->name.setBorderSize ({});
        row->name.setMinimumHorizontalScale (0.8f);
        addAndMakeVisible (row->name);

        for (int s = 0; s < irSlotCount; ++s)
        {
            const auto* held = library.getEffectiveIR (s);
            // Compared by samples, so a slot holding the same response under another name still
            // counts as holding it.
            const bool same = held != nullptr && PresetBundle::sameSamples (*held, record);
            row->holdsItAlready[(size_t) s] = same;
            // Item ids are slot + 1 because a ComboBox id of 0 means no selection. "(holds it
            // already)" takes precedence over "(free)"; for example, slot 2 holding identical
            // samples reads "Cabinet 3: <name> (holds it already)" with id 3.
            row->slots.addItem (slotTexts[(size_t) s] + (same ? " (holds it already)" : free[(size_t) s] ? " (free)" : ""), s + 1);
        }

        const auto choice = proposed.find (slot);
        // Without a proposal the row starts on the slot number it had in the bundle: bundle slot 5
        // starts on id 6, "Cabinet 6".
        row->slots.setSelectedId ((choice != proposed.end() ? choice->second.target : slot) + 1, juce::dontSendNotification);
        row->slots.setTitle ("Slot for " + shownName (record));
        row->slots.setColour (juce::ComboBox::backgroundColourId, Design::colour (*this, Design::panelColourId));
        row->slots.setColour (juce::ComboBox::textColourId, Design::colour (*this, Design::captionColourId));
        row->slots.setColour (juce::ComboBox::outlineColourId, Design::colour (*this, Design::mutedColourId));
        row->slots.setColour (juce::ComboBox::arrowColourId, Design::colour (*this, Design::captionColourId));
        row->slots.setColour (juce::ComboBox::focusedOutlineColourId, Design::colour (*this, Design::accentColourId));
        // Any list change re-checks every row, since a collision involves two of them.
        row->slots.onChange = [this] { choicesChanged(); };
        addAndMakeVisible (row->slots);

        rows.push_back (std::move (row));
    }

    nextButton.onClick = [this] {
        // The conflict is checked again on the click rather than relying on the button's enabled
        // state alone.
        if (getConflict().isEmpty() && onNext != nullptr)
            onNext (getChoices());
    };
    cancelButton.onClick = [this] {
        if (onCancelled != nullptr)
            onCancelled();
    };
    addAndMakeVisible (nextButton);
    addAndMakeVisible (cancelButton);

    setTitle ("Import bundle");
    // The height adds what resized takes away: margins, the 26-pixel heading, the measured
    // details, a 10-pixel gap, each row with its gap, the 24-pixel conflict line, 10 spare pixels
    // and the 30-pixel buttons. With two rows this is 204 plus the details height.
    setSize (width, margin + 26 + detailsHeight() + 10 + (int) rows.size() * (rowHeight + rowGap) + 24 + 10 + 30 + margin);
    // Run once so the conflict line and "Next" reflect the proposed slots before the window is
    // shown.
    choicesChanged();
}

BundleImportComponent::~BundleImportComponent() = default;

std::map<int, PresetBundle::SlotChoice> BundleImportComponent::getChoices() const
{
    std::map<int, PresetBundle::SlotChoice> choices;

    for (const auto& row : rows)
    {
        // An id of 0 (nothing selected) would give -1; jlimit maps it to slot 0, which also keeps
        // the holdsItAlready index in range.
        const int target = juce::jlimit (0, irSlotCount - 1, row->slots.getSelectedId() - 1);
        // The flag is false only when the target slot already holds identical samples, since then
        // nothing needs sending.
        choices[row->bundleSlot] = { target, ! row->holdsItAlready[(size_t) target] };
    }

    return choices;
}

juce::String BundleImportComponent::getConflict() const
{
    const auto choices = getChoices();

    // The same response twice may share a slot: it sounds the same to every preset.
    for (auto a = choices.begin(); a != choices.end(); ++a)
        for (auto b = std::next (a); b != choices.end(); ++b)
            if (a->second.target == b->second.target && ! PresetBundle::sameSamples (responses.at (a->first), responses.at (b->first)))
                return Design::quoted (shownName (responses.at (a->first))) + " and " + Design::quoted (shownName (responses.at (b->first)))
                       + " cannot both go to " + cabinetText (a->second.target) + ": choose another slot for one of them.";

    // Only the first colliding pair in bundle-slot order is named, even when three responses share
    // one slot.
    return {};
}

void BundleImportComponent::choicesChanged()
{
    const auto why = getConflict();
    conflict.setText (why, juce::dontSendNotification);
    nextButton.setEnabled (why.isEmpty());
}

int BundleImportComponent::detailsHeight() const
{
    juce::AttributedString text;
    // Measured with the same font and the same width the label gets in resized, which is the
    // window width less both margins.
    text.append (details.getText(), detailsFont());
    text.setWordWrap (juce::AttributedString::byWord);

    juce::TextLayout layout;
    layout.createLayout (text, (float) (width - 2 * margin));
    // Rounded up and padded by 4 pixels so rounding cannot clip the last line; the constructor and
    // resized both rely on this value.
    return (int) std::ceil (layout.getHeight()) + 4;
}

void BundleImportComponent::paint (juce::Graphics& g)
{
    g.fillAll (Design::colour (*this, Design::windowColourId));
}

void BundleImportComponent::resized()
{
    auto area = getLocalBounds().reduced (margin);
    heading.setBounds (area.removeFromTop (26));
    details.setBounds (area.removeFromTop (detailsHeight()));
    area.removeFromTop (10);

    for (auto& row : rows)
    {
        auto line = area.removeFromTop (rowHeight);
        area.removeFromTop (rowGap);
        row->name.setBounds (line.removeFromLeft (nameWidth));
        line.removeFromLeft (10);
        row->slots.setBounds (line);
    }

    conflict.setBounds (area.removeFromTop (24));

    // The buttons are taken from the bottom, so any spare height falls between the conflict line
    // and the buttons.
    auto buttons = area.removeFromBottom (30);
    // Cancel sits at the right edge, with Next 10 pixels to its left.
    cancelButton.setBounds (buttons.removeFromRight (110));
    buttons.removeFromRight (10);
    nextButton.setBounds (buttons.removeFromRight (110));
}
