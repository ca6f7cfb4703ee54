/*
 * Keeps every preset dump it is given in an SQLite database: a sound's parameter block is stored
 * once per hash in sounds, each name seen over a sound is a row of presets, and each place a
 * preset came from is a sources row pointing at a shared origins row. The full-text index is
 * contentless, so its texts are rebuilt from the tables: unindex before a change and reindex after
 * it, both inside the same transaction. Every write opens an IMMEDIATE transaction and on an
 * exception sets problem and leaves the database as it was. open creates or migrates the schema by
 * user_version; search, get and slotHistory read rows back and rebuild a dump from the stored name
 * field and parameters.
 */
#include "library/PresetLibrary.h"

#include "backup/UnitFile.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
using Dump = PresetFile::Dump;

// Written at the start of every dump that entryFromRow rebuilds; the library stores only the name
// field and the parameter block, and the rest of the dump is made again from this, a zero index
// byte and a closing 0xf7.
const juce::uint8 dumpHeader[] = { 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x07 };

// The presets' texts are indexed without being stored a second time (contentless):
// each row is taken out of the index with the texts it was put in with, which the
// library makes again from its tables just before it changes them. Only words are
// looked up, each as the beginning of a word, so the index keeps no positions, and
// the beginnings of up to eight letters have lists of their own: a beginning without
// one is answered by merging the lists of every word it begins, which for a word in
// nearly every preset ("backup") takes longer than a keystroke may.
const char* const schema = R"SQL(
CREATE TABLE sounds (
    id INTEGER PRIMARY KEY,
    hash BLOB NOT NULL UNIQUE,
    params BLOB NOT NULL
);
CREATE TABLE presets (
    id INTEGER PRIMARY KEY,
    sound INTEGER NOT NULL REFERENCES sounds (id),
    name_field BLOB NOT NULL,
    name TEXT NOT NULL,
    favourite INTEGER NOT NULL DEFAULT 0,
    hidden INTEGER NOT NULL DEFAULT 0,
    comment TEXT NOT NULL DEFAULT '',
    first_seen INTEGER NOT NULL,
    last_seen INTEGER NOT NULL,
    UNIQUE (sound, name_field)
);
CREATE INDEX presets_by_last_seen ON presets (last_seen);
CREATE TABLE origins (
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL,
    detail TEXT NOT NULL,
    words TEXT NOT NULL,
    UNIQUE (kind, detail)
);
CREATE TABLE sources (
    preset INTEGER NOT NULL REFERENCES presets (id),
    origin INTEGER NOT NULL REFERENCES origins (id),
    slot INTEGER NOT NULL,
    first_seen INTEGER NOT NULL,
    last_seen INTEGER NOT NULL,
    PRIMARY KEY (preset, origin, slot)
) WITHOUT ROWID;
CREATE TABLE tags (
    preset INTEGER NOT NULL REFERENCES presets (id),
    tag TEXT NOT NULL COLLATE NOCASE,
    PRIMARY KEY (preset, tag)
) WITHOUT ROWID;
CREATE TABLE slots (
    slot INTEGER PRIMARY KEY,
    preset INTEGER NOT NULL REFERENCES presets (id)
);
CREATE TABLE slot_history (
    id INTEGER PRIMARY KEY,
    slot INTEGER NOT NULL,
    at INTEGER NOT NULL,
    before_preset INTEGER REFERENCES presets (id),
    after_preset INTEGER NOT NULL REFERENCES presets (id),
    by_editor INTEGER NOT NULL
);
CREATE INDEX slot_history_by_slot ON slot_history (slot, at);
)SQL";

// Kept apart from schema because migrateFromFirstVersion drops the old index and creates this one.
// Each row's rowid is a preset's id, and the four columns must stay in the order indexText inserts
// them.
const char* const textIndex = "CREATE VIRTUAL TABLE preset_text USING fts5 (name, tags, comment, sources, content = '', detail = none, "
                              "columnsize = 0, prefix = '1 2 3 4 5 6 7 8', tokenize = 'unicode61 remove_diacritics 2')";

// The text stored in origins.kind; importPath's onlyNewFiles check looks origins up by this same
// text, so changing a spelling would make every kept file look new. A value outside the enum is
// stored as "file".
const char* kindName (PresetLibrary::SourceKind kind)
{
    switch (kind)
    {
        case PresetLibrary::SourceKind::unit:
            return "unit";
        case PresetLibrary::SourceKind::file:
            return "file";
        case PresetLibrary::SourceKind::backup:
            return "backup";
    }

    return "file";
}

juce::String textOf (const SQLite::Column& column)
{
    return juce::String::fromUTF8 (column.getText());
}

juce::String slotText (int slot)
{
    // Trailing spaces are cut so the text matches the place texts that splitFirstVersionDetail
    // compares against, which are made by this same function.
    return PresetData::getPresetNumberText (slot).trimEnd();
}

/** How a source reads: "unit 03 B.", "file /path/x.kivpreset", "backup /path/set.kivpreset 03 B.". */
juce::String sourceText (const juce::String& kind, const juce::String& detail, int slot)
{
    auto text = kind;

    if (detail.isNotEmpty())
        text << " " << detail;

    // A slot of -1, meaning no place, adds nothing, so a single file's source reads just its kind
    // and path.
    if (juce::isPositiveAndBelow (slot, PresetData::numPresets))
        text << " " << slotText (slot);

    return text;
}

/** The words of a source the search knows: its kind, and of a file its folder's name and
    its own. The rest of a path is the same for nearly every preset (the home folder, a
    temporary folder) and would make every short search match everything. */
