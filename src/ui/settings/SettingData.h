#pragma once

#include "transport/Transport.h"

/** What the settings dialog is handed: the listener that a hand-opened input reports to. */
struct SettingData
{
    ostravel::KIV_MIDI_IO::Listener* inputListener = nullptr;
};
