/*
 * The preset library window: a searchable, filterable table of the presets a LibraryKeeper holds,
 * with favourites, tags, comments, hiding, export, comparison, import by dropping files, and
 * writing to the unit's places. Every library read or change is posted to the keeper as a function
 * taking the PresetLibrary, and its answer comes back to the message thread through callAsync,
 * guarded by a weak reference so that a closed window drops it. refresh numbers each search, so
 * only the newest answer fills the table. The number of rows asked for grows as the user scrolls.
 * A 700 ms timer follows place names and changes made elsewhere, and openLibraryWindow keeps a
 * single window open.
 */
#include "ui/library/LibraryComponent.h"

#include "backup/UnitFile.h"

#include "ui/Design.h"
#include "ui/DialogHost.h"
#include "ui/presets/PresetPlaceChooser.h"

namespace
{
// Fixed height of every table row, in pixels.
constexpr int rowHeight = 24;

// Item ids are index + 1, and refresh and toggleHidden turn id - 1 into a PresetLibrary::Filter,
// so this order must follow the Filter values.
const char* const filterNames[] = { "All presets", "Favourites", "On the unit now", "Same sound, other names", "Hidden presets" };
// Starts every drag description this table makes, followed by comma-separated preset ids.
// unitPlaces accepts only descriptions with this prefix.
const juce::String dragPrefix = "ostravel-library:";

// A default Time has zero milliseconds and gives empty text instead of a date at the epoch.
juce::String dayOf (juce::Time t)
{
    return t.toMilliseconds() > 0 ? t.formatted ("%Y-%m-%d %H:%M") : juce::String();
}

// Colours come from Design, looked up through `look`. The hint is drawn in the muted colour while
// the field is empty.
void styleField (juce::TextEditor& field, const juce::Component& look, const juce::String& hint)
{
    field.setColour (juce::TextEditor::backgroundColourId, Design::colour (look, Design::panelColourId));
    field.setColour (juce::TextEditor::textColourId, Design::colour (look, Design::captionColourId));
    field.setColour (juce::TextEditor::outlineColourId, Design::colour (look, Design::mutedColourId));
    field.setColour (juce::TextEditor::focusedOutlineColourId, Design::colour (look, Design::accentColourId));
    field.setColour (juce::TextEditor::highlightColourId, Design::colour (look, Design::accentColourId).withAlpha (0.4f));
    field.setColour (juce::CaretComponent::caretColourId, Design::colour (look, Design::captionColourId));
    field.setTextToShowWhenEmpty (hint, Design::colour (look, Design::mutedColourId));
    field.setFont (juce::Font (Design::Type::caption));
}

/** A source as the table shows it: a file by its name alone ("backup Presets
    2026-12-13.kivpreset 03 B."); the whole path is in the tooltip and the line below. */
juce::String shortSource (const juce::String& source)
{
    // For example, "file C:\Presets\a.kivpreset" splits into kind "file" and the rest, is cut
    // after the last backslash and gives "file a.kivpreset". A source with no slash comes back
    // unchanged.
    const auto kind = source.upToFirstOccurrenceOf (" ", false, false);
    const auto rest = source.fromFirstOccurrenceOf (" ", false, false);
    const auto cut = rest.lastIndexOfAnyOf ("/\\");
    return cut < 0 ? source : kind + " " + rest.substring (cut + 1);
}

// Keeps folders and paths with the preset, unit or bundle extension, in their order. Everything
// else is dropped, and an empty result means a drag is refused.
juce::StringArray presetFilesIn (const juce::StringArray& paths)
{
    juce::StringArray wanted;

    for (const auto& path : paths)
        if (juce::File (path).isDirectory() || path.endsWithIgnoreCase (PresetFile::extension) || path.endsWithIgnoreCase (UnitFile::unitExtension)
            || path.endsWithIgnoreCase (UnitFile::bundleExtension))
            wanted.add (path);

    return wanted;
}

// The one open library window. The SafePointer turns null when the window is deleted, so the next
// openLibraryWindow builds a new one.
juce::Component::SafePointer<juce::Component> openWindow;
} // namespace

