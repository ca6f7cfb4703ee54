#pragma once

#include "transport/Transport.h"

#include <juce_data_structures/juce_data_structures.h>

/** What the settings dialog is handed: the listener that a hand-opened input reports
    to, and the user's preferences file (null when there is none to keep them in). */
struct SettingData
{
    ostravel::KIV_MIDI_IO::Listener* inputListener = nullptr;
    juce::PropertiesFile* preferences = nullptr;
};
