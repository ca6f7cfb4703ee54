#pragma once

#include "library/LibraryKeeper.h"
#include "ui/library/UnitPlacesComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/**
    The preset library's window: every preset the editor has seen, searched as the
    user types, filtered, tagged, marked, commented, hidden, exported as files, and
    written to the unit (dragged onto a place beside the table, or chosen in the
    grid). Each place's history can be seen and any version in it written back.
    Files and folders dropped onto it are imported.

    Every query runs on the library's own thread; the answers come back to the
    message thread, where an answer older than the last question is dropped, so
    typing never waits for the database.
*/
class LibraryComponent : public juce::Component,
                         public juce::FileDragAndDropTarget,
                         public juce::DragAndDropContainer,
                         private juce::TableListBoxModel,
                         private juce::Timer
{
public:
    /** The rows a search asks for first (the newest); scrolling to the end of them asks
        for as many again. */
    static constexpr int firstRows = 300;

    /** Writes presets to places of the unit (through the editor's sync); each preset's
        index is its place. */
    using Writer = std::function<void (const std::vector<PresetFile::Preset>& presets)>;

    /** What the window offers besides the library itself; each is left out when unset. */
    struct Actions
    {
        /** Puts sounds side by side: two presets; one against a place of the unit
            (the first of `places`) or, with none, against the current sound; or, with
            no preset, two places of the unit. */
        std::function<void (const std::vector<PresetLibrary::Entry>& entries, const std::vector<int>& places)> compare;
        /** Opens the new order of the unit's presets. */
        std::function<void()> arrange;
        /** Opens the change of many of the unit's presets at once, the places that
            hold the chosen presets chosen there too. */
        std::function<void (const std::vector<PresetLibrary::Entry>& chosen)> changeInBulk;
    };

    /** `placeNames` lists the unit's places as the preset grid shows them (may be empty
        when the unit is not read: writing is then not offered). */
    LibraryComponent (LibraryKeeper& keeper, std::function<juce::StringArray()> placeNames, Writer writer, Actions actions = {});
    ~LibraryComponent() override;

    /** Asks the library again for what the search and the filter show. */
    void refresh();

    /** Presets shown now, newest first. */
    const std::vector<PresetLibrary::Entry>& getShown() const noexcept { return shown; }

    /** The line under the table: counts, what an import or export did. */
    juce::String getStatus() const { return status.getText(); }

    // Actions on the selected rows.
    void toggleFavourite();
    void addTag (const juce::String& tag);
    void removeTag (const juce::String& tag);
    void setComment (const juce::String& comment);
    void toggleHidden();
    void compareSelection();
    void exportSelection();
    void writeSelectionToUnit();

    /** Asks where `entries` go (consecutive places from `place` on, which is chosen
        when the question opens) and writes them once the user confirms. */
    void writeToUnit (const std::vector<PresetLibrary::Entry>& entries, int place);

    /** What a drag of these rows of the table carries (the presets' ids). */
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

    /** The text a drag of these presets carries to the unit's places. */
    static juce::var dragDescriptionOf (const std::vector<juce::int64>& ids);

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    juce::TextEditor searchField, tagField, commentField;
    juce::ComboBox filterBox;
    juce::TableListBox table;
    juce::TextButton favouriteButton { "Favourite" }, addTagButton { "Add tag" }, removeTagButton { "Remove tag" },
        hideButton { "Hide" }, compareButton { "Compare" }, exportButton { "Export..." }, writeButton { "Write to the unit..." };
    juce::Label details, status;
    UnitPlacesComponent unitPlaces;

private:
    enum Columns
    {
        favouriteColumn = 1,
        nameColumn,
        tagsColumn,
        sourceColumn,
        firstSeenColumn,
        lastSeenColumn
    };

    int getNumRows() override;
    void listWasScrolled() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::String getCellTooltip (int row, int column) override;

    std::vector<juce::int64> selectedIds() const;
    std::vector<PresetLibrary::Entry> selectedEntries() const;
    void changeSelected (std::function<void (PresetLibrary&, juce::int64)> change);
    void importFiles (const juce::StringArray& paths);
    void updateButtons();
    void showDetails();
    void loadHistory (int place);
    void timerCallback() override;

    LibraryKeeper& keeper;
    std::function<juce::StringArray()> placeNames;
    Writer writer;
    Actions actions;

    std::vector<PresetLibrary::Entry> shown;
    juce::uint64 asked = 0; // the number of the last question; older answers are dropped
    juce::uint64 keptWhenAsked = 0;
    int rowsAsked = firstRows;

    // The line under the table: how many are shown, and what the last import or
    // export did (kept across refreshes until the next one).
    juce::String countText, notice;
    void showStatus();
    bool dragOver = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LibraryComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryComponent)
};

/** Opens the library window (modeless; one at a time), or brings it to the front. */
juce::Component* openLibraryWindow (LibraryKeeper& keeper, std::function<juce::StringArray()> placeNames,
                                    LibraryComponent::Writer writer, LibraryComponent::Actions actions = {});
