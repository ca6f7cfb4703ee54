#pragma once

#include "DeviceReplies.h"
#include "DynamicMidiCC.h"
#include "PresetData.h"
#include "SysExFraming.h"

#include "transport/Transport.h"

#include <atomic>
#include <vector>

struct IRRecord;

/**
    The protocol object: builds every request the editor sends to the unit, checks
    the replies, and turns what the unit sends on its own into notifications.

    Checks and the callbacks they call run on the MIDI input thread with both
    transport locks held. Nothing here waits for the message thread.
*/
class KivMidiTransmission : public ostravel::KIV_MIDI_IO::Listener,
                            public PresetData,
                            public DynamicMidiCC
{
public:
    using Callback = ostravel::KIV_MIDI_IO::Callback;
    using Check = ostravel::KIV_MIDI_IO::Check;
    using SendData = ostravel::KIV_MIDI_IO::SendData;
    using Bytes = std::vector<juce::uint8>;

    static constexpr int handshakeLength = 135;

    KivMidiTransmission();
    ~KivMidiTransmission() override = default;

    // Message bytes ----------------------------------------------------------------------
    static Bytes makeReadMidiCCMessage();
    static Bytes makeWriteMidiCCMessage (const SDevCtrlCC& table);
    static Bytes makeVersionMessage();
    static Bytes makeReadPresetMessage (int index);
    static Bytes makeReadCurrentSettingsMessage();
    static Bytes makeStatusMessage (juce::uint8 sub, juce::uint8 d9, juce::uint8 d10);
    static Bytes makeSavePresetMessage (int index);
    static Bytes makeRenameMessage (int index, const juce::uint8* nameField);
    /** Stored dump `index` as a write: command 08, byte 8 = index, F7 at the end. */
    Bytes makeWritePresetMessage (int index) const;

    // Requests ---------------------------------------------------------------------------
    void readMidiCCTable (const Callback& callback, bool wake = true);
    void setMidiccID (const Callback& callback, const SDevCtrlCC& table);
    void readFirmwareVersion (bool wake = false);
    /** As above, for a reader that waits for the answer: the callback hears
        Reply::FirmwareVersion (the handshake's request calls nobody). */
    void readFirmwareVersion (const Callback& callback);
    /** Asks for both settings bytes (operation 0) without changing the copies held
        here: the callback hears Reply::SystemSettings, then
        Reply::ExpressionPedalSettings, and only those answers store the unit's values. */
    void readSettings (const Callback& callback);
    void readPreset (const Callback& callback, int index, bool wake = false);
    void readCurrentSettings (const Callback& callback, bool wake = false);
    void askMode (const Callback& callback, bool wake = false);
    void askShortConnect (const Callback& callback, bool wake = false);
    void sendSysCtrl (const Callback& callback, juce::uint8 operation, juce::uint8 value);
    void sendExPedalCtrl (const Callback& callback, juce::uint8 operation, juce::uint8 value);
    void updateConnectedMainView (const Callback& callback);
    void savePresetToUnit (const Callback& callback, int index);

    /** Renames preset `index`: the stored name becomes the sendable form of `name`
        (see PresetData::encodeName) and exactly those 32 bytes are sent. */
    void renamePreset (const Callback& callback, int index, const juce::String& name);

    void setSinglePreset (const Callback& callback, int index);

    /** Writes the stored dumps of `indices` (each 0-127, at most 255 of them) as one
        batch; the callback hears Reply::PresetWriteAcknowledged per acknowledgement
        and Reply::PresetWritesDone once, after the last. The batch's size is fixed before the first write is queued, so an
        acknowledgement that arrives while the rest are being queued cannot end it
        early. Returns how many writes were queued. */
    int writePresetBatch (const Callback& callback, const std::vector<int>& indices);

    /** Reads preset `index` back from the unit: the dump is stored as the read-out
        stores it and handed to the callback as Reply::PresetReadBack. */
    void readPresetBack (const Callback& callback, int index);

    /** The 135 requests that read the unit's whole state after it connects. */
    void queueConnectionHandshake (const Callback& panelCallback);

    // Immediate messages, bypassing the queue -------------------------------------------
    static std::vector<juce::MidiMessage> makeTempoMessages (double tempo, int channel);
    bool sendTempo (double tempo);
    bool sendProgramChange (int index);

    // Reply checks -----------------------------------------------------------------------
    int getMidiccID_Check (const juce::MidiMessage& incoming, const SendData* request);
    int setMidiccID_Check (const juce::MidiMessage& incoming, const SendData* request);
    int getVersionCheck (const juce::MidiMessage& incoming, const SendData* request);
    int reportVersionCheck (const juce::MidiMessage& incoming, const SendData* request);
    int getPresetCheck (const juce::MidiMessage& incoming, const SendData* request);
    int curSetCheck (const juce::MidiMessage& incoming, const SendData* request);
    int setSinglePresetCheck (const juce::MidiMessage& incoming, const SendData* request);
    int setAllPresetCheck (const juce::MidiMessage& incoming, const SendData* request);
    int readPresetBackCheck (const juce::MidiMessage& incoming, const SendData* request);
    int presetSetName_Check (const juce::MidiMessage& incoming, const SendData* request);
    int specMsgID_Check (const juce::MidiMessage& incoming, const SendData* request);
    int sendSysCtrl_Check (const juce::MidiMessage& incoming, const SendData* request);
    int sendExPedalCtrl_Check (const juce::MidiMessage& incoming, const SendData* request);
    int updateConnectedMainView_Check (const juce::MidiMessage& incoming, const SendData* request);
    int sendSavePreset_Check (const juce::MidiMessage& incoming, const SendData* request);

    // Impulse responses (KivMidiTransmission_IR.cpp) -------------------------------------
    void chooseIR (const ostravel::KIV_MIDI_IO::Callback& callback, const IRRecord* record, int slot);
    int chooseIR_Check (const juce::MidiMessage& incoming, const ostravel::KIV_MIDI_IO::SendData* request);
    /** The same upload for a writer that checks it: the callback hears
        Reply::IRMessageAcknowledged for each of the 24 messages the unit takes
        (chooseIR's uploads call nobody). */
    void uploadIR (const ostravel::KIV_MIDI_IO::Callback& callback, const IRRecord* record, int slot);
    int uploadIR_Check (const juce::MidiMessage& incoming, const ostravel::KIV_MIDI_IO::SendData* request);
    void sendIRVolume (const ostravel::KIV_MIDI_IO::Callback& callback, const juce::uint8* volumes, juce::uint8 operation);
    int sendIRVolume_Check (const juce::MidiMessage& incoming, const ostravel::KIV_MIDI_IO::SendData* request);
    void exportIRList (juce::String path);
    bool importIRList (juce::String path);

    // KIV_MIDI_IO::Listener
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Binds one of the checks above to this object. */
    Check bind (int (KivMidiTransmission::*check) (const juce::MidiMessage&, const SendData*));

    ostravel::KIV_MIDI_IO* io = nullptr;
    // Written by requests on the caller's thread and by replies on the MIDI thread.
    std::atomic<juce::uint8> sysCtrl { 0 };
    std::atomic<juce::uint8> exPedal { 0 };
    std::atomic<juce::uint8> manualMode { 0 };
    std::atomic<juce::uint8> writeAckCount { 255 };
    std::atomic<juce::uint8> writeTotal { 255 };

    static std::atomic<juce::uint8> firmwareVersion;

private:
    void queue (const Bytes& bytes, const Check& check, const Callback& callback, bool wake);
    void queueIRUpload (const Callback& callback, const IRRecord* record, int slot, const Check& check);

    JUCE_DECLARE_NON_COPYABLE (KivMidiTransmission)
};
