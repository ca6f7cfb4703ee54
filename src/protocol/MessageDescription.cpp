/*
 * Turns raw MIDI bytes, in either direction, into short readable English text and into the wording
 * of the status line's wait message. SysEx is first held to the unit's frame, then named by group,
 * command and exact length, and status messages also by their sub-selector byte. Requests and
 * replies are worded separately because one command byte means different things each way. Where
 * only a preset index travels, the name comes from the dumps a KivMidiTransmission holds, and it
 * is left out when no state is given. MidiStreamDescriber keeps one parameter record per direction
 * so that tempo sent as controller pairs can be appended.
 */
#include "MessageDescription.h"

#include "IRMessages.h"
#include "KivMidiTransmission.h"
#include "SysExFraming.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using juce::String;
using juce::uint8;

// Bytes 8-10 of the finish and data-end messages, where the others carry a position.
constexpr uint8 irEndMarker = 0x7f;

// Header, group and command in place, F7 last: the frame of every message of the unit.
bool isUnitSysEx (const uint8* d, int n)
{
    // A null pointer or anything shorter than the unit's shortest message is refused before a byte
    // is read; the header is compared from d[0] onward.
    return d != nullptr && n >= KivSysEx::shortMessageSize && std::equal (KivSysEx::header, KivSysEx::header + KivSysEx::headerSize, d) && d[n - 1] == 0xf7;
}

bool isDeviceCommand (const uint8* d, int n, int size, uint8 command)
{
    // The length must match exactly, so a message with the right command but another size is not
    // named as that command.
    return n == size && isUnitSysEx (d, n) && d[KivSysEx::groupOffset] == KivSysEx::groupDevice && d[KivSysEx::commandOffset] == command;
}

// Names travel in the unit's bytes and in a user's text: nothing in them may break a
// table row or a tab-separated copy.
String printable (const String& text)
{
    String out;
    // Only a capacity hint; the output can differ from the input in length.
    out.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // C0 controls, DEL and C1 controls (0x7f to 0x9f) become '?', so tabs and newlines are
        // covered: "A\tB" prints as "A?B".
        out += (c < 0x20 || (c >= 0x7f && c < 0xa0)) ? juce::juce_wchar ('?') : c;
    }

    return out;
}

// What is said of a SysEx message that is none of the unit's.
String anySysEx (int size)
{
    return String::formatted ("SysEx, %d bytes", size);
}

String presetNumber (int index)
{
    // Masking keeps any byte within 0 to 127, so 0x85 is shown as preset 5.
    return PresetData::getPresetNumberText (index & 0x7f).trimEnd();
}

String nameIn (const uint8* field, int maxBytes)
{
    return printable (PresetData::decodeName (field, maxBytes));
}

String storedName (const KivMidiTransmission* state, int index)
{
    uint8 dump[PresetData::dumpSize];

    // No state, or no dump held for the index, gives an empty name, which withName then leaves
    // out.
    if (state == nullptr || ! state->copyDump (index & 0x7f, dump))
        return {};

    return nameIn (dump + PresetData::nameOffset, PresetData::nameSize);
}

String withName (const String& number, const String& name)
{
    return name.isEmpty() ? number : number + " " + name;
}

String storedPreset (const KivMidiTransmission* state, int index)
{
    return withName (presetNumber (index), storedName (state, index));
}

// A preset named by the message that carries its dump.
String presetInDump (const uint8* d)
{
    // Index and name are read from the message's own bytes; both callers reach this only after
    // checking the message is dumpSize long.
    return withName (presetNumber (d[PresetData::indexOffset]), nameIn (d + PresetData::nameOffset, PresetData::nameSize));
}

String channelText (int channel)
{
    // The channel is held 0-based: 0 prints as "1", and 16 or above as "omni".
    return channel >= 16 ? String ("omni") : String (channel + 1);
}

