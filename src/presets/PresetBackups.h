#pragma once

#include "protocol/PresetData.h"

#include <juce_core/juce_core.h>

#include <functional>

/**
    Copies of the unit's presets taken before anything is written over them: a
    whole-set preset file per write, in a "Backups" folder beside the configuration
    file, named by date and time. Only the newest ones are kept.

    Whole-unit backups taken before a restore live beside them as a series of their
    own, pruned on their own.
*/
namespace PresetBackups
{
constexpr int keepNewest = 20;

/** A kind of backup: how its files are named. */
struct Series
{
    const char* prefix;
    const char* extension;
};

constexpr Series presetSeries { "Presets ", ".kivpreset" };
constexpr Series unitSeries { "Unit ", ".kivunit" };

/** "Backups" beside the configuration file. */
juce::File getFolder();

struct Result
{
    juce::File file;      // the backup written, or the one that could not be
    juce::String problem; // empty when it was written
    bool ok() const { return problem.isEmpty(); }
};

/** Writes all 128 presets as they are now into `folder` and prunes the oldest
    backups there beyond `keepNewest`, never the one just written. */
Result save (const PresetData& presets, const juce::File& folder = getFolder(), juce::Time now = juce::Time::getCurrentTime());

/** Removes the temporary files of backups killed while they were written (the next
    backup would, too); for the start of the program. */
void removeLeftovers (const juce::File& folder = getFolder());

/** The backups in `folder`, the most recently written first. */
juce::Array<juce::File> list (const juce::File& folder = getFolder(), Series series = presetSeries);

/** Writes a backup of the series with `write` (false and a reason when it could not)
    under a new name in `folder`, then prunes the series as save() does. */
using Writer = std::function<bool (const juce::File& file, juce::String& why)>;
Result save (Series series, const Writer& write, const juce::File& folder = getFolder(), juce::Time now = juce::Time::getCurrentTime());
} // namespace PresetBackups
