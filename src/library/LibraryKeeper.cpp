/*
 * Runs every preset-library job on one worker thread that alone owns the PresetLibrary; callers
 * only append to a queue under the mutex and wake the worker through the condition variable.
 * Before each wait the worker clears busy and notifies, which is what lets waitUntilIdle see an
 * empty queue with nothing running. Setting stopping does not end the loop while jobs remain, so
 * whatever is queued at destruction still runs before join returns.
 */
#include "library/LibraryKeeper.h"

#include <chrono>

LibraryKeeper::LibraryKeeper (const juce::File& file)
    : worker ([this, file] { run (file); })
{
}

LibraryKeeper::~LibraryKeeper()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }

    changed.notify_all();
    worker.join();
}

void LibraryKeeper::run (juce::File file)
{
    PresetLibrary library (file);

    for (;;)
    {
        std::function<void (PresetLibrary&)> job;
        {
            std::unique_lock<std::mutex> guard (lock);
            busy = false;
            changed.notify_all();
            changed.wait (guard, [this] { return stopping || ! jobs.empty(); });

            if (jobs.empty())
                return;

            job = std::move (jobs.front());
            jobs.pop_front();
            busy = true;
        }

        // The job runs outside the lock, so post and waitUntilIdle from other threads never wait
        // for the database.
        job (library);
    }
}

void LibraryKeeper::post (std::function<void (PresetLibrary&)> job)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        jobs.push_back (std::move (job));
    }

    changed.notify_all();
}

void LibraryKeeper::keepSlot (int slot, const PresetFile::Dump& dump, bool writtenByEditor)
{
    // The time is taken now, when the slot was read, not when the queued job gets to run.
    const auto at = juce::Time::getCurrentTime();
    post ([this, slot, dump, writtenByEditor, at] (PresetLibrary& library) {
        library.keepFromSlot (slot, dump, writtenByEditor, at);
        // kept is atomic because getKeptCount reads it from other threads while the worker adds to
        // it.
        ++kept;
    });
}

void LibraryKeeper::keepFile (const juce::File& file, PresetLibrary::SourceKind kind)
{
    post ([this, file, kind] (PresetLibrary& library) {
        library.importPath (file, kind);
        ++kept;
    });
}

void LibraryKeeper::keepNewFiles (const juce::File& folder, PresetLibrary::SourceKind kind)
{
    post ([this, folder, kind] (PresetLibrary& library) {
        if (folder.isDirectory())
            library.importPath (folder, kind, true);
        ++kept;
    });
}

bool LibraryKeeper::waitUntilIdle (int timeoutMs)
{
    std::unique_lock<std::mutex> guard (lock);
    return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs), [this] { return jobs.empty() && ! busy; });
}