juce::String searchWordsOf (const juce::String& kind, const juce::String& detail)
{
    // Example: kind "file" and detail /home/u/Sets/Lead plus the preset extension give "file Sets
    // Lead". A detail with no separator, such as the unit's empty one, is used whole.
    const auto cut = detail.lastIndexOfAnyOf ("/\\");

    if (cut < 0)
        return kind + " " + detail;

    const auto folder = detail.substring (0, cut);
    // With no separator left in the folder the search gives -1, so the +1 makes the parent the
    // whole folder; for a file at the root the parent is empty.
    const auto parent = folder.substring (folder.lastIndexOfAnyOf ("/\\") + 1);
    auto name = detail.substring (cut + 1);

    // Only a trailing match is dropped, with case ignored, so a name such as "a.KIVPRESET" loses
    // its extension too.
    for (const auto* extension : { PresetFile::extension, UnitFile::unitExtension, UnitFile::bundleExtension })
        if (name.endsWithIgnoreCase (extension))
            name = name.dropLastCharacters ((int) std::strlen (extension));

    return kind + " " + parent + " " + name;
}

/** A name field as kept: without the zeros that pad it (its length is always the
    same, so nothing is lost). */
int keptNameLength (const juce::uint8* field)
{
    // Only trailing zeros are dropped; a zero inside the name stays. Example: a field holding
    // "Lead" and then zeros gives 4, and an all-zero field gives 0, which stores an empty blob.
    int length = PresetData::nameSize;

    while (length > 0 && field[length - 1] == 0)
        --length;

    return length;
}

/** Each word as the beginning of a word, all of them required; quotes inside a word
    are doubled so nothing typed can change the query's meaning. */
juce::String ftsQueryOf (const juce::String& text)
{
    // Example: typing bass "fat gives "bass"* """fat"*, with the quote doubled inside its own
    // term. Text that is empty or only spaces gives an empty query, which search takes as no
    // search at all.
    juce::StringArray terms;

    for (auto word : juce::StringArray::fromTokens (text, " \t\r\n", ""))
        if (word.isNotEmpty())
            terms.add ("\"" + word.replace ("\"", "\"\"") + "\"*");

    return terms.joinIntoString (" ");
}

juce::String describe (const std::exception& e)
{
    return juce::String::fromUTF8 (e.what());
}

/** The texts a preset is searched by: name, tags, comment, where it came from. */
struct PresetText
{
    std::string name, tags, comment, sources;
};

// Rebuilds exactly the four texts indexText takes. The tags are ordered and the sources are
// ordered by origin and slot, so building the texts twice from unchanged tables gives the same
// strings, which a delete from the index needs. Returns nothing when no preset has this id.
std::optional<PresetText> presetTextOf (SQLite::Database& db, juce::int64 id)
{
    PresetText text;
    {
        SQLite::Statement q (db, "SELECT name, comment FROM presets WHERE id = ?");
        q.bind (1, (int64_t) id);

        if (! q.executeStep())
            return std::nullopt;

        text.name = q.getColumn (0).getString();
        text.comment = q.getColumn (1).getString();
    }
    {
        SQLite::Statement q (db, "SELECT group_concat (tag, ' ') FROM (SELECT tag FROM tags WHERE preset = ? ORDER BY tag)");
        q.bind (1, (int64_t) id);
        q.executeStep();
        text.tags = q.getColumn (0).getString();
    }
    {
        SQLite::Statement q (db, "SELECT o.words, s.slot FROM sources s JOIN origins o ON o.id = s.origin WHERE s.preset = ? ORDER BY s.origin, s.slot");
        q.bind (1, (int64_t) id);
        juce::StringArray words;

        while (q.executeStep())
        {
            const auto slot = q.getColumn (1).getInt();
            // A source without a place (slot -1) adds only its origin's words; one with a place
            // adds its number text as well.
            words.add (textOf (q.getColumn (0)) + (slot >= 0 ? " " + slotText (slot) : juce::String()));
        }

        text.sources = words.joinIntoString (" ").toStdString();
    }

    return text;
}

/** Puts a preset's texts into the index, or takes them out ("delete" with the very
    texts they were put in with). */
void indexText (SQLite::Database& db, juce::int64 id, const PresetText& text, bool remove)
{
    // A contentless index cannot look up what a row held, so taking a row out means sending the
    // 'delete' command with the very values it was inserted with; different values would leave the
    // old words findable.
    SQLite::Statement q (db, remove ? "INSERT INTO preset_text (preset_text, rowid, name, tags, comment, sources) VALUES ('delete', ?, ?, ?, ?, ?)"
                                    : "INSERT INTO preset_text (rowid, name, tags, comment, sources) VALUES (?, ?, ?, ?, ?)");
    q.bind (1, (int64_t) id);
    q.bind (2, text.name);
    q.bind (3, text.tags);
    q.bind (4, text.comment);
    q.bind (5, text.sources);
    q.exec();
}

// Reads the texts from the tables as they are now, so it must run before the tables change;
// reindex must run after. Both do nothing for an id with no preset.
void unindex (SQLite::Database& db, juce::int64 id)
{
    if (const auto text = presetTextOf (db, id))
        indexText (db, id, *text, true);
}

void reindex (SQLite::Database& db, juce::int64 id)
{
    if (const auto text = presetTextOf (db, id))
        indexText (db, id, *text, false);
}

