#pragma once

#include "presets/PresetFile.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

namespace SQLite
{
class Database;
}

/**
    Every preset the editor has seen, kept in an SQLite file ("library.db" beside the
    configuration file): from the unit, from preset files, from backups.

    A sound is a parameter block; a preset is a name on a sound. The same sound under
    another name is one sound with two presets, and the same preset seen again (in
    another slot, in another file) is one preset with another source: nothing is
    stored twice. The name and the index byte play no part in what makes a sound.

    The file carries its schema version. An older one is copied aside and brought up
    to date in one transaction; one written by a newer editor is opened read-only and
    left exactly as it is; one that is not a library at all is never touched. The
    journal is written ahead (WAL), so the editor and the command line can have it
    open at once.

    One thread at a time: the editor uses it from a worker of its own.
*/
class PresetLibrary
{
public:
    static constexpr int schemaVersion = 2;
    static constexpr const char* fileName = "library.db";

    enum class SourceKind
    {
        unit,   // a slot of the unit, as read
        file,   // a preset file
        backup  // a backup of the whole unit
    };

    struct Entry
    {
        juce::int64 id = 0;
        juce::String name;
        PresetFile::Dump dump {}; // as exported: index byte 0
        juce::StringArray tags;
        juce::StringArray sources; // "unit 03 B.", "file /path/x.kivpreset", ...
        bool favourite = false;
        bool hidden = false;
        juce::String comment;
        juce::Time firstSeen, lastSeen;
        juce::StringArray otherNames; // the names its sound has besides this one
        int namesOfSound = 1;         // presets that share this one's sound (itself included)
    };

    struct SlotChange
    {
        int slot = 0;
        juce::Time at;
        juce::int64 before = 0; // the preset the slot held; 0 the first time it was read
        juce::int64 after = 0;
        bool writtenByEditor = false;
    };

    struct ImportReport
    {
        int files = 0;          // preset files read
        int presets = 0;        // presets in them
        int newPresets = 0;     // of which the library did not have yet
        struct Refusal
        {
            juce::File file;
            juce::String reason;
        };
        std::vector<Refusal> refused; // one per file skipped
        juce::String problem;      // set when the library itself failed: nothing was kept
    };

    /** Opens the library at `file`, creating it when there is none. */
    explicit PresetLibrary (const juce::File& file);
    ~PresetLibrary();

    bool isOpen() const noexcept;
    bool isReadOnly() const noexcept { return readOnly; }

    /** Why the library is closed or read-only, for the user; empty when all is well. */
    juce::String getProblem() const { return problem; }

    /** Keeps one dump; returns its preset's id, or nothing when it was not kept (the
        library is read-only or failed, or the dump is not a preset). */
    std::optional<juce::int64> keep (const PresetFile::Dump& dump, SourceKind kind, const juce::String& detail,
                                     juce::Time at = juce::Time::getCurrentTime());

    /** A slot of the unit as read: kept, and when it holds another preset than the last
        time it was read, the change goes into the slot's history. */
    std::optional<juce::int64> keepFromSlot (int slot, const PresetFile::Dump& dump, bool writtenByEditor,
                                             juce::Time at = juce::Time::getCurrentTime());

    /** Keeps the presets of a file or of every ".kivpreset" file under a folder (and its
        subfolders). A damaged file is listed with its reason and skipped. All of one
        call is kept in one transaction, or none of it. With `onlyNewFiles`, a file
        already kept as this kind of source is passed over (a folder looked at again). */
    ImportReport importPath (const juce::File& fileOrFolder, SourceKind kind = SourceKind::file, bool onlyNewFiles = false);

    /** Which presets a search looks at. */
    enum class Filter
    {
        all,
        favourites,
        onTheUnit,  // what the unit's slots held when they were last read
        duplicates, // presets whose sound has another name too
        hidden      // only the presets the user has hidden (the others never show them)
    };

    /** Presets whose name, tags, comment or sources hold every word of `text` (words
        may be the beginnings of words; empty text matches all), newest first. */
    std::vector<Entry> search (const juce::String& text, int limit = 1000, Filter filter = Filter::all) const;

    std::optional<Entry> get (juce::int64 id) const;
    std::vector<SlotChange> slotHistory (int slot) const;

    bool setFavourite (juce::int64 id, bool favourite);
    bool setHidden (juce::int64 id, bool hidden);
    bool addTag (juce::int64 id, const juce::String& tag);
    bool removeTag (juce::int64 id, const juce::String& tag);
    bool setComment (juce::int64 id, const juce::String& comment);

    /** Writes each entry as a single-preset file into `folder`, named after it (a number
        is added where two would share a name); returns the files that could not be written. */
    static juce::StringArray exportEntries (const std::vector<Entry>& entries, const juce::File& folder);

    /** The 16 bytes that name a sound: a digest of its parameter block only. */
    static juce::MemoryBlock soundHash (const PresetFile::Dump& dump);

private:
    void open (const juce::File& file);
    void migrate (int from, const juce::File& file);
    void migrateFromFirstVersion();
    juce::int64 keepInTransaction (const PresetFile::Dump& dump, SourceKind kind, const juce::String& detail, int slot, juce::Time at);
    bool change (const std::function<void()>& edit, juce::int64 id);

    std::unique_ptr<SQLite::Database> db;
    bool readOnly = false;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE (PresetLibrary)
};
