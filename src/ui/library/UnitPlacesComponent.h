#pragma once

#include "presets/PresetFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/**
    The unit's 128 places beside the library's table. Presets dragged from the table
    are dropped on a place to be written there; a click on a place shows what it held
    each time it was read (newest first), and any of those versions can be written
    back.
*/
class UnitPlacesComponent : public juce::Component,
                            public juce::DragAndDropTarget,
                            private juce::ListBoxModel
{
public:
    /** One thing a place held, as the library recorded it. */
    struct Version
    {
        juce::Time at;
        juce::String name;
        bool writtenByEditor = false;
        PresetFile::Dump dump {};
    };

    UnitPlacesComponent();
    ~UnitPlacesComponent() override;

    /** The places as the preset grid names them; empty while the unit is not read. */
    void setPlaces (const juce::StringArray& names);
    const juce::StringArray& getPlaces() const noexcept { return places; }

    void selectPlace (int place);
    /** The place whose history shows (the last one clicked). */
    int getSelectedPlace() const noexcept { return selected; }
    /** Every place chosen (Ctrl+click and Shift+click choose more than one). */
    std::vector<int> getChosenPlaces() const;

    /** What the selected place held; shown when it still is the selected one. */
    void setHistory (int place, std::vector<Version> versions);
    const std::vector<Version>& getHistory() const noexcept { return history; }
    int getSelectedVersion() const;

    /** The place a drag is over now (-1 for none). */
    int getDropPlace() const noexcept { return dropPlace; }

    std::function<void (int place)> onPlaceSelected;
    std::function<void()> onChosenPlacesChanged;
    std::function<void (int place, const juce::var& description)> onDropped;
    std::function<void (const Version&)> onRestore;

    /** Open the new order of the unit's places and the change of many of them; each
        button shows only when its action is set. */
    std::function<void()> onArrange, onChangeInBulk;

    /** Whether a drag with this description is one this panel takes. */
    std::function<bool (const juce::var& description)> accepts;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label heading, historyHeading, historyEmpty;
    juce::ListBox placeList, historyList;
    juce::TextButton restoreButton { "Write back..." }, arrangeButton { "Arrange..." }, bulkButton { "Change many..." };

private:
    class HistoryModel;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    int placeAt (juce::Point<int> positionInThis) const;
    void showHistoryHeading();

    juce::StringArray places;
    std::vector<Version> history;
    int selected = -1, dropPlace = -1;
    std::unique_ptr<HistoryModel> historyModel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitPlacesComponent)
};
