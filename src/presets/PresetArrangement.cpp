/*
 * Holds a reordering of the unit's presets as a table that gives, for each place, the place whose
 * preset it will receive; it starts as the identity and is changed only by move() and swap(). Both
 * check their indices, so the table stays a permutation of 0 to numPresets − 1. writes() turns the
 * table into the dumps the unit must receive.
 */
#include "presets/PresetArrangement.h"

#include <algorithm>
#include <numeric>

PresetArrangement::PresetArrangement()
{
    reset();
}

void PresetArrangement::reset()
{
    // Each place takes its own preset, so isRearranged() is false until move() or swap() changes
    // it.
    std::iota (source.begin(), source.end(), 0);
}

int PresetArrangement::sourceOf (int place) const noexcept
{
    return juce::isPositiveAndBelow (place, PresetData::numPresets) ? source[(size_t) place] : -1;
}

void PresetArrangement::move (int from, int to)
{
    if (! juce::isPositiveAndBelow (from, PresetData::numPresets) || ! juce::isPositiveAndBelow (to, PresetData::numPresets) || from == to)
        return;

    const auto first = source.begin();

    // The rotate turns the slice so the moved entry lands at `to`; from [0,1,2,3], move(1,3) gives
    // [0,2,3,1] and move(3,1) gives [0,3,1,2].
    if (from < to)
        std::rotate (first + from, first + from + 1, first + to + 1);
    else
        std::rotate (first + to, first + from, first + from + 1);
}

void PresetArrangement::swap (int a, int b)
{
    if (juce::isPositiveAndBelow (a, PresetData::numPresets) && juce::isPositiveAndBelow (b, PresetData::numPresets))
        std::swap (source[(size_t) a], source[(size_t) b]);
}

bool PresetArrangement::isRearranged() const
{
    for (int place = 0; place < PresetData::numPresets; ++place)
        if (source[(size_t) place] != place)
            return true;

    return false;
}

std::vector<PresetFile::Preset> PresetArrangement::writes (const Dumps& unit) const
{
    std::vector<PresetFile::Preset> result;

    for (int place = 0; place < PresetData::numPresets; ++place)
    {
        // Reads the source's dump from the unit's current copies, not from earlier writes, so the
        // result depends only on `unit` and the table.
        const auto& from = unit[(size_t) source[(size_t) place]];
        const auto& now = unit[(size_t) place];

        // Skips places whose bytes from the name on already match, including every place left in
        // its own spot.
        if (PresetFile::samePreset (from, now))
            continue;

        auto dump = from;
        // The copied dump keeps its old index byte, so it is set to the target place.
        dump[PresetData::indexOffset] = (juce::uint8) place;
        result.push_back ({ place, dump });
    }

    return result;
}