String controllerName (const KivMidiTransmission* state, int controller)
{
    const MidiCCEntry* entry = nullptr;

    if (state != nullptr)
    {
        // With state, the name comes from the controller table it holds; without state, the first
        // match in defaultMidiCCTable is used.
        entry = state->findEntryForController (controller);
    }
    else
    {
        const auto found = std::find_if (defaultMidiCCTable.begin(), defaultMidiCCTable.end(),
                                         [controller] (const MidiCCEntry& e) { return e.controller == controller; });
        entry = found != defaultMidiCCTable.end() ? &*found : nullptr;
    }

    if (entry == nullptr)
        return {};

    // strnlen keeps the read inside the name field when the field has no terminator; an empty
    // result makes the caller leave out the parentheses.
    return printable (String::fromUTF8 (entry->name, (int) strnlen (entry->name, sizeof (entry->name))));
}

String volumesText (const uint8* d)
{
    juce::StringArray values;

    // One value per IR slot, read from byte 9 on and joined by spaces.
    for (int i = 0; i < irSlotCount; ++i)
        values.add (String (d[9 + i]));

    return values.joinIntoString (" ");
}

String settingText (const char* what, uint8 operation, uint8 value)
{
    // Operation 0 is a read and 1 a write: ("global settings", 1, 5) gives "write global settings
    // = 5".
    if (operation == 0)
        return String ("read ") + what;

    if (operation == 1)
        return String ("write ") + what + " = " + String (value);

    return String (what) + ", operation " + String (operation);
}

//==============================================================================
// The editor's requests, told apart once for both wordings.
enum class Request
{
    none,
    firmwareVersion,
    readTable,
    writeTable,
    readPreset,
    writePreset,
    renamePreset,
    readCurrent,
    askMode,
    askRouting,
    globalSettings,
    pedalSettings,
    savePreset,
    otherStatus,
    irVolumes,
    irUpload
};

// The version group is a request only at the short size with command 0. Other device commands are
// looked up in the fixed-size table. Only then is the status command split by the byte at
// dataOffset.
Request classifyRequest (const uint8* d, int n)
{
    if (! isUnitSysEx (d, n))
        return Request::none;

    if (d[KivSysEx::groupOffset] == KivSysEx::groupVersionRequest)
        return n == KivSysEx::shortMessageSize && d[KivSysEx::commandOffset] == 0x00 ? Request::firmwareVersion : Request::none;

    if (d[KivSysEx::groupOffset] != KivSysEx::groupDevice)
        return Request::none;

    const auto command = d[KivSysEx::commandOffset];

    const struct
    {
        uint8 command;
        int size;
        Request request;
    } fixed[] = {
        { KivSysEx::cmdReadTable, KivSysEx::shortMessageSize, Request::readTable },
        { KivSysEx::cmdWriteTable, KivSysEx::tableMessageSize, Request::writeTable },
        { KivSysEx::cmdReadPreset, KivSysEx::readPresetSize, Request::readPreset },
        { KivSysEx::cmdWritePreset, PresetData::dumpSize, Request::writePreset },
        { KivSysEx::cmdRenamePreset, KivSysEx::renameSize, Request::renamePreset },
        { KivSysEx::cmdReadCurrent, KivSysEx::readPresetSize, Request::readCurrent },
        { irVolumeCommand, irVolumeMessageSize, Request::irVolumes },
        { irUploadCommand, irUploadMessageSize, Request::irUpload },
        { irDataCommand, irUploadMessageSize, Request::irUpload },
    };

    // The first command that matches decides; a match with the wrong length gives none rather than
    // falling through to the status test.
    for (const auto& f : fixed)
        if (command == f.command)
            return n == f.size ? f.request : Request::none;

    if (command != KivSysEx::cmdStatus || n != KivSysEx::statusSize)
        return Request::none;

    switch (d[KivSysEx::dataOffset])
    {
        case KivSysEx::subMode:
            return Request::askMode;
        case KivSysEx::subShortConnect:
            return Request::askRouting;
        case KivSysEx::subSysCtrl:
            return Request::globalSettings;
        case KivSysEx::subExPedal:
            return Request::pedalSettings;
        case KivSysEx::subSavePreset:
            return Request::savePreset;
        default:
            // A status request with a sub-selector not named above still counts as a request, so
            // its wait message has words.
            return Request::otherStatus;
    }
}

