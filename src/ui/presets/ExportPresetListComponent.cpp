/*
 * Builds the export dialog: a scrolling grid of 128 preset buttons whose selection is kept in a
 * byte array and shown by text colour, plus Select All, Deselect All and Export. Export either
 * writes into a chosen folder, as one whole-set file when all 128 are selected and one file per
 * preset otherwise, or writes one bundle with the selected presets and their impulse responses.
 * Both paths run through asynchronous DialogHost choosers holding a SafePointer, since the dialog
 * may be gone when the callback runs. On success they build the summary, call onExported, then
 * show it.
 */
#include "ExportPresetListComponent.h"
#include "ui/Design.h"

#include "PresetListComponent.h"
#include "backup/PresetBundle.h"
#include "ir/IRData.h"
#include "presets/PresetFile.h"
#include "protocol/KivMidiTransmission.h"
#include "ui/DialogHost.h"

namespace
{
const juce::Colour commandText { 0xff00002e };
const juce::Colour selectedText { 0xff037afe };
const juce::Colour unselectedText { 0xff000000 };

// The dialog window's own colour, so the strip above the grid reads as part of it.
void paintDialogBackground (juce::Graphics& g, const juce::Component& c)
{
    g.fillAll (Design::colour (c, Design::windowColourId));
}

constexpr int toggleRowHeight = 32;
} // namespace

ExportPresetListComponent::ExportPresetListComponent (const juce::StringArray& entries, PresetData* presets)
    : source (presets),
      names (entries)
{
    look.setTypeface (Design::typeface());

    viewport.setViewedComponent (&grid, false);
    addAndMakeVisible (viewport);
    // addPresetButtons returns the column width, which getPreferredSize and resized use later.
    columnWidth = addPresetButtons (buttons, grid, names, this, rowHeight, margin);

    // Light buttons here: the selection is shown by the text colour, which must read
    // on the button in both states.
    for (auto* b : buttons)
    {
        // Clicks do not toggle by themselves; buttonClicked flips the selection through
        // setSelected, which keeps the array and the button state in step.
        b->setClickingTogglesState (false);
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffdde4ea));
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffc4ddf7));
        b->setColour (juce::TextButton::textColourOffId, unselectedText);
        b->setColour (juce::TextButton::textColourOnId, unselectedText);
    }

    const auto commandBackground = Design::colour (*this, Design::accentColourId);

    for (auto* b : { &exportButton, &selectAllButton, &deselectAllButton })
    {
        b->setColour (juce::TextButton::buttonColourId, commandBackground);
        b->setColour (juce::TextButton::buttonOnColourId, commandBackground);
        b->setColour (juce::TextButton::textColourOffId, commandText);
        b->setColour (juce::TextButton::textColourOnId, commandText);
        b->setLookAndFeel (&look);
        b->setWantsKeyboardFocus (true);
        b->addListener (this);
        addAndMakeVisible (b);
    }

    // Nothing is selected at first, so Export starts disabled.
    exportButton.setEnabled (false);

    withResponsesToggle.setColour (juce::ToggleButton::textColourId, Design::colour (*this, Design::dialogTextColourId));
    withResponsesToggle.setColour (juce::ToggleButton::tickColourId, Design::colour (*this, Design::accentColourId));
    withResponsesToggle.setColour (juce::ToggleButton::tickDisabledColourId, Design::colour (*this, Design::mutedColourId));
    withResponsesToggle.setTooltip ("One bundle file with the selected presets and the impulse responses their cabinets use");
    withResponsesToggle.setWantsKeyboardFocus (true);
    addAndMakeVisible (withResponsesToggle);

    const auto size = getPreferredSize();
    setSize (size.x, size.y);
}

ExportPresetListComponent::~ExportPresetListComponent()
{
    for (auto* b : { &exportButton, &selectAllButton, &deselectAllButton })
        b->setLookAndFeel (nullptr);
}

