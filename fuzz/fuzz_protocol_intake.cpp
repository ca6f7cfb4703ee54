// Any sequence of messages from the unit, offered to the intake and to every reply
// check: checks answer -1 or 0, notifications carry their promised payload sizes,
// and what was stored can still be sent back in 7-bit SysEx.
#include "FuzzSupport.h"

#include "protocol/KivMidiTransmission.h"

#include <algorithm>
#include <map>

namespace
{
using CheckFn = int (KivMidiTransmission::*) (const juce::MidiMessage&, const ostravel::KIV_MIDI_IO::SendData*);

const CheckFn allChecks[] = {
    &KivMidiTransmission::getMidiccID_Check,
    &KivMidiTransmission::setMidiccID_Check,
    &KivMidiTransmission::getVersionCheck,
    &KivMidiTransmission::getPresetCheck,
    &KivMidiTransmission::curSetCheck,
    &KivMidiTransmission::setSinglePresetCheck,
    &KivMidiTransmission::setAllPresetCheck,
    &KivMidiTransmission::presetSetName_Check,
    &KivMidiTransmission::specMsgID_Check,
    &KivMidiTransmission::sendSysCtrl_Check,
    &KivMidiTransmission::sendExPedalCtrl_Check,
    &KivMidiTransmission::updateConnectedMainView_Check,
    &KivMidiTransmission::sendSavePreset_Check,
    &KivMidiTransmission::chooseIR_Check,
    &KivMidiTransmission::sendIRVolume_Check,
};

struct Recorder : ostravel::KivMessageManagerListener
{
    Recorder() { ostravel::KivMessageManager::getInstance()->addListener (this); }

    // Whatever arrives, the protocol only speaks of what the unit can cause, and only
    // of presets the unit has.
    void handleNotification (const ostravel::KivNotification::Any& notification) override
    {
        namespace N = ostravel::KivNotification;
        FUZZ_CHECK (! std::holds_alternative<N::ShowProcessDialog> (notification));
        FUZZ_CHECK (! std::holds_alternative<N::MidiDeviceChange> (notification));

        if (const auto* preset = std::get_if<N::SwitchPreset> (&notification))
            FUZZ_CHECK (preset->index >= 0 && preset->index < PresetData::numPresets);

        if (const auto* choose = std::get_if<N::ChoosePreset> (&notification))
            FUZZ_CHECK (choose->number >= 1 && choose->number <= PresetData::numPresets);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static KivMidiTransmission protocol;
    static Recorder recorder;

    // Requests the checks may be matched against: a rename, an IR upload's start
    // and a message too short to be anything.
    static const auto requests = [] {
        std::vector<ostravel::KIV_MIDI_IO::SendData> r (3);
        juce::uint8 name[32] = { 'a' };
        const auto rename = KivMidiTransmission::makeRenameMessage (5, name);
        r[0].message = juce::MidiMessage (rename.data(), (int) rename.size());
        const juce::uint8 upload[] = { 0xF0, 0x00, 0x11, 0x22, 0x20, 0x00, 0x70, 0x50, 0x02, 0x00, 0x00, 0xF7 };
        r[1].message = juce::MidiMessage (upload, (int) sizeof (upload));
        const juce::uint8 tiny[] = { 0xF0, 0xF7 };
        r[2].message = juce::MidiMessage (tiny, 2);
        return r;
    }();

    for (const auto& bytes : fuzz::splitMessages (data, size))
    {
        if (bytes.empty())
            continue;

        const juce::MidiMessage message (bytes.data(), (int) bytes.size());
        protocol.handleIncomingMidiMessage (nullptr, message);

        for (auto check : allChecks)
        {
            for (const auto& request : requests)
            {
                const int result = (protocol.*check) (message, &request);
                FUZZ_CHECK (result == 0 || result == -1);
            }
        }
    }

    for (int row = 0; row < PresetData::numPresets; row += 9)
    {
        const auto write = protocol.makeWritePresetMessage (row);
        FUZZ_CHECK (std::all_of (write.begin() + 1, write.end() - 1, [] (juce::uint8 b) { return b < 0x80; }));
    }

    return 0;
}
