// The library window against a library on its own thread: search as you type, the
// filters, marks, tags and hiding on the selection, files dropped onto it, presets
// written to places (chosen in the grid or dropped on the unit's places) only once
// confirmed, and a place's history with an earlier version written back.
#include "presets/PresetFileBuilder.h"
#include "support/TestUtilities.h"
#include "ui/library/LibraryComponent.h"
#include "ui/presets/PresetPlaceChooser.h"
#include "ui/support/ScriptedDialogHost.h"

#include <gtest/gtest.h>

namespace
{
using namespace presetfiles;

// Copies the builder's bytes for this index and name into a zero-filled Dump, then sets byte 60 to
// sound. This lets dumps with the same name still differ as presets. It assumes the builder's
// bytes fit in a Dump.
PresetFile::Dump dumpOf (int index, const char* name, juce::uint8 sound)
{
    const auto bytes = dumpBytes (index, name);
    PresetFile::Dump d {};
    std::copy (bytes.begin(), bytes.end(), d.begin());
    d[60] = sound;
    return d;
}

// Names of the shown rows, sorted case-sensitively (sort(false)), so comparisons do not depend on
// row order.
juce::StringArray shownNames (const LibraryComponent& window)
{
    juce::StringArray names;
    for (const auto& e : window.getShown())
        names.add (e.name);
    names.sort (false);
    return names;
}

// A window over a keeper whose library file lives in a temporary folder. Its write callback
// records presets instead of sending them to a unit.
struct LibraryWindowTest : ::testing::Test
{
    // The window member is constructed before this body runs, so its first query comes before
    // these keeps. The third keepSlot argument marks a change as the editor's; the history test
    // passes true once and reads it back as writtenByEditor.
    LibraryWindowTest()
    {
        // Kept after the window first asked: it shows them once the editor has kept them.
        keeper.keepSlot (0, dumpOf (0, "Blues Drive", 1), false);
        keeper.keepSlot (1, dumpOf (1, "Chime", 2), false);
        // A single-preset file built with index 2; keepFile imports it as a plain file source.
        const auto file = writeBytes (tmp.folder, "doom.kivpreset", container (singlePayload (dumpBytes (2, "Doom Stack"))));
        keeper.keepFile (file, PresetLibrary::SourceKind::file);
    }

    // Each wait pumps the message loop for at most 5 seconds until done returns true.
    bool settlesOn (const std::function<bool()>& done) { return testutil::pumpUntil (done, 5000); }

    // Declaration order matters. tmp comes before keeper, whose library file it holds. written and
    // keeper come before window, which uses both; window is built last and destroyed first.
    TempFolder tmp;
    ScriptedDialogHost dialogs;
    LibraryKeeper keeper { tmp.folder.getChildFile (PresetLibrary::fileName) };
    // Place and dump pairs handed to the write callback, in the order given; the tests read them
    // instead of a unit.
    std::vector<std::pair<int, PresetFile::Dump>> written;

    /** Drops `description` on a place of the unit's column, as a drag would. */
    void dropOnPlace (const juce::var& description, int place)
    {
        // Scrolls the place into view so its row position is real, then converts the row centre
        // into unitPlaces coordinates. It sends interest, move and drop with the table as source,
        // as JUCE's drag and drop would.
        auto& list = window.unitPlaces.placeList;
        list.scrollToEnsureRowIsOnscreen (place);
        const auto at = window.unitPlaces.getLocalPoint (&list, list.getRowPosition (place, true).getCentre());
        const juce::DragAndDropTarget::SourceDetails details (description, &window.table, at);
        // In this void helper, a failed ASSERT returns only from the helper, not from the test.
        ASSERT_TRUE (window.unitPlaces.isInterestedInDragSource (details));
        window.unitPlaces.itemDragMove (details);
        EXPECT_EQ (window.unitPlaces.getDropPlace(), place) << "the place under the pointer is marked";
        window.unitPlaces.itemDropped (details);
    }

