#pragma once

#include "protocol/DynamicMidiCC.h"
#include "protocol/PresetData.h"

#include <array>
#include <variant>

/**
    What a reply of the unit tells the code that queued the request: one type per kind
    of answer, each with what it carries. The protocol object's reply checks make them
    on the MIDI input thread and hand them to the request's callback, which picks out
    the kinds it cares about (DeviceReply::as) or visits them all.
*/
namespace Reply
{
/** The unit acknowledged the write of preset `index`. */
struct PresetWriteAcknowledged
{
    int index = 0;
};

/** The single write, or the last write of a batch, has been acknowledged. */
struct PresetWritesDone
{
};

/** The short-connect (split) state the unit reports. */
struct ShortConnect
{
    int state = 0;
};

/** The unit plays stored preset `index`. */
struct CurrentPreset
{
    int index = 0;
};

/** The unit answered the mode request, so it is there and talking. */
struct Connected
{
};

/** The unit plays its manual sound, not a stored preset. */
struct ManualMode
{
};

/** The current sound's parameter block. */
struct CurrentSettings
{
    SDevCtrl settings {};
};

/** The unit's controller table. */
struct ControllerTable
{
    SDevCtrlCC table {};
};

/** The system settings byte as the unit now holds it. */
struct SystemSettings
{
    juce::uint8 value = 0;
};

/** The expression-pedal settings byte as the unit now holds it. */
struct ExpressionPedalSettings
{
    juce::uint8 value = 0;
};

/** Preset `index` read back from the unit: the dump it holds now. */
struct PresetReadBack
{
    int index = 0;
    std::array<juce::uint8, PresetData::dumpSize> dump {};
};

/** The eight cabinet volumes the unit holds. */
struct IRVolumes
{
    std::array<juce::uint8, 8> volumes {};
};

/** The unit took one of the messages of an impulse-response upload. */
struct IRMessageAcknowledged
{
};

/** The unit's firmware version; 0 when it answered without one. */
struct FirmwareVersion
{
    int version = 0;
};
} // namespace Reply

struct DeviceReply
{
    using Event = std::variant<Reply::PresetWriteAcknowledged, Reply::PresetWritesDone, Reply::ShortConnect, Reply::CurrentPreset,
                               Reply::Connected, Reply::ManualMode, Reply::CurrentSettings, Reply::ControllerTable,
                               Reply::SystemSettings, Reply::ExpressionPedalSettings, Reply::PresetReadBack, Reply::IRVolumes,
                               Reply::IRMessageAcknowledged, Reply::FirmwareVersion>;

    Event event;

    /** The reply as kind T, or nullptr when it is another kind. */
    template <typename T>
    const T* as() const noexcept
    {
        return std::get_if<T> (&event);
    }
};