// Inserts the origin if the pair (kind, detail) is new, then reads its id either way; the UNIQUE
// constraint keeps one row per pair. The search words are worked out only when the row is first
// made.
juce::int64 originOf (SQLite::Database& db, const juce::String& kind, const juce::String& detail)
{
    {
        SQLite::Statement q (db, "INSERT OR IGNORE INTO origins (kind, detail, words) VALUES (?, ?, ?)");
        q.bind (1, kind.toStdString());
        q.bind (2, detail.toStdString());
        q.bind (3, searchWordsOf (kind, detail).toStdString());
        q.exec();
    }

    SQLite::Statement q (db, "SELECT id FROM origins WHERE kind = ? AND detail = ?");
    q.bind (1, kind.toStdString());
    q.bind (2, detail.toStdString());
    q.executeStep();
    return q.getColumn (0).getInt64();
}

bool isKnownSource (SQLite::Database& db, juce::int64 preset, juce::int64 origin, int slot)
{
    SQLite::Statement known (db, "SELECT 1 FROM sources WHERE preset = ? AND origin = ? AND slot = ?");
    known.bind (1, (int64_t) preset);
    known.bind (2, (int64_t) origin);
    known.bind (3, slot);
    return known.executeStep();
}

/** Notes that a preset was seen at a source (again), between these times. */
void noteSource (SQLite::Database& db, const char* table, juce::int64 preset, juce::int64 origin, int slot, juce::int64 first, juce::int64 last)
{
    // The table is a parameter so the migration can write into sources_new. On a conflict the seen
    // range only widens: stored 100..200 and a new 150..300 give 100..300.
    SQLite::Statement q (db, std::string ("INSERT INTO ") + table + " (preset, origin, slot, first_seen, last_seen) VALUES (?1, ?2, ?3, ?4, ?5) "
                             "ON CONFLICT (preset, origin, slot) DO UPDATE SET last_seen = max (last_seen, excluded.last_seen), "
                             "first_seen = min (first_seen, excluded.first_seen)");
    q.bind (1, (int64_t) preset);
    q.bind (2, (int64_t) origin);
    q.bind (3, slot);
    q.bind (4, (int64_t) first);
    q.bind (5, (int64_t) last);
    q.exec();
}

/** A source as the first library kept it ("01 B." of the unit; a whole set's file with
    the place after its path): its origin and the place. */
std::pair<juce::String, int> splitFirstVersionDetail (const juce::String& kind, const juce::String& detail)
{
    // Compares the text with the number text of every slot in turn; -1 when none matches.
    const auto placeOf = [] (const juce::String& text) {
        for (int slot = 0; slot < PresetData::numPresets; ++slot)
            if (text == slotText (slot))
                return slot;
        return -1;
    };

    // A unit source whose whole detail is a place becomes the unit origin (empty detail) with that
    // slot.
    if (kind == "unit")
        if (const auto slot = placeOf (detail); slot >= 0)
            return { {}, slot };

    // "path.kivpreset 01 B.": the place was added after a whole set's file name.
    if (detail.length() > 6 && detail[detail.length() - 7] == ' ')
    {
        const auto path = detail.dropLastCharacters (7);
        if (const auto slot = placeOf (detail.getLastCharacters (6)); slot >= 0 && path.endsWithIgnoreCase (PresetFile::extension))
            return { path, slot };
    }

    return { detail, -1 };
}
} // namespace

//==============================================================================
PresetLibrary::PresetLibrary (const juce::File& file)
{
    // On failure open leaves db empty and sets problem; every method checks db, so an unopened
    // library answers nothing rather than failing.
    open (file);
}

PresetLibrary::~PresetLibrary() = default;

bool PresetLibrary::isOpen() const noexcept
{
    return db != nullptr;
}

void PresetLibrary::open (const juce::File& file)
{
    const auto path = file.getFullPathName();

    // A folder, or anything that exists but is not a regular file, is refused before SQLite could
    // open or create anything there.
    if (file.isDirectory() || (file.exists() && ! file.existsAsFile()))
    {
        problem = "The library " + path + " is not a file; it is left as it is.";
        return;
    }

    int version = 0;

    try
    {
        // 3000 is how long, in milliseconds, a call waits for another connection's lock before it
        // fails.
        db = std::make_unique<SQLite::Database> (path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 3000);
        version = db->execAndGet ("PRAGMA user_version").getInt();

        // A new or empty file has version 0 and no objects, and gets the schema; version 0 with
        // objects already in it is some other database and is left untouched.
        if (version == 0 && db->execAndGet ("SELECT count(*) FROM sqlite_master").getInt() > 0)
        {
            db.reset();
            problem = "The library " + path + " holds another program's data; it is left as it is.";
            return;
        }
    }
    catch (const std::exception& e)
    {
        db.reset();
        problem = "The library " + path + " cannot be opened (" + describe (e) + "); it is left as it is.";
        return;
    }

    if (version > schemaVersion)
    {
        // Written by a newer editor: read what it can, change nothing.
        db.reset();
        // readOnly makes every write method return at once, while search, get and slotHistory
        // still read.
        readOnly = true;
        problem = "The library " + path + " was written by a newer version of Ostravel; it is open read-only and left as it is.";

        try
        {
            db = std::make_unique<SQLite::Database> (path.toStdString(), SQLite::OPEN_READONLY, 3000);
        }
        catch (const std::exception& e)
        {
            db.reset();
            problem = "The library " + path + " cannot be opened (" + describe (e) + "); it is left as it is.";
        }

        return;
    }

    try
    {
        if (version < schemaVersion)
            migrate (version, file);

        db->exec ("PRAGMA journal_mode = WAL");
        // With the log written ahead, a commit that is not flushed to the disk at once
        // can only be lost with the power, never damaged; the editor keeps presets many
        // times a minute and must not wait for the disk each time.
        db->exec ("PRAGMA synchronous = NORMAL");
        // The foreign-key check holds only for this connection, so it is switched on at every
        // open.
        db->exec ("PRAGMA foreign_keys = ON");
    }
    catch (const std::exception& e)
    {
        db.reset();
        problem = "The library " + path + " could not be brought up to date (" + describe (e) + "); it is left as it was.";
    }
}