//==============================================================================
LibraryComponent::LibraryComponent (LibraryKeeper& keeperToUse, std::function<juce::StringArray()> names, Writer writerToUse,
                                    Actions actionsToOffer)
    : keeper (keeperToUse),
      placeNames (std::move (names)),
      writer (std::move (writerToUse)),
      actions (std::move (actionsToOffer))
{
    // Every edit starts again from the first batch of rows, so a new search never asks for the
    // enlarged count an earlier scroll left.
    styleField (searchField, *this, "Search names, tags, comments and where they came from");
    searchField.setTitle ("Search");
    searchField.onTextChange = [this] { rowsAsked = firstRows; refresh(); };
    searchField.onEscapeKey = [this] { searchField.clear(); rowsAsked = firstRows; refresh(); };
    addAndMakeVisible (searchField);

    // Ids start at 1 because a ComboBox keeps id 0 for "nothing selected".
    for (int i = 0; i < (int) std::size (filterNames); ++i)
        filterBox.addItem (filterNames[i], i + 1);

    // dontSendNotification: the constructor's own refresh below does the first search.
    filterBox.setSelectedId (1, juce::dontSendNotification);
    filterBox.setTitle ("Show");
    filterBox.onChange = [this] { rowsAsked = firstRows; refresh(); };
    addAndMakeVisible (filterBox);

    auto& header = table.getHeader();
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
    // The favourite column is fixed at 28 pixels and cannot be resized; the other columns can.
    header.addColumn (juce::String::fromUTF8 ("\xe2\x98\x85"), favouriteColumn, 28, 28, 28, juce::TableHeaderComponent::visible);
    header.addColumn ("Name", nameColumn, 200, 80, 600, flags);
    header.addColumn ("Tags", tagsColumn, 140, 60, 400, flags);
    header.addColumn ("Seen at", sourceColumn, 280, 80, 2000, flags);
    header.addColumn ("First seen", firstSeenColumn, 130, 80, 200, flags);
    header.addColumn ("Last seen", lastSeenColumn, 130, 80, 200, flags);
    // The columns share the table's width, so the horizontal scroll bar is turned off next and
    // only the vertical one shows.
    header.setStretchToFitActive (true);
    header.setPopupMenuActive (false);
    header.setColour (juce::TableHeaderComponent::backgroundColourId, Design::colour (*this, Design::panelColourId));
    header.setColour (juce::TableHeaderComponent::textColourId, Design::colour (*this, Design::captionColourId));
    header.setColour (juce::TableHeaderComponent::outlineColourId, Design::colour (*this, Design::mutedColourId).withAlpha (0.4f));
    header.setColour (juce::TableHeaderComponent::highlightColourId, Design::colour (*this, Design::accentColourId).withAlpha (0.3f));
    table.getViewport()->setScrollBarsShown (true, false);

    // The table asks this component for its rows, cells, tooltips and drag descriptions.
    table.setModel (this);
    table.setTitle ("Presets");
    table.setRowHeight (rowHeight);
    // Several rows at once allow writing presets one after the other, comparing two of them and
    // bulk changes.
    table.setMultipleSelectionEnabled (true);
    table.setColour (juce::ListBox::backgroundColourId, Design::colour (*this, Design::windowColourId));
    table.setColour (juce::ListBox::outlineColourId, Design::colour (*this, Design::mutedColourId).withAlpha (0.4f));
    table.setOutlineThickness (1);
    addAndMakeVisible (table);

    styleField (tagField, *this, "Tag");
    tagField.setTitle ("Tag");
    // Return adds the tag to every selected preset, the same as the add button.
    tagField.onReturnKey = [this] { addTag (tagField.getText()); };
    addAndMakeVisible (tagField);

    styleField (commentField, *this, "Comment on the selected preset");
    commentField.setTitle ("Comment");
    commentField.onReturnKey = [this] { setComment (commentField.getText()); };
    // When focus leaves the field, the comment is saved only if exactly one preset is chosen and
    // the text differs from its stored comment. Leaving the field unchanged writes nothing.
    commentField.onFocusLost = [this] {
        const auto entries = selectedEntries();
        if (entries.size() == 1 && entries.front().comment != commentField.getText())
            setComment (commentField.getText());
    };
    addAndMakeVisible (commentField);

    favouriteButton.onClick = [this] { toggleFavourite(); };
    addTagButton.onClick = [this] { addTag (tagField.getText()); };
    removeTagButton.onClick = [this] { removeTag (tagField.getText()); };
    exportButton.onClick = [this] { exportSelection(); };
    writeButton.onClick = [this] { writeSelectionToUnit(); };

    hideButton.onClick = [this] { toggleHidden(); };
    compareButton.onClick = [this] { compareSelection(); };
    compareButton.setTooltip ("Two chosen presets side by side; one against the chosen place of the unit, or against the current sound; "
                              "with no preset chosen, two places of the unit (Ctrl+click the second)");
    // Added below as a hidden child, so this line alone decides whether the button appears.
    compareButton.setVisible (actions.compare != nullptr);
    hideButton.setTooltip ("Hidden presets stay in the library but show only under \"Hidden presets\"");
    writeButton.setTooltip ("Or drag the presets onto a place of the unit on the right");

    // compareButton is left out: it is added hidden below.
    for (auto* b : { &favouriteButton, &addTagButton, &removeTagButton, &hideButton, &exportButton, &writeButton })
        addAndMakeVisible (*b);

    addChildComponent (compareButton);

    details.setColour (juce::Label::textColourId, Design::colour (*this, Design::captionColourId));
    details.setFont (juce::Font (Design::Type::small + 1.0f));
    details.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (details);

    // Only drags that began in this table can be dropped on a place.
    unitPlaces.accepts = [] (const juce::var& description) { return description.toString().startsWith (dragPrefix); };
    unitPlaces.onDropped = [this] (int place, const juce::var& description) {
        // The ids are matched against the rows shown now, so a preset that a refresh removed
        // between drag and drop is left out. The written order follows the table's order, not the
        // drag's.
        const auto ids = juce::StringArray::fromTokens (description.toString().fromFirstOccurrenceOf (dragPrefix, false, false), ",", "");
        std::vector<PresetLibrary::Entry> entries;

        for (const auto& entry : shown)
            if (ids.contains (juce::String (entry.id)))
                entries.push_back (entry);

        writeToUnit (entries, place);
    };
    // Choosing a place lists its stored versions in the place panel.
    unitPlaces.onPlaceSelected = [this] (int place) { loadHistory (place); };
    unitPlaces.onChosenPlacesChanged = [this] { updateButtons(); };
    // Restoring builds an entry from the version's name and dump alone and offers it for the place
    // selected now.
    unitPlaces.onRestore = [this] (const UnitPlacesComponent::Version& version) {
        PresetLibrary::Entry entry;
        entry.name = version.name;
        entry.dump = version.dump;
        writeToUnit ({ entry }, unitPlaces.getSelectedPlace());
    };
    unitPlaces.onArrange = actions.arrange;
    // The bulk action is wired only when one was given, and it receives the presets selected at
    // the moment it runs.
    if (actions.changeInBulk != nullptr)
        unitPlaces.onChangeInBulk = [this] { actions.changeInBulk (selectedEntries()); };
    unitPlaces.setPlaces (placeNames != nullptr ? placeNames() : juce::StringArray());
    addAndMakeVisible (unitPlaces);

    status.setColour (juce::Label::textColourId, Design::colour (*this, Design::mutedColourId));
    status.setFont (juce::Font (Design::Type::small + 1.0f));
    addAndMakeVisible (status);

    // Buttons are set for an empty selection before the first search answers.
    setSize (1120, 620);
    updateButtons();
    refresh();

    // What the editor keeps meanwhile (a read-out, a backup) shows up by itself.
    startTimer (700);
}

