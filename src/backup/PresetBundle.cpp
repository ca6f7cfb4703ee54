/*
 * Builds preset bundles and plans where an imported bundle's impulse responses land on the unit.
 * make copies the presets and, for each cabinet slot they name, the library's effective response
 * in that slot. proposeSlots maps each of a bundle's slots to a target. It reuses a slot that
 * already holds identical samples before it claims another, using isFreeSlot and sameSamples as
 * its tests. withSlots takes that map and rewrites each preset's Cab Mode byte to its target.
 */
#include "PresetBundle.h"

#include <cstring>
#include <set>

namespace PresetBundle
{
UnitFile::Contents make (const std::vector<PresetFile::Preset>& presets, const IR_DataList& library, int firmwareVersion, juce::int64 createdMs)
{
    UnitFile::Contents bundle;
    bundle.kind = UnitFile::Kind::bundle;
    bundle.firmwareVersion = firmwareVersion;
    bundle.createdMs = createdMs;
    bundle.presets = presets;

    for (const auto& p : presets)
    {
        const int slot = UnitFile::cabinetSlotOf (p.dump);

        // Only the first preset naming a slot fetches that slot's response, and later presets on
        // the same slot share it. A byte that names no slot (-1), or a slot with no effective
        // response, adds nothing.
        if (slot >= 0 && bundle.irs.count (slot) == 0)
            if (const auto* record = library.getEffectiveIR (slot))
                bundle.irs[slot] = *record;
    }

    return bundle;
}

bool sameSamples (const IRRecord& a, const IRRecord& b)
{
    // Only the sample array is compared, so records that differ only in name or other fields count
    // as the same response.
    return std::memcmp (a.samples, b.samples, sizeof (a.samples)) == 0;
}

bool isFreeSlot (int slot, const IR_DataList& library, const std::vector<PresetFile::Dump>& unitPresets)
{
    if (library.getUserIR (slot) != nullptr)
        return false;

    for (const auto& dump : unitPresets)
        if (UnitFile::cabinetSlotOf (dump) == slot)
            return false;

    return true;
}

std::map<int, SlotChoice> proposeSlots (const UnitFile::Contents& bundle, const IR_DataList& library,
                                        const std::vector<PresetFile::Dump>& unitPresets)
{
    std::map<int, SlotChoice> choices;
    std::set<int> taken;

    // Responses the unit holds already cost nothing and disturb nothing.
    for (const auto& [slot, record] : bundle.irs)
    {
        // Every unit slot is scanned for identical samples, and a match costs no upload. For
        // example, bundle slot 2 matching library slot 5 gives {5, false}.
        for (int s = 0; s < irSlotCount; ++s)
        {
            const auto* there = library.getEffectiveIR (s);

            if (there != nullptr && sameSamples (*there, record))
            {
                choices[slot] = { s, false };
                taken.insert (s);
                break;
            }
        }
    }

    const auto firstUntaken = [&taken] (auto&& acceptable) {
        for (int s = 0; s < irSlotCount; ++s)
            if (taken.count (s) == 0 && acceptable (s))
                return s;

        return -1;
    };

    for (const auto& [slot, record] : bundle.irs)
    {
        if (choices.count (slot) != 0)
            continue;

        // The fallbacks run in order: a free slot, then any slot without a user response, then the
        // bundle's own slot, then any slot. Each test skips targets already claimed.
        int target = firstUntaken ([&] (int s) { return isFreeSlot (s, library, unitPresets); });

        if (target < 0)
            target = firstUntaken ([&] (int s) { return library.getUserIR (s) == nullptr; });

        if (target < 0)
            target = firstUntaken ([slot = slot] (int s) { return s == slot; });

        if (target < 0)
            target = firstUntaken ([] (int) { return true; });

        // More responses than slots cannot happen (a bundle carries at most eight),
        // but a target is always a slot.
        if (target < 0)
            target = slot;

        choices[slot] = { target, true };
        taken.insert (target);
    }

    return choices;
}

std::vector<PresetFile::Preset> withSlots (const std::vector<PresetFile::Preset>& presets, const std::map<int, SlotChoice>& choices)
{
    auto moved = presets;

    for (auto& p : moved)
    {
        const int slot = UnitFile::cabinetSlotOf (p.dump);

        // The find runs before the slot check, but its result is used only when slot is 0 or more.
        // For example, slot 2 with target 5 writes 5 into the dump's Cab Mode byte.
        if (const auto it = choices.find (slot); slot >= 0 && it != choices.end())
            p.dump = UnitFile::withCabinetSlot (p.dump, it->second.target);
    }

    return moved;
}
} // namespace PresetBundle