void PresetLibrary::migrate (int from, const juce::File& file)
{
    // A library with presets in it is copied aside first, whole (with what its log
    // holds): whatever happens to the migration, the user's presets are in a file of
    // their own.
    if (from > 0)
    {
        // Example: "lib.db" at version 1 is copied to "lib.db.v1.bak", or to a numbered sibling
        // when that name is taken. The copy is made before the transaction below, since VACUUM
        // cannot run inside one.
        const auto copy = file.getSiblingFile (file.getFileName() + ".v" + juce::String (from) + ".bak").getNonexistentSibling (false);
        SQLite::Statement q (*db, "VACUUM INTO ?");
        q.bind (1, copy.getFullPathName().toStdString());
        q.exec();
    }

    // The new tables, the moved rows and the new user_version commit together; if anything throws,
    // the transaction rolls back and the old version stays, so the next open tries the migration
    // again.
    SQLite::Transaction transaction (*db, SQLite::TransactionBehavior::IMMEDIATE);

    if (from == 0)
    {
        db->exec (schema);
        db->exec (textIndex);
    }

    if (from == 1)
        migrateFromFirstVersion();

    db->exec ("PRAGMA user_version = " + std::to_string (schemaVersion));
    transaction.commit();
}

// The first library kept each source's whole text (a whole set's place after its
// file's path), the padded name fields, and a second copy of every text it searched.
void PresetLibrary::migrateFromFirstVersion()
{
    // The new tables are built beside the old ones, because the old sources are read while
    // sources_new is filled.
    db->exec ("CREATE TABLE origins (id INTEGER PRIMARY KEY, kind TEXT NOT NULL, detail TEXT NOT NULL, words TEXT NOT NULL, UNIQUE (kind, detail));"
              "CREATE TABLE sources_new (preset INTEGER NOT NULL REFERENCES presets (id), origin INTEGER NOT NULL REFERENCES origins (id), "
              "slot INTEGER NOT NULL, first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL, PRIMARY KEY (preset, origin, slot)) WITHOUT ROWID;");

    {
        SQLite::Statement old (*db, "SELECT preset, kind, detail, first_seen, last_seen FROM sources");

        while (old.executeStep())
        {
            const auto kind = textOf (old.getColumn (1));
            const auto [detail, slot] = splitFirstVersionDetail (kind, textOf (old.getColumn (2)));
            // Old rows that now split into the same (preset, origin, slot) are merged by
            // noteSource's upsert into one row covering both time ranges.
            noteSource (*db, "sources_new", old.getColumn (0).getInt64(), originOf (*db, kind, detail), slot, old.getColumn (3).getInt64(),
                        old.getColumn (4).getInt64());
        }
    }

    // The index is created again empty; reindex fills it at the end, after sources has been
    // replaced, so the sources' words come from origins.
    db->exec ("DROP TABLE sources; ALTER TABLE sources_new RENAME TO sources; DROP TABLE preset_text;");
    db->exec (textIndex);

    std::vector<juce::int64> ids;
    {
        SQLite::Statement q (*db, "SELECT id, name_field FROM presets");

        while (q.executeStep())
        {
            ids.push_back (q.getColumn (0).getInt64());
            const auto field = q.getColumn (1);

            // Only full-length fields still carry padding; a shorter one has been trimmed already.
            if (field.getBytes() == PresetData::nameSize)
            {
                SQLite::Statement trim (*db, "UPDATE presets SET name_field = ? WHERE id = ?");
                const auto* bytes = static_cast<const juce::uint8*> (field.getBlob());
                trim.bind (1, bytes, keptNameLength (bytes));
                trim.bind (2, (int64_t) ids.back());
                trim.exec();
            }
        }
    }

    // The ids are gathered first and indexed only after the select is finished, so no statement is
    // still reading presets while the index is written.
    for (auto id : ids)
        reindex (*db, id);
}

//==============================================================================
juce::MemoryBlock PresetLibrary::soundHash (const Dump& dump)
{
    // The key is the first 16 bytes of a SHA-256 of the parameter block alone; dumps with the same
    // parameters and different names share one sounds row.
    const juce::SHA256 digest (dump.data() + PresetData::blockOffset, (size_t) PresetData::blockSize);
    const auto bytes = digest.getRawData();
    return juce::MemoryBlock (bytes.getData(), 16);
}

