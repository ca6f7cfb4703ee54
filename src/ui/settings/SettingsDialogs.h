#pragma once

#include "ui/settings/MidiCCEditComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

struct SettingData;

/**
    Opens the settings dialog ("MIDI" and "About" pages) on the main panel's settings.
    The window owns the dialog and closes on "Close" or Escape; the caller need not
    keep the returned window, which stays open across a disconnection.
*/
juce::Component* openSettingsDialog (SettingData& settings);

/**
    Opens the controller-assignment editor on `table`, with `listener` (may be null)
    told when the user has confirmed new assignments. The window is 800 pixels wide
    and tall enough for every row, but no taller than nine tenths of the main display.
    Returns the window, which owns the editor.
*/
juce::Component* openMidiCCEditor (DynamicMidiCC& table, MidiCCEditComponent::Listener* listener);
