#pragma once

#include "transport/utilities/ListenerManager.h"

#include <juce_core/juce_core.h>

/**
    What the main panel shows of the unit, kept in one place: the current preset and
    whether the unit plays it or the manual sound, the effect types and the reverb's
    shimmer, the chain's routing, and how far the connection and its read-out have come.

    The main panel writes it as the unit's replies and notifications are applied; the
    effect panels, the sub-menu, the keyboard and undo read it there. Whoever changes a
    part announces it, and every listener hears which part changed.

    Message thread only.
*/
class PanelState
{
public:
    /** The parts that are announced separately. */
    enum class Aspect
    {
        preset,     // curPreset, presetModeShown
        blockTypes, // delayType, reverbType, chorusType, modType
        settings,   // systemSettings, pedalSettings, shimmerState
        routing,    // fxLine, driveLine
        connection, // connected
        readOut     // readingUnit, allPresetsRead
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void panelStateChanged (Aspect aspect) = 0;
    };

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.removeAll (listener); }

    /** Tells every listener that `aspect` changed. */
    void announce (Aspect aspect)
    {
        listeners.call ([aspect] (Listener& l) { l.panelStateChanged (aspect); });
    }

    /** The preset the unit is on (0-127), or -1 before it is known. */
    int curPreset = -1;
    /** True while the unit plays a stored preset, false in manual mode. */
    bool presetModeShown = false;

    /** The type of each block with types, as the current sound sets it. */
    int delayType = 0, reverbType = 0, chorusType = 0, modType = 0;
    /** The unit's two settings bytes as it last answered or the editor last sent them:
        the system byte (global tap in bit 0, shimmer in bits 2-3, the CFSP function in
        bits 4-6) and the expression pedal's (the functions of switches T and R). */
    juce::uint8 systemSettings = 0, pedalSettings = 0;
    /** The reverb's shimmer as the system byte gives it; -1 while it is off. */
    int shimmerState = -1;

    /** Where delay and reverb sit, and the order of the two drives, in the chain. */
    int fxLine = 0, driveLine = 0;

    /** Both ports of the unit are open. */
    bool connected = false;
    /** From the moment both ports are open until the read-out's final refresh. */
    bool readingUnit = false;
    /** The read-out after connecting has read every preset. */
    bool allPresetsRead = false;

private:
    ostravel::ListenerManager<Listener> listeners;
};
