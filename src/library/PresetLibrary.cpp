#include "library/PresetLibrary.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <juce_cryptography/juce_cryptography.h>

#include <cstring>
#include <map>

namespace
{
using Dump = PresetFile::Dump;

const juce::uint8 dumpHeader[] = { 0xf0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x07 };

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
CREATE TABLE sources (
    preset INTEGER NOT NULL REFERENCES presets (id),
    kind TEXT NOT NULL,
    detail TEXT NOT NULL,
    first_seen INTEGER NOT NULL,
    last_seen INTEGER NOT NULL,
    PRIMARY KEY (preset, kind, detail)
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
CREATE VIRTUAL TABLE preset_text USING fts5 (name, tags, comment, sources, tokenize = 'unicode61 remove_diacritics 2');
)SQL";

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

void bindBlob (SQLite::Statement& q, int index, const void* data, int size)
{
    q.bind (index, data, size);
}

juce::String textOf (const SQLite::Column& column)
{
    return juce::String::fromUTF8 (column.getText());
}

/** Each word as the beginning of a word, all of them required; quotes inside a word
    are doubled so nothing typed can change the query's meaning. */
juce::String ftsQueryOf (const juce::String& text)
{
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
} // namespace

//==============================================================================
PresetLibrary::PresetLibrary (const juce::File& file)
{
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

    if (file.isDirectory() || (file.exists() && ! file.existsAsFile()))
    {
        problem = "The library " + path + " is not a file; it is left as it is.";
        return;
    }

    int version = 0;

    try
    {
        db = std::make_unique<SQLite::Database> (path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 3000);
        version = db->execAndGet ("PRAGMA user_version").getInt();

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
    // A library with presets in it is copied aside first: whatever happens to the
    // migration, the user's presets are in a file of their own.
    if (from > 0)
    {
        const auto copy = file.getSiblingFile (file.getFileName() + ".v" + juce::String (from) + ".bak");

        if (! file.copyFileTo (copy))
            throw std::runtime_error (("could not copy it to " + copy.getFullPathName() + " first").toStdString());
    }

    SQLite::Transaction transaction (*db, SQLite::TransactionBehavior::IMMEDIATE);

    if (from == 0)
        db->exec (schema);

    db->exec ("PRAGMA user_version = " + std::to_string (schemaVersion));
    transaction.commit();
}

//==============================================================================
juce::MemoryBlock PresetLibrary::soundHash (const Dump& dump)
{
    const juce::SHA256 digest (dump.data() + PresetData::blockOffset, (size_t) PresetData::blockSize);
    const auto bytes = digest.getRawData();
    return juce::MemoryBlock (bytes.getData(), 16);
}

juce::int64 PresetLibrary::keepInTransaction (const Dump& dump, SourceKind kind, const juce::String& detail, juce::Time at)
{
    if (PresetFile::checkDump (dump).isNotEmpty())
        return 0;

    const auto hash = soundHash (dump);
    const auto when = at.toMilliseconds();

    {
        SQLite::Statement q (*db, "INSERT OR IGNORE INTO sounds (hash, params) VALUES (?, ?)");
        bindBlob (q, 1, hash.getData(), (int) hash.getSize());
        bindBlob (q, 2, dump.data() + PresetData::blockOffset, PresetData::blockSize);
        q.exec();
    }

    juce::int64 sound = 0;
    {
        SQLite::Statement q (*db, "SELECT id FROM sounds WHERE hash = ?");
        bindBlob (q, 1, hash.getData(), (int) hash.getSize());
        q.executeStep();
        sound = q.getColumn (0).getInt64();
    }

    const auto* nameField = dump.data() + PresetData::nameOffset;
    bool isNew = false;
    {
        SQLite::Statement q (*db, "INSERT OR IGNORE INTO presets (sound, name_field, name, first_seen, last_seen) VALUES (?, ?, ?, ?, ?)");
        q.bind (1, (int64_t) sound);
        bindBlob (q, 2, nameField, PresetData::nameSize);
        q.bind (3, PresetData::decodeName (nameField, PresetData::nameSize).toStdString());
        q.bind (4, (int64_t) when);
        q.bind (5, (int64_t) when);
        isNew = q.exec() > 0;
    }

    juce::int64 id = 0;
    {
        SQLite::Statement q (*db, "SELECT id FROM presets WHERE sound = ? AND name_field = ?");
        q.bind (1, (int64_t) sound);
        bindBlob (q, 2, nameField, PresetData::nameSize);
        q.executeStep();
        id = q.getColumn (0).getInt64();
    }

    {
        SQLite::Statement q (*db, "UPDATE presets SET first_seen = min (first_seen, ?1), last_seen = max (last_seen, ?1) WHERE id = ?2");
        q.bind (1, (int64_t) when);
        q.bind (2, (int64_t) id);
        q.exec();
    }

    bool newSource = false;
    {
        SQLite::Statement known (*db, "SELECT 1 FROM sources WHERE preset = ? AND kind = ? AND detail = ?");
        known.bind (1, (int64_t) id);
        known.bind (2, kindName (kind));
        known.bind (3, detail.toStdString());
        newSource = ! known.executeStep();
    }
    {
        SQLite::Statement q (*db, "INSERT INTO sources (preset, kind, detail, first_seen, last_seen) VALUES (?1, ?2, ?3, ?4, ?4) "
                                  "ON CONFLICT (preset, kind, detail) DO UPDATE SET last_seen = max (last_seen, excluded.last_seen), "
                                  "first_seen = min (first_seen, excluded.first_seen)");
        q.bind (1, (int64_t) id);
        q.bind (2, kindName (kind));
        q.bind (3, detail.toStdString());
        q.bind (4, (int64_t) when);
        q.exec();
    }

    if (isNew || newSource)
        refreshText (id);

    return id;
}

void PresetLibrary::refreshText (juce::int64 id)
{
    juce::String name, comment;
    {
        SQLite::Statement q (*db, "SELECT name, comment FROM presets WHERE id = ?");
        q.bind (1, (int64_t) id);

        if (! q.executeStep())
            return;

        name = textOf (q.getColumn (0));
        comment = textOf (q.getColumn (1));
    }

    juce::StringArray tags, sources;
    {
        SQLite::Statement q (*db, "SELECT tag FROM tags WHERE preset = ? ORDER BY tag");
        q.bind (1, (int64_t) id);
        while (q.executeStep())
            tags.add (textOf (q.getColumn (0)));
    }
    {
        SQLite::Statement q (*db, "SELECT kind || ' ' || detail FROM sources WHERE preset = ? ORDER BY first_seen");
        q.bind (1, (int64_t) id);
        while (q.executeStep())
            sources.add (textOf (q.getColumn (0)));
    }

    {
        SQLite::Statement q (*db, "DELETE FROM preset_text WHERE rowid = ?");
        q.bind (1, (int64_t) id);
        q.exec();
    }
    {
        SQLite::Statement q (*db, "INSERT INTO preset_text (rowid, name, tags, comment, sources) VALUES (?, ?, ?, ?, ?)");
        q.bind (1, (int64_t) id);
        q.bind (2, name.toStdString());
        q.bind (3, tags.joinIntoString (" ").toStdString());
        q.bind (4, comment.toStdString());
        q.bind (5, sources.joinIntoString (" ").toStdString());
        q.exec();
    }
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
        const auto id = keepInTransaction (dump, kind, detail, at);
        transaction.commit();
        return id > 0 ? std::optional<juce::int64> (id) : std::nullopt;
    }
    catch (const std::exception& e)
    {
        problem = "The library could not keep a preset (" + describe (e) + "); it is as it was.";
        return std::nullopt;
    }
}

std::optional<juce::int64> PresetLibrary::keepFromSlot (int slot, const Dump& dump, bool writtenByEditor, juce::Time at)
{
    if (db == nullptr || readOnly || ! juce::isPositiveAndBelow (slot, PresetData::numPresets))
        return std::nullopt;

    try
    {
        SQLite::Transaction transaction (*db, SQLite::TransactionBehavior::IMMEDIATE);
        const auto id = keepInTransaction (dump, SourceKind::unit, PresetData::getPresetNumberText (slot).trimEnd(), at);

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
            if (before != 0)
                q.bind (3, (int64_t) before);
            else
                q.bind (3);
            q.bind (4, (int64_t) id);
            q.bind (5, writtenByEditor ? 1 : 0);
            q.exec();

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

PresetLibrary::ImportReport PresetLibrary::importPath (const juce::File& fileOrFolder, SourceKind kind)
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
        files = fileOrFolder.findChildFiles (juce::File::findFiles, true, PresetFile::pattern, juce::File::FollowSymlinks::noCycles);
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
        juce::int64 before = db->execAndGet ("SELECT count(*) FROM presets").getInt64();

        for (const auto& file : files)
        {
            const auto contents = PresetFile::read (file);

            if (contents.kind == PresetFile::Contents::Kind::refused)
            {
                report.refused.push_back ({ file, contents.problem });
                continue;
            }

            ++report.files;
            const auto at = file.getLastModificationTime();
            const bool wholeSet = contents.kind == PresetFile::Contents::Kind::wholeSet;

            for (const auto& preset : contents.presets)
            {
                const auto detail = wholeSet ? file.getFullPathName() + " " + PresetData::getPresetNumberText (preset.index).trimEnd()
                                             : file.getFullPathName();

                if (keepInTransaction (preset.dump, kind, detail, at) > 0)
                    ++report.presets;
            }
        }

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
PresetLibrary::Entry PresetLibrary::entryOf (juce::int64 id) const
{
    Entry entry;
    entry.id = id;

    SQLite::Statement q (*db, "SELECT p.name, p.name_field, s.params, p.favourite, p.comment, p.first_seen, p.last_seen, "
                              "(SELECT count(*) FROM presets o WHERE o.sound = p.sound) "
                              "FROM presets p JOIN sounds s ON s.id = p.sound WHERE p.id = ?");
    q.bind (1, (int64_t) id);

    if (! q.executeStep())
        return entry;

    entry.name = textOf (q.getColumn (0));
    std::memcpy (entry.dump.data(), dumpHeader, sizeof (dumpHeader));
    entry.dump[PresetData::indexOffset] = 0;

    const auto nameField = q.getColumn (1);
    const auto params = q.getColumn (2);
    std::memcpy (entry.dump.data() + PresetData::nameOffset, nameField.getBlob(), (size_t) juce::jmin (nameField.getBytes(), PresetData::nameSize));
    std::memcpy (entry.dump.data() + PresetData::blockOffset, params.getBlob(), (size_t) juce::jmin (params.getBytes(), PresetData::blockSize));
    entry.dump.back() = 0xf7;

    entry.favourite = q.getColumn (3).getInt() != 0;
    entry.comment = textOf (q.getColumn (4));
    entry.firstSeen = juce::Time (q.getColumn (5).getInt64());
    entry.lastSeen = juce::Time (q.getColumn (6).getInt64());
    entry.namesOfSound = q.getColumn (7).getInt();

    SQLite::Statement tags (*db, "SELECT tag FROM tags WHERE preset = ? ORDER BY tag");
    tags.bind (1, (int64_t) id);
    while (tags.executeStep())
        entry.tags.add (textOf (tags.getColumn (0)));

    SQLite::Statement sources (*db, "SELECT kind || ' ' || detail FROM sources WHERE preset = ? ORDER BY first_seen, detail");
    sources.bind (1, (int64_t) id);
    while (sources.executeStep())
        entry.sources.add (textOf (sources.getColumn (0)));

    return entry;
}

std::vector<PresetLibrary::Entry> PresetLibrary::search (const juce::String& text, int limit, Filter filter) const
{
    std::vector<Entry> found;

    if (db == nullptr)
        return found;

    const char* const condition = [filter] {
        switch (filter)
        {
            case Filter::favourites:
                return " AND p.favourite = 1";
            case Filter::onTheUnit:
                return " AND p.id IN (SELECT preset FROM slots)";
            case Filter::duplicates:
                return " AND (SELECT count(*) FROM presets o WHERE o.sound = p.sound) > 1";
            case Filter::all:
                break;
        }

        return "";
    }();

    try
    {
        const auto query = ftsQueryOf (text);
        std::unique_ptr<SQLite::Statement> q;

        if (query.isEmpty())
        {
            q = std::make_unique<SQLite::Statement> (*db, std::string ("SELECT p.id FROM presets p WHERE p.hidden = 0") + condition
                                                              + " ORDER BY p.last_seen DESC, p.id DESC LIMIT ?");
            q->bind (1, limit);
        }
        else
        {
            q = std::make_unique<SQLite::Statement> (*db, std::string ("SELECT p.id FROM preset_text t JOIN presets p ON p.id = t.rowid "
                                                                       "WHERE preset_text MATCH ? AND p.hidden = 0")
                                                              + condition + " ORDER BY p.last_seen DESC, p.id DESC LIMIT ?");
            q->bind (1, query.toStdString());
            q->bind (2, limit);
        }

        std::vector<juce::int64> ids;
        while (q->executeStep())
            ids.push_back (q->getColumn (0).getInt64());

        for (auto id : ids)
            found.push_back (entryOf (id));
    }
    catch (const std::exception&)
    {
        found.clear();
    }

    return found;
}

std::optional<PresetLibrary::Entry> PresetLibrary::get (juce::int64 id) const
{
    if (db == nullptr)
        return std::nullopt;

    try
    {
        auto entry = entryOf (id);
        return entry.name.isNotEmpty() || entry.dump.back() == 0xf7 ? std::optional<Entry> (entry) : std::nullopt;
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

std::vector<PresetLibrary::SlotChange> PresetLibrary::slotHistory (int slot) const
{
    std::vector<SlotChange> changes;

    if (db == nullptr)
        return changes;

    try
    {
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
        edit();
        refreshText (id);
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

bool PresetLibrary::addTag (juce::int64 id, const juce::String& tag)
{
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
        auto stem = PresetFile::fileNameFor (entry.name.trim().isNotEmpty() ? entry.name.trim() : juce::String ("Preset"));
        const int n = ++used[stem.toLowerCase()];

        if (n > 1)
            stem << " (" << n << ")";

        const auto file = folder.getChildFile (stem + PresetFile::extension);

        if (! PresetFile::writeSingle (file, entry.dump))
            failed.add (file.getFullPathName());
    }

    return failed;
}