LibraryComponent::~LibraryComponent() = default;

//==============================================================================
void LibraryComponent::timerCallback()
{
    // The unit's places follow what the editor knows of them (a write, a read-back).
    unitPlaces.setPlaces (placeNames != nullptr ? placeNames() : juce::StringArray());

    // keptWhenAsked is set at every refresh. A different count from the keeper means presets
    // arrived from elsewhere, so the table and the selected place's history are read again.
    if (keeper.getKeptCount() != keptWhenAsked)
    {
        refresh();
        loadHistory (unitPlaces.getSelectedPlace());
    }

    // Runs on every tick, since the place count just set affects the write button.
    updateButtons();
}

void LibraryComponent::loadHistory (int place)
{
    // A negative place means none is selected, so nothing is asked.
    if (place < 0)
        return;

    // The answer may arrive after the window has closed; the weak reference then reads null.
    juce::WeakReference<LibraryComponent> self (this);

    keeper.post ([self, place] (PresetLibrary& library) {
        std::vector<UnitPlacesComponent::Version> versions;
        // Changes whose resulting entry the library no longer finds are skipped, so the list can
        // be shorter than the history.
        const auto changes = library.slotHistory (place);

        // Newest first: what the place holds now heads the list.
        for (auto change = changes.rbegin(); change != changes.rend(); ++change)
            if (const auto entry = library.get (change->after))
            {
                UnitPlacesComponent::Version version;
                version.at = change->at;
                version.name = entry->name;
                version.writtenByEditor = change->writtenByEditor;
                version.dump = entry->dump;
                versions.push_back (version);
            }

        // The versions move to the message thread and are given to the place panel only if this
        // component still exists.
        juce::MessageManager::callAsync ([self, place, versions = std::move (versions)]() mutable {
            if (self != nullptr)
                self->unitPlaces.setHistory (place, std::move (versions));
        });
    });
}

