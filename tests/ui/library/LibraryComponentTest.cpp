// The library window against a library on its own thread: search as you type, the
// filters, marks and tags on the selection, files dropped onto it, and a preset
// written to a place only after the place was chosen and confirmed.
#include "presets/PresetFileBuilder.h"
#include "support/TestUtilities.h"
#include "ui/library/LibraryComponent.h"
#include "ui/presets/PresetPlaceChooser.h"
#include "ui/support/ScriptedDialogHost.h"

#include <gtest/gtest.h>

namespace
{
using namespace presetfiles;

PresetFile::Dump dumpOf (int index, const char* name, juce::uint8 sound)
{
    const auto bytes = dumpBytes (index, name);
    PresetFile::Dump d {};
    std::copy (bytes.begin(), bytes.end(), d.begin());
    d[60] = sound;
    return d;
}

juce::StringArray shownNames (const LibraryComponent& window)
{
    juce::StringArray names;
    for (const auto& e : window.getShown())
        names.add (e.name);
    names.sort (false);
    return names;
}

struct LibraryWindowTest : ::testing::Test
{
    LibraryWindowTest()
    {
        // Kept after the window first asked: it shows them once the editor has kept them.
        keeper.keepSlot (0, dumpOf (0, "Blues Drive", 1), false);
        keeper.keepSlot (1, dumpOf (1, "Chime", 2), false);
        const auto file = writeBytes (tmp.folder, "doom.kivpreset", container (singlePayload (dumpBytes (2, "Doom Stack"))));
        keeper.keepFile (file, PresetLibrary::SourceKind::file);
    }

    bool settlesOn (const std::function<bool()>& done) { return testutil::pumpUntil (done, 5000); }

    TempFolder tmp;
    ScriptedDialogHost dialogs;
    LibraryKeeper keeper { tmp.folder.getChildFile (PresetLibrary::fileName) };
    std::vector<std::pair<int, PresetFile::Dump>> written;
    LibraryComponent window { keeper,
                              [] {
                                  juce::StringArray places;
                                  for (int i = 0; i < PresetData::numPresets; ++i)
                                      places.add (PresetData::getPresetNumberText (i) + "Place " + juce::String (i));
                                  return places;
                              },
                              [this] (int place, const PresetFile::Dump& dump) { written.emplace_back (place, dump); } };
};
} // namespace

TEST_F (LibraryWindowTest, SearchesAsTheUserTypesAndTheSelectionTakesMarksAndTags)
{
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 3; }));

    window.searchField.setText ("ch");
    ASSERT_TRUE (settlesOn ([this] { return shownNames (window) == juce::StringArray { "Chime" }; }));

    window.table.selectRow (0);
    window.toggleFavourite();
    window.addTag ("glassy");
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 1 && window.getShown()[0].favourite && window.getShown()[0].tags.contains ("glassy"); }));
    EXPECT_TRUE (window.table.isRowSelected (0)) << "a refresh keeps the selection";

    // Tags are searched too; the favourites filter shows only them.
    window.searchField.setText ("glas");
    ASSERT_TRUE (settlesOn ([this] { return shownNames (window) == juce::StringArray { "Chime" }; }));
    window.searchField.setText ("");
    window.filterBox.setSelectedId (2, juce::sendNotificationSync);
    ASSERT_TRUE (settlesOn ([this] { return shownNames (window) == juce::StringArray { "Chime" } && window.getStatus().startsWith ("1 preset"); }));
    window.filterBox.setSelectedId (1, juce::sendNotificationSync);
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 3; }));
}

TEST_F (LibraryWindowTest, DroppedFilesAreImportedAndTheDamagedOnesNamed)
{
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 3; }));
    const auto folder = tmp.folder.getChildFile ("dropped");
    folder.createDirectory();
    writeBytes (folder, "lead.kivpreset", container (singlePayload (dumpBytes (4, "Dropped Lead"))));
    writeBytes (folder, "broken.kivpreset", { 1, 2, 3 });
    const auto text = writeBytes (tmp.folder, "notes.txt", { 'x' });

    EXPECT_FALSE (window.isInterestedInFileDrag ({ text.getFullPathName() }));
    ASSERT_TRUE (window.isInterestedInFileDrag ({ folder.getFullPathName(), text.getFullPathName() }));
    window.filesDropped ({ folder.getFullPathName(), text.getFullPathName() }, 10, 10);

    ASSERT_TRUE (settlesOn ([this] { return window.getStatus().contains ("Imported 1 preset (1 new); skipped 1 damaged, e.g. broken.kivpreset: "); }))
        << window.getStatus();
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 4 && window.getStatus().startsWith ("4 presets"); }));
    EXPECT_TRUE (window.getStatus().contains ("Imported 1 preset")) << "what the import did stays in sight after the list has caught up";
}

TEST_F (LibraryWindowTest, APresetGoesToAPlaceOnlyOnceThePlaceIsChosenAndConfirmed)
{
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 3; }));
    window.searchField.setText ("doom");
    ASSERT_TRUE (settlesOn ([this] { return window.getShown().size() == 1; }));
    window.table.selectRow (0);
    ASSERT_TRUE (window.writeButton.isEnabled());

    window.writeSelectionToUnit();
    auto* dialog = dialogs.openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->options.title, "Write to the unit");
    auto* chooser = dynamic_cast<PresetPlaceChooser*> (dialog->content.get());
    ASSERT_NE (chooser, nullptr);

    chooser->choosePlace (7);
    chooser->pressAction();
    EXPECT_TRUE (written.empty()) << "the place holds another preset: the user is asked first";
    EXPECT_EQ (chooser->getQuestion(), "Replace 02 D. Place 7?");
    chooser->pressAction();

    ASSERT_EQ (written.size(), 1u);
    EXPECT_EQ (written[0].first, 7);
    const auto bytes = dumpBytes (7, "Doom Stack");
    PresetFile::Dump expected {};
    std::copy (bytes.begin(), bytes.end(), expected.begin());
    EXPECT_EQ (written[0].second, expected) << "the preset as the unit takes it, its index byte the place's";
}