juce::int64 PresetLibrary::keepInTransaction (const Dump& dump, SourceKind kind, const juce::String& detail, int slot, juce::Time at)
{
    // A dump that fails the check writes nothing and gives 0, which every caller takes to mean
    // nothing was kept.
    if (PresetFile::checkDump (dump).isNotEmpty())
        return 0;

    const auto hash = soundHash (dump);
    const auto when = at.toMilliseconds();

    {
        // Insert-or-ignore followed by a select gives the sound's id whether the row was just made
        // or was already there.
        SQLite::Statement q (*db, "INSERT OR IGNORE INTO sounds (hash, params) VALUES (?, ?)");
        q.bind (1, hash.getData(), (int) hash.getSize());
        q.bind (2, dump.data() + PresetData::blockOffset, PresetData::blockSize);
        q.exec();
    }

    juce::int64 sound = 0;
    {
        SQLite::Statement q (*db, "SELECT id FROM sounds WHERE hash = ?");
        q.bind (1, hash.getData(), (int) hash.getSize());
        q.executeStep();
        sound = q.getColumn (0).getInt64();
    }

    // The name is kept twice: the raw field without its padding, which with the sound is the
    // preset's key, and the decoded text that is shown and searched.
    const auto* nameField = dump.data() + PresetData::nameOffset;
    const auto nameLength = keptNameLength (nameField);
    bool isNew = false;
    {
        SQLite::Statement q (*db, "INSERT OR IGNORE INTO presets (sound, name_field, name, first_seen, last_seen) VALUES (?, ?, ?, ?, ?)");
        q.bind (1, (int64_t) sound);
        q.bind (2, nameField, nameLength);
        q.bind (3, PresetData::decodeName (nameField, PresetData::nameSize).toStdString());
        q.bind (4, (int64_t) when);
        q.bind (5, (int64_t) when);
        // exec counts the rows inserted, 1 only when (sound, name_field) was not there yet; a new
        // preset has nothing in the index to take out.
        isNew = q.exec() > 0;
    }

    juce::int64 id = 0;
    {
        SQLite::Statement q (*db, "SELECT id FROM presets WHERE sound = ? AND name_field = ?");
        q.bind (1, (int64_t) sound);
        q.bind (2, nameField, nameLength);
        q.executeStep();
        id = q.getColumn (0).getInt64();
    }

    {
        // Both times take the same value; an import passes the file's modification time, which can
        // move first_seen earlier than a time already stored.
        SQLite::Statement q (*db, "UPDATE presets SET first_seen = min (first_seen, ?1), last_seen = max (last_seen, ?1) WHERE id = ?2");
        q.bind (1, (int64_t) when);
        q.bind (2, (int64_t) id);
        q.exec();
    }

    // A new place gives new words to find the preset by: out of the index with the
    // old texts, back in with the new.
    const auto origin = originOf (*db, kindName (kind), detail);
    // Three cases: a new preset is only indexed; a known preset at a new source is taken out,
    // given the source and indexed again; a known source updates times only and leaves the index
    // alone, since its words did not change.
    const bool newSource = isNew || ! isKnownSource (*db, id, origin, slot);

    if (newSource && ! isNew)
        unindex (*db, id);

    noteSource (*db, "sources", id, origin, slot, when, when);

    if (newSource)
        reindex (*db, id);

    return id;
}

// Every write takes the write lock when it begins (IMMEDIATE): a transaction that had
// read first and met another writer would fail at once instead of waiting its turn.
std::optional<juce::int64> PresetLibrary::keep (const Dump& dump, SourceKind kind, const juce::String& detail, juce::Time at)
{
    if (db == nullptr || readOnly)
        return std::nullopt;

    try
    {
        SQLite::Transaction transaction (*db, SQLite::TransactionBehavior::IMMEDIATE);
        // -1: a preset kept this way has no place.
        const auto id = keepInTransaction (dump, kind, detail, -1, at);
        transaction.commit();
        return id > 0 ? std::optional<juce::int64> (id) : std::nullopt;
    }
    catch (const std::exception& e)
    {
        problem = "The library could not keep a preset (" + describe (e) + "); it is as it was.";
        return std::nullopt;
    }
}

// Slots outside 0 to numPresets-1 are refused. Every unit slot shares the unit's one origin (empty
// detail) and is told apart by slot.
std::optional<juce::int64> PresetLibrary::keepFromSlot (int slot, const Dump& dump, bool writtenByEditor, juce::Time at)
{
    if (db == nullptr || readOnly || ! juce::isPositiveAndBelow (slot, PresetData::numPresets))
        return std::nullopt;

    try
    {
        SQLite::Transaction transaction (*db, SQLite::TransactionBehavior::IMMEDIATE);
        const auto id = keepInTransaction (dump, SourceKind::unit, {}, slot, at);

        // Returning without commit rolls the transaction back; keepInTransaction wrote nothing
        // before returning 0.
        if (id == 0)
            return std::nullopt;

        juce::int64 before = 0;
        {
            SQLite::Statement q (*db, "SELECT preset FROM slots WHERE slot = ?");
            q.bind (1, slot);
            if (q.executeStep())
                before = q.getColumn (0).getInt64();
        }

        // A renamed preset is a change too: its name is part of what the slot holds.
        if (before != id)
        {
            SQLite::Statement q (*db, "INSERT INTO slot_history (slot, at, before_preset, after_preset, by_editor) VALUES (?, ?, ?, ?, ?)");
            q.bind (1, slot);
            q.bind (2, (int64_t) at.toMilliseconds());
            // 0 means the slot was never recorded; the history gets NULL, as the foreign key would
            // reject 0, which names no preset.
            if (before != 0)
                q.bind (3, (int64_t) before);
            else
                q.bind (3);
            q.bind (4, (int64_t) id);
            q.bind (5, writtenByEditor ? 1 : 0);
            q.exec();

            // Only runs on a change, so reading the same preset from the slot again adds no
            // history and leaves slots as it is.
            SQLite::Statement upsert (*db, "INSERT INTO slots (slot, preset) VALUES (?1, ?2) ON CONFLICT (slot) DO UPDATE SET preset = ?2");
            upsert.bind (1, slot);
            upsert.bind (2, (int64_t) id);
            upsert.exec();
        }

        transaction.commit();
        return id;
    }
    catch (const std::exception& e)
    {
        problem = "The library could not keep a preset (" + describe (e) + "); it is as it was.";
        return std::nullopt;
    }
}