void LibraryComponent::refresh()
{
    // Each search gets a new number, and an answer is applied only while its number is still
    // `asked`. For example, typing "ab" sends searches 5 and 6; if 5 answers last, it is dropped.
    const auto question = ++asked;
    keptWhenAsked = keeper.getKeptCount();
    const auto text = searchField.getText();
    // Item id 1 gives filter 0. With nothing selected the id is 0, and jmax keeps the result at 0
    // instead of -1.
    const auto filter = (PresetLibrary::Filter) juce::jmax (0, filterBox.getSelectedId() - 1);
    juce::WeakReference<LibraryComponent> self (this);

    keeper.post ([self, question, text, filter, rows = rowsAsked] (PresetLibrary& library) {
        auto found = library.search (text, rows, filter);
        const auto problem = library.getProblem();

        // problem is read in the same posted call as the search, so the status matches this
        // answer.
        juce::MessageManager::callAsync ([self, question, found = std::move (found), problem]() mutable {
            if (self == nullptr || question != self->asked)
                return;

            // The rows that were selected stay selected where they still are.
            const auto wasSelected = self->selectedIds();
            self->shown = std::move (found);
            // The table must learn the new row count before rows are selected.
            self->table.updateContent();

            // Selection is matched by preset id rather than by row, because a new search can move
            // or drop rows.
            juce::SparseSet<int> rows;
            for (int i = 0; i < (int) self->shown.size(); ++i)
                if (std::find (wasSelected.begin(), wasSelected.end(), self->shown[(size_t) i].id) != wasSelected.end())
                    rows.addRange ({ i, i + 1 });

            // No notification, so selectedRowsChanged does not run and does not overwrite a
            // comment being typed. Buttons and details are updated explicitly below.
            self->table.setSelectedRows (rows, juce::dontSendNotification);
            self->table.repaint();
            const auto count = (int) self->shown.size();
            // A problem replaces the count. A full batch means the search may have stopped at the
            // limit: with rowsAsked 300 and 300 found, the text is "The newest 300 presets…"; with
            // 12 found, it is "12 presets".
            self->countText = problem.isNotEmpty() ? problem
                              : count >= self->rowsAsked ? "The newest " + juce::String (count) + " presets; more as you scroll down"
                                                         : juce::String (count) + (count == 1 ? " preset" : " presets");
            self->showStatus();
            self->updateButtons();
            self->showDetails();
        });
    });
}

void LibraryComponent::showStatus()
{
    // The latest notice, such as an import or export result, follows the count after a middle dot
    // until another replaces it.
    status.setText (notice.isEmpty() ? countText : countText + juce::String::fromUTF8 ("  \xc2\xb7  ") + notice, juce::dontSendNotification);
}

std::vector<juce::int64> LibraryComponent::selectedIds() const
{
    std::vector<juce::int64> ids;

    for (const auto& entry : selectedEntries())
        ids.push_back (entry.id);

    return ids;
}

std::vector<PresetLibrary::Entry> LibraryComponent::selectedEntries() const
{
    std::vector<PresetLibrary::Entry> entries;
    const auto rows = table.getSelectedRows();

    // Rows out of range of `shown` are skipped, so the result can be shorter than the selection.
    for (int r = 0; r < rows.size(); ++r)
        if (juce::isPositiveAndBelow (rows[r], (int) shown.size()))
            entries.push_back (shown[(size_t) rows[r]]);

    return entries;
}

// Applies `change` to every selected id in one posted call, then posts a fresh search so the table
// shows the result.
void LibraryComponent::changeSelected (std::function<void (PresetLibrary&, juce::int64)> change)
{
    const auto ids = selectedIds();

    // With nothing selected, nothing is posted and no search runs.
    if (ids.empty())
        return;

    keeper.post ([ids, change] (PresetLibrary& library) {
        for (auto id : ids)
            change (library, id);
    });

    refresh();
}

