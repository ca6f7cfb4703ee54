#pragma once

#include "library/LibraryKeeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/**
    The preset library's window: every preset the editor has seen, searched as the
    user types, filtered, tagged, marked, commented, exported as files, and written
    to a place on the unit. Files and folders dropped onto it are imported.

    Every query runs on the library's own thread; the answers come back to the
    message thread, where an answer older than the last question is dropped, so
    typing never waits for the database.
*/
class LibraryComponent : public juce::Component,
                         public juce::FileDragAndDropTarget,
                         private juce::TableListBoxModel,
                         private juce::Timer
{
public:
    /** Writes a preset to a place of the unit (through the editor's sync). */
    using Writer = std::function<void (int place, const PresetFile::Dump& dump)>;

    /** `placeNames` lists the unit's places as the preset grid shows them (may be empty
        when the unit is not read: writing is then not offered). */
    LibraryComponent (LibraryKeeper& keeper, std::function<juce::StringArray()> placeNames, Writer writer);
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
    void exportSelection();
    void writeSelectionToUnit();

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
        exportButton { "Export..." }, writeButton { "Write to the unit..." };
    juce::Label status;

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
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::String getCellTooltip (int row, int column) override;

    std::vector<juce::int64> selectedIds() const;
    std::vector<PresetLibrary::Entry> selectedEntries() const;
    void changeSelected (std::function<void (PresetLibrary&, juce::int64)> change);
    void importFiles (const juce::StringArray& paths);
    void updateButtons();
    void timerCallback() override;

    LibraryKeeper& keeper;
    std::function<juce::StringArray()> placeNames;
    Writer writer;

    std::vector<PresetLibrary::Entry> shown;
    juce::uint64 asked = 0; // the number of the last question; older answers are dropped
    juce::uint64 keptWhenAsked = 0;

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
                                    LibraryComponent::Writer writer);
