/*
 * Builds the SysEx requests the editor sends to the unit and queues each on the MIDI I/O object
 * together with a reply check bound to this object. On the input side, each check returns 0 when a
 * message answers its request and -1 when it does not; on a match it updates the shared state
 * (sysCtrl, exPedal, manualMode, the batch counters, the static firmwareVersion, the preset store)
 * and hands Reply events to the request's callback or posts notifications.
 * handleIncomingMidiMessage handles messages the unit sends without a request, such as preset
 * dumps, status messages, program and controller changes. queueConnectionHandshake fixes the order
 * in which a freshly connected unit is read.
 */
#include "KivMidiTransmission.h"

#include <cstring>

// One value shared by every instance; getVersionCheck stores into it before posting the change.
std::atomic<juce::uint8> KivMidiTransmission::firmwareVersion { 0 };

namespace
{
using Bytes = KivMidiTransmission::Bytes;

// Header, group, command, data, F7; every data byte is masked, so a data byte of 0x85 goes out as
// 0x05.
Bytes frame (juce::uint8 group, juce::uint8 command, std::initializer_list<juce::uint8> data)
{
    Bytes b (KivSysEx::header, KivSysEx::header + KivSysEx::headerSize);
    b.push_back (group);
    b.push_back (command);

    // Nothing above 7F may travel between F0 and F7.
    for (auto d : data)
        b.push_back ((juce::uint8) (d & 0x7f));

    b.push_back (0xf7);
    return b;
}

const juce::uint8* rawOf (const juce::MidiMessage& m) { return m.getRawData(); }
int sizeOf (const juce::MidiMessage& m) { return m.getRawDataSize(); }

bool isDeviceMessage (const juce::MidiMessage& m, int size, juce::uint8 command)
{
    // The && stops at a wrong size, so the group and command bytes are read only from a message of
    // the expected size.
    return sizeOf (m) == size && rawOf (m)[KivSysEx::groupOffset] == KivSysEx::groupDevice && rawOf (m)[KivSysEx::commandOffset] == command;
}

template <typename Event>
void report (const ostravel::KIV_MIDI_IO::SendData* request, Event event)
{
    // A check reached with no request or no callback still does its state work; only the report is
    // skipped.
    if (request != nullptr && request->callback)
        request->callback (DeviceReply { std::move (event) });
}

void post (const ostravel::KivNotification::Any& notification)
{
    ostravel::KivMessageManager::postNotification (notification);
}

ostravel::KivNotification::SetCurSet curSetOf (const SDevCtrl& block)
{
    ostravel::KivNotification::SetCurSet n;
    // The compile-time check keeps the memcpy from reading past the block or leaving part of the
    // notification unset.
    static_assert (sizeof (block) == std::tuple_size<decltype (n.block)>::value, "the notification carries the whole block");
    std::memcpy (n.block.data(), &block, n.block.size());
    return n;
}
} // namespace

KivMidiTransmission::KivMidiTransmission() = default;

KivMidiTransmission::Check KivMidiTransmission::bind (int (KivMidiTransmission::*check) (const juce::MidiMessage&, const SendData*))
{
    // The Check holds this raw pointer, so the object must stay alive while a queued request can
    // still be checked.
    return [this, check] (const juce::MidiMessage& incoming, const SendData* request) {
        return (this->*check) (incoming, request);
    };
}

void KivMidiTransmission::queue (const Bytes& bytes, const Check& check, const Callback& callback, bool wake)
{
    // Without an I/O object the request is dropped and its callback is never called.
    if (io != nullptr)
        io->addOutputMessageFromData (bytes.data(), (int) bytes.size(), check, callback, wake);
}

//==============================================================================
Bytes KivMidiTransmission::makeReadMidiCCMessage()
{
    return frame (KivSysEx::groupDevice, KivSysEx::cmdReadTable, {});
}