namespace
{
// The files a folder import looks at, one pattern per extension presetsOf can read.
const char* const keptFilesPattern = "*.kivpreset;*.kivunit;*.kivbundle";

struct FilePresets
{
    juce::String problem; // why the file was refused
    std::vector<PresetFile::Preset> presets;
    // False for single presets, whose index is then ignored and stored as -1.
    bool inPlaces = false; // each preset is known by the place it held on a unit
};

/** The presets of a preset file, a whole-unit backup or a bundle. */
FilePresets presetsOf (const juce::File& file)
{
    // Whole-unit backups and bundles are told by extension and read through UnitFile; anything
    // else goes to PresetFile::read. Places are kept only for a whole-unit backup or a whole set.
    if (file.hasFileExtension (UnitFile::unitExtension) || file.hasFileExtension (UnitFile::bundleExtension))
    {
        const auto read = UnitFile::read (file);

        if (! read.ok())
            return { read.problem, {}, false };

        return { {}, read.contents.presets, read.contents.kind == UnitFile::Kind::wholeUnit };
    }

    const auto contents = PresetFile::read (file);

    if (contents.kind == PresetFile::Contents::Kind::refused)
        return { contents.problem, {}, false };

    return { {}, contents.presets, contents.kind == PresetFile::Contents::Kind::wholeSet };
}
} // namespace

// Every file is kept in one transaction: a file that cannot be read is only listed in refused, but
// a failed database write rolls back the whole import.
PresetLibrary::ImportReport PresetLibrary::importPath (const juce::File& fileOrFolder, SourceKind kind, bool onlyNewFiles)
{
    ImportReport report;

    if (db == nullptr || readOnly)
    {
        report.problem = problem.isNotEmpty() ? problem : juce::String ("The library is not open.");
        return report;
    }

    juce::Array<juce::File> files;

    if (fileOrFolder.isDirectory())
    {
        // Searches sub-folders too, following links but not around a loop; sorting keeps the order
        // of files, and so of new preset ids, the same each time.
        files = fileOrFolder.findChildFiles (juce::File::findFiles, true, keptFilesPattern, juce::File::FollowSymlinks::noCycles);
        files.sort();
    }
    else if (fileOrFolder.existsAsFile())
    {
        files.add (fileOrFolder);
    }
    else
    {
        report.refused.push_back ({ fileOrFolder, "there is no such file or folder" });
        return report;
    }

    try
    {
        SQLite::Transaction transaction (*db, SQLite::TransactionBehavior::IMMEDIATE);
        // newPresets is the growth of this count, so a preset met in several files counts once.
        juce::int64 before = db->execAndGet ("SELECT count(*) FROM presets").getInt64();

        SQLite::Statement known (*db, "SELECT 1 FROM origins WHERE kind = ? AND detail = ?");

        for (const auto& file : files)
        {
            // A file whose path already has an origin of this kind was kept before and is skipped;
            // the same path under another kind is still read.
            if (onlyNewFiles)
            {
                // The one statement is reused for every file, so it is reset before the new values
                // are bound.
                known.reset();
                known.bind (1, kindName (kind));
                known.bind (2, file.getFullPathName().toStdString());

                if (known.executeStep())
                    continue;
            }

            const auto contents = presetsOf (file);

            if (contents.problem.isNotEmpty())
            {
                report.refused.push_back ({ file, contents.problem });
                continue;
            }

            ++report.files;
            // A file's presets are dated by its modification time, so an old backup gives old
            // first_seen times rather than the time of the import.
            const auto at = file.getLastModificationTime();

            for (const auto& preset : contents.presets)
                if (keepInTransaction (preset.dump, kind, file.getFullPathName(), contents.inPlaces ? preset.index : -1, at) > 0)
                    ++report.presets;
        }

        // In the catch below these counts are reset to 0, as the rollback undoes every row
        // counted.
        report.newPresets = (int) (db->execAndGet ("SELECT count(*) FROM presets").getInt64() - before);
        transaction.commit();
    }
    catch (const std::exception& e)
    {
        // The transaction is rolled back: the library is as it was before the import.
        report.files = report.presets = report.newPresets = 0;
        report.problem = "Nothing was imported: the library could not be written (" + describe (e) + ").";
    }

    return report;
}

