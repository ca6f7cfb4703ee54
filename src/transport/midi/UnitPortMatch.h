#pragma once

#include "MidiPortLayer.h"

namespace ostravel
{
using namespace juce;

/**
    Which listed port belongs to a unit registered under a name.

    Systems do not list a device's ports under the device's bare name: Linux names a
    USB-MIDI device's ports "<product> MIDI 1", "<product> MIDI 2" or "<product>
    <connector name>". So a port belongs to the unit when its name is the registered
    name exactly, or the registered name, a space and such a suffix; never a port
    where the name only appears inside another ("Not Ostravel", "OstravelX"), and
    never the system's "Midi Through" ports.
*/
struct UnitPortMatch
{
    /** How well `portName` fits `registered`: -1 not at all, 0 exactly, then the
        suffixed names, the lowest port number first and unnumbered ones last. */
    static int rank (const String& portName, const String& registered);

    /**
        The index in `ports` of the port to open for `registered`, or -1.

        The best rank wins, and among equals the first listed. The input and the output
        come from one device: with `pairedDevice` (the device whose port is already open
        in the other direction) only that device's ports are taken while it lists one;
        otherwise a device that also has a fitting port in `otherDirection` is taken
        before one that has not. Ports of no known device are paired by name alone.
    */
    static int choose (const String& registered,
                       const std::vector<MidiPortBackend::Port>& ports,
                       const std::vector<MidiPortBackend::Port>& otherDirection,
                       const String& pairedDevice = {});
};

} // namespace ostravel
