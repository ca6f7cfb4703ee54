// The preset library: every preset kept once, found by any word, its slots' history,
// imports that skip what is damaged, and files it must not damage or upgrade blindly.
#include "backup/UnitFileBuilder.h"
#include "library/PresetLibrary.h"
#include "presets/PresetFileBuilder.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace
{
using namespace presetfiles;
using Kind = PresetLibrary::SourceKind;

// Builds a fixed-size dump from dumpBytes, then overwrites byte 60 with `sound`. Two calls with
// the same name and different `sound` give two different sounds under one name. With the default
// 0x33 the byte is left as dumpBytes already wrote it, so dumpOf (i, n) holds exactly the bytes of
// dumpBytes (i, n).
PresetFile::Dump dumpOf (int index, const char* name, juce::uint8 sound = 0x33)
{
    const auto bytes = dumpBytes (index, name);
    PresetFile::Dump d {};
    std::copy (bytes.begin(), bytes.end(), d.begin());
    d[60] = sound;
    return d;
}

// Sorts the names case-sensitively so that comparisons ignore the order search returns the entries
// in; the ordering test below keeps the order instead.
juce::StringArray namesOf (const std::vector<PresetLibrary::Entry>& entries)
{
    juce::StringArray names;
    for (const auto& e : entries)
        names.add (e.name);
    names.sort (false);
    return names;
}

// Gives the whole contents of a file, so a test can compare them before and after a library has
// had the file open and show that not one byte changed.
juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock m;
    f.loadFileAsData (m);
    return m;
}

// Each test gets its own temporary folder, removed when the test ends. `file` only names the
// library's file inside that folder; nothing creates it until a PresetLibrary or a raw SQLite
// connection opens it.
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

    // The ascending times 1000 to 4000 let the test check which keep set firstSeen and which set
    // lastSeen for the shared preset.
    const auto lead = library.keep (dumpOf (3, "Lead"), Kind::unit, "01 D.", juce::Time (1000));
    const auto sameElsewhere = library.keep (dumpOf (77, "Lead"), Kind::file, "/home/me/lead.kivpreset", juce::Time (2000));
    const auto renamed = library.keep (dumpOf (3, "Solo"), Kind::unit, "01 D.", juce::Time (3000));
    const auto otherSound = library.keep (dumpOf (3, "Lead", 0x34), Kind::unit, "01 D.", juce::Time (4000));

    ASSERT_TRUE (lead && sameElsewhere && renamed && otherSound);
    // Index 3 and index 77 differ only in byte 8, so the second keep finds the first preset and
    // adds a source to it instead of a new row.
    EXPECT_EQ (*lead, *sameElsewhere) << "the index byte is not part of the preset";
    EXPECT_NE (*lead, *renamed);
    EXPECT_NE (*lead, *otherSound);

    const auto entry = library.get (*lead);
    ASSERT_TRUE (entry.has_value());
    EXPECT_EQ (entry->name, "Lead");
    // Each source reads as its kind's word followed by its detail, in the order the sources were
    // first seen.
    EXPECT_EQ (entry->sources, (juce::StringArray { "unit 01 D.", "file /home/me/lead.kivpreset" }));
    EXPECT_EQ (entry->firstSeen.toMilliseconds(), 1000);
    EXPECT_EQ (entry->lastSeen.toMilliseconds(), 2000);
    // Lead and Solo differ only in their name bytes, so they count as two names on one sound. The
    // dump with 0x34 at byte 60 is a sound of its own and counts 1.
    EXPECT_EQ (entry->namesOfSound, 2) << "Lead and Solo are one sound";
    EXPECT_EQ (entry->otherNames, juce::StringArray { "Solo" });
    EXPECT_EQ (library.get (*otherSound)->namesOfSound, 1);

    // What comes back out is the preset as the unit takes it (index 0).
    auto expected = dumpOf (0, "Lead");
    // The stored dump has its index byte set to 0, so the index 3 given when the preset was kept
    // does not come back.
    EXPECT_EQ (entry->dump, expected);

    // Not a preset dump: nothing is kept.
    auto broken = dumpOf (1, "Broken");
    // Puts a byte above 0x7F inside the dump. The library refuses that dump and keep returns no
    // id.
    broken[50] = 0x80;
    EXPECT_FALSE (library.keep (broken, Kind::file, "x").has_value());
    // Three presets are kept: Lead (shared by the index 3 and index 77 keeps), Solo and the other
    // sound. The refused dump adds nothing.
    EXPECT_EQ (library.search ("").size(), 3u);
}