Bytes KivMidiTransmission::makeWriteMidiCCMessage (const SDevCtrlCC& table)
{
    Bytes b = frame (KivSysEx::groupDevice, KivSysEx::cmdWriteTable, {});
    // The frame's F7 is removed so the table can go before it, then put back at the end.
    b.pop_back();

    for (int i = 0; i < (int) sizeof (SDevCtrlCC); ++i)
        b.push_back ((juce::uint8) (table.bytes()[i] & 0x7f));

    b.push_back (0xf7);
    return b;
}

Bytes KivMidiTransmission::makeVersionMessage()
{
    // The version request uses its own group, with command 0 and no data.
    return frame (KivSysEx::groupVersionRequest, 0x00, {});
}

Bytes KivMidiTransmission::makeReadPresetMessage (int index)
{
    return frame (KivSysEx::groupDevice, KivSysEx::cmdReadPreset, { (juce::uint8) index });
}

Bytes KivMidiTransmission::makeReadCurrentSettingsMessage()
{
    return frame (KivSysEx::groupDevice, KivSysEx::cmdReadCurrent, { 0x00 });
}

Bytes KivMidiTransmission::makeStatusMessage (juce::uint8 sub, juce::uint8 d9, juce::uint8 d10)
{
    // Every status request has the same shape: sub-command, two data bytes, two zeros.
    return frame (KivSysEx::groupDevice, KivSysEx::cmdStatus, { sub, d9, d10, 0x00, 0x00 });
}

Bytes KivMidiTransmission::makeSavePresetMessage (int index)
{
    return makeStatusMessage (KivSysEx::subSavePreset, 0x01, (juce::uint8) index);
}

Bytes KivMidiTransmission::makeRenameMessage (int index, const juce::uint8* nameField)
{
    Bytes b = frame (KivSysEx::groupDevice, KivSysEx::cmdRenamePreset, { (juce::uint8) index });
    b.pop_back();

    for (int i = 0; i < nameSize; ++i)
        b.push_back ((juce::uint8) (nameField[i] & 0x7f));

    b.push_back (0xf7);
    return b;
}

Bytes KivMidiTransmission::makeWritePresetMessage (int index) const
{
    Bytes b ((size_t) dumpSize, 0);

    // The stored dump is the starting point; if copyDump fails an empty message is returned.
    if (! copyDump (index & 0x7f, b.data()))
        return {};

    // Header, group, command and index are rewritten over the copied dump, so those bytes always
    // match this request.
    std::memcpy (b.data(), KivSysEx::header, (size_t) KivSysEx::headerSize);
    b[KivSysEx::groupOffset] = KivSysEx::groupDevice;
    b[KivSysEx::commandOffset] = KivSysEx::cmdWritePreset;
    b[indexOffset] = (juce::uint8) (index & 0x7f);

    // A dump restored from a file may hold bytes the 7-bit wire cannot carry: the
    // name keeps its readable part, the parameters their low seven bits.
    bool nameIsSendable = true;

    for (int i = nameOffset; i < nameOffset + nameSize; ++i)
        nameIsSendable = nameIsSendable && b[(size_t) i] < 0x80;

    // Only a name with a byte of 0x80 or more is rebuilt, by decoding and re-encoding it in place;
    // a 7-bit name goes out byte for byte.
    if (! nameIsSendable)
        encodeName (decodeName (b.data() + nameOffset, nameSize), b.data() + nameOffset);

    for (int i = blockOffset; i < blockOffset + blockSize; ++i)
        b[(size_t) i] &= 0x7f;

    // The last byte is set to F7 whatever the stored dump held there.
    b[dumpSize - 1] = 0xf7;
    return b;
}

//==============================================================================
void KivMidiTransmission::readMidiCCTable (const Callback& callback, bool wake)
{
    queue (makeReadMidiCCMessage(), bind (&KivMidiTransmission::getMidiccID_Check), callback, wake);
}

void KivMidiTransmission::setMidiccID (const Callback& callback, const SDevCtrlCC& table)
{
    queue (makeWriteMidiCCMessage (table), bind (&KivMidiTransmission::setMidiccID_Check), callback, true);
}