//==============================================================================
namespace
{
// One row per preset with everything the library window shows, in one statement:
// a search answers hundreds of rows per keystroke, and a query per row would cost
// more than the search itself.
const char* const entryColumns =
    "SELECT p.id, p.name, p.name_field, s.params, p.favourite, p.hidden, p.comment, p.first_seen, p.last_seen, "
    "(SELECT group_concat (o.name, char (31)) FROM presets o WHERE o.sound = p.sound AND o.id <> p.id), "
    "(SELECT group_concat (tag, char (31)) FROM tags WHERE preset = p.id), "
    "(SELECT group_concat (x.first_seen || char (30) || x.slot || char (30) || o.kind || char (30) || o.detail, char (31)) "
    " FROM sources x JOIN origins o ON o.id = x.origin WHERE x.preset = p.id) ";

std::string entriesFrom (bool newestFirstByIndex)
{
    return std::string (entryColumns) + "FROM presets p " + (newestFirstByIndex ? "INDEXED BY presets_by_last_seen " : "")
           + "JOIN sounds s ON s.id = p.sound ";
}

// A preset with no rows gives NULL from group_concat, hence an empty list; otherwise the text is
// split at each char 31 the query put between values.
juce::StringArray listOf (const SQLite::Column& column)
{
    if (column.isNull())
        return {};

    return juce::StringArray::fromTokens (textOf (column), juce::String::charToString ((juce::juce_wchar) 31), "");
}

// The column numbers follow entryColumns. The stored name and parameter blobs are copied into the
// dump, each copy clipped to its field's size.
PresetLibrary::Entry entryFromRow (const SQLite::Statement& q)
{
    PresetLibrary::Entry entry;
    entry.id = q.getColumn (0).getInt64();
    entry.name = textOf (q.getColumn (1));

    std::memcpy (entry.dump.data(), dumpHeader, sizeof (dumpHeader));
    entry.dump[PresetData::indexOffset] = 0;
    const auto nameField = q.getColumn (2);
    const auto params = q.getColumn (3);
    std::memcpy (entry.dump.data() + PresetData::nameOffset, nameField.getBlob(), (size_t) juce::jmin (nameField.getBytes(), PresetData::nameSize));
    std::memcpy (entry.dump.data() + PresetData::blockOffset, params.getBlob(), (size_t) juce::jmin (params.getBytes(), PresetData::blockSize));
    entry.dump.back() = 0xf7;

    entry.favourite = q.getColumn (4).getInt() != 0;
    entry.hidden = q.getColumn (5).getInt() != 0;
    entry.comment = textOf (q.getColumn (6));
    entry.firstSeen = juce::Time (q.getColumn (7).getInt64());
    entry.lastSeen = juce::Time (q.getColumn (8).getInt64());
    entry.otherNames = listOf (q.getColumn (9));
    entry.otherNames.sort (true);
    // Counts this preset's own name as well as the other names over the same sound.
    entry.namesOfSound = entry.otherNames.size() + 1;
    entry.tags = listOf (q.getColumn (10));
    entry.tags.sort (true);

    // The oldest source first.
    struct Seen
    {
        juce::int64 at;
        juce::String text;
        bool operator< (const Seen& other) const { return std::tie (at, text) < std::tie (other.at, other.text); }
    };
    std::vector<Seen> seen;
    const auto field = juce::String::charToString ((juce::juce_wchar) 30);

    for (const auto& source : listOf (q.getColumn (11)))
    {
        // Each source's fields, joined by char 30 in entryColumns: first_seen, slot, kind, detail.
        const auto parts = juce::StringArray::fromTokens (source, field, "");
        if (parts.size() == 4)
            seen.push_back ({ parts[0].getLargeIntValue(), sourceText (parts[2], parts[3], parts[1].getIntValue()) });
        else if (parts.size() == 3) // an origin with no detail: the unit
            seen.push_back ({ parts[0].getLargeIntValue(), sourceText (parts[2], {}, parts[1].getIntValue()) });
    }

    // Sorted by time and then by text, so sources seen at the same moment always come out in the
    // same order.
    std::sort (seen.begin(), seen.end());
    for (const auto& s : seen)
        entry.sources.add (s.text);

    return entry;
}
} // namespace

// With no words typed the newest presets that pass the filter are listed directly; otherwise the
// index finds the matching ids and one of two ways picks the newest of them. Any SQLite error,
// such as a query the index cannot parse, gives an empty result.
std::vector<PresetLibrary::Entry> PresetLibrary::search (const juce::String& text, int limit, Filter filter) const
{
    std::vector<Entry> found;

    if (db == nullptr)
        return found;

    // Every filter except hidden leaves hidden presets out.
    const char* const condition = [filter] {
        switch (filter)
        {
            case Filter::favourites:
                return "p.hidden = 0 AND p.favourite = 1";
            case Filter::onTheUnit:
                return "p.hidden = 0 AND p.id IN (SELECT preset FROM slots)";
            case Filter::duplicates:
                return "p.hidden = 0 AND EXISTS (SELECT 1 FROM presets o WHERE o.sound = p.sound AND o.id <> p.id)";
            case Filter::hidden:
                return "p.hidden = 1";
            case Filter::all:
                break;
        }

        return "p.hidden = 0";
    }();

    try
    {
        const auto query = ftsQueryOf (text);
        const std::string order = " ORDER BY p.last_seen DESC, p.id DESC";

        if (query.isEmpty())
        {
            SQLite::Statement q (*db, entriesFrom (false) + "WHERE " + condition + order + " LIMIT ?");
            q.bind (1, limit);

            while (q.executeStep())
                found.push_back (entryFromRow (q));

            return found;
        }

        // The words are looked up once; the presets they found are put in order here.
        std::vector<juce::int64> matching; // ascending
        {
            SQLite::Statement m (*db, "SELECT rowid FROM preset_text WHERE preset_text MATCH ?");
            m.bind (1, query.toStdString());

            while (m.executeStep())
                matching.push_back (m.getColumn (0).getInt64());
        }

        // Sorted so the walk below can test each id with a binary search.
        std::sort (matching.begin(), matching.end());

        const auto listOfIds = [] (const std::vector<juce::int64>& ids) {
            std::string list;
            for (auto id : ids)
                list += (list.empty() ? "" : ",") + std::to_string (id);
            return list;
        };

        // The newest of them first, as many as asked for.
        std::vector<juce::int64> chosen;

        // Example: with a limit of 100, 450 matches make the walk, while 300 are looked up by id.
        if ((juce::int64) matching.size() > 4 * (juce::int64) limit)
        {
            // The first letters typed match most presets: the newest are found fastest
            // by going down the presets from the newest until enough of them match.
            SQLite::Statement walk (*db, std::string ("SELECT p.id FROM presets p INDEXED BY presets_by_last_seen WHERE ") + condition + order);

            while ((int) chosen.size() < limit && walk.executeStep())
                if (const auto id = walk.getColumn (0).getInt64(); std::binary_search (matching.begin(), matching.end(), id))
                    chosen.push_back (id);
        }
        else if (! matching.empty())
        {
            // Few: each looked up and the lot put in order (not by walking all presets).
            SQLite::Statement few (*db, std::string ("SELECT p.id FROM presets p WHERE ") + condition + " AND p.id IN (" + listOfIds (matching)
                                            + ") ORDER BY +p.last_seen DESC, p.id DESC LIMIT ?");
            few.bind (1, limit);

            while (few.executeStep())
                chosen.push_back (few.getColumn (0).getInt64());
        }

        if (chosen.empty())
            return found;

        // The IN query returns rows in no set order; the map puts them back in the order chosen.
        std::map<juce::int64, Entry> entries;
        SQLite::Statement q (*db, entriesFrom (false) + "WHERE p.id IN (" + listOfIds (chosen) + ")");

        while (q.executeStep())
        {
            auto entry = entryFromRow (q);
            entries.emplace (entry.id, std::move (entry));
        }

        for (auto id : chosen)
            if (auto e = entries.find (id); e != entries.end())
                found.push_back (std::move (e->second));
    }
    catch (const std::exception&)
    {
        found.clear();
    }

    return found;
}