TEST_F (LibraryTest, SearchFindsTheBeginningsOfWordsInNamesTagsCommentsAndSourcesAndNothingTypedBreaksIt)
{
    PresetLibrary library (file);
    // The three sources are of different kinds, so the word "backup" can match Doom Stack only
    // through its source's kind.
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
    // A word matches when it begins a word of the name, tags, comment or sources, in any case.
    // Every word typed must match the same preset: "clean" is only in Chime's comment and "blues"
    // only in Blues Drive's name, so "clean blues" finds nothing. Quotes and operators such as
    // NEAR, OR and * are taken as plain text, so they match nothing rather than failing the
    // search. The empty string lists every preset.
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

    // Entries found by search carry the favourite flag and the comment, not just the name.
    const auto found = library.search ("chime");
    ASSERT_EQ (found.size(), 1u);
    EXPECT_TRUE (found.front().favourite);
    EXPECT_EQ (found.front().comment, "Glassy clean for the bridge");

    // The tag was added as "live", and removing "LIVE" still removes it, so tags are matched
    // without regard to case.
    ASSERT_TRUE (library.removeTag (blues, "LIVE"));
    EXPECT_TRUE (library.search ("live").empty());

    // A hidden preset is gone from every search but the one for the hidden.
    ASSERT_TRUE (library.setHidden (chime, true));
    EXPECT_EQ (namesOf (library.search ("")), (juce::StringArray { "Blues Drive", "Doom Stack" }));
    // Chime is the only favourite, so the favourites filter comes back empty once Chime is hidden.
    EXPECT_TRUE (library.search ("", 100, PresetLibrary::Filter::favourites).empty());
    // Only the hidden filter still finds a hidden preset, and it finds it by a word's beginning as
    // any search does.
    EXPECT_EQ (namesOf (library.search ("chi", 100, PresetLibrary::Filter::hidden)), juce::StringArray { "Chime" });
    EXPECT_TRUE (library.get (chime)->hidden);
    ASSERT_TRUE (library.setHidden (chime, false));
    EXPECT_EQ (library.search ("").size(), 3u);
}

TEST_F (LibraryTest, ASlotsHistoryNotesEveryChangeOfWhatItHoldsAndWhoWroteIt)
{
    PresetLibrary library (file);
    // The arguments are the slot, the dump read from it, whether the editor wrote it, and when it
    // was seen. The id returned is that of the preset now in the slot.
    const auto a = library.keepFromSlot (9, dumpOf (9, "Tape Slapback"), false, juce::Time (100));
    library.keepFromSlot (9, dumpOf (9, "Tape Slapback"), false, juce::Time (200)); // read again: no change
    // A different name and 0x40 at byte 60 make a new preset. The true flag records that the
    // editor wrote it.
    const auto b = library.keepFromSlot (9, dumpOf (9, "My Lead", 0x40), true, juce::Time (300));
    const auto c = library.keepFromSlot (9, dumpOf (9, "My Lead 2", 0x40), false, juce::Time (400)); // renamed on the unit
    library.keepFromSlot (10, dumpOf (10, "Other"), false, juce::Time (500));

    const auto history = library.slotHistory (9);
    ASSERT_EQ (history.size(), 3u);
    // The first record of a slot has no earlier preset, and `before` is 0 for it.
    EXPECT_EQ (history[0].before, 0);
    EXPECT_EQ (history[0].after, *a);
    EXPECT_EQ (history[1].before, *a);
    EXPECT_EQ (history[1].after, *b);
    EXPECT_TRUE (history[1].writtenByEditor);
    EXPECT_EQ (history[2].after, *c);
    EXPECT_FALSE (history[2].writtenByEditor);
    // `at` is the time given to keepFromSlot, not the time of the call.
    EXPECT_EQ (history[2].at.toMilliseconds(), 400);

    // An earlier version can be had back to write anywhere.
    EXPECT_EQ (library.get (history[0].after)->name, "Tape Slapback");
    // Slot 10 has its own history, and slot 9's records do not appear in it.
    EXPECT_EQ (library.slotHistory (10).size(), 1u);
    // Slot 128 is past the last of the 128 places, so nothing is kept and no id comes back.
    EXPECT_FALSE (library.keepFromSlot (128, dumpOf (0, "Nowhere"), false).has_value());
}