void KivMidiTransmission::readFirmwareVersion (bool wake)
{
    // No callback: the reply only updates firmwareVersion and posts the change.
    queue (makeVersionMessage(), bind (&KivMidiTransmission::getVersionCheck), nullptr, wake);
}

void KivMidiTransmission::readFirmwareVersion (const Callback& callback)
{
    // Never wakes the unit; the callback gets a FirmwareVersion, 0 when the answer carried none.
    queue (makeVersionMessage(), bind (&KivMidiTransmission::reportVersionCheck), callback, false);
}

void KivMidiTransmission::readSettings (const Callback& callback)
{
    // Two requests with the same callback: it receives SystemSettings and ExpressionPedalSettings
    // as separate replies.
    queue (makeStatusMessage (KivSysEx::subSysCtrl, 0, 0), bind (&KivMidiTransmission::sendSysCtrl_Check), callback, false);
    queue (makeStatusMessage (KivSysEx::subExPedal, 0, 0), bind (&KivMidiTransmission::sendExPedalCtrl_Check), callback, false);
}

void KivMidiTransmission::readPreset (const Callback& callback, int index, bool wake)
{
    queue (makeReadPresetMessage (index), bind (&KivMidiTransmission::getPresetCheck), callback, wake);
}

void KivMidiTransmission::readCurrentSettings (const Callback& callback, bool wake)
{
    queue (makeReadCurrentSettingsMessage(), bind (&KivMidiTransmission::curSetCheck), callback, wake);
}

void KivMidiTransmission::askMode (const Callback& callback, bool wake)
{
    // The mode and short-connect requests share specMsgID_Check, which sorts the answer by its
    // sub-command byte.
    queue (makeStatusMessage (KivSysEx::subMode, 0, 0), bind (&KivMidiTransmission::specMsgID_Check), callback, wake);
}

void KivMidiTransmission::askShortConnect (const Callback& callback, bool wake)
{
    queue (makeStatusMessage (KivSysEx::subShortConnect, 0, 0), bind (&KivMidiTransmission::specMsgID_Check), callback, wake);
}

void KivMidiTransmission::sendSysCtrl (const Callback& callback, juce::uint8 operation, juce::uint8 value)
{
    // The local copy changes when the request is queued; the reply then overwrites it with the
    // byte the unit returns.
    sysCtrl = (juce::uint8) (value & 0x7f);
    queue (makeStatusMessage (KivSysEx::subSysCtrl, operation, value), bind (&KivMidiTransmission::sendSysCtrl_Check), callback, false);
}

void KivMidiTransmission::sendExPedalCtrl (const Callback& callback, juce::uint8 operation, juce::uint8 value)
{
    exPedal = (juce::uint8) (value & 0x7f);
    queue (makeStatusMessage (KivSysEx::subExPedal, operation, value), bind (&KivMidiTransmission::sendExPedalCtrl_Check), callback, false);
}

void KivMidiTransmission::updateConnectedMainView (const Callback& callback)
{
    // sysCtrl is read when the request is queued, not when it is sent.
    queue (makeStatusMessage (KivSysEx::subSysCtrl, 0, sysCtrl.load()), bind (&KivMidiTransmission::updateConnectedMainView_Check), callback, false);
}

void KivMidiTransmission::savePresetToUnit (const Callback& callback, int index)
{
    queue (makeSavePresetMessage (index), bind (&KivMidiTransmission::sendSavePreset_Check), callback, false);
}

void KivMidiTransmission::renamePreset (const Callback& callback, int index, const juce::String& name)
{
    // When the name cannot be stored nothing is sent and the callback is not called.
    if (! setStoredName (index, name))
        return;

    juce::uint8 field[nameSize];

    {
        // The name field is copied under presetLock, so the message is built from one consistent
        // name even if the store changes afterwards.
        const juce::ScopedLock sl (presetLock);
        std::memcpy (field, presets[index] + nameOffset, (size_t) nameSize);
    }

    queue (makeRenameMessage (index, field), bind (&KivMidiTransmission::presetSetName_Check), callback, false);
}