// Under the "Hidden presets" filter the button unhides the selection; under any other filter it
// hides it. updateButtons sets its text by the same test.
void LibraryComponent::toggleHidden()
{
    // "Hidden presets" shows what was hidden: there the button shows them again.
    const bool hide = filterBox.getSelectedId() - 1 != (int) PresetLibrary::Filter::hidden;
    changeSelected ([hide] (PresetLibrary& library, juce::int64 id) { library.setHidden (id, hide); });
}

void LibraryComponent::compareSelection()
{
    const auto entries = selectedEntries();

    const auto places = unitPlaces.getChosenPlaces();

    if (actions.compare == nullptr)
        return;

    // Two presets are compared with each other. One is compared with the selected place, or with
    // an empty place list when none is selected. With no preset, two chosen places are compared.
    // Any other combination does nothing, as updateButtons also allows.
    if (entries.size() == 2)
        actions.compare (entries, {});
    else if (entries.size() == 1)
        actions.compare (entries, unitPlaces.getSelectedPlace() >= 0 ? std::vector<int> { unitPlaces.getSelectedPlace() } : std::vector<int>());
    else if (entries.empty() && places.size() == 2)
        actions.compare ({}, places);
}

void LibraryComponent::toggleFavourite()
{
    const auto entries = selectedEntries();

    if (entries.empty())
        return;

    // All become favourites unless all are already.
    const bool makeFavourite = std::any_of (entries.begin(), entries.end(), [] (const auto& e) { return ! e.favourite; });
    // For example, if two of three chosen presets are favourites, all three become favourites;
    // pressing again with all three favourites clears all three.
    changeSelected ([makeFavourite] (PresetLibrary& library, juce::int64 id) { library.setFavourite (id, makeFavourite); });
}

void LibraryComponent::addTag (const juce::String& tag)
{
    // A blank tag is ignored, but a tag that is not blank is passed on as typed, without trimming.
    if (tag.trim().isEmpty())
        return;

    changeSelected ([tag] (PresetLibrary& library, juce::int64 id) { library.addTag (id, tag); });
}

void LibraryComponent::removeTag (const juce::String& tag)
{
    if (tag.trim().isEmpty())
        return;

    changeSelected ([tag] (PresetLibrary& library, juce::int64 id) { library.removeTag (id, tag); });
}

void LibraryComponent::setComment (const juce::String& comment)
{
    // An empty comment is passed on too, which replaces the stored one with empty text.
    changeSelected ([comment] (PresetLibrary& library, juce::int64 id) { library.setComment (id, comment); });
}

void LibraryComponent::exportSelection()
{
    auto entries = selectedEntries();

    if (entries.empty())
        return;

    juce::WeakReference<LibraryComponent> self (this);
    DialogHost::get().chooseFolder ("Export presets from the library", PresetFile::pattern, [self, entries] (const juce::File& folder) {
        // A default File means the folder choice was cancelled. The window may also have closed
        // while the chooser was open.
        if (folder == juce::File() || self == nullptr)
            return;

        // Posted through the keeper like other library work, though it uses only the copied
        // entries and the folder.
        self->keeper.post ([self, entries, folder] (PresetLibrary&) {
            const auto failed = PresetLibrary::exportEntries (entries, folder);

            juce::MessageManager::callAsync ([self, failed, folder, count = (int) entries.size()] {
                if (self == nullptr)
                    return;

                // Success names the count and folder; otherwise the number of failures and the
                // first of them are shown.
                self->notice = failed.isEmpty() ? "Exported " + juce::String (count) + (count == 1 ? " preset" : " presets") + " to " + folder.getFullPathName()
                                                : juce::String (failed.size()) + " could not be written, the first " + failed[0];
                self->showStatus();
            });
        });
    });
}

void LibraryComponent::writeSelectionToUnit()
{
    // -1 names no place, so the chooser waits for the user to pick one.
    writeToUnit (selectedEntries(), -1);
}

juce::var LibraryComponent::dragDescriptionOf (const std::vector<juce::int64>& ids)
{
    juce::StringArray texts;

    for (auto id : ids)
        texts.add (juce::String (id));

    // For example, ids 12 and 40 give "ostravel-library:12,40".
    return dragPrefix + texts.joinIntoString (",");
}