TEST_F (LibraryTest, ImportKeepsEveryPresetFileUnderAFolderAndListsTheDamagedOnes)
{
    const auto folder = tmp.folder.getChildFile ("From friends");
    folder.getChildFile ("deeper").createDirectory();
    // A single-preset file at the top of the folder.
    writeBytes (folder, "lead.kivpreset", container (singlePayload (dumpBytes (5, "Lead"))));
    // A whole set with places 0, 1 and 2 filled, one folder deeper, which shows that the import
    // walks into subfolders.
    writeBytes (folder.getChildFile ("deeper"), "set.kivpreset", container (wholeSetPayload ({ 0, 1, 2 })));
    // This file is built like a good one but with a different header text, so it is refused and
    // named in the report.
    const auto damaged = writeBytes (folder, "damaged.kivpreset", container (singlePayload (dumpBytes (5, "Lead")), "Something Else"));
    // A file without the preset extension is neither read nor listed as refused.
    writeBytes (folder, "notes.txt", { 'h', 'i' });

    PresetLibrary library (file);
    const auto report = library.importPath (folder);
    EXPECT_TRUE (report.problem.isEmpty()) << report.problem;
    // Two files were read: the single preset and the set. The refused file counts in neither
    // `files` nor `presets`, which come to 1 + 3 = 4.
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
    // A set's place is written after the file's path. Index 1 reads as "01 B." (and index 77 as
    // "20 B." in the backup test below).
    EXPECT_TRUE (one->sources[0].endsWith ("set.kivpreset 01 B.")) << one->sources[0];

    // Again: everything is known already.
    const auto again = library.importPath (folder);
    EXPECT_EQ (again.presets, 4);
    EXPECT_EQ (again.newPresets, 0);

    // A path that does not exist gives a single refused entry rather than a problem for the whole
    // import.
    EXPECT_EQ (library.importPath (tmp.folder.getChildFile ("missing")).refused.size(), 1u);
}

TEST_F (LibraryTest, WholeUnitBackupsAndBundlesAreKeptAsSourcesAndADamagedOneIsNamed)
{
    const auto folder = tmp.folder.getChildFile ("Backups");
    folder.createDirectory();
    ASSERT_TRUE (UnitFile::write (folder.getChildFile ("Unit gig.kivunit"), unitfiles::wholeUnit()));
    // Both files are written by UnitFile::write, so they reach the import as valid files.
    ASSERT_TRUE (UnitFile::write (folder.getChildFile ("friend.kivbundle"), unitfiles::bundle ({ { 200 % 128, 2 } }, { 2 })));

    auto damagedBytes = UnitFile::makePayload (unitfiles::wholeUnit());
    // Flipping one bit of the payload's last byte leaves the length right but the payload damaged.
    // The refusal reason must mention the checksum.
    damagedBytes.back() ^= 0x01;
    const auto damaged = writeBytes (folder, "damaged.kivunit", unitfiles::container (damagedBytes));

    PresetLibrary library (file);
    const auto report = library.importPath (folder, PresetLibrary::SourceKind::backup);
    EXPECT_EQ (report.files, 2);
    // The two good files together give 129 presets; the damaged file adds none.
    EXPECT_EQ (report.presets, 129);
    ASSERT_EQ (report.refused.size(), 1u);
    EXPECT_EQ (report.refused[0].file, damaged);
    EXPECT_TRUE (report.refused[0].reason.contains ("checksum")) << report.refused[0].reason;

    // Each preset of a whole unit is known by its place on it, and found by the file's name.
    const auto found = library.search ("gig sound 77");
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].name, "Sound 77");
    // Index 77 reads as "20 B." after the whole unit's file path.
    EXPECT_TRUE (found[0].sources[0].endsWith ("Unit gig.kivunit 20 B.")) << found[0].sources[0];

    // A bundle's preset is a file's, without a place.
    const auto fromFriend = library.search ("friend");
    ASSERT_EQ (fromFriend.size(), 1u);
    EXPECT_TRUE (fromFriend[0].sources[0].endsWith ("friend.kivbundle")) << fromFriend[0].sources[0];
}