void KivMidiTransmission::setSinglePreset (const Callback& callback, int index)
{
    // An index outside 0..numPresets-1 queues nothing and the callback is never called.
    if (! juce::isPositiveAndBelow (index, numPresets))
        return;

    queue (makeWritePresetMessage (index), bind (&KivMidiTransmission::setSinglePresetCheck), callback, false);
}

int KivMidiTransmission::writePresetBatch (const Callback& callback, const std::vector<int>& indices)
{
    std::vector<int> valid;

    // Indices out of range are dropped silently; the count returned covers only the writes
    // actually queued.
    for (auto index : indices)
        if (juce::isPositiveAndBelow (index, numPresets))
            valid.push_back (index);

    // The counters are 8-bit: a batch of more than 255 could never complete.
    if (valid.empty() || valid.size() > 255)
        return 0;

    // The total is final before the first write can be acknowledged: the send thread
    // may take the first write while the others are still being queued.
    writeAckCount = 255;
    // Both counters wrap: for three writes writeTotal is 258 mod 256 = 2, and writeAckCount counts
    // 0, 1, 2 from 255, reaching it on the third acknowledgement.
    writeTotal = (juce::uint8) (255 + valid.size());

    for (auto index : valid)
        queue (makeWritePresetMessage (index), bind (&KivMidiTransmission::setAllPresetCheck), callback, false);

    return (int) valid.size();
}

void KivMidiTransmission::readPresetBack (const Callback& callback, int index)
{
    if (! juce::isPositiveAndBelow (index, numPresets))
        return;

    queue (makeReadPresetMessage (index), bind (&KivMidiTransmission::readPresetBackCheck), callback, false);
}

void KivMidiTransmission::queueConnectionHandshake (const Callback& panelCallback)
{
    // Only this first request wakes the unit. The operation-0, value-0 status requests further
    // down are reads of the system and pedal bytes. updateConnectedMainView comes last so that,
    // with answers arriving in queue order, manualMode has already been set from askMode's reply
    // when its check posts.
    readMidiCCTable (panelCallback, true);
    readFirmwareVersion (false);

    for (int i = 0; i < numPresets; ++i)
        readPreset (panelCallback, i, false);

    askMode (panelCallback, false);
    askShortConnect (panelCallback, false);
    sendSysCtrl (panelCallback, 0, 0);
    sendExPedalCtrl (panelCallback, 0, 0);
    updateConnectedMainView (panelCallback);
}

//==============================================================================
std::vector<juce::MidiMessage> KivMidiTransmission::makeTempoMessages (double tempo, int channel)
{
    // Outside 40-480 the tempo word would leave its 14 bits.
    const auto clamped = juce::jlimit (40.0, 480.0, tempo);
    // The 40..480 range maps onto 0..16383: 120 gives 80 x 16383 / 440, truncated to 2978.
    const auto t = (int) ((clamped - 40.0) * 16383.0 / 440.0);
    // Channels 0-15 become MIDI channels 1-16; any other value falls back to channel 1.
    const auto midiChannel = juce::isPositiveAndBelow (channel, 16) ? channel + 1 : 1;

    // An NRPN selection (controllers 99 and 98) followed by data entry (6 and 38): 2978 goes out
    // as 23 and 34.
    return { juce::MidiMessage::controllerEvent (midiChannel, 98, 6),
             juce::MidiMessage::controllerEvent (midiChannel, 99, 38),
             juce::MidiMessage::controllerEvent (midiChannel, 6, (t >> 7) & 0x7f),
             juce::MidiMessage::controllerEvent (midiChannel, 38, t & 0x7f) };
}

bool KivMidiTransmission::sendTempo (double tempo)
{
    if (io == nullptr)
        return false;

    bool sent = true;

    for (auto& m : makeTempoMessages (tempo, channel))
        sent = io->sendMessageNow (m) && sent;

    return sent;
}

