// The preset library: every preset kept once, found by any word, its slots' history,
// imports that skip what is damaged, and files it must not damage or upgrade blindly.
#include "library/PresetLibrary.h"
#include "presets/PresetFileBuilder.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace
{
using namespace presetfiles;
using Kind = PresetLibrary::SourceKind;

PresetFile::Dump dumpOf (int index, const char* name, juce::uint8 sound = 0x33)
{
    const auto bytes = dumpBytes (index, name);
    PresetFile::Dump d {};
    std::copy (bytes.begin(), bytes.end(), d.begin());
    d[60] = sound;
    return d;
}

juce::StringArray namesOf (const std::vector<PresetLibrary::Entry>& entries)
{
    juce::StringArray names;
    for (const auto& e : entries)
        names.add (e.name);
    names.sort (false);
    return names;
}

juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock m;
    f.loadFileAsData (m);
    return m;
}

struct LibraryTest : ::testing::Test
{
    TempFolder tmp;
    juce::File file = tmp.folder.getChildFile (PresetLibrary::fileName);
};
} // namespace

TEST_F (LibraryTest, ASoundIsKeptOnceWhateverItsPlaceAndEachNameOnItIsAPreset)
{
    PresetLibrary library (file);
    ASSERT_TRUE (library.isOpen()) << library.getProblem();

    const auto lead = library.keep (dumpOf (3, "Lead"), Kind::unit, "01 D.", juce::Time (1000));
    const auto sameElsewhere = library.keep (dumpOf (77, "Lead"), Kind::file, "/home/me/lead.kivpreset", juce::Time (2000));
    const auto renamed = library.keep (dumpOf (3, "Solo"), Kind::unit, "01 D.", juce::Time (3000));
    const auto otherSound = library.keep (dumpOf (3, "Lead", 0x34), Kind::unit, "01 D.", juce::Time (4000));

    ASSERT_TRUE (lead && sameElsewhere && renamed && otherSound);
    EXPECT_EQ (*lead, *sameElsewhere) << "the index byte is not part of the preset";
    EXPECT_NE (*lead, *renamed);
    EXPECT_NE (*lead, *otherSound);

    const auto entry = library.get (*lead);
    ASSERT_TRUE (entry.has_value());
    EXPECT_EQ (entry->name, "Lead");
    EXPECT_EQ (entry->sources, (juce::StringArray { "unit 01 D.", "file /home/me/lead.kivpreset" }));
    EXPECT_EQ (entry->firstSeen.toMilliseconds(), 1000);
    EXPECT_EQ (entry->lastSeen.toMilliseconds(), 2000);
    EXPECT_EQ (entry->namesOfSound, 2) << "Lead and Solo are one sound";
    EXPECT_EQ (library.get (*otherSound)->namesOfSound, 1);

    // What comes back out is the preset as the unit takes it (index 0).
    auto expected = dumpOf (0, "Lead");
    EXPECT_EQ (entry->dump, expected);

    // Not a preset dump: nothing is kept.
    auto broken = dumpOf (1, "Broken");
    broken[50] = 0x80;
    EXPECT_FALSE (library.keep (broken, Kind::file, "x").has_value());
    EXPECT_EQ (library.search ("").size(), 3u);
}