TEST_F (LibraryTest, ALockedLibraryTakesNothingFromAnImportAndSaysSo)
{
    PresetLibrary library (file);
    library.keep (dumpOf (0, "Before"), Kind::unit, "01 A.");
    writeBytes (tmp.folder, "new.kivpreset", container (singlePayload (dumpBytes (5, "New"))));

    {
        // Another program holds the file's write lock for longer than the library waits.
        SQLite::Database other (file.getFullPathName().toStdString(), SQLite::OPEN_READWRITE);
        // BEGIN IMMEDIATE takes the file's write lock at once, and the insert keeps it until the
        // rollback, so the library can never get the lock during the import.
        other.exec ("BEGIN IMMEDIATE");
        // Preset 1 is "Before", the one preset the library has kept, so the insert is a valid
        // write that holds the lock.
        other.exec ("INSERT INTO tags (preset, tag) VALUES (1, 'x')");

        const auto report = library.importPath (tmp.folder.getChildFile ("new.kivpreset"));
        // The whole import fails, and the report says so in its problem rather than listing the
        // file as refused.
        EXPECT_TRUE (report.problem.startsWith ("Nothing was imported")) << report.problem;
        EXPECT_EQ (report.newPresets, 0);
        other.exec ("ROLLBACK");
    }

    // After the rollback only "Before" is there, so the failed import left no preset behind.
    EXPECT_EQ (namesOf (library.search ("")), (juce::StringArray { "Before" }));
    // Once the lock is free, the same file is imported as new. The failed attempt did not record
    // it as known.
    EXPECT_EQ (library.importPath (tmp.folder.getChildFile ("new.kivpreset")).newPresets, 1);
}

TEST_F (LibraryTest, TheEditorAndTheCommandLineHaveItOpenAtOnce)
{
    // Two libraries open the same file at the same time, and both must open.
    PresetLibrary editor (file), commandLine (file);
    ASSERT_TRUE (editor.isOpen() && commandLine.isOpen());

    commandLine.keep (dumpOf (0, "From The Shell"), Kind::file, "/x.kivpreset");
    // What one keeps, the other finds at once, without being reopened.
    EXPECT_EQ (namesOf (editor.search ("shell")), (juce::StringArray { "From The Shell" }));
}