    // Gives null when no dialog is open or when the open dialog's content is not a place chooser.
    PresetPlaceChooser* openChooser()
    {
        auto* dialog = dialogs.openDialog();
        return dialog != nullptr ? dynamic_cast<PresetPlaceChooser*> (dialog->content.get()) : nullptr;
    }
    // Place names are each place's number text plus "Place " and its index, for every place. The
    // write callback appends each preset's index and dump to written.
    LibraryComponent window { keeper,
                              [] {
                                  juce::StringArray places;
                                  for (int i = 0; i < PresetData::numPresets; ++i)
                                      places.add (PresetData::getPresetNumberText (i) + "Place " + juce::String (i));
                                  return places;
                              },
                              [this] (const std::vector<PresetFile::Preset>& presets) {
                                  for (const auto& p : presets)
                                      written.emplace_back (p.index, p.dump);
                              } };
};
} // namespace

TEST_F (LibraryWindowTest, SearchesAsTheUserTypesAndTheSelectionTakesMarksAndTags)
{
    // Three rows: the two kept slots and the imported file.
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 3; }));

    // "ch" occurs only in Chime among the three names.
    window.searchField.setText ("ch");
    ASSERT_TRUE (settlesOn ([this] { return shownNames (window) == juce::StringArray { "Chime" }; }));

    window.table.selectRow (0);
    // The mark and the tag apply to the selected row. They reach the library through the keeper,
    // so the row is awaited with both set.
    window.toggleFavourite();
    window.addTag ("glassy");
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 1 && window.getShown()[0].favourite && window.getShown()[0].tags.contains ("glassy"); }));
    EXPECT_TRUE (window.table.isRowSelected (0)) << "a refresh keeps the selection";

    // Tags are searched too; the favourites filter shows only them.
    window.searchField.setText ("glas");
    ASSERT_TRUE (settlesOn ([this] { return shownNames (window) == juce::StringArray { "Chime" }; }));
    window.searchField.setText ("");
    // Filter id 2 shows only favourites and id 1 shows everything, as the expectations show;
    // sendNotificationSync applies it at once.
    window.filterBox.setSelectedId (2, juce::sendNotificationSync);
    ASSERT_TRUE (settlesOn ([this] { return shownNames (window) == juce::StringArray { "Chime" } && window.getStatus().startsWith ("1 preset"); }));
    window.filterBox.setSelectedId (1, juce::sendNotificationSync);
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 3; }));
}

// A folder holding one good file and one damaged file is dropped together with a text file.
TEST_F (LibraryWindowTest, DroppedFilesAreImportedAndTheDamagedOnesNamed)
{
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 3; }));
    const auto folder = tmp.folder.getChildFile ("dropped");
    folder.createDirectory();
    writeBytes (folder, "lead.kivpreset", container (singlePayload (dumpBytes (4, "Dropped Lead"))));
    // Three bytes that are not a valid preset container.
    writeBytes (folder, "broken.kivpreset", { 1, 2, 3 });
    const auto text = writeBytes (tmp.folder, "notes.txt", { 'x' });

    // A text file alone is refused; with a folder beside it, the drop is taken.
    EXPECT_FALSE (window.isInterestedInFileDrag ({ text.getFullPathName() }));
    ASSERT_TRUE (window.isInterestedInFileDrag ({ folder.getFullPathName(), text.getFullPathName() }));
    // The text file goes along in the drop but is not reported among the damaged files.
    window.filesDropped ({ folder.getFullPathName(), text.getFullPathName() }, 10, 10);

    // The status counts the imported and new presets, then names a damaged file followed by ": ".
    ASSERT_TRUE (settlesOn ([this] { return window.getStatus().contains ("Imported 1 preset (1 new); skipped 1 damaged, e.g. broken.kivpreset: "); }))
        << window.getStatus();
    // Four rows: the three from the fixture plus Dropped Lead.
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 4 && window.getStatus().startsWith ("4 presets"); }));
    EXPECT_TRUE (window.getStatus().contains ("Imported 1 preset")) << "what the import did stays in sight after the list has caught up";
}

