#pragma once

#include "PresetListComponent.h"
#include "backup/UnitFile.h"
#include "protocol/PresetData.h"
#include "ui/lookandfeel/CustomLookAndFeel_V1.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include "transport/Transport.h"

#include <functional>

/**
    "Export preset": the 128 presets to pick from, "Select All", "Deselect All" and
    "Export". All 128 go into one whole-set file; fewer go one file per preset,
    each named by its list entry, in the folder the user chooses. With "With their
    impulse responses" on, the selection goes into one bundle file instead, with the
    responses its cabinets use.
*/
class ExportPresetListComponent : public juce::Component, public juce::Button::Listener
{
public:
    ExportPresetListComponent (const juce::StringArray& entries, PresetData* source);
    ~ExportPresetListComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    /** The size the dialog gets: the grid's width and about a third of its height. */
    juce::Point<int> getPreferredSize() const;

    /** Writes the selection into `folder`; returns the files that could not be written. */
    juce::StringArray exportTo (const juce::File& folder);

    /** What a complete export into `folder` says: how many presets went where. */
    juce::String describeExport (const juce::File& folder) const;

    /** Writes the selection and the impulse responses its cabinets use (as the
        library holds them) into one bundle file; false, with the reason in
        `problem` when given, when it could not be written. */
    bool exportBundleTo (const juce::File& file, juce::String* problem = nullptr);

    /** What a complete bundle export into `file` says. */
    juce::String describeBundleExport (const juce::File& file) const;

    int getNumSelected() const;

    /** Heard after a complete export; the owner closes the dialog. */
    std::function<void()> onExported;

    PresetData* source = nullptr;
    ostravel::CustomLookAndFeel_V1 look;
    juce::TextButton exportButton { "Export" }, selectAllButton { "Select All" }, deselectAllButton { "Deselect All" };
    juce::ToggleButton withResponsesToggle { "With their impulse responses" };
    juce::Viewport viewport;
    juce::Component grid;
    juce::StringArray names;
    juce::OwnedArray<juce::TextButton> buttons;
    juce::uint8 selected[128] {};
    int columnWidth = 50;
    int rowHeight = 30;
    int margin = 4;
    int sideSpace = 15;

private:
    void setSelected (int index, bool shouldBeSelected);
    void chooseFolderAndExport();
    void chooseFileAndExportBundle();
    UnitFile::Contents makeBundle() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportPresetListComponent)
};