String describeRequest (const uint8* d, int n, const KivMidiTransmission* state)
{
    // Bytes 9 and 10 are read only when present, because this runs before the kind is known; only
    // the status wordings use them.
    const auto operation = n > 9 ? d[9] : uint8 (0);
    const auto value = n > 10 ? d[10] : uint8 (0);

    switch (classifyRequest (d, n))
    {
        case Request::firmwareVersion:
            return "read firmware version";
        case Request::readTable:
            return "read controller table";
        case Request::writeTable:
            return "write controller table, channel " + channelText (d[KivSysEx::dataOffset]);
        case Request::readPreset:
            // The raw index 0-127 comes first, then the number text and the stored name.
            return "read preset " + String (d[PresetData::indexOffset] & 0x7f) + " (" + storedPreset (state, d[PresetData::indexOffset]) + ")";
        case Request::writePreset:
            // The name comes from the dump being sent, not from the stored copy.
            return "write preset " + presetInDump (d);
        case Request::renamePreset:
            return "rename preset " + presetNumber (d[PresetData::indexOffset]) + " to " + nameIn (d + PresetData::nameOffset, PresetData::nameSize).quoted();
        case Request::readCurrent:
            return "read current settings";
        case Request::askMode:
            return "ask mode";
        case Request::askRouting:
            return "ask chain routing";
        case Request::globalSettings:
            return settingText ("global settings", operation, value);
        case Request::pedalSettings:
            return settingText ("expression pedal settings", operation, value);
        case Request::savePreset:
            // With operation 1 the value byte is the target preset, named from the stored dumps.
            return operation == 1 ? "save current settings to preset " + storedPreset (state, value)
                                  : "preset save, operation " + String (operation) + ", preset " + presetNumber (value);
        case Request::otherStatus:
            return String::formatted ("status request, sub %02X", d[KivSysEx::dataOffset]);
        case Request::irVolumes:
        {
            // The volume message carries its operation a byte earlier than the status messages.
            const auto volumeOperation = d[KivSysEx::dataOffset];

            if (volumeOperation == irVolumeRead)
                return "read IR volumes";

            // A write lists every slot's volume, for example "write IR volumes 10 10 12 ...";
            // other operations name their number first.
            return (volumeOperation == irVolumeWrite ? "write IR volumes " : "IR volumes, operation " + String (volumeOperation) + ": ") + volumesText (d);
        }
        case Request::irUpload:
        {
            const auto step = irUploadStepOf (d, n, MidiDirection::toUnit);
            // A position that fits no upload step falls back to the plain SysEx wording.
            return step.isUpload() ? step.describe() : anySysEx (n);
        }
        case Request::none:
            break;
    }

    return anySysEx (n);
}

String describeStatusReply (const uint8* d, const KivMidiTransmission* state)
{
    // a is byte 9 and b byte 10 of the status reply.
    const auto a = d[9], b = d[10];

    switch (d[KivSysEx::dataOffset])
    {
        case KivSysEx::subMode:
            if (a == 0x00)
                return "mode: manual";

            if (a == 0x01)
                return "mode: preset " + storedPreset (state, b);

            return "mode: unknown (" + String (a) + ")";
        case KivSysEx::subShortConnect:
            // Only bit 0x02 counts: a = 0x03 reads as split, and a = 0x01 as joined.
            return String ("chain routing: ") + ((a & 0x02) != 0 ? "split" : "joined");
        case KivSysEx::subSysCtrl:
            return "global settings = " + String (b);
        case KivSysEx::subExPedal:
            return "expression pedal settings = " + String (b);
        case KivSysEx::subSavePreset:
            return "preset save acknowledged " + storedPreset (state, b);
        default:
            return String::formatted ("status, sub %02X", d[KivSysEx::dataOffset]);
    }
}

