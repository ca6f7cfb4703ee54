#pragma once

#include "backup/UnitFile.h"
#include "ir/IRData.h"

#include <map>
#include <vector>

/**
    Presets that travel with the impulse responses their cabinets use: a bundle file
    made from the editor's presets and its library, and the choices of slots when one
    is imported into a unit whose slots hold other responses.
*/
namespace PresetBundle
{
/** A bundle of `presets` and, for each cabinet slot they use, the response the
    library holds there. */
UnitFile::Contents make (const std::vector<PresetFile::Preset>& presets, const IR_DataList& library, int firmwareVersion,
                         juce::int64 createdMs = juce::Time::currentTimeMillis());

/** How one of a bundle's responses lands on the unit. */
struct SlotChoice
{
    int target = 0;        // the unit's cabinet slot
    bool upload = true;    // false: that slot holds the same response already
};

/**
    Where each of the bundle's responses should go, by the bundle's slot: a slot
    that holds the same samples already (nothing to upload), else a free slot (one
    with only its built-in response that no preset of `unitPresets` uses), else one
    without a user response, else the slot the bundle names. Two responses never
    share a target unless they are the same response.
*/
std::map<int, SlotChoice> proposeSlots (const UnitFile::Contents& bundle, const IR_DataList& library,
                                        const std::vector<PresetFile::Dump>& unitPresets);

/** Whether slot `slot` holds nothing but its built-in response and no preset of
    `unitPresets` uses it. */
bool isFreeSlot (int slot, const IR_DataList& library, const std::vector<PresetFile::Dump>& unitPresets);

/** The presets with each cabinet slot the bundle carries a response for moved to
    where that response lands; other slots stay as they are. */
std::vector<PresetFile::Preset> withSlots (const std::vector<PresetFile::Preset>& presets, const std::map<int, SlotChoice>& choices);

/** Whether two records hold the same samples (names aside). */
bool sameSamples (const IRRecord& a, const IRRecord& b);
} // namespace PresetBundle
