#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <variant>
#include <vector>

/**
    Every notification the program posts through KivMessageManager, one type each with
    what it carries. Most come from the unit: the protocol object posts them while it
    handles what the unit sends on its own, the transport when a port comes or goes.
*/
namespace ostravel
{
using namespace juce;
namespace KivNotification
{
/** The unit switched to stored preset `index` (0-127). */
struct SwitchPreset
{
    int index = 0;
};

/** The current sound's 48-byte parameter block, as the unit sent it. */
struct SetCurSet
{
    std::array<juce::uint8, 48> block {};
};

/** The unit is connected, or no longer. */
struct SetConnectStatus
{
    bool connected = false;
};

/** The unit's short-connect (split) state. */
struct SetShortConnect
{
    int state = 0;
};

/** The unit switched to its manual sound. */
struct SetManualMode
{
};

/** Preset `number` (1-128) is to be chosen, as the chooser would. */
struct ChoosePreset
{
    int number = 0;
};

/** A control change from the unit: the controller number in bits 8-15, the value in 0-7. */
struct DealMidiCC
{
    int payload = 0;
};

/** The read-out's last reply came while the unit plays a stored preset. */
struct ChoosePresetUpdate
{
};

/** The read-out's last reply came while the unit plays its manual sound. */
struct ManualUpdate
{
};

/** A preset write starts: byte i of the map is i when preset i is written, FF when not. */
struct ShowProcessDialog
{
    std::vector<juce::uint8> map;
};

/** The unit's firmware version (0 while none is known). */
struct FirmwareVersionChange
{
    juce::uint8 version = 0;
};

/** A port of a registered name opened or closed. */
struct MidiDeviceChange
{
    bool connected = false;
    bool isInput = false;
};

using Any = std::variant<SwitchPreset, SetCurSet, SetConnectStatus, SetShortConnect, SetManualMode, ChoosePreset, DealMidiCC,
                         ChoosePresetUpdate, ManualUpdate, ShowProcessDialog, FirmwareVersionChange, MidiDeviceChange>;
} // namespace KivNotification
} // namespace ostravel