String describeReply (const uint8* d, int n, const KivMidiTransmission* state)
{
    if (! isUnitSysEx (d, n))
        return anySysEx (n);

    if (n == KivSysEx::shortMessageSize && d[KivSysEx::groupOffset] == KivSysEx::groupVersionReply)
        return "firmware version " + String (d[KivSysEx::commandOffset]);

    if (isDeviceCommand (d, n, KivSysEx::tableMessageSize, KivSysEx::cmdTable))
        return "controller table, channel " + channelText (d[KivSysEx::dataOffset]);

    if (isDeviceCommand (d, n, KivSysEx::shortMessageSize, KivSysEx::cmdWriteTable))
        return "controller table write acknowledged";

    if (isDeviceCommand (d, n, KivSysEx::statusSize, KivSysEx::cmdStatus))
        return describeStatusReply (d, state);

    if (isDeviceCommand (d, n, PresetData::dumpSize, KivSysEx::cmdPresetDump))
        return "preset dump " + presetInDump (d);

    // Both current-settings commands are worded alike.
    if (isDeviceCommand (d, n, PresetData::dumpSize, KivSysEx::cmdCurrentA) || isDeviceCommand (d, n, PresetData::dumpSize, KivSysEx::cmdCurrentB))
        return "current settings (" + presetInDump (d) + ")";

    // The name is looked up in the stored dumps.
    if (isDeviceCommand (d, n, KivSysEx::presetAckSize, KivSysEx::cmdWritePreset))
        return "preset write acknowledged " + storedPreset (state, d[PresetData::indexOffset]);

    if (isDeviceCommand (d, n, KivSysEx::presetAckSize, KivSysEx::cmdRenamePreset))
        return "preset rename acknowledged " + storedPreset (state, d[PresetData::indexOffset]);

    if (isDeviceCommand (d, n, irVolumeMessageSize, irVolumeCommand))
        return "IR volumes " + volumesText (d);

    // Anything still unmatched is tried as an IR upload acknowledgement.
    const auto step = irUploadStepOf (d, n, MidiDirection::fromUnit);

    if (step.isUpload())
        return step.describe();

    return anySysEx (n);
}

String describeChannelMessage (const uint8* d, int n, const KivMidiTransmission* state)
{
    const auto kind = d[0] & 0xf0;
    const bool twoBytes = kind == 0xc0 || kind == 0xd0;

    // C0 and D0 carry one data byte and the rest two, and each data byte must have its top bit
    // clear; any other shape reads as "unknown".
    if (n != (twoBytes ? 2 : 3) || (d[1] & 0x80) != 0 || (! twoBytes && (d[2] & 0x80) != 0))
        return "unknown";

    const int channel = (d[0] & 0x0f) + 1;
    // Channel 1 goes unmentioned; channels are shown 1-based.
    const auto onChannel = channel == 1 ? String() : ", channel " + String (channel);
    String text;

    switch (kind)
    {
        case 0x80:
            text = "note off " + String (d[1]) + ", velocity " + String (d[2]);
            break;
        case 0x90:
            text = "note on " + String (d[1]) + ", velocity " + String (d[2]);
            break;
        case 0xa0:
            text = "key pressure " + String (d[1]) + " = " + String (d[2]);
            break;
        case 0xb0:
        {
            text = "CC " + String (d[1]) + " = " + String (d[2]);
            const auto name = controllerName (state, d[1]);

            if (name.isNotEmpty())
                text << " (" << name << ")";
            break;
        }
        case 0xc0:
            // The program number is named as a preset from the stored dumps.
            text = "program change " + storedPreset (state, d[1]);
            break;
        case 0xd0:
            text = "channel pressure " + String (d[1]);
            break;
        default:
            // Only E0 reaches here, since kindOfMessage passes only status bytes 0x80-0xEF: LSB 00
            // and MSB 40 give 0 | 64 << 7 = 8192.
            text = "pitch bend " + String (d[1] | (d[2] << 7));
            break;
    }

    return text + onChannel;
}