TEST_F (LibraryWindowTest, APresetGoesToAPlaceOnlyOnceThePlaceIsChosenAndConfirmed)
{
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 3; }));
    window.searchField.setText ("doom");
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 1; }));
    window.table.selectRow (0);
    // The write button is enabled only once a row is selected.
    ASSERT_TRUE (window.writeButton.isEnabled());

    window.writeSelectionToUnit();
    auto* dialog = dialogs.openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->options.title, "Write to the unit");
    auto* chooser = dynamic_cast<PresetPlaceChooser*> (dialog->content.get());
    ASSERT_NE (chooser, nullptr);

    // Place 7 is taken to hold a preset, so the first press only asks and writes nothing.
    chooser->choosePlace (7);
    chooser->pressAction();
    EXPECT_TRUE (written.empty()) << "the place holds another preset: the user is asked first";
    // 02 D. is place 7's number text: bank 2, fourth letter.
    EXPECT_EQ (chooser->getQuestion(), "Replace 02 D. Place 7?");
    chooser->pressAction();

    ASSERT_EQ (written.size(), 1u);
    EXPECT_EQ (written[0].first, 7);
    // The expected dump is the builder's bytes for index 7. The file held the same bytes built for
    // index 2, so only the index differs.
    const auto bytes = dumpBytes (7, "Doom Stack");
    PresetFile::Dump expected {};
    std::copy (bytes.begin(), bytes.end(), expected.begin());
    EXPECT_EQ (written[0].second, expected) << "the preset as the unit takes it, its index byte the place's";
}

TEST_F (LibraryWindowTest, PresetsDraggedOntoAPlaceGoThereOneAfterTheOtherOnceConfirmed)
{
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 3; }));
    // Selects the first two rows, and the drag description is built from that selection.
    window.table.selectRangeOfRows (0, 1);
    const auto description = window.getDragSourceDescription (window.table.getSelectedRows());
    ASSERT_TRUE (description.toString().isNotEmpty());
    // Copies of the two rows, taken before the shown list can change.
    const auto first = window.getShown()[0], second = window.getShown()[1];

    // Only drags of library rows are taken.
    const juce::DragAndDropTarget::SourceDetails foreign (juce::var ("something else"), &window, {});
    EXPECT_FALSE (window.unitPlaces.isInterestedInDragSource (foreign));

    // The two rows go to place 40 and the place after it.
    dropOnPlace (description, 40);
    auto* chooser = openChooser();
    ASSERT_NE (chooser, nullptr);
    // The drop opens the chooser at once; its question names the first and last places written.
    EXPECT_EQ (chooser->getQuestion(), "Replace 11 A. Place 40 to 11 B. Place 41?") << "the drop asks at once, for both places";
    EXPECT_TRUE (written.empty()) << "nothing is written by the drop alone";
    chooser->pressAction();

    ASSERT_EQ (written.size(), 2u);
    EXPECT_EQ (written[0].first, 40);
    EXPECT_EQ (written[1].first, 41);
    // Compared from nameOffset on, since the index byte becomes the place's, as the next check
    // shows.
    EXPECT_TRUE (std::equal (written[0].second.begin() + PresetData::nameOffset, written[0].second.end(), first.dump.begin() + PresetData::nameOffset));
    EXPECT_TRUE (std::equal (written[1].second.begin() + PresetData::nameOffset, written[1].second.end(), second.dump.begin() + PresetData::nameOffset));
    EXPECT_EQ (written[1].second[PresetData::indexOffset], 41);

    // Dropped on the last place, two presets take the two last places.
    written.clear();
    // Dropping two presets on place 127 moves the run back so both fit: the chooser starts at 126,
    // and the second preset goes to 127.
    dropOnPlace (description, 127);
    chooser = openChooser();
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->getChosenPlace(), 126);
    chooser->pressAction();
    ASSERT_EQ (written.size(), 2u);
    EXPECT_EQ (written[1].first, 127);
}

