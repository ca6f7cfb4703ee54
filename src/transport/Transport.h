/*
    The lowest layer: the MIDI transport with its port layer, the notification
    centre, the container files and the hand-over to the message thread. Nothing
    here draws: it links without the GUI modules.
*/
#pragma once

#include "notifications/KivMessageManager.h"
#include "config/ConfigLoader.h"
#include "utilities/ListenerManager.h"
#include "utilities/DeviceEventQueue.h"
#include "midi/MidiPortLayer.h"
#include "midi/VirtualMidiBackend.h"
#include "midi/UnitPortMatch.h"
#include "midi/KIV_MIDI_IO.h"
