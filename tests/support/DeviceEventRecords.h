/*
 * Each reply or notification is turned into an EventRecord by one of the two recordOf overloads,
 * both of which build it through makeRecord. A reply gets its ReplyCode number and an empty name.
 * A notification gets code 0 and its NoteName string. The payload bytes come from int32Of, bytesOf
 * or a straight copy of a byte range. Any kind that neither overload matches gives a default
 * EventRecord: code 0, empty name, no bytes and hasData false.
 */
#pragma once

// Replies and notifications flattened into a number or a name and the bytes they
// carry, so that a test can compare a whole sequence of them at once and print what
// differs. The numbers and names are the tests' own shorthand; the bytes are the
// fields in the order and width the unit's messages give them.
#include "protocol/DeviceReplies.h"
#include "transport/Transport.h"

#include <cstring>
#include <vector>

namespace testutil
{
using EventBytes = std::vector<juce::uint8>;

/** The tests' numbers for the kinds of reply. */
namespace ReplyCode
{
// No reply kind uses 0, so a record with code 0 is a notification or an unmatched input.
enum
{
    codePresetWriteAck = 2,
    codePresetWriteDone = 3,
    codeShortConnect = 6,
    codeCurrentPreset = 7,
    codeConnectStatus = 8,
    codeManualMode = 9,
    codeCurrentSettings = 11,
    codeMidiCCTable = 12,
    codeSysCtrl = 13,
    codeExPedal = 14,
    codePresetReadBack = 15,
    codeIRVolumes = 16
};
} // namespace ReplyCode

/** The tests' names for the kinds of notification. */
namespace NoteName
{
// Notification records compare by these exact strings, spaces and underscores included.
inline const char* const switchPreset = "main switchPreset";
inline const char* const setCurSet = "main setCurSet";
inline const char* const setConnectStatus = "main setConnectStatus";
inline const char* const setShortConnect = "main set_short_connect";
inline const char* const setManualMode = "main setManualMode";
inline const char* const choosePreset = "main choosePreset";
inline const char* const dealMidiCC = "main dealMidiCC";
inline const char* const choosePresetUpdate = "main choosePreset update";
inline const char* const manualUpdate = "main manual update";
inline const char* const showProcessDialog = "main show processDialog";
inline const char* const firmwareVersionChange = "FirmwareVersionChange";
inline const char* const midiDeviceChange = "MIDI Device Change";
} // namespace NoteName

// A reply record fills code and leaves name empty; a notification record does the reverse. hasData
// separates kinds that carry nothing (PresetWritesDone) from kinds whose payload is merely empty.
struct EventRecord
{
    int code = 0;           // replies
    juce::String name;      // notifications
    EventBytes data;
    unsigned long size = 0; // data.size(), kept for messages
    bool hasData = false;
};

// Copies the value as four bytes in the machine's own byte order; on a little-endian machine 5
// gives {5, 0, 0, 0}.
inline EventBytes int32Of (int v)
{
    const auto value = (juce::int32) v;
    EventBytes b (sizeof (value));
    std::memcpy (b.data(), &value, sizeof (value));
    return b;
}

// Copies sizeof (o) bytes exactly as the object lies in memory, so it only suits trivially
// copyable objects.
template <typename Object>
EventBytes bytesOf (const Object& o)
{
    EventBytes b (sizeof (o));
    std::memcpy (b.data(), &o, sizeof (o));
    return b;
}

inline EventRecord makeRecord (int code, juce::String name, EventBytes data, bool hasData = true)
{
    EventRecord r;
    r.code = code;
    r.name = std::move (name);
    // The size is taken before data is moved into the record, since the moved-from vector may then
    // be empty.
    r.size = (unsigned long) data.size();
    r.data = std::move (data);
    r.hasData = hasData;
    return r;
}

// Kinds are tried in turn and the first one whose as<> succeeds decides the record.
inline EventRecord recordOf (const DeviceReply& reply)
{
    using namespace ReplyCode;

    if (const auto* r = reply.as<Reply::PresetWriteAcknowledged>())
        return makeRecord (codePresetWriteAck, {}, { (juce::uint8) r->index });
    if (reply.as<Reply::PresetWritesDone>() != nullptr)
        return makeRecord (codePresetWriteDone, {}, {}, false);
    if (const auto* r = reply.as<Reply::ShortConnect>())
        return makeRecord (codeShortConnect, {}, int32Of (r->state));
    if (const auto* r = reply.as<Reply::CurrentPreset>())
        return makeRecord (codeCurrentPreset, {}, int32Of (r->index));
    // Connected is always recorded as the single byte 1, whatever else it holds.
    if (reply.as<Reply::Connected>() != nullptr)
        return makeRecord (codeConnectStatus, {}, { 1 });
    if (reply.as<Reply::ManualMode>() != nullptr)
        return makeRecord (codeManualMode, {}, {}, false);
    if (const auto* r = reply.as<Reply::CurrentSettings>())
        return makeRecord (codeCurrentSettings, {}, bytesOf (r->settings));
    if (const auto* r = reply.as<Reply::ControllerTable>())
        return makeRecord (codeMidiCCTable, {}, bytesOf (r->table));
    if (reply.as<Reply::SystemSettings>() != nullptr)
        return makeRecord (codeSysCtrl, {}, {}, false);
    if (reply.as<Reply::ExpressionPedalSettings>() != nullptr)
        return makeRecord (codeExPedal, {}, {}, false);
    // The dump and the volumes are copied byte for byte, in their own order.
    if (const auto* r = reply.as<Reply::PresetReadBack>())
        return makeRecord (codePresetReadBack, {}, { r->dump.begin(), r->dump.end() });
    if (const auto* r = reply.as<Reply::IRVolumes>())
        return makeRecord (codeIRVolumes, {}, { r->volumes.begin(), r->volumes.end() });

    // No matching kind: the default record, equal to that of any other unmatched reply.
    return {};
}

inline EventRecord recordOf (const ostravel::KivNotification::Any& notification)
{
    namespace N = ostravel::KivNotification;

    // Every notification record has code 0 and is told apart by its name.
    if (const auto* n = std::get_if<N::SwitchPreset> (&notification))
        return makeRecord (0, NoteName::switchPreset, int32Of (n->index));
    if (const auto* n = std::get_if<N::SetCurSet> (&notification))
        return makeRecord (0, NoteName::setCurSet, { n->block.begin(), n->block.end() });
    if (const auto* n = std::get_if<N::SetConnectStatus> (&notification))
        return makeRecord (0, NoteName::setConnectStatus, { (juce::uint8) (n->connected ? 1 : 0) });
    // Unlike the four-byte ShortConnect reply, the state here is cut to one byte.
    if (const auto* n = std::get_if<N::SetShortConnect> (&notification))
        return makeRecord (0, NoteName::setShortConnect, { (juce::uint8) n->state });
    if (std::holds_alternative<N::SetManualMode> (notification))
        return makeRecord (0, NoteName::setManualMode, {}, false);
    if (const auto* n = std::get_if<N::ChoosePreset> (&notification))
        return makeRecord (0, NoteName::choosePreset, int32Of (n->number));
    if (const auto* n = std::get_if<N::DealMidiCC> (&notification))
        return makeRecord (0, NoteName::dealMidiCC, int32Of (n->payload));
    if (std::holds_alternative<N::ChoosePresetUpdate> (notification))
        return makeRecord (0, NoteName::choosePresetUpdate, {}, false);
    if (std::holds_alternative<N::ManualUpdate> (notification))
        return makeRecord (0, NoteName::manualUpdate, {}, false);
    if (const auto* n = std::get_if<N::ShowProcessDialog> (&notification))
        return makeRecord (0, NoteName::showProcessDialog, n->map);
    if (const auto* n = std::get_if<N::FirmwareVersionChange> (&notification))
        return makeRecord (0, NoteName::firmwareVersionChange, { n->version });
    // Two bytes, connected first: a connected input gives {1, 1}.
    if (const auto* n = std::get_if<N::MidiDeviceChange> (&notification))
        return makeRecord (0, NoteName::midiDeviceChange, { (juce::uint8) (n->connected ? 1 : 0), (juce::uint8) (n->isInput ? 1 : 0) });

    return {};
}
} // namespace testutil
