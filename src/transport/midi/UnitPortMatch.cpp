/*
 * rank scores one port name against one registered name. choose runs rank over every port listed
 * in one direction and weighs it with a device preference, so that the input and output it picks
 * belong to one device.
 */
#include "UnitPortMatch.h"

#include <limits>

namespace ostravel
{
using namespace juce;

namespace
{
    // Half of int's maximum ranks after every numbered suffix, whose rank is at most 1 + 999999.
    constexpr int unnumbered = std::numeric_limits<int>::max() / 2;

    bool isSystemThroughPort (const String& name)
    {
        return name.startsWith ("Midi Through");
    }

    // "MIDI 2" is port 2, "2" too; a connector name without a number comes after all of them.
    int suffixRank (const String& suffix)
    {
        // For example, "MIDI 2" gives digits "2" and rank 3, and a bare "2" gives the same. "Port
        // A" gives "A" and is unnumbered. Rank 0 is kept for the exact name, so port numbers start
        // at rank 1.
        const auto digits = suffix.fromLastOccurrenceOf (" ", false, false);

        // More than six digits counts as unnumbered, which keeps getIntValue within range.
        if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 6)
            return unnumbered;

        return 1 + digits.getIntValue();
    }
} // namespace

int UnitPortMatch::rank (const String& portName, const String& registered)
{
    if (registered.isEmpty() || isSystemThroughPort (portName))
        return -1;

    if (portName == registered)
        return 0;

    const auto prefix = registered + " ";

    if (! portName.startsWith (prefix))
        return -1;

    const auto suffix = portName.substring (prefix.length());

    // This rejects a suffix that is only spaces, and one that starts with a second space, such as
    // "Name  2".
    if (suffix.trim().isEmpty() || suffix != suffix.trimStart())
        return -1;

    return suffixRank (suffix);
}

int UnitPortMatch::choose (const String& registered,
                           const std::vector<MidiPortBackend::Port>& ports,
                           const std::vector<MidiPortBackend::Port>& otherDirection,
                           const String& pairedDevice)
{
    auto hasFittingPort = [&] (const std::vector<MidiPortBackend::Port>& list, const String& device) {
        for (auto& p : list)
            if (p.device == device && rank (p.name, registered) >= 0)
                return true;

        return false;
    };

    // Other devices are excluded only while the paired device lists a fitting port in this
    // direction. Otherwise the choice falls back to pairing by the other direction.
    const bool pairedListed = pairedDevice.isNotEmpty() && hasFittingPort (ports, pairedDevice);

    // Lower is better: first whether the port's device suits, then its rank.
    auto preference = [&] (const MidiPortBackend::Port& p) -> int {
        if (pairedListed)
            return p.device == pairedDevice ? 0 : 2;

        // A port of unknown device, or one whose device also offers a fitting port in the other
        // direction, scores 0. A port whose device lacks one scores 1.
        if (p.device.isEmpty() || hasFittingPort (otherDirection, p.device))
            return 0;

        return 1;
    };

    int best = -1, bestPreference = 0, bestRank = 0;

    for (int i = 0; i < (int) ports.size(); ++i)
    {
        const auto r = rank (ports[(size_t) i].name, registered);

        if (r < 0)
            continue;

        const auto pref = preference (ports[(size_t) i]);

        if (pref == 2)
            continue;

        // The comparisons are strict, so on equal preference and rank the first listed port stays
        // chosen.
        if (best < 0 || pref < bestPreference || (pref == bestPreference && r < bestRank))
        {
            best = i;
            bestPreference = pref;
            bestRank = r;
        }
    }

    return best;
}

} // namespace ostravel