bool KivMidiTransmission::sendProgramChange (int index)
{
    if (io == nullptr)
        return false;

    // Program change on the first channel; the index keeps its low seven bits only.
    const juce::uint8 bytes[2] = { 0xc0, (juce::uint8) (index & 0x7f) };
    return io->sendMessageNow (juce::MidiMessage (bytes, 2, 0.0));
}

//==============================================================================
int KivMidiTransmission::getMidiccID_Check (const juce::MidiMessage& incoming, const SendData* request)
{
    if (sizeOf (incoming) != KivSysEx::tableMessageSize || rawOf (incoming)[KivSysEx::commandOffset] != KivSysEx::cmdTable)
        return -1;

    SDevCtrlCC table;
    // The table is copied from dataOffset of the table-sized answer straight into the struct.
    std::memcpy (&table, rawOf (incoming) + KivSysEx::dataOffset, sizeof (table));
    report (request, Reply::ControllerTable { table });
    return 0;
}

int KivMidiTransmission::setMidiccID_Check (const juce::MidiMessage& incoming, const SendData*)
{
    // A write of the table is acknowledged by a short message that repeats the write command; it
    // reports nothing.
    if (sizeOf (incoming) == KivSysEx::shortMessageSize && rawOf (incoming)[KivSysEx::commandOffset] == KivSysEx::cmdWriteTable)
        return 0;

    return -1;
}

int KivMidiTransmission::getVersionCheck (const juce::MidiMessage& incoming, const SendData*)
{
    if (sizeOf (incoming) != KivSysEx::shortMessageSize)
        return -1;

    // Any 9-byte answer ends the exchange; only the version reply carries a version.
    if (rawOf (incoming)[KivSysEx::groupOffset] == KivSysEx::groupVersionReply)
    {
        const juce::uint8 version = rawOf (incoming)[KivSysEx::commandOffset];
        // The version is kept before the notification goes out, so handlers that read
        // firmwareVersion see the new value.
        firmwareVersion = version;
        post (ostravel::KivNotification::FirmwareVersionChange { version });
    }

    return 0;
}

int KivMidiTransmission::reportVersionCheck (const juce::MidiMessage& incoming, const SendData* request)
{
    // Reusing getVersionCheck means this path also stores and posts the version before reporting
    // it.
    if (getVersionCheck (incoming, request) != 0)
        return -1;

    const bool isVersion = rawOf (incoming)[KivSysEx::groupOffset] == KivSysEx::groupVersionReply;
    report (request, Reply::FirmwareVersion { isVersion ? (int) rawOf (incoming)[KivSysEx::commandOffset] : 0 });
    return 0;
}

int KivMidiTransmission::getPresetCheck (const juce::MidiMessage& incoming, const SendData*)
{
    if (! isDeviceMessage (incoming, dumpSize, KivSysEx::cmdPresetDump))
        return -1;

    // The dump goes into the preset store only; this check reports nothing to the callback.
    storeDump (rawOf (incoming), sizeOf (incoming));
    return 0;
}

int KivMidiTransmission::readPresetBackCheck (const juce::MidiMessage& incoming, const SendData* request)
{
    if (! isDeviceMessage (incoming, dumpSize, KivSysEx::cmdPresetDump))
        return -1;

    // Only the preset asked for: the comparison that follows must not be made
    // against another preset's dump.
    if (request == nullptr || request->message.getRawDataSize() <= indexOffset || (rawOf (incoming)[indexOffset] & 0x7f) != (request->message.getRawData()[indexOffset] & 0x7f))
        return -1;

    // The store is updated before the report, so the callback's dump and the store agree.
    storeDump (rawOf (incoming), sizeOf (incoming));
    Reply::PresetReadBack readBack;
    readBack.index = rawOf (incoming)[indexOffset] & 0x7f;
    std::memcpy (readBack.dump.data(), rawOf (incoming), readBack.dump.size());
    report (request, readBack);
    return 0;
}

