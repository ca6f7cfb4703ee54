#pragma once

#include "presets/PresetFile.h"

#include <array>
#include <vector>

/**
    A new order of the unit's 128 presets, made and looked at before anything is
    written. Each place takes the preset of another place (its source); moving a
    preset shifts the ones between along, swapping exchanges two. Only the places
    whose contents would change are written.
*/
class PresetArrangement
{
public:
    using Dumps = std::array<PresetFile::Dump, PresetData::numPresets>;

    PresetArrangement();

    /** The place whose preset goes to `place` (the place itself while unchanged). */
    int sourceOf (int place) const noexcept;

    /** The preset now at `from` goes to `to`; those between move one place toward `from`. */
    void move (int from, int to);

    /** The presets now at `a` and `b` change places. */
    void swap (int a, int b);

    /** Back to the unit's own order. */
    void reset();

    /** Whether the order differs from the unit's at all. */
    bool isRearranged() const;

    /** What must be written for the unit to hold the new order: for each place whose
        contents change, the source's dump with the place's index. A place that gets
        the very same bytes it holds (two identical presets swapped) is left alone. */
    std::vector<PresetFile::Preset> writes (const Dumps& unit) const;

private:
    std::array<int, PresetData::numPresets> source {};
};