// Height is a third of 32 rows plus the toggle row. With the defaults, (30*32+4)/3 = 321, plus 32
// gives 353 pixels. Width is never below 490.
juce::Point<int> ExportPresetListComponent::getPreferredSize() const
{
    // Wide enough for the three commands even when every name is short.
    return { juce::jmax (490, margin + 4 * columnWidth + sideSpace), (rowHeight * 32 + margin) / 3 + toggleRowHeight };
}

void ExportPresetListComponent::paint (juce::Graphics& g)
{
    paintDialogBackground (g, *this);
}

void ExportPresetListComponent::resized()
{
    selectAllButton.setBounds (10, 5, 150, 30);
    deselectAllButton.setBounds (170, 5, 150, 30);
    exportButton.setBounds (330, 5, 150, 30);
    withResponsesToggle.setBounds (10, 40, 470, toggleRowHeight - 6);

    const auto gridTop = 40 + toggleRowHeight;
    // The scroll position is saved and restored around the relayout, so resizing does not jump the
    // grid back to the top.
    const auto top = viewport.getViewPosition();
    viewport.setBounds (0, gridTop, getWidth(), juce::jmax (0, getHeight() - gridTop));
    layoutPresetButtons (buttons, columnWidth, rowHeight, margin);
    viewport.setViewPosition (top);
}

int ExportPresetListComponent::getNumSelected() const
{
    int n = 0;
    for (auto s : selected)
        n += s != 0 ? 1 : 0;
    return n;
}

void ExportPresetListComponent::setSelected (int index, bool shouldBeSelected)
{
    // Entries hold only 0 or 1; getNumSelected counts the non-zero ones.
    selected[index] = shouldBeSelected ? 1 : 0;

    auto* b = buttons[index];
    const auto colour = shouldBeSelected ? selectedText : unselectedText;
    b->setColour (juce::TextButton::textColourOffId, colour);
    b->setColour (juce::TextButton::textColourOnId, colour);
    b->setToggleState (shouldBeSelected, juce::dontSendNotification);
}

void ExportPresetListComponent::buttonClicked (juce::Button* button)
{
    if (button == &selectAllButton || button == &deselectAllButton)
    {
        for (int i = 0; i < 128; ++i)
            setSelected (i, button == &selectAllButton);
    }
    else if (button == &exportButton)
    {
        if (withResponsesToggle.getToggleState())
            chooseFileAndExportBundle();
        else
            chooseFolderAndExport();

        // Exporting leaves the selection unchanged, so the Export button's enabled state needs no
        // update.
        return;
    }
    else
    {
        // Preset buttons are told apart by their name, a number from 1 to 128. Any other name
        // parses outside that range and is ignored.
        const int number = button->getName().getIntValue();

        if (number < 1 || number > 128)
            return;

        setSelected (number - 1, selected[number - 1] == 0);
    }

    // After any selection change, Export is enabled only while at least one preset is selected.
    exportButton.setEnabled (getNumSelected() > 0);
}

void ExportPresetListComponent::chooseFolderAndExport()
{
    juce::Component::SafePointer<ExportPresetListComponent> self (this);

    DialogHost::get().chooseFolder ("Export the Preset data.", PresetFile::pattern, [self] (const juce::File& folder) {
        // A cancelled chooser leaves the dialog open for another try.
        if (self == nullptr || folder == juce::File())
            return;

        // exportTo returns the paths that failed; an empty list means every file was written.
        const auto failed = self->exportTo (folder);

        if (! failed.isEmpty())
        {
            DialogHost::get().showMessage ("Export preset",
                                           "These files could not be written:\n" + failed.joinIntoString ("\n"), "OK");
            return;
        }

        // Said before the window goes, which takes this component with it.
        const auto done = self->describeExport (folder);

        if (self->onExported != nullptr)
            self->onExported();

        DialogHost::get().showMessage ("Export preset", done, "OK");
    });
}

