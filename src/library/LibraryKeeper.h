#pragma once

#include "library/PresetLibrary.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

/**
    The preset library on a thread of its own. The editor hands it what it sees (a
    slot read, a file imported, a backup written) and goes on: no call here waits for
    the database, which may be slow, locked by the command line or on a full disk.
    Jobs run one after another in the order given; what is still queued when this
    goes is done first.
*/
class LibraryKeeper
{
public:
    /** The library at `file` is opened on the worker. */
    explicit LibraryKeeper (const juce::File& file);
    ~LibraryKeeper();

    void keepSlot (int slot, const PresetFile::Dump& dump, bool writtenByEditor);
    void keepFile (const juce::File& file, PresetLibrary::SourceKind kind);

    /** Keeps the preset files under `folder` that the library has not kept yet (the
        backups made before the library was there, or by another copy of the editor). */
    void keepNewFiles (const juce::File& folder, PresetLibrary::SourceKind kind);

    /** Runs `job` on the worker with the library (queries, tags, tests). */
    void post (std::function<void (PresetLibrary&)> job);

    /** Waits until every job given so far is done; false when `timeoutMs` ran out. */
    bool waitUntilIdle (int timeoutMs);

    /** Counts the presets and files kept so far: a view that showed the library at
        one count shows it again when the count has moved. */
    juce::uint64 getKeptCount() const noexcept { return kept.load(); }

private:
    void run (juce::File file);

    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void (PresetLibrary&)>> jobs;
    bool busy = false;
    std::atomic<juce::uint64> kept { 0 };
    bool stopping = false;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (LibraryKeeper)
};