void LibraryComponent::writeToUnit (const std::vector<PresetLibrary::Entry>& entries, int place)
{
    const auto places = placeNames != nullptr ? placeNames() : juce::StringArray();

    // Nothing happens with no entries, with more entries than the unit has presets, when the place
    // names do not cover every preset place, or without a writer.
    if (entries.empty() || (int) entries.size() > PresetData::numPresets || places.size() != PresetData::numPresets || writer == nullptr)
        return;

    const auto count = (int) entries.size();
    PresetPlaceChooser::Options options;
    // One preset is named in quotes; several are counted and written one after the other.
    options.heading = count == 1 ? "Write " + Design::quoted (entries.front().name.trim()) + juce::String::fromUTF8 (" into\xe2\x80\xa6")
                                 : juce::String::fromUTF8 ("Write ") + juce::String (count) + juce::String::fromUTF8 (" presets, one after the other, from\xe2\x80\xa6");
    options.actionText = "Write";
    options.initialPlace = place;
    // span tells the chooser how many places the write covers from the chosen one.
    options.span = count;

    auto content = std::make_unique<PresetPlaceChooser> (places, options);
    auto* chooser = content.get();

    DialogHost::WindowOptions windowOptions;
    windowOptions.title = "Write to the unit";
    auto* window = DialogHost::get().launchDialog (std::move (content), windowOptions, {});
    // A SafePointer, because the chooser's callback can run after the dialog has already been
    // closed.
    const juce::Component::SafePointer<juce::Component> dialog (window);

    // A drop already named the place: the question is asked at once.
    if (place >= 0)
        chooser->pressAction();

    // Copies of the writer, the entries and the dialog pointer are captured, so the callback does
    // not need this component, which may have closed.
    chooser->onChosen = [writer = writer, entries, dialog] (int first, const juce::String&) {
        auto toClose = dialog;
        const auto write = writer;
        std::vector<PresetFile::Dump> dumps;

        for (const auto& e : entries)
            dumps.push_back (e.dump);

        // The presets to write are built from the first chosen place and the dumps, in the same
        // order as the entries.
        const auto presets = PresetFile::placedFrom (first, dumps);

        // The dialog closes with first + 1 as its result before the write starts.
        if (toClose != nullptr)
            DialogHost::get().closeDialog (toClose.getComponent(), first + 1);

        write (presets);
    };

    chooser->onCancelled = DialogHost::closerOf (window);
}

//==============================================================================
bool LibraryComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Accepted when at least one path is a folder or a preset, unit or bundle file.
    return ! presetFilesIn (files).isEmpty();
}

void LibraryComponent::fileDragEnter (const juce::StringArray&, int, int)
{
    // dragOver makes paintOverChildren draw the frame that marks the drop target.
    dragOver = true;
    repaint();
}

void LibraryComponent::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    repaint();
}

void LibraryComponent::filesDropped (const juce::StringArray& files, int, int)
{
    dragOver = false;
    repaint();
    // Only the acceptable paths are imported; the other dropped files are ignored.
    importFiles (presetFilesIn (files));
}

void LibraryComponent::importFiles (const juce::StringArray& paths)
{
    if (paths.isEmpty())
        return;

    // This notice stays until the posted import replaces it with its result.
    notice = "Importing...";
    showStatus();
    juce::WeakReference<LibraryComponent> self (this);

    keeper.post ([self, paths] (PresetLibrary& library) {
        int presets = 0, added = 0, skipped = 0;
        juce::String problem, firstSkipped;

        for (const auto& path : paths)
        {
            const auto report = library.importPath (juce::File (path));

            // The first path with a problem stops the loop, and the message shows that problem
            // alone, without the counts from earlier paths.
            if (report.problem.isNotEmpty())
            {
                problem = report.problem;
                break;
            }

            presets += report.presets;
            added += report.newPresets;
            skipped += (int) report.refused.size();

            // Only the first refused file is named, with its reason; the rest add to the count.
            if (firstSkipped.isEmpty() && ! report.refused.empty())
                firstSkipped = report.refused.front().file.getFileName() + ": " + report.refused.front().reason;
        }

        // For example, with 10 presets, 4 of them new, and 1 refused, the text reads "Imported 10
        // presets (4 new); skipped 1 damaged, e.g. …".
        const auto text = problem.isNotEmpty() ? problem
                                               : "Imported " + juce::String (presets) + (presets == 1 ? " preset" : " presets") + " (" + juce::String (added) + " new)"
                                                     + (skipped > 0 ? "; skipped " + juce::String (skipped) + " damaged, e.g. " + firstSkipped : juce::String());

        juce::MessageManager::callAsync ([self, text] {
            if (self == nullptr)
                return;

            self->notice = text;
            self->showStatus();
            // A new search shows what the import added.
            self->refresh();
        });
    });
}

