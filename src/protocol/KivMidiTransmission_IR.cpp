/*
 * Queues impulse-response uploads and IR volume messages and checks the unit's answer to each. An
 * upload is built whole by buildIRUpload, cut into irUploadMessageSize messages and queued one by
 * one without waking the unit. chooseIR and uploadIR differ only in their check, and only
 * uploadIR's check tells the callback. Export and import of the IR list are passed on to the
 * list-file functions.
 */
#include "protocol/KivMidiTransmission.h"

#include "ir/IRData.h"
#include "ir/IRListFile.h"
#include "protocol/IRMessages.h"

void KivMidiTransmission::chooseIR (const ostravel::KIV_MIDI_IO::Callback& callback, const IRRecord* record, int slot)
{
    queueIRUpload (callback, record, slot, bind (&KivMidiTransmission::chooseIR_Check));
}

void KivMidiTransmission::uploadIR (const ostravel::KIV_MIDI_IO::Callback& callback, const IRRecord* record, int slot)
{
    queueIRUpload (callback, record, slot, bind (&KivMidiTransmission::uploadIR_Check));
}

void KivMidiTransmission::queueIRUpload (const Callback& callback, const IRRecord* record, int slot, const Check& check)
{
    // A null record or a slot outside 0 to irSlotCount - 1 queues nothing, and the callback never
    // hears of it.
    if (record == nullptr || ! juce::isPositiveAndBelow (slot, irSlotCount))
        return;

    const auto upload = buildIRUpload (*record, slot);

    // Any bytes past the last whole message are not sent; every slice shares the same check and
    // callback.
    for (size_t offset = 0; offset + irUploadMessageSize <= upload.size(); offset += irUploadMessageSize)
        queue (Bytes (upload.begin() + (long) offset, upload.begin() + (long) offset + irUploadMessageSize), check, callback, false);
}

int KivMidiTransmission::chooseIR_Check (const juce::MidiMessage& incoming, const ostravel::KIV_MIDI_IO::SendData* request)
{
    if (request == nullptr)
        return -1;

    return checkIRUploadReply (incoming, request->message);
}

int KivMidiTransmission::uploadIR_Check (const juce::MidiMessage& incoming, const ostravel::KIV_MIDI_IO::SendData* request)
{
    if (request == nullptr || checkIRUploadReply (incoming, request->message) != 0)
        return -1;

    if (request->callback)
        request->callback (DeviceReply { Reply::IRMessageAcknowledged {} });

    return 0;
}

void KivMidiTransmission::sendIRVolume (const ostravel::KIV_MIDI_IO::Callback& callback, const juce::uint8* volumes, juce::uint8 operation)
{
    const auto message = buildIRVolumeMessage (volumes, operation);
    queue (Bytes (message.begin(), message.end()), bind (&KivMidiTransmission::sendIRVolume_Check), callback, false);
}

int KivMidiTransmission::sendIRVolume_Check (const juce::MidiMessage& incoming, const ostravel::KIV_MIDI_IO::SendData* request)
{
    return checkIRVolumeReply (incoming, request);
}

// The :: is needed because this member's name would otherwise hide the two-argument free function.
void KivMidiTransmission::exportIRList (juce::String path)
{
    ::exportIRList (irList, path);
}

bool KivMidiTransmission::importIRList (juce::String path)
{
    return ::importIRList (irList, path);
}
