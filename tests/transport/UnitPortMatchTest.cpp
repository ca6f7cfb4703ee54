/*
 * Checks how the unit's MIDI port is picked from the framework's port lists. rank scores one port
 * name against the registered name: lower is better and a negative value means no match. choose
 * applies that score across a list while weighing the device ids listed for the other direction.
 * The choice tests pick an output first and then pass its device as the paired device when
 * choosing the input, so both directions end on one device whenever one device lists both.
 */
#include "transport/Transport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace juce;
using namespace ostravel;
using Port = MidiPortBackend::Port;
using Ports = std::vector<Port>;

TEST (UnitPortMatch, RanksRealPortNamesAgainstTheRegisteredName)
{
    // Expected rank for a name that starts with the registered name but carries no port number;
    // half of int's maximum keeps it above every numbered rank, such as 17 for MIDI 16.
    constexpr int unnumbered = std::numeric_limits<int>::max() / 2;

    // One port name and the rank that rank must return for it against "Ostravel".
    struct Case
    {
        const char* port;
        int expected; // -1: never the unit's
    };

    // The exact name ranks 0, and a suffix "MIDI n" or a bare number n ranks n + 1, so "Ostravel
    // 2" ties with "Ostravel MIDI 2" at 3. Matching is case-sensitive and needs exactly one space
    // after the name, so a trailing, doubled or leading space, another case or a glued suffix
    // never matches.
    const Case cases[] = {
        { "Ostravel", 0 },
        { "Ostravel MIDI 1", 2 },
        { "Ostravel MIDI 2", 3 },
        { "Ostravel MIDI 16", 17 },
        { "Ostravel 2", 3 },
        // Connector names: the unit's, after every numbered port.
        { "Ostravel Port-0", unnumbered },
        { "Ostravel Expression In", unnumbered },

        { "Not Ostravel", -1 },
        { "OstravelX", -1 },
        { "Ostravel-X", -1 },
        { "ostravel", -1 },
        { "ostravel MIDI 1", -1 },
        { "OSTRAVEL MIDI 1", -1 },
        { "Ostravel ", -1 },
        { "Ostravel  MIDI 1", -1 },
        { " Ostravel", -1 },
        { "Midi Through Port-0", -1 },
        { "Other Synth MIDI 1", -1 },
        { "Timer", -1 },
        { "Announce", -1 },
        { "f_midi", -1 },
        { "", -1 },
    };

    for (auto& c : cases)
    {
        // Every case ranks against the same registered name.
        const auto r = UnitPortMatch::rank (c.port, "Ostravel");

        // Non-matches are checked only by sign, so any negative value passes.
        if (c.expected < 0)
            EXPECT_LT (r, 0) << c.port;
        else
            EXPECT_EQ (r, c.expected) << c.port;
    }

    // The system's through port is never a unit, whatever name is registered.
    EXPECT_LT (UnitPortMatch::rank ("Midi Through Port-0", "Midi"), 0);
    // An empty registered name matches nothing, not even the unit's exact name.
    EXPECT_LT (UnitPortMatch::rank ("Ostravel", ""), 0);
}