TEST_F (LibraryTest, SearchFindsTheBeginningsOfWordsInNamesTagsCommentsAndSourcesAndNothingTypedBreaksIt)
{
    PresetLibrary library (file);
    const auto blues = *library.keep (dumpOf (0, "Blues Drive"), Kind::unit, "01 A.");
    const auto chime = *library.keep (dumpOf (1, "Chime", 0x01), Kind::file, "/presets/friends/chime.kivpreset");
    library.keep (dumpOf (2, "Doom Stack", 0x02), Kind::backup, "/Backups/2026.kivpreset 01 C.");
    ASSERT_TRUE (library.addTag (blues, "live"));
    ASSERT_TRUE (library.setComment (chime, "Glassy clean for the bridge"));
    ASSERT_TRUE (library.setFavourite (chime, true));

    struct Case
    {
        const char* typed;
        juce::StringArray expected;
    };
    const Case cases[] = {
        { "blu", { "Blues Drive" } },
        { "BLUES dri", { "Blues Drive" } },
        { "live", { "Blues Drive" } },
        { "glass", { "Chime" } },
        { "friends", { "Chime" } },
        { "backup", { "Doom Stack" } },
        { "clean blues", {} },
        { "\"", {} },
        { "NEAR(a b) OR *", {} },
        { "drive\" OR \"chime", {} },
        { "", { "Blues Drive", "Chime", "Doom Stack" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (namesOf (library.search (c.typed)), c.expected) << c.typed;

    const auto found = library.search ("chime");
    ASSERT_EQ (found.size(), 1u);
    EXPECT_TRUE (found.front().favourite);
    EXPECT_EQ (found.front().comment, "Glassy clean for the bridge");

    ASSERT_TRUE (library.removeTag (blues, "LIVE"));
    EXPECT_TRUE (library.search ("live").empty());
}

TEST_F (LibraryTest, ASlotsHistoryNotesEveryChangeOfWhatItHoldsAndWhoWroteIt)
{
    PresetLibrary library (file);
    const auto a = library.keepFromSlot (9, dumpOf (9, "Tape Slapback"), false, juce::Time (100));
    library.keepFromSlot (9, dumpOf (9, "Tape Slapback"), false, juce::Time (200)); // read again: no change
    const auto b = library.keepFromSlot (9, dumpOf (9, "My Lead", 0x40), true, juce::Time (300));
    const auto c = library.keepFromSlot (9, dumpOf (9, "My Lead 2", 0x40), false, juce::Time (400)); // renamed on the unit
    library.keepFromSlot (10, dumpOf (10, "Other"), false, juce::Time (500));

    const auto history = library.slotHistory (9);
    ASSERT_EQ (history.size(), 3u);
    EXPECT_EQ (history[0].before, 0);
    EXPECT_EQ (history[0].after, *a);
    EXPECT_EQ (history[1].before, *a);
    EXPECT_EQ (history[1].after, *b);
    EXPECT_TRUE (history[1].writtenByEditor);
    EXPECT_EQ (history[2].after, *c);
    EXPECT_FALSE (history[2].writtenByEditor);
    EXPECT_EQ (history[2].at.toMilliseconds(), 400);

    // An earlier version can be had back to write anywhere.
    EXPECT_EQ (library.get (history[0].after)->name, "Tape Slapback");
    EXPECT_EQ (library.slotHistory (10).size(), 1u);
    EXPECT_FALSE (library.keepFromSlot (128, dumpOf (0, "Nowhere"), false).has_value());
}

TEST_F (LibraryTest, ImportKeepsEveryPresetFileUnderAFolderAndListsTheDamagedOnes)
{
    const auto folder = tmp.folder.getChildFile ("From friends");
    folder.getChildFile ("deeper").createDirectory();
    writeBytes (folder, "lead.kivpreset", container (singlePayload (dumpBytes (5, "Lead"))));
    writeBytes (folder.getChildFile ("deeper"), "set.kivpreset", container (wholeSetPayload ({ 0, 1, 2 })));
    const auto damaged = writeBytes (folder, "damaged.kivpreset", container (singlePayload (dumpBytes (5, "Lead")), "Something Else"));
    writeBytes (folder, "notes.txt", { 'h', 'i' });

    PresetLibrary library (file);
    const auto report = library.importPath (folder);
    EXPECT_TRUE (report.problem.isEmpty()) << report.problem;
    EXPECT_EQ (report.files, 2);
    EXPECT_EQ (report.presets, 4);
    EXPECT_EQ (report.newPresets, 4);
    ASSERT_EQ (report.refused.size(), 1u);
    EXPECT_EQ (report.refused[0].file, damaged);
    EXPECT_TRUE (report.refused[0].reason.isNotEmpty());

    // A whole set's presets name their place in it. (Searched by the word only: the
    // temporary folder's random name may hold any number.)
    const auto set = library.search ("set");
    EXPECT_EQ (namesOf (set), (juce::StringArray { "Set 0", "Set 1", "Set 2" }));
    const auto one = std::find_if (set.begin(), set.end(), [] (const auto& e) { return e.name == "Set 1"; });
    ASSERT_NE (one, set.end());
    EXPECT_TRUE (one->sources[0].endsWith ("set.kivpreset 01 B.")) << one->sources[0];

    // Again: everything is known already.
    const auto again = library.importPath (folder);
    EXPECT_EQ (again.presets, 4);
    EXPECT_EQ (again.newPresets, 0);

    EXPECT_EQ (library.importPath (tmp.folder.getChildFile ("missing")).refused.size(), 1u);
}

TEST_F (LibraryTest, ALockedLibraryTakesNothingFromAnImportAndSaysSo)
{
    PresetLibrary library (file);
    library.keep (dumpOf (0, "Before"), Kind::unit, "01 A.");
    writeBytes (tmp.folder, "new.kivpreset", container (singlePayload (dumpBytes (5, "New"))));

    {
        // Another program holds the file's write lock for longer than the library waits.
        SQLite::Database other (file.getFullPathName().toStdString(), SQLite::OPEN_READWRITE);
        other.exec ("BEGIN IMMEDIATE");
        other.exec ("INSERT INTO tags (preset, tag) VALUES (1, 'x')");

        const auto report = library.importPath (tmp.folder.getChildFile ("new.kivpreset"));
        EXPECT_TRUE (report.problem.startsWith ("Nothing was imported")) << report.problem;
        EXPECT_EQ (report.newPresets, 0);
        other.exec ("ROLLBACK");
    }

    EXPECT_EQ (namesOf (library.search ("")), (juce::StringArray { "Before" }));
    EXPECT_EQ (library.importPath (tmp.folder.getChildFile ("new.kivpreset")).newPresets, 1);
}

TEST_F (LibraryTest, TheEditorAndTheCommandLineHaveItOpenAtOnce)
{
    PresetLibrary editor (file), commandLine (file);
    ASSERT_TRUE (editor.isOpen() && commandLine.isOpen());

    commandLine.keep (dumpOf (0, "From The Shell"), Kind::file, "/x.kivpreset");
    EXPECT_EQ (namesOf (editor.search ("shell")), (juce::StringArray { "From The Shell" }));
}

TEST_F (LibraryTest, AFileItCannotOwnIsLeftByteForByteAsItWas)
{
    // Written by a newer editor: read-only.
    {
        SQLite::Database newer (file.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        newer.exec ("CREATE TABLE presets (id INTEGER PRIMARY KEY, name TEXT); PRAGMA user_version = 7");
    }

    const auto newerBytes = bytesOf (file);
    {
        PresetLibrary library (file);
        EXPECT_TRUE (library.isOpen());
        EXPECT_TRUE (library.isReadOnly());
        EXPECT_TRUE (library.getProblem().contains ("newer version")) << library.getProblem();
        EXPECT_FALSE (library.keep (dumpOf (0, "Nope"), Kind::unit, "01 A.").has_value());
        EXPECT_FALSE (library.importPath (tmp.folder).problem.isEmpty());
    }
    EXPECT_EQ (bytesOf (file), newerBytes);

    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> make;
        const char* says;
    };
    const Case cases[] = {
        { "not a database", [] (const juce::File& f) { f.replaceWithText (juce::String::repeatedString ("not sqlite ", 500)); }, "cannot be opened" },
        { "another program's database", [] (const juce::File& f) {
              SQLite::Database other (f.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
              other.exec ("CREATE TABLE invoices (id INTEGER PRIMARY KEY)"); }, "another program" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        file.deleteFile();
        c.make (file);
        const auto before = bytesOf (file);
        {
            PresetLibrary library (file);
            EXPECT_FALSE (library.isOpen());
            EXPECT_TRUE (library.getProblem().contains (c.says)) << library.getProblem();
            EXPECT_TRUE (library.search ("").empty());
        }
        EXPECT_EQ (bytesOf (file), before);
    }
}

TEST_F (LibraryTest, ExportWritesPresetFilesTheImportReadsBackUnderNamesThatDoNotClash)
{
    PresetLibrary library (file);
    library.keep (dumpOf (0, "Lead"), Kind::unit, "01 A.");
    library.keep (dumpOf (1, "Lead", 0x09), Kind::unit, "01 B.");
    library.keep (dumpOf (2, "a/b"), Kind::unit, "01 C.");

    const auto out = tmp.folder.getChildFile ("out");
    const auto entries = library.search ("");
    EXPECT_TRUE (PresetLibrary::exportEntries (entries, out).isEmpty());

    const auto files = out.findChildFiles (juce::File::findFiles, false, "*.kivpreset");
    EXPECT_EQ (files.size(), 3);

    for (const auto& entry : entries)
    {
        bool found = false;
        for (const auto& f : files)
        {
            const auto contents = PresetFile::read (f);
            found = found || (contents.kind == PresetFile::Contents::Kind::singlePreset && contents.presets.front().dump == entry.dump);
        }
        EXPECT_TRUE (found) << entry.name;
    }
}
