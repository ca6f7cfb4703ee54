// The preset library at the size a collector's reaches: 100 000 presets made by our
// own generator (bench/LibraryGenerator.h). Search as the user types, the library
// window opening, 10 000 preset files imported, and what the file costs a preset.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "LibraryGenerator.h"

#include <library/LibraryKeeper.h>
#include <ui/library/LibraryComponent.h>

#include <algorithm>
#include <chrono>

namespace
{
constexpr int libraryPresets = 100000;

/** The 100 000-preset library, made once for all the benchmarks of a run. */
struct BigLibrary
{
    BigLibrary()
    {
        folder.createDirectory();
        made = benchlib::makeLibrary (file, libraryPresets);
    }

    ~BigLibrary() { folder.deleteRecursively(); }

    static BigLibrary& get()
    {
        static BigLibrary library;
        return library;
    }

    juce::File folder = juce::File::createTempFile ("-library");
    juce::File file = folder.getChildFile (PresetLibrary::fileName);
    bool made = false;
};

double msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

double percentile (std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    return values[(size_t) std::min<double> ((double) values.size() - 1, p * (double) values.size())];
}

/** Every keystroke of a few searches a user types: each prefix is one search, as many
    rows as the library window shows at most. */
void librarySearchAsYouType (benchmark::State& state)
{
    auto& big = BigLibrary::get();
    if (! big.made)
    {
        state.SkipWithError ("the library could not be made");
        return;
    }

    PresetLibrary library (big.file);
    const char* const typed[] = { "surf spring", "lead 12", "shimmer live", "tom rig", "ana backup 0042", "gig-2026 dark", "zzz", "jazz swell 7" };
    std::vector<double> times;
    size_t rows = 0;

    for (auto _ : state)
    {
        for (const auto* text : typed)
        {
            const juce::String whole (text);

            for (int length = 1; length <= whole.length(); ++length)
            {
                const auto start = std::chrono::steady_clock::now();
                const auto found = library.search (whole.substring (0, length), LibraryComponent::firstRows);
                times.push_back (msSince (start));
                rows += found.size();
            }
        }
    }

    state.counters["p95_ms"] = percentile (times, 0.95);
    state.counters["median_ms"] = percentile (times, 0.5);
    state.counters["max_ms"] = percentile (times, 1.0);
    state.counters["keystrokes"] = (double) times.size();
    state.counters["rows_per_keystroke"] = (double) rows / (double) std::max<size_t> (1, times.size());
}

/** From the click on "Library" to the window's table holding its first rows, the
    library's thread already running as in the editor. */
void libraryWindowOpen (benchmark::State& state)
{
    auto& big = BigLibrary::get();
    if (! big.made)
    {
        state.SkipWithError ("the library could not be made");
        return;
    }

    LibraryKeeper keeper (big.file);
    keeper.waitUntilIdle (10000);

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto window = std::make_unique<LibraryComponent> (keeper, [] { return juce::StringArray(); }, nullptr);

        if (! benchutil::pumpUntil ([&] { return ! window->getShown().empty(); }, 10000))
            state.SkipWithError ("the window never showed a row");

        state.SetIterationTime (msSince (start) / 1000.0);
        window.reset();
        keeper.waitUntilIdle (10000);
    }
}

/** 10 000 single-preset files under a folder into a new library, in one import. */
void libraryImport10000Files (benchmark::State& state)
{
    juce::Random random (7);
    const auto files = juce::File::createTempFile ("-singles");
    benchlib::writeSingles (files, 10000, random);
    int imported = 0;

    for (auto _ : state)
    {
        const auto folder = juce::File::createTempFile ("-import");
        folder.createDirectory();
        PresetLibrary library (folder.getChildFile (PresetLibrary::fileName));

        const auto start = std::chrono::steady_clock::now();
        const auto report = library.importPath (files);
        state.SetIterationTime (msSince (start) / 1000.0);
        imported = report.presets;
        folder.deleteRecursively();
    }

    files.deleteRecursively();
    state.counters["presets"] = imported;
}

/** The library file's size beyond the 90-byte dumps it holds, a preset. */
void libraryBytesPerPreset (benchmark::State& state)
{
    auto& big = BigLibrary::get();
    if (! big.made)
    {
        state.SkipWithError ("the library could not be made");
        return;
    }

    for (auto _ : state)
        benchmark::DoNotOptimize (big.file.getSize());

    // Every connection is closed: the log is folded into the file.
    const auto size = (double) big.file.getSize();
    state.counters["file_MB"] = size / 1.0e6;
    state.counters["bytes_per_preset_beyond_dump"] = size / libraryPresets - PresetData::dumpSize;
}
} // namespace

BENCHMARK (librarySearchAsYouType)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (libraryWindowOpen)->Iterations (7)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (libraryImport10000Files)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (libraryBytesPerPreset)->Iterations (1);