TEST (UnitPortMatch, ChoosesTheUnitAmongTheDevicesOfARealSystem)
{
    // Lists as the framework gives them on Linux: the sequencer's own ports, the
    // through port, then each USB card's client in order.
    const Ports systemOnly { { "Timer", "alsa:0" }, { "Announce", "alsa:0" } };

    // A scenario: the port lists of each direction and the index expected in each, where -1 means
    // no port is chosen.
    struct Case
    {
        const char* what;
        Ports inputs, outputs;
        int expectedInput, expectedOutput;
    };

    // Between two "Ostravel MIDI 1" devices the first index wins. When only alsa:24 lists an
    // input, the output moves to alsa:24 (index 1) so the pair shares a device. Ports with empty
    // device ids pair by name.
    const Case cases[] = {
        { "the unit alone",
          { { "Midi Through Port-0", "alsa:14" }, { "Ostravel MIDI 1", "alsa:20" } },
          { { "Midi Through Port-0", "alsa:14" }, { "Ostravel MIDI 1", "alsa:20" } },
          1, 1 },
        { "the unit beside another USB-MIDI device",
          { { "Midi Through Port-0", "alsa:14" }, { "Other Synth MIDI 1", "alsa:20" }, { "Ostravel MIDI 1", "alsa:24" } },
          { { "Midi Through Port-0", "alsa:14" }, { "Other Synth MIDI 1", "alsa:20" }, { "Ostravel MIDI 1", "alsa:24" } },
          2, 2 },
        { "only other devices and look-alikes",
          { { "Midi Through Port-0", "alsa:14" }, { "Not Ostravel MIDI 1", "alsa:20" }, { "OstravelX MIDI 1", "alsa:24" } },
          { { "Midi Through Port-0", "alsa:14" }, { "Not Ostravel MIDI 1", "alsa:20" }, { "OstravelX MIDI 1", "alsa:24" } },
          -1, -1 },
        { "a unit with two ports: the lowest number",
          { { "Ostravel MIDI 2", "alsa:20" }, { "Ostravel MIDI 1", "alsa:20" } },
          { { "Ostravel MIDI 2", "alsa:20" }, { "Ostravel MIDI 1", "alsa:20" } },
          1, 1 },
        { "an exact name before a suffixed one",
          { { "Ostravel MIDI 1", "alsa:20" }, { "Ostravel", "alsa:24" } },
          { { "Ostravel MIDI 1", "alsa:20" }, { "Ostravel", "alsa:24" } },
          1, 1 },
        { "two units at once: the first, both directions from it",
          { { "Ostravel MIDI 1", "alsa:20" }, { "Ostravel MIDI 1", "alsa:24" } },
          { { "Ostravel MIDI 1", "alsa:20" }, { "Ostravel MIDI 1", "alsa:24" } },
          0, 0 },
        { "a device with only an output does not take the pair from one with both",
          { { "Ostravel MIDI 1", "alsa:24" } },
          { { "Ostravel MIDI 1", "alsa:20" }, { "Ostravel MIDI 1", "alsa:24" } },
          0, 1 },
        { "ports of no known device pair by name",
          { { "Other Synth", "" }, { "Ostravel", "" } },
          { { "Ostravel", "" } },
          1, 0 },
    };

    for (auto& c : cases)
    {
        // The sequencer's own Timer and Announce ports lead every input list and must never be
        // taken.
        auto inputs = systemOnly;
        inputs.insert (inputs.end(), c.inputs.begin(), c.inputs.end());
        // Expected input indices are written against the case's own list, so they are shifted by
        // the two prepended ports.
        const auto offset = (int) systemOnly.size();

        // The output is chosen first, with the inputs as the other direction, so a device that
        // lists both directions can be preferred.
        const auto output = UnitPortMatch::choose ("Ostravel", c.outputs, inputs);
        EXPECT_EQ (output, c.expectedOutput) << c.what;

        // The chosen output's device becomes the paired device for the input; with no output an
        // empty String is passed, so there is no device to follow.
        const auto paired = output >= 0 ? c.outputs[(size_t) output].device : String();
        const auto input = UnitPortMatch::choose ("Ostravel", inputs, c.outputs, paired);
        EXPECT_EQ (input, c.expectedInput < 0 ? -1 : c.expectedInput + offset) << c.what;

        // When both directions are chosen they must come from one device, which the two-unit and
        // output-only cases depend on.
        if (input >= 0 && output >= 0)
        {
            EXPECT_EQ (inputs[(size_t) input].device, c.outputs[(size_t) output].device) << c.what;
        }
    }
}

TEST (UnitPortMatch, TheOpenDirectionsDeviceDecidesWhileItListsAFittingPort)
{
    const Ports inputs { { "Ostravel MIDI 1", "alsa:20" }, { "Ostravel MIDI 1", "alsa:24" } };
    const Ports outputs { { "Ostravel MIDI 1", "alsa:20" }, { "Ostravel MIDI 1", "alsa:24" } };

    // Both ports rank the same, and the paired device alsa:24 lists one of them, so its index 1 is
    // taken.
    EXPECT_EQ (UnitPortMatch::choose ("Ostravel", inputs, outputs, "alsa:24"), 1);

    // Even a better-ranked port of another device does not split the pair...
    const Ports withExact { { "Ostravel", "alsa:28" }, { "Ostravel MIDI 1", "alsa:24" } };
    // Index 0 ranks 0 against index 1's rank of 2, yet the paired device still decides.
    EXPECT_EQ (UnitPortMatch::choose ("Ostravel", withExact, outputs, "alsa:24"), 1);

    // ...but a paired device that lists no fitting port leaves the choice open: to a
    // device with both directions first, then to the best name.
    EXPECT_EQ (UnitPortMatch::choose ("Ostravel", withExact, outputs, "alsa:99"), 1);
    // alsa:99 lists nothing. With outputs given, alsa:24 lists both directions and index 1 wins.
    // With no outputs, the best name, "Ostravel" at index 0, wins.
    EXPECT_EQ (UnitPortMatch::choose ("Ostravel", withExact, {}, "alsa:99"), 0);
}