// Finds hidden presets too, as it applies no filter; nothing for an unknown id or on an error.
std::optional<PresetLibrary::Entry> PresetLibrary::get (juce::int64 id) const
{
    if (db == nullptr)
        return std::nullopt;

    try
    {
        SQLite::Statement q (*db, entriesFrom (false) + "WHERE p.id = ?");
        q.bind (1, (int64_t) id);

        if (q.executeStep())
            return entryFromRow (q);
    }
    catch (const std::exception&)
    {
    }

    return std::nullopt;
}

std::vector<PresetLibrary::SlotChange> PresetLibrary::slotHistory (int slot) const
{
    std::vector<SlotChange> changes;

    if (db == nullptr)
        return changes;

    try
    {
        // A NULL before_preset, meaning the slot was empty, comes back as 0; rows with the same
        // time keep the order they were written in.
        SQLite::Statement q (*db, "SELECT at, ifnull (before_preset, 0), after_preset, by_editor FROM slot_history WHERE slot = ? ORDER BY at, id");
        q.bind (1, slot);

        while (q.executeStep())
            changes.push_back ({ slot, juce::Time (q.getColumn (0).getInt64()), q.getColumn (1).getInt64(), q.getColumn (2).getInt64(),
                                 q.getColumn (3).getInt() != 0 });
    }
    catch (const std::exception&)
    {
        changes.clear();
    }

    return changes;
}

//==============================================================================
bool PresetLibrary::change (const std::function<void()>& edit, juce::int64 id)
{
    if (db == nullptr || readOnly)
        return false;

    try
    {
        SQLite::Transaction transaction (*db, SQLite::TransactionBehavior::IMMEDIATE);
        unindex (*db, id);
        edit();
        reindex (*db, id);
        transaction.commit();
        return true;
    }
    catch (const std::exception& e)
    {
        problem = "The library could not be changed (" + describe (e) + "); it is as it was.";
        return false;
    }
}

bool PresetLibrary::setFavourite (juce::int64 id, bool favourite)
{
    return change ([&] {
        SQLite::Statement q (*db, "UPDATE presets SET favourite = ? WHERE id = ?");
        q.bind (1, favourite ? 1 : 0);
        q.bind (2, (int64_t) id);
        q.exec();
    }, id);
}

bool PresetLibrary::setHidden (juce::int64 id, bool hidden)
{
    return change ([&] {
        SQLite::Statement q (*db, "UPDATE presets SET hidden = ? WHERE id = ?");
        q.bind (1, hidden ? 1 : 0);
        q.bind (2, (int64_t) id);
        q.exec();
    }, id);
}

bool PresetLibrary::addTag (juce::int64 id, const juce::String& tag)
{
    // The tag column compares without case, so "Bass" after "bass" is ignored and the first
    // spelling is kept.
    const auto cleaned = tag.trim();

    if (cleaned.isEmpty())
        return false;

    return change ([&] {
        SQLite::Statement q (*db, "INSERT OR IGNORE INTO tags (preset, tag) VALUES (?, ?)");
        q.bind (1, (int64_t) id);
        q.bind (2, cleaned.toStdString());
        q.exec();
    }, id);
}

bool PresetLibrary::removeTag (juce::int64 id, const juce::String& tag)
{
    return change ([&] {
        SQLite::Statement q (*db, "DELETE FROM tags WHERE preset = ? AND tag = ?");
        q.bind (1, (int64_t) id);
        // Trimmed like addTag, and matched without case, so the spelling typed need not match the
        // stored one.
        q.bind (2, tag.trim().toStdString());
        q.exec();
    }, id);
}

bool PresetLibrary::setComment (juce::int64 id, const juce::String& comment)
{
    return change ([&] {
        SQLite::Statement q (*db, "UPDATE presets SET comment = ? WHERE id = ?");
        q.bind (1, comment.toStdString());
        q.bind (2, (int64_t) id);
        q.exec();
    }, id);
}

// Returns the paths that could not be written; when the folder cannot be made, the folder's path
// alone.
juce::StringArray PresetLibrary::exportEntries (const std::vector<Entry>& entries, const juce::File& folder)
{
    juce::StringArray failed;

    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        failed.add (folder.getFullPathName());
        return failed;
    }

    std::map<juce::String, int> used;

    for (const auto& entry : entries)
    {
        // Entries with a blank name are written as "Preset".
        auto stem = PresetFile::fileNameFor (entry.name.trim().isNotEmpty() ? entry.name.trim() : juce::String ("Preset"));
        // Names are counted without case, so "Lead" and "lead" become "Lead" and "lead (2)" and do
        // not overwrite each other where the file system ignores case.
        const int n = ++used[stem.toLowerCase()];

        if (n > 1)
            stem << " (" << n << ")";

        const auto file = folder.getChildFile (stem + PresetFile::extension);

        if (! PresetFile::writeSingle (file, entry.dump))
            failed.add (file.getFullPathName());
    }

    return failed;
}