int KivMidiTransmission::curSetCheck (const juce::MidiMessage& incoming, const SendData* request)
{
    if (sizeOf (incoming) != dumpSize)
        return -1;

    const auto command = rawOf (incoming)[KivSysEx::commandOffset];

    // Either of the two current-settings commands is accepted; anything else of the right size is
    // not an answer.
    if (command != KivSysEx::cmdCurrentA && command != KivSysEx::cmdCurrentB)
        return -1;

    SDevCtrl block;
    // Only the parameter block is reported; the dump's other bytes are ignored.
    std::memcpy (&block, rawOf (incoming) + blockOffset, sizeof (block));
    report (request, Reply::CurrentSettings { block });
    return 0;
}

namespace
{
// A write is acknowledged by an 11-byte reply naming the preset it wrote. A late
// acknowledgement of an earlier, repeated write names another preset and must not
// be counted for this one.
bool acknowledgesWrite (const juce::MidiMessage& incoming, const ostravel::KIV_MIDI_IO::SendData* request)
{
    if (sizeOf (incoming) != KivSysEx::presetAckSize)
        return false;

    // A request shorter than the index offset has no index to compare, so nothing can acknowledge
    // it.
    if (request == nullptr || request->message.getRawDataSize() <= PresetData::indexOffset)
        return false;

    return (rawOf (incoming)[PresetData::indexOffset] & 0x7f) == (request->message.getRawData()[PresetData::indexOffset] & 0x7f);
}
} // namespace

int KivMidiTransmission::setSinglePresetCheck (const juce::MidiMessage& incoming, const SendData* request)
{
    if (! acknowledgesWrite (incoming, request))
        return -1;

    report (request, Reply::PresetWriteAcknowledged { rawOf (incoming)[indexOffset] & 0x7f });
    // A single write is its own batch: acknowledged and done in the same call.
    report (request, Reply::PresetWritesDone {});
    return 0;
}

int KivMidiTransmission::setAllPresetCheck (const juce::MidiMessage& incoming, const SendData* request)
{
    if (! acknowledgesWrite (incoming, request))
        return -1;

    report (request, Reply::PresetWriteAcknowledged { rawOf (incoming)[indexOffset] & 0x7f });

    // Each acknowledgement raises the counter once; PresetWritesDone goes out only on the step
    // that reaches writeTotal.
    if (++writeAckCount == writeTotal.load())
        report (request, Reply::PresetWritesDone {});

    return 0;
}

int KivMidiTransmission::presetSetName_Check (const juce::MidiMessage& incoming, const SendData* request)
{
    if (sizeOf (incoming) != KivSysEx::presetAckSize)
        return -1;

    if (request == nullptr || request->message.getRawDataSize() <= indexOffset)
        return -1;

    // The index bytes are compared unmasked, unlike the write checks.
    return rawOf (incoming)[indexOffset] == request->message.getRawData()[indexOffset] ? 0 : -1;
}

int KivMidiTransmission::specMsgID_Check (const juce::MidiMessage& incoming, const SendData* request)
{
    if (sizeOf (incoming) != KivSysEx::statusSize || rawOf (incoming)[KivSysEx::groupOffset] != KivSysEx::groupDevice)
        return -1;

    const auto* raw = rawOf (incoming);

    // Any other device-group command of status size ends the exchange without a report.
    if (raw[KivSysEx::commandOffset] != KivSysEx::cmdStatus)
        return 0;

    if (raw[8] == KivSysEx::subMode)
    {
        // Byte 9 of a mode answer: 0 means the manual sound, 1 means a preset whose index is in
        // byte 10. Other values end the exchange without a report.
        if (raw[9] == 0x00)
        {
            manualMode = 1;
            report (request, Reply::ManualMode {});
            report (request, Reply::Connected {});
        }
        else if (raw[9] == 0x01)
        {
            manualMode = 0;
            report (request, Reply::CurrentPreset { raw[10] & 0x7f });
            report (request, Reply::Connected {});
        }
    }
    else if (raw[8] == KivSysEx::subShortConnect)
    {
        report (request, Reply::ShortConnect { raw[9] });
    }

    return 0;
}