juce::String ExportPresetListComponent::describeExport (const juce::File& folder) const
{
    const int count = getNumSelected();
    // With all 128 selected, exportTo writes one whole-set file, so the message names that file
    // instead of the folder.
    const auto where = count == 128 ? folder.getChildFile (PresetFile::wholeSetFileName) : folder;

    return "Exported " + juce::String (count) + (count == 1 ? " preset" : " presets") + " to "
           + where.getFullPathName();
}

juce::StringArray ExportPresetListComponent::exportTo (const juce::File& folder)
{
    juce::StringArray failed;

    // Without preset data nothing is written and no failure is reported.
    if (source == nullptr)
        return failed;

    // A full selection replaces 128 single files with one whole-set file.
    if (getNumSelected() == 128)
    {
        const auto file = folder.getChildFile (PresetFile::wholeSetFileName);

        if (! PresetFile::writeWholeSet (file, *source))
            failed.add (file.getFullPathName());

        return failed;
    }

    for (int i = 0; i < 128; ++i)
    {
        if (selected[i] == 0)
            continue;

        // Each single file is named from the preset's list entry plus the preset extension. A
        // failed write is recorded and the loop goes on with the rest.
        const auto file = folder.getChildFile (PresetFile::fileNameFor (names[i]) + PresetFile::extension);

        if (! PresetFile::writeSingle (file, PresetFile::copyDump (*source, i)))
            failed.add (file.getFullPathName());
    }

    return failed;
}

//==============================================================================
UnitFile::Contents ExportPresetListComponent::makeBundle() const
{
    std::vector<PresetFile::Preset> presets;

    if (source != nullptr)
        for (int i = 0; i < 128; ++i)
            if (selected[i] != 0)
                presets.push_back ({ i, PresetFile::copyDump (*source, i) });

    // The bundle also takes irList and the firmware version loaded from KivMidiTransmission at
    // this moment.
    return PresetBundle::make (presets, irList, KivMidiTransmission::firmwareVersion.load());
}

bool ExportPresetListComponent::exportBundleTo (const juce::File& file, juce::String* problem)
{
    const auto bundle = makeBundle();

    // An empty selection, or missing preset data, leaves the bundle without presets, and that is
    // refused before anything is written.
    if (bundle.presets.empty())
    {
        if (problem != nullptr)
            *problem = "No preset is selected.";

        return false;
    }

    return UnitFile::write (file, bundle, problem);
}

juce::String ExportPresetListComponent::describeBundleExport (const juce::File& file) const
{
    const int count = getNumSelected();
    // The response count comes from building the bundle again, so it matches what exportBundleTo
    // wrote as long as the selection has not changed since.
    const int responses = (int) makeBundle().irs.size();

    return "Exported " + juce::String (count) + (count == 1 ? " preset" : " presets") + " with "
           + juce::String (responses) + (responses == 1 ? " impulse response" : " impulse responses") + " to "
           + file.getFullPathName();
}

void ExportPresetListComponent::chooseFileAndExportBundle()
{
    juce::Component::SafePointer<ExportPresetListComponent> self (this);

    DialogHost::get().chooseFile (true, "Export the Preset data.", juce::String ("*") + UnitFile::bundleExtension, [self] (const juce::File& chosen) {
        // A cancelled chooser leaves the dialog open for another try.
        if (self == nullptr || chosen == juce::File())
            return;

        // The chosen path is given the bundle extension before anything is written.
        const auto file = UnitFile::withExtension (chosen, UnitFile::bundleExtension);
        juce::String problem;

        // On failure the dialog stays open and the message carries the problem text
        // UnitFile::write reported.
        if (! self->exportBundleTo (file, &problem))
        {
            DialogHost::get().showMessage ("Export preset", "\"" + file.getFullPathName() + "\" could not be written.\n" + problem, "OK");
            return;
        }

        // Said before the window goes, which takes this component with it.
        const auto done = self->describeBundleExport (file);

        if (self->onExported != nullptr)
            self->onExported();

        DialogHost::get().showMessage ("Export preset", done, "OK");
    });
}