// Where bytes 8-10 put an upload message: 0 when they do not fit the upload's order.
int uploadStepAt (uint8 command, const uint8* position)
{
    // The start and finish messages carry 7F 7F 7F in place of a position.
    const bool endMarker = position[0] == irEndMarker && position[1] == irEndMarker && position[2] == irEndMarker;

    // Steps are numbered from 1: the upload command is step 1, or the last step when it carries
    // the end marker.
    if (command == irUploadCommand)
        return endMarker ? irUploadMessageCount : 1;

    // A data message with the end marker is the data-end step, second to last.
    if (endMarker)
        return irUploadMessageCount - 1;

    // The three 7-bit bytes form one offset: 00 01 05 gives 128 + 5 = 133.
    const int offset = (position[0] << 14) | (position[1] << 7) | position[2];

    // An offset that is not a whole number of data messages, or that points past the last one,
    // fits no step.
    if (offset % irBytesPerDataMessage != 0 || offset / irBytesPerDataMessage >= irDataMessageCount)
        return 0;

    // Data messages follow the start message, so the data message at offset 2 ×
    // irBytesPerDataMessage is step 4.
    return offset / irBytesPerDataMessage + 2;
}
} // namespace

//==============================================================================
MidiMessageKind kindOfMessage (const juce::uint8* data, int size)
{
    // Null or empty input is other; F0 is SysEx; 0x80-0xEF is a channel message; system bytes
    // F1-FF and a leading data byte are other.
    if (data == nullptr || size <= 0)
        return MidiMessageKind::other;

    if (data[0] == 0xf0)
        return MidiMessageKind::sysEx;

    return data[0] >= 0x80 && data[0] < 0xf0 ? MidiMessageKind::channel : MidiMessageKind::other;
}

juce::String describeMidiMessage (const juce::uint8* data, int size, MidiDirection direction, const KivMidiTransmission* state)
{
    switch (kindOfMessage (data, size))
    {
        case MidiMessageKind::sysEx:
            return direction == MidiDirection::toUnit ? describeRequest (data, size, state) : describeReply (data, size, state);
        case MidiMessageKind::channel:
            return describeChannelMessage (data, size, state);
        case MidiMessageKind::other:
            break;
    }

    return "unknown";
}

juce::String describeUncataloguedLength (juce::uint8 firstByte, int size)
{
    return firstByte == 0xf0 ? anySysEx (size) : String ("unknown");
}

// presetAt is the offset of the byte that holds the preset index, or -1 where the wording names no
// preset.
juce::String describeAwaitedRequest (const juce::uint8* data, int size)
{
    // Each request as the status line ends "The unit is not answering (...)", with the
    // preset number read from `presetAt` where it names one.
    static const struct
    {
        Request request;
        const char* words;
        int presetAt;
    } phrases[] = {
        { Request::firmwareVersion, "the firmware version", -1 },
        { Request::readTable, "the controller table", -1 },
        { Request::writeTable, "writing the controller table", -1 },
        { Request::readPreset, "reading preset ", PresetData::indexOffset },
        { Request::writePreset, "writing preset ", PresetData::indexOffset },
        { Request::renamePreset, "renaming preset ", PresetData::indexOffset },
        { Request::readCurrent, "the current settings", -1 },
        { Request::askMode, "the unit's mode", -1 },
        { Request::askRouting, "the chain's routing", -1 },
        { Request::globalSettings, "the global settings", -1 },
        { Request::pedalSettings, "the expression pedal settings", -1 },
        { Request::savePreset, "storing preset ", KivSysEx::dataOffset + 2 },
        { Request::otherStatus, "the unit's status", -1 },
        { Request::irVolumes, "the I.R. volumes", -1 },
        { Request::irUpload, "an impulse response upload", -1 },
    };

    // Each kind read here has already had its exact length checked by classifyRequest, so
    // data[p.presetAt] lies inside the message.
    const auto request = classifyRequest (data, size);

    for (const auto& p : phrases)
        if (p.request == request)
            return p.presetAt < 0 ? String (p.words) : p.words + presetNumber (data[p.presetAt]);

    // Only Request::none, meaning bytes that are no recognised request, reaches this.
    return "a reply";
}