int KivMidiTransmission::sendSysCtrl_Check (const juce::MidiMessage& incoming, const SendData* request)
{
    // Any status-size answer is taken; byte 10 then becomes the stored and reported value.
    if (sizeOf (incoming) != KivSysEx::statusSize)
        return -1;

    sysCtrl = rawOf (incoming)[10];
    report (request, Reply::SystemSettings { rawOf (incoming)[10] });
    return 0;
}

int KivMidiTransmission::sendExPedalCtrl_Check (const juce::MidiMessage& incoming, const SendData* request)
{
    if (sizeOf (incoming) != KivSysEx::statusSize)
        return -1;

    exPedal = rawOf (incoming)[10];
    report (request, Reply::ExpressionPedalSettings { rawOf (incoming)[10] });
    return 0;
}

int KivMidiTransmission::updateConnectedMainView_Check (const juce::MidiMessage& incoming, const SendData*)
{
    if (sizeOf (incoming) != KivSysEx::statusSize)
        return -1;

    // manualMode decides which view refresh is posted; it holds whatever the last mode answer set.
    if (manualMode.load() == 1)
        post (ostravel::KivNotification::ManualUpdate {});
    else
        post (ostravel::KivNotification::ChoosePresetUpdate {});

    return 0;
}

int KivMidiTransmission::sendSavePreset_Check (const juce::MidiMessage& incoming, const SendData*)
{
    // Saving reports nothing; a status-size answer just ends the exchange.
    return sizeOf (incoming) == KivSysEx::statusSize ? 0 : -1;
}

//==============================================================================
void KivMidiTransmission::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // Handles what the unit sends without a request: preset dumps, status messages, program
    // changes and controller changes.
    const auto size = sizeOf (message);
    const auto* raw = rawOf (message);

    if (size == dumpSize && isDeviceMessage (message, dumpSize, KivSysEx::cmdPresetDump))
    {
        const int index = storeDump (raw, size);

        // A dump selects the preset only when the unit is not in manual mode; the settings
        // notification is posted either way.
        if (manualMode.load() == 0)
            post (ostravel::KivNotification::SwitchPreset { index });

        // Handlers get a copy: what they see cannot change under them, and they
        // cannot change the store.
        post (curSetOf (getParameterBlock (index)));
    }
    else if (size == KivSysEx::statusSize && isDeviceMessage (message, KivSysEx::statusSize, KivSysEx::cmdStatus))
    {
        switch (raw[8])
        {
            case KivSysEx::subMode:
                if (raw[9] == 0x00)
                {
                    manualMode = 1;
                    post (ostravel::KivNotification::SetConnectStatus { true });
                    post (ostravel::KivNotification::SetManualMode {});
                }
                else if (raw[9] == 0x01)
                {
                    const int index = raw[10] & 0x7f;
                    manualMode = 0;
                    post (ostravel::KivNotification::SetConnectStatus { true });
                    post (ostravel::KivNotification::SwitchPreset { index });
                    // SwitchPreset takes the zero-based index, ChoosePreset the one-based number:
                    // index 0 is posted as 1.
                    post (ostravel::KivNotification::ChoosePreset { index + 1 });
                }
                break;

            case KivSysEx::subShortConnect:
                post (ostravel::KivNotification::SetShortConnect { raw[9] });
                break;

            case KivSysEx::subSysCtrl:
                // The system byte is stored only; no notification is posted.
                sysCtrl = raw[10];
                break;

            default:
                break;
        }
    }
    else if (size == 2 && (raw[0] & 0xf0) == 0xc0)
    {
        // A program change on any channel counts, since only the status nibble is tested.
        const int index = raw[1] & 0x7f;
        post (ostravel::KivNotification::SwitchPreset { index });
        post (ostravel::KivNotification::SetConnectStatus { true });
        post (curSetOf (getParameterBlock (index)));
    }
    else if (size == 3 && (raw[0] & 0xf0) == 0xb0)
    {
        // Controller number and value are packed into one int: controller 7 with value 100 gives 7
        // x 256 + 100 = 1892.
        post (ostravel::KivNotification::DealMidiCC { raw[1] * 256 + raw[2] });
    }
}