//==============================================================================
int LibraryComponent::getNumRows()
{
    return (int) shown.size();
}

void LibraryComponent::listWasScrolled()
{
    // Near the end of what was found, and there may be more: ask for the next rows.
    const auto shownRows = (int) shown.size();
    // The header height is added because row positions count from the top of the table, header
    // included. -1 means no row reaches the bottom of the view.
    const auto lastVisible = table.getRowContainingPosition (0, table.getViewport()->getViewHeight() - 1 + table.getHeaderHeight());

    // More rows are asked for only when the last search filled its batch and the view shows the
    // last 40 rows or an empty bottom. For example, with 200 asked and 200 shown, seeing row 170
    // raises the request to 200 + firstRows.
    if (shownRows >= rowsAsked && (lastVisible < 0 || lastVisible >= shownRows - 40))
    {
        rowsAsked = shownRows + firstRows;
        refresh();
    }
}

void LibraryComponent::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    Design::paintTableRow (g, *this, row, selected);
}

void LibraryComponent::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
{
    // The table may ask for a row outside `shown` after a search shrinks it but before the table
    // is updated.
    if (! juce::isPositiveAndBelow (row, (int) shown.size()))
        return;

    const auto& entry = shown[(size_t) row];
    juce::String text;

    switch (column)
    {
        case favouriteColumn:
            text = entry.favourite ? juce::String::fromUTF8 ("\xe2\x98\x85") : juce::String();
            break;
        case nameColumn:
            // When the same sound has other names, their count follows the name, e.g. "Lead  (3
            // names)".
            text = entry.name.trimEnd() + (entry.namesOfSound > 1 ? "  (" + juce::String (entry.namesOfSound) + " names)" : juce::String());
            break;
        case tagsColumn:
            text = entry.tags.joinIntoString (", ");
            break;
        case sourceColumn:
            // Only the last of the sources is shown here; the tooltip lists them all.
            text = entry.sources.isEmpty() ? juce::String() : shortSource (entry.sources[entry.sources.size() - 1]);
            break;
        case firstSeenColumn:
            text = dayOf (entry.firstSeen);
            break;
        case lastSeenColumn:
            text = dayOf (entry.lastSeen);
            break;
        default:
            break;
    }

    // The star is drawn in the accent colour; every other cell uses the list text colour.
    g.setColour (column == favouriteColumn ? Design::colour (*this, Design::accentColourId) : Design::colour (*this, Design::listTextColourId));
    g.setFont (juce::Font (Design::Type::caption - 1.0f));
    g.drawText (text, juce::Rectangle<int> (width, height).reduced (6, 0), juce::Justification::centredLeft, true);
}

juce::var LibraryComponent::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    std::vector<juce::int64> ids;

    for (int r = 0; r < rows.size(); ++r)
        if (juce::isPositiveAndBelow (rows[r], (int) shown.size()))
            ids.push_back (shown[(size_t) rows[r]].id);

    // With no valid row, an empty var is returned and no drag starts.
    return ids.empty() ? juce::var() : dragDescriptionOf (ids);
}

juce::String LibraryComponent::getCellTooltip (int row, int column)
{
    if (! juce::isPositiveAndBelow (row, (int) shown.size()))
        return {};

    const auto& entry = shown[(size_t) row];

    // The source column's tooltip lists every source, one per line; every other column shows the
    // preset's comment.
    if (column == sourceColumn)
        return entry.sources.joinIntoString ("\n");

    return entry.comment;
}

void LibraryComponent::selectedRowsChanged (int)
{
    const auto entries = selectedEntries();
    // The comment field shows a comment only for a single choice; the false argument means setting
    // the text sends no change notification.
    commentField.setText (entries.size() == 1 ? entries.front().comment : juce::String(), false);
    updateButtons();
    showDetails();
}

void LibraryComponent::showDetails()
{
    const auto entries = selectedEntries();
    juce::String text;

    // One preset shows its other names and all its sources; several show a hint about dragging;
    // none clears the line.
    if (entries.size() == 1)
    {
        const auto& entry = entries.front();

        if (! entry.otherNames.isEmpty())
            text << "Same sound also named " << entry.otherNames.joinIntoString (", ") << juce::String::fromUTF8 ("  \xc2\xb7  ");

        text << "Seen at " << entry.sources.joinIntoString ("; ");
    }
    else if (entries.size() > 1)
    {
        text << (int) entries.size() << " presets chosen: drag them onto a place of the unit to write them one after the other";
    }

    details.setText (text, juce::dontSendNotification);
    details.setTooltip (text);
}