TEST_F (LibraryWindowTest, APlaceShowsWhatItHeldAndAnEarlierVersionIsWrittenBack)
{
    // Four keeps give three history entries. The third keep has the same dump as the second, so it
    // is not a new change.
    keeper.keepSlot (5, dumpOf (5, "First Try", 10), false);
    keeper.keepSlot (5, dumpOf (5, "Second Try", 11), true);
    keeper.keepSlot (5, dumpOf (5, "Second Try", 11), false);
    keeper.keepSlot (5, dumpOf (5, "Third Try", 12), false);
    ASSERT_TRUE (keeper.waitUntilIdle (5000));

    // Selecting a place loads its history asynchronously.
    window.unitPlaces.selectPlace (5);
    ASSERT_TRUE (settlesOn ([this] { return window.unitPlaces.getHistory().size() == 3; }));
    const auto& history = window.unitPlaces.getHistory();
    EXPECT_EQ (history[0].name, "Third Try") << "newest first";
    EXPECT_EQ (history[1].name, "Second Try");
    EXPECT_TRUE (history[1].writtenByEditor);
    EXPECT_EQ (history[2].name, "First Try");
    // 02 B. is place 5's number text.
    EXPECT_EQ (window.unitPlaces.historyHeading.getText(), "History of 02 B.");

    // The oldest, back into its place after the usual question.
    window.unitPlaces.historyList.selectRow (2);
    ASSERT_TRUE (window.unitPlaces.restoreButton.isEnabled());
    window.unitPlaces.restoreButton.triggerClick();
    // The restore opens its chooser asynchronously, so the dialog is awaited.
    ASSERT_TRUE (settlesOn ([this] { return dialogs.openDialog() != nullptr; }));
    auto* chooser = openChooser();
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->getQuestion(), "Replace 02 B. Place 5?");
    chooser->pressAction();
    ASSERT_EQ (written.size(), 1u);
    EXPECT_EQ (written[0].first, 5);
    // The dump is written exactly as kept, because its index byte already equals place 5.
    EXPECT_EQ (written[0].second, dumpOf (5, "First Try", 10));

    // A place read again with something new shows it at the head of its history.
    keeper.keepSlot (5, dumpOf (5, "Fourth Try", 13), false);
    // A new keep for the selected place updates its history without selecting the place again.
    ASSERT_TRUE (settlesOn ([this] { return window.unitPlaces.getHistory().size() == 4; }));
    EXPECT_EQ (window.unitPlaces.getHistory()[0].name, "Fourth Try");
}

TEST_F (LibraryWindowTest, AHiddenPresetShowsOnlyAmongTheHiddenUntilShownAgain)
{
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 3; }));
    window.searchField.setText ("chime");
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 1; }));
    window.table.selectRow (0);
    EXPECT_EQ (window.hideButton.getButtonText(), "Hide");
    window.hideButton.triggerClick();
    // The hidden preset leaves the current search result at once.
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().empty(); }));

    window.searchField.setText ("");
    // Without a search, the other two presets still show and Chime does not.
    ASSERT_TRUE (settlesOn ([this] { return shownNames (window) == juce::StringArray { "Blues Drive", "Doom Stack" }; }));

    // Filter id 5 lists only hidden presets, and the hide button then offers to show the preset
    // again.
    window.filterBox.setSelectedId (5, juce::sendNotificationSync);
    ASSERT_TRUE (settlesOn ([this] { return shownNames (window) == juce::StringArray { "Chime" }; }));
    EXPECT_EQ (window.hideButton.getButtonText(), "Show again");
    window.table.selectRow (0);
    window.hideButton.triggerClick();
    // Shown again, the preset leaves the hidden-only list and is back among all three.
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().empty(); }));
    window.filterBox.setSelectedId (1, juce::sendNotificationSync);
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 3; }));
}

