#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/**
    The preset library from the command line, without a window or a unit: import
    files and folders, search, export what a search finds. Each returns the process's
    exit status (as the other commands: 0 done, 3 a file refused, 6 a file not
    written) and says in one line on `report` what was done or why not.
*/
namespace LibraryCommands
{
using Output = std::function<void (const juce::String&)>;

/** The command line's exit statuses these can end with. */
enum Status
{
    done = 0,
    fileRefused = 3,
    fileNotWritten = 6
};

/** Where the library lives: beside the configuration file. */
juce::File defaultFile();

/** Every damaged file is named on `report` with its reason; the rest is imported. */
int importPaths (const juce::File& library, const juce::Array<juce::File>& paths, const Output& out, const Output& report);

/** One line per preset found on `out`: name, tags, sources, separated by tabs. */
int search (const juce::File& library, const juce::String& text, const Output& out, const Output& report);

/** Writes each preset a search finds as a preset file into `folder`. */
int exportMatching (const juce::File& library, const juce::String& text, const juce::File& folder, const Output& report);
} // namespace LibraryCommands