//==============================================================================
juce::String IrUploadStep::describe() const
{
    // For example "IR upload 3 / N, slot 2 (name) acknowledged", where N is irUploadMessageCount;
    // the slot is shown 1-based.
    auto text = "IR upload " + String (step) + " / " + String (irUploadMessageCount);

    if (slot >= 0)
        text << ", slot " << slot + 1;

    if (name.isNotEmpty())
        text << " (" << name << ")";

    if (acknowledgement)
        text << " acknowledged";

    return text;
}

IrUploadStep irUploadStepOf (const juce::uint8* d, int n, MidiDirection direction)
{
    IrUploadStep result;
    const bool request = direction == MidiDirection::toUnit;

    // Requests and acknowledgements have different fixed sizes; anything else returns the
    // default-constructed result.
    if (n != (request ? irUploadMessageSize : irUploadReplySize) || ! isUnitSysEx (d, n) || d[KivSysEx::groupOffset] != KivSysEx::groupDevice)
        return result;

    const auto command = d[KivSysEx::commandOffset];

    // An acknowledgement must also carry irUploadReplyMarker at its marker offset.
    if ((command != irUploadCommand && command != irDataCommand) || (! request && d[irUploadReplyMarkerOffset] != irUploadReplyMarker))
        return result;

    result.step = uploadStepAt (command, d + KivSysEx::dataOffset);
    result.acknowledgement = ! request;

    // Only the start and finish requests carry the text field, read up to irTextFieldSize bytes.
    if (request && (result.step == 1 || result.step == irUploadMessageCount))
        result.name = printable (String::fromUTF8 (reinterpret_cast<const char*> (d + irPayloadOffset),
                                                   (int) strnlen (reinterpret_cast<const char*> (d + irPayloadOffset), irTextFieldSize)));

    if (request && result.step == irUploadMessageCount - 1)
        result.slot = d[irPayloadOffset];

    return result;
}

//==============================================================================
juce::String MidiStreamDescriber::describe (const juce::uint8* data, int size, MidiDirection direction)
{
    auto text = describeMidiMessage (data, size, direction, state);

    // Only three-byte controller messages with both data bytes below 0x80 go on to the tempo
    // tracking.
    if (size != 3 || (data[0] & 0xf0) != 0xb0 || (data[1] | data[2]) >= 0x80)
        return text;

    // The tempo travels as parameter 38/6 (98 = 6, 99 = 38) with its 14-bit value in
    // 6 (high) and 38 (low), as KivMidiTransmission::makeTempoMessages sends it.
    auto& word = tempo[direction == MidiDirection::toUnit ? 0 : 1];
    const int value = data[2];

    const int controller = data[1];

    if (controller == 98)
        word.parameterLow = value;
    else if (controller == 99)
        word.parameterHigh = value;
    else if (controller == 6)
        word.valueHigh = value;

    // The parameter bytes are kept after use, so a later 6/38 pair still decodes without 98 and 99
    // being sent again.
    if (controller == 38 && word.parameterLow == 6 && word.parameterHigh == 38 && word.valueHigh >= 0)
    {
        const auto t = word.valueHigh * 128 + value;
        // 40 to 480 BPM spread over 14 bits: high 64 and low 0 give t = 8192, and 40 + 8192 × 440
        // / 16383 ≈ 260.01, which rounds to 260.
        text << ", tempo " << (int) std::lround (40.0 + t * 440.0 / 16383.0) << " BPM";
        // This clears the high half, so a repeated 38 with no new 6 adds no tempo.
        word.valueHigh = -1;
    }

    return text;
}

void MidiStreamDescriber::reset()
{
    // Clears both directions, so a parameter half-received before the reset cannot be completed by
    // later bytes.
    for (auto& word : tempo)
        word = {};
}