void LibraryComponent::updateButtons()
{
    const auto count = table.getSelectedRows().size();

    for (auto* b : { &favouriteButton, &addTagButton, &removeTagButton, &hideButton, &exportButton })
        b->setEnabled (count > 0);

    // Enabled in the same cases compareSelection acts on.
    compareButton.setEnabled (count == 1 || count == 2 || (count == 0 && unitPlaces.getChosenPlaces().size() == 2));
    hideButton.setButtonText (filterBox.getSelectedId() - 1 == (int) PresetLibrary::Filter::hidden ? "Show again" : "Hide");
    // Requires the same writer and full place count that writeToUnit checks, so the button is
    // never enabled for a write that would do nothing.
    writeButton.setEnabled (count > 0 && writer != nullptr && unitPlaces.getPlaces().size() == PresetData::numPresets);
    commentField.setEnabled (count == 1);
}

//==============================================================================
void LibraryComponent::paint (juce::Graphics& g)
{
    g.fillAll (Design::colour (*this, Design::windowColourId));
}

void LibraryComponent::paintOverChildren (juce::Graphics& g)
{
    // Where dropped files will go.
    if (dragOver)
    {
        g.setColour (Design::colour (*this, Design::accentColourId));
        g.drawRect (getLocalBounds(), 3);
    }
}

void LibraryComponent::resized()
{
    // Rows are taken top to bottom: the search row, then, from the bottom, status, comment,
    // buttons and details. What remains is split between the place list and the table.
    auto area = getLocalBounds().reduced (8);

    auto top = area.removeFromTop (28);
    filterBox.setBounds (top.removeFromRight (210));
    top.removeFromRight (8);
    searchField.setBounds (top);
    area.removeFromTop (8);

    status.setBounds (area.removeFromBottom (22));
    commentField.setBounds (area.removeFromBottom (28));
    area.removeFromBottom (6);

    auto buttons = area.removeFromBottom (28);
    favouriteButton.setBounds (buttons.removeFromLeft (90));
    buttons.removeFromLeft (12);
    tagField.setBounds (buttons.removeFromLeft (130));
    buttons.removeFromLeft (4);
    addTagButton.setBounds (buttons.removeFromLeft (80));
    buttons.removeFromLeft (4);
    removeTagButton.setBounds (buttons.removeFromLeft (90));
    buttons.removeFromLeft (12);
    hideButton.setBounds (buttons.removeFromLeft (80));
    writeButton.setBounds (buttons.removeFromRight (150));
    buttons.removeFromRight (8);
    exportButton.setBounds (buttons.removeFromRight (86));
    buttons.removeFromRight (8);
    compareButton.setBounds (buttons.removeFromRight (86));
    area.removeFromBottom (4);
    details.setBounds (area.removeFromBottom (20));
    area.removeFromBottom (2);

    // The place list takes a quarter of the width, kept between 200 and 300 pixels. For example,
    // 1000 wide gives 250, and 1600 wide gives 300.
    unitPlaces.setBounds (area.removeFromRight (juce::jlimit (200, 300, area.getWidth() / 4)));
    area.removeFromRight (10);
    table.setBounds (area);
}

//==============================================================================
juce::Component* openLibraryWindow (LibraryKeeper& keeper, std::function<juce::StringArray()> placeNames, LibraryComponent::Writer writer,
                                    LibraryComponent::Actions actions)
{
    // A second call brings the open window to the front instead of opening another.
    if (openWindow != nullptr)
    {
        openWindow->toFront (true);
        return openWindow.getComponent();
    }

    DialogHost::WindowOptions options;
    options.title = "Preset library";
    options.resizable = true;
    options.modal = false; // the editor stays in use beside it

    auto* window = DialogHost::get().launchDialog (std::make_unique<LibraryComponent> (keeper, std::move (placeNames), std::move (writer), std::move (actions)),
                                                   options, {});

    // The border is added so that the content itself can never be smaller than 880 by 420.
    if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (window))
    {
        const auto border = resizable->getContentComponentBorder();
        resizable->setResizeLimits (880 + border.getLeftAndRight(), 420 + border.getTopAndBottom(), 16384, 16384);
    }

    // Remembered so that the next call finds this window while it is still open.
    openWindow = window;
    return window;
}