TEST_F (LibraryWindowTest, TheNewestRowsComeFirstAndScrollingToTheirEndBringsMore)
{
    // The 400 entries are kept with times 1000 + i, so Many 399 is the newest of them.
    keeper.post ([] (PresetLibrary& library) {
        for (int i = 0; i < 400; ++i)
            library.keep (dumpOf (0, ("Many " + std::to_string (i)).c_str(), (juce::uint8) (i % 128)), PresetLibrary::SourceKind::file,
                          "/many/" + juce::String (i) + ".kivpreset", juce::Time (1000 + i));
    });
    // Asks the window to query again after the posted job.
    window.refresh();

    ASSERT_TRUE (settlesOn ([this] { return (int) window.getShown().size() == LibraryComponent::firstRows; }));
    EXPECT_TRUE (window.getStatus().startsWith ("The newest " + juce::String (LibraryComponent::firstRows) + " presets; more as you scroll down")) << window.getStatus();
    // The fixture's three entries are the newest. If firstRows were 100, the rows would be those
    // three and then Many 399 down to Many 303, since 400 + 3 − 100 = 303.
    EXPECT_EQ (window.getShown().back().name, "Many " + juce::String (400 + 3 - LibraryComponent::firstRows)) << "newest first";

    // Scrolling to the last loaded row makes the window load the rest, giving 403 rows.
    window.table.scrollToEnsureRowIsOnscreen (LibraryComponent::firstRows - 1);
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 403; }));
    EXPECT_TRUE (window.getStatus().startsWith ("403 presets")) << window.getStatus();
}

TEST_F (LibraryWindowTest, CompareTakesTwoPresetsOneAgainstAPlaceOrTwoPlaces)
{
    std::vector<std::pair<juce::StringArray, std::vector<int>>> asked;
    // Only compare is set; the write callback is left empty.
    LibraryComponent::Actions actions;
    actions.compare = [&] (const std::vector<PresetLibrary::Entry>& entries, const std::vector<int>& places) {
        juce::StringArray names;
        for (const auto& e : entries)
            names.add (e.name);
        asked.emplace_back (names, places);
    };
    LibraryComponent compared (keeper, [] {
        juce::StringArray places;
        for (int i = 0; i < PresetData::numPresets; ++i)
            places.add (PresetData::getPresetNumberText (i) + "Place " + juce::String (i));
        return places;
    }, {}, actions);

    ASSERT_TRUE (settlesOn ([&] { return compared.getShown().size() == 3; }));
    EXPECT_FALSE (compared.compareButton.isEnabled()) << "nothing chosen";

    // Two rows with no place selected: two entries and no places.
    compared.table.selectRangeOfRows (0, 1);
    ASSERT_TRUE (compared.compareButton.isEnabled());
    compared.compareSelection();

    // One row plus place 9: one entry against one place.
    compared.table.selectRow (2);
    compared.unitPlaces.selectPlace (9);
    compared.compareSelection();

    // No preset: two places of the unit.
    compared.table.deselectAllRows();
    // JUCE's selectRow with deselectOthersFirst false adds place 3 to the selected place 9. The
    // result is places 3 and 9 with no entries.
    compared.unitPlaces.placeList.selectRow (3, false, false);
    ASSERT_TRUE (compared.compareButton.isEnabled());
    compared.compareSelection();

    ASSERT_EQ (asked.size(), 3u);
    EXPECT_EQ (asked[0].first.size(), 2);
    EXPECT_TRUE (asked[0].second.empty());
    EXPECT_EQ (asked[1].first.size(), 1);
    EXPECT_EQ (asked[1].second, std::vector<int> { 9 });
    EXPECT_TRUE (asked[2].first.isEmpty());
    EXPECT_EQ (asked[2].second, (std::vector<int> { 3, 9 }));
}