TEST_F (LibraryTest, AFileItCannotOwnIsLeftByteForByteAsItWas)
{
    // Written by a newer editor: read-only.
    {
        // A database with user_version 7, which the library takes as written by a newer version
        // than its own.
        SQLite::Database newer (file.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        newer.exec ("CREATE TABLE presets (id INTEGER PRIMARY KEY, name TEXT); PRAGMA user_version = 7");
    }

    // The bytes are taken before the library opens the file, so any write the library made would
    // show in the comparison at the end.
    const auto newerBytes = bytesOf (file);
    {
        PresetLibrary library (file);
        EXPECT_TRUE (library.isOpen());
        // The library opens the file to read but refuses every change: keep returns no id and the
        // import reports a problem.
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
    // Each case leaves a file the library must refuse to open: text that is not a database, and a
    // database made by another program with none of the library's tables.
    const Case cases[] = {
        { "not a database", [] (const juce::File& f) { f.replaceWithText (juce::String::repeatedString ("not sqlite ", 500)); }, "cannot be opened" },
        { "another program's database", [] (const juce::File& f) {
              SQLite::Database other (f.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
              other.exec ("CREATE TABLE invoices (id INTEGER PRIMARY KEY)"); }, "another program" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The file from the previous case is deleted first, so each case starts from nothing.
        file.deleteFile();
        c.make (file);
        const auto before = bytesOf (file);
        {
            PresetLibrary library (file);
            EXPECT_FALSE (library.isOpen());
            EXPECT_TRUE (library.getProblem().contains (c.says)) << library.getProblem();
            // Searching a library that did not open returns no entries.
            EXPECT_TRUE (library.search ("").empty());
        }
        EXPECT_EQ (bytesOf (file), before);
    }
}

TEST_F (LibraryTest, ExportWritesPresetFilesTheImportReadsBackUnderNamesThatDoNotClash)
{
    PresetLibrary library (file);
    // Two presets named "Lead" with different sounds must be written to two files under different
    // names.
    library.keep (dumpOf (0, "Lead"), Kind::unit, "01 A.");
    library.keep (dumpOf (1, "Lead", 0x09), Kind::unit, "01 B.");
    // The slash in "a/b" must not make a subfolder; fileNameFor turns it into "_", as the
    // file-name test shows for "AC/DC".
    library.keep (dumpOf (2, "a/b"), Kind::unit, "01 C.");

    const auto out = tmp.folder.getChildFile ("out");
    const auto entries = library.search ("");
    // exportEntries returns an empty string when every file was written.
    EXPECT_TRUE (PresetLibrary::exportEntries (entries, out).isEmpty());

    const auto files = out.findChildFiles (juce::File::findFiles, false, "*.kivpreset");
    // Three files, so the two presets named "Lead" did not overwrite each other.
    EXPECT_EQ (files.size(), 3);

    for (const auto& entry : entries)
    {
        bool found = false;
        for (const auto& f : files)
        {
            const auto contents = PresetFile::read (f);
            // Each entry's dump must come back, unchanged, as a single-preset file from at least
            // one of the exported files.
            found = found || (contents.kind == PresetFile::Contents::Kind::singlePreset && contents.presets.front().dump == entry.dump);
        }
        EXPECT_TRUE (found) << entry.name;
    }
}

namespace
{
// A library as the editor's first library version wrote it: each source's whole text
// (a whole set's place after its file's path), padded name fields, the searched texts
// stored a second time.
const char* const firstVersionSchema = R"SQL(
CREATE TABLE sounds (id INTEGER PRIMARY KEY, hash BLOB NOT NULL UNIQUE, params BLOB NOT NULL);
CREATE TABLE presets (id INTEGER PRIMARY KEY, sound INTEGER NOT NULL REFERENCES sounds (id), name_field BLOB NOT NULL,
    name TEXT NOT NULL, favourite INTEGER NOT NULL DEFAULT 0, hidden INTEGER NOT NULL DEFAULT 0, comment TEXT NOT NULL DEFAULT '',
    first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL, UNIQUE (sound, name_field));
CREATE INDEX presets_by_last_seen ON presets (last_seen);
CREATE TABLE sources (preset INTEGER NOT NULL REFERENCES presets (id), kind TEXT NOT NULL, detail TEXT NOT NULL,
    first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL, PRIMARY KEY (preset, kind, detail)) WITHOUT ROWID;
CREATE TABLE tags (preset INTEGER NOT NULL REFERENCES presets (id), tag TEXT NOT NULL COLLATE NOCASE, PRIMARY KEY (preset, tag)) WITHOUT ROWID;
CREATE TABLE slots (slot INTEGER PRIMARY KEY, preset INTEGER NOT NULL REFERENCES presets (id));
CREATE TABLE slot_history (id INTEGER PRIMARY KEY, slot INTEGER NOT NULL, at INTEGER NOT NULL, before_preset INTEGER REFERENCES presets (id),
    after_preset INTEGER NOT NULL REFERENCES presets (id), by_editor INTEGER NOT NULL);
CREATE INDEX slot_history_by_slot ON slot_history (slot, at);
CREATE VIRTUAL TABLE preset_text USING fts5 (name, tags, comment, sources, tokenize = 'unicode61 remove_diacritics 2');
PRAGMA user_version = 1;
)SQL";

/** Writes a first-version library: Lead and Solo on one sound, Pad on another. */
void writeFirstVersionLibrary (SQLite::Database& db, bool withTags = true)
{
    // The schema string holds several statements, and exec runs them all.
    db.exec (firstVersionSchema);

    // Without a tags table the library is damaged, and the migration test below expects that to
    // fail.
    if (! withTags)
        db.exec ("DROP TABLE tags");

    // Two sounds: Lead's, and Pad's with 0x44 at byte 60. The index is 0 as in a stored dump.
    const PresetFile::Dump sounds[] = { dumpOf (0, "Lead"), dumpOf (0, "Pad", 0x44) };
    for (int s = 0; s < 2; ++s)
    {
        SQLite::Statement q (db, "INSERT INTO sounds (id, hash, params) VALUES (?, ?, ?)");
        // The hash comes from PresetLibrary::soundHash so that the library finds these rows when
        // the same sound is kept again. Only the block of blockSize bytes from blockOffset is
        // stored as params.
        const auto hash = PresetLibrary::soundHash (sounds[s]);
        q.bind (1, s + 1);
        q.bind (2, hash.getData(), (int) hash.getSize());
        q.bind (3, sounds[s].data() + PresetData::blockOffset, PresetData::blockSize);
        q.exec();
    }

    const struct
    {
        int id, sound;
        const char* name;
        int favourite;
        const char* comment;
    } presets[] = { { 1, 1, "Lead", 1, "warm and round" }, { 2, 1, "Solo", 0, "" }, { 3, 2, "Pad", 0, "" } };

    for (const auto& p : presets)
    {
        SQLite::Statement q (db, "INSERT INTO presets (id, sound, name_field, name, favourite, comment, first_seen, last_seen) VALUES (?, ?, ?, ?, ?, ?, 1000, 2000)");
        // The name field is the name followed by zeros up to nameSize bytes, as the dump holds it.
        // memcpy assumes each name here is shorter than nameSize.
        juce::uint8 field[PresetData::nameSize] = {};
        std::memcpy (field, p.name, std::strlen (p.name));
        q.bind (1, p.id);
        q.bind (2, p.sound);
        q.bind (3, field, PresetData::nameSize);
        q.bind (4, p.name);
        q.bind (5, p.favourite);
        q.bind (6, p.comment);
        q.exec();
    }

    // One backup source has a whole set's place after its path. One file source's name only ends
    // like a place ("odd name 03 B."), and it must stay one file source after the migration. The
    // preset_text rows hold the same texts a second time for search.
    db.exec ("INSERT INTO sources VALUES (1, 'unit', '03 B.', 1000, 1000), (1, 'file', '/home/me/lead.kivpreset', 1500, 2000), "
             "(2, 'backup', '/home/me/Backups/Backup 1.kivpreset 01 C.', 1800, 1800), (3, 'file', '/home/me/odd name 03 B.', 1900, 1900);"
             "INSERT INTO slots VALUES (9, 1);"
             "INSERT INTO slot_history (slot, at, before_preset, after_preset, by_editor) VALUES (9, 1000, NULL, 1, 0);"
             "INSERT INTO preset_text (rowid, name, tags, comment, sources) VALUES (1, 'Lead', '', 'warm and round', 'unit 03 B. file /home/me/lead.kivpreset'), "
             "(2, 'Solo', '', '', 'backup /home/me/Backups/Backup 1.kivpreset 01 C.'), (3, 'Pad', '', '', 'file /home/me/odd name 03 B.');");

    // preset_text's tags column stays empty, so Lead can be found by "live" after the migration
    // only from the tags table itself.
    if (withTags)
        db.exec ("INSERT INTO tags VALUES (1, 'live')");
}
} // namespace

TEST_F (LibraryTest, AFirstVersionLibraryIsCopiedWholeThenBroughtUpToDateWithNothingLost)
{
    SQLite::Database earlier (file.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // In WAL mode, what this connection writes goes to its log first. The connection stays open,
    // so the library must copy data not yet in the main file.
    earlier.exec ("PRAGMA journal_mode = WAL");
    // Every preset, tag and source in this library is checked again after the migration below.
    writeFirstVersionLibrary (earlier);
    // Still open: what it wrote last is in its log, not yet in the file, and the copy
    // must hold it too.
    const auto copy = tmp.folder.getChildFile ("library.db.v1.bak");

    // Opening the library copies the first-version file aside, then migrates the file itself.
    PresetLibrary library (file);
    ASSERT_TRUE (library.isOpen()) << library.getProblem();
    EXPECT_FALSE (library.isReadOnly());
    EXPECT_TRUE (library.getProblem().isEmpty()) << library.getProblem();

    ASSERT_TRUE (copy.existsAsFile());
    {
        SQLite::Database aside (copy.getFullPathName().toStdString(), SQLite::OPEN_READONLY);
        // The copy holds the first version as it was, including what was still only in the log:
        // version 1, three presets and the one tag.
        EXPECT_EQ (aside.execAndGet ("PRAGMA user_version").getInt(), 1);
        EXPECT_EQ (aside.execAndGet ("SELECT count(*) FROM presets").getInt(), 3);
        EXPECT_EQ (aside.execAndGet ("SELECT count(*) FROM tags").getInt(), 1);
    }
    // The connection opened before the migration now reads the new user_version, so the migration
    // changed the file it had open rather than putting another in its place.
    EXPECT_EQ (earlier.execAndGet ("PRAGMA user_version").getInt(), PresetLibrary::schemaVersion);

    const auto lead = library.get (1);
    ASSERT_TRUE (lead.has_value());
    EXPECT_EQ (lead->name, "Lead");
    // The dump is rebuilt from the stored params block and the padded name field, and it matches
    // dumpOf (0, "Lead") exactly.
    EXPECT_EQ (lead->dump, dumpOf (0, "Lead")) << "the name field comes back padded as it was";
    EXPECT_TRUE (lead->favourite);
    EXPECT_EQ (lead->comment, "warm and round");
    EXPECT_EQ (lead->tags, juce::StringArray { "live" });
    EXPECT_EQ (lead->otherNames, juce::StringArray { "Solo" });
    EXPECT_EQ (lead->sources, (juce::StringArray { "unit 03 B.", "file /home/me/lead.kivpreset" }));
    EXPECT_EQ (library.get (2)->sources, juce::StringArray { "backup /home/me/Backups/Backup 1.kivpreset 01 C." });
    EXPECT_EQ (library.get (3)->sources, juce::StringArray { "file /home/me/odd name 03 B." });

    struct Case
    {
        const char* typed;
        juce::StringArray expected;
    };
    // "backups" matches Solo only through the path in its backup source, and "odd" matches Pad
    // only through its file source.
    const Case cases[] = {
        { "live", { "Lead" } }, { "warm", { "Lead" } }, { "backups", { "Solo" } }, { "lea", { "Lead" } }, { "odd", { "Pad" } }, { "", { "Lead", "Pad", "Solo" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (namesOf (library.search (c.typed)), c.expected) << c.typed;

    // The slot the first version knew is the same slot: read again unchanged, no new
    // history and no second source for it.
    ASSERT_EQ (library.slotHistory (9).size(), 1u);
    // Slot 9 held preset 1 in the first version. Reading the same Lead from it again returns 1,
    // and the index byte 9 does not count.
    ASSERT_EQ (library.keepFromSlot (9, dumpOf (9, "Lead"), false), std::optional<juce::int64> (1));
    EXPECT_EQ (library.slotHistory (9).size(), 1u);
    // The first version already had Lead's "unit 03 B." source, and reading slot 9 adds no second
    // one, so the count stays 2.
    EXPECT_EQ (library.get (1)->sources.size(), 2);

    // And it goes on keeping and changing as any library.
    ASSERT_TRUE (library.addTag (1, "church"));
    ASSERT_TRUE (library.removeTag (1, "live"));
    EXPECT_EQ (namesOf (library.search ("church")), juce::StringArray { "Lead" });
    EXPECT_TRUE (library.search ("live").empty());
    // A new sound is kept with a new id next to the three migrated presets.
    EXPECT_TRUE (library.keep (dumpOf (0, "New One", 0x55), Kind::file, "/x/new.kivpreset").has_value());
    EXPECT_EQ (library.search ("").size(), 4u);
}

TEST_F (LibraryTest, AMigrationThatFailsLeavesTheLibraryAsItWasAndSaysSo)
{
    {
        SQLite::Database earlier (file.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The library is written without its tags table, so the migration cannot complete.
        writeFirstVersionLibrary (earlier, false); // damaged: its tags are gone
    }
    const auto before = bytesOf (file);

    {
        PresetLibrary library (file);
        EXPECT_FALSE (library.isOpen());
        EXPECT_TRUE (library.getProblem().contains ("could not be brought up to date")) << library.getProblem();
    }

    // The failed migration left the file exactly as it was, and the copy made before trying is
    // still there.
    EXPECT_EQ (bytesOf (file), before);
    EXPECT_TRUE (tmp.folder.getChildFile ("library.db.v1.bak").existsAsFile());
}

TEST_F (LibraryTest, ASearchGivesTheNewestMatchesFirstWhetherFewOrMostPresetsMatch)
{
    PresetLibrary library (file);

    // Tone 0 is the oldest; every third is a favourite.
    for (int i = 0; i < 60; ++i)
    {
        // Byte 60 is set to i, so the 60 presets are 60 separate sounds. They are seen at 1000 ×
        // (i + 1) ms, so Tone 59 is the newest. "Other" is newer than all of them but has no word
        // beginning with "t".
        const auto id = library.keep (dumpOf (0, ("Tone " + std::to_string (i)).c_str(), (juce::uint8) i), Kind::file,
                                      "/x/" + juce::String (i) + ".kivpreset", juce::Time (1000 * (i + 1)));
        ASSERT_TRUE (id.has_value());
        // i % 3 == 0 makes 0, 3, …, 57 favourites.
        if (i % 3 == 0)
            library.setFavourite (*id, true);
    }
    library.keep (dumpOf (0, "Other", 0x70), Kind::file, "/x/other.kivpreset", juce::Time (999999));

    // Unlike namesOf, this keeps the order search returned.
    const auto names = [] (const std::vector<PresetLibrary::Entry>& entries) {
        juce::StringArray list;
        for (const auto& e : entries)
            list.add (e.name);
        return list;
    };

    struct Case
    {
        const char* typed;
        int limit;
        PresetLibrary::Filter filter;
        juce::StringArray expected; // in the order given
    };
    // "tone 4" matches Tone 4 and Tone 40 to 49, and the newest three of these are 49, 48 and 47.
    // "tone 5" matches Tone 5 and Tone 50 to 59, whose favourites are 57, 54 and 51. The limit of
    // 100 does not add to those three.
    const Case cases[] = {
        // Most presets match: found by going down from the newest.
        { "tone", 3, PresetLibrary::Filter::all, { "Tone 59", "Tone 58", "Tone 57" } },
        { "t", 2, PresetLibrary::Filter::all, { "Tone 59", "Tone 58" } },
        { "tone", 3, PresetLibrary::Filter::favourites, { "Tone 57", "Tone 54", "Tone 51" } },
        // Few match: taken and put in order.
        { "tone 4", 3, PresetLibrary::Filter::all, { "Tone 49", "Tone 48", "Tone 47" } },
        { "tone 5", 100, PresetLibrary::Filter::favourites, { "Tone 57", "Tone 54", "Tone 51" } },
        { "other", 3, PresetLibrary::Filter::all, { "Other" } },
        { "nothing", 3, PresetLibrary::Filter::all, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (names (library.search (c.typed, c.limit, c.filter)).joinIntoString (", "), c.expected.joinIntoString (", ")) << c.typed << " / " << c.limit;
}
