/*
 * Runs the preset library's command-line actions against one library file: importing files and
 * folders, searching, and exporting what a search finds. Each action opens its own PresetLibrary
 * on the given file and checks that it opened before using it. Found presets go to `out`, one line
 * each, and a single line on `report` says what was done or why not. The returned number is one of
 * the Status exit codes.
 */
#include "cli/LibraryCommands.h"

#include "cli/QuotedName.h"
#include "library/PresetLibrary.h"
#include "transport/Transport.h"

namespace LibraryCommands
{
juce::File defaultFile()
{
    // Takes the configuration file's folder and names the library file within it.
    return juce::File (ostravel::ConfigLoader::fullpath).getSiblingFile (PresetLibrary::fileName);
}

namespace
{
/** No limit a user would meet: a search from the command line lists everything. */
constexpr int everything = 1 << 30;

// Example: plural (1, "file was", "files were") gives "1 file was", and plural (0, ...) gives "0
// files were".
juce::String plural (int n, const char* one, const char* many)
{
    return juce::String (n) + " " + (n == 1 ? one : many);
}
} // namespace

int importPaths (const juce::File& file, const juce::Array<juce::File>& paths, const Output& out, const Output& report)
{
    juce::ignoreUnused (out);
    PresetLibrary library (file);

    // Importing writes to the library, so a read-only library fails as fileNotWritten before any
    // path is read.
    if (! library.isOpen() || library.isReadOnly())
    {
        report ("Ostravel: nothing was imported. " + library.getProblem());
        return fileNotWritten;
    }

    int files = 0, presets = 0, added = 0, refused = 0;

    for (const auto& path : paths)
    {
        const auto result = library.importPath (path);

        // A problem stops the whole import at that path, and nothing read from earlier paths is
        // summarised.
        if (result.problem.isNotEmpty())
        {
            report ("Ostravel: " + result.problem);
            return fileNotWritten;
        }

        // The reason's carriage returns and newlines each become a space, so a refusal stays on
        // one report line.
        for (const auto& refusal : result.refused)
            report ("Ostravel: skipped " + quotedName (refusal.file) + ": " + refusal.reason.replaceCharacters ("\r\n", "  "));

        files += result.files;
        presets += result.presets;
        added += result.newPresets;
        refused += (int) result.refused.size();
    }

    const auto summary = "imported " + plural (presets, "preset", "presets") + " from " + plural (files, "file", "files") + " ("
                         + juce::String (added) + " new)";

    // Example: 12 presets from 3 files, 5 of them new, and one file refused gives "imported 12
    // presets from 3 files (5 new); 1 file was skipped." The exit status is fileRefused even
    // though the other files were imported.
    if (refused > 0)
    {
        report ("Ostravel: " + summary + "; " + plural (refused, "file was", "files were") + " skipped.");
        return fileRefused;
    }

    report ("Ostravel: " + summary + ".");
    return done;
}

int search (const juce::File& file, const juce::String& text, const Output& out, const Output& report)
{
    const PresetLibrary library (file);

    // Searching only reads, so a read-only library is accepted here.
    if (! library.isOpen())
    {
        report ("Ostravel: " + library.getProblem());
        return fileRefused;
    }

    const auto found = library.search (text, everything);

    // A favourite starts with "* "; the name loses trailing spaces, then tags joined by ", " and
    // sources by "; " follow after tabs.
    for (const auto& entry : found)
        out ((entry.favourite ? "* " : "") + entry.name.trimEnd() + "\t" + entry.tags.joinIntoString (", ") + "\t"
             + entry.sources.joinIntoString ("; "));

    report ("Ostravel: " + plural ((int) found.size(), "preset", "presets") + " found.");
    return done;
}

int exportMatching (const juce::File& file, const juce::String& text, const juce::File& folder, const Output& report)
{
    const PresetLibrary library (file);

    if (! library.isOpen())
    {
        report ("Ostravel: " + library.getProblem());
        return fileRefused;
    }

    const auto found = library.search (text, everything);
    // Only the first file that failed is named; the others are given as a count.
    const auto failed = PresetLibrary::exportEntries (found, folder);

    if (! failed.isEmpty())
    {
        report ("Ostravel: " + plural (failed.size(), "file", "files") + " could not be written, the first " + quotedName (juce::File (failed[0])) + ".");
        return fileNotWritten;
    }

    report ("Ostravel: exported " + plural ((int) found.size(), "preset", "presets") + " to " + quotedName (folder) + ".");
    return done;
}
} // namespace LibraryCommands
