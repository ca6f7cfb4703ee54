// The MIDI page against the system's own ports, with a unit plugged in over USB. Only
// the system test VM has such ports (scripts/run-vm-tests.sh sets OSTRAVEL_REAL_PORTS
// there); elsewhere the test is skipped.
#include "protocol/KivMidiTransmission.h"
#include "support/TestUtilities.h"
#include "ui/main/MainContentComponent.h"
#include "ui/settings/MidiSettingsComponent.h"

#include <gtest/gtest.h>

namespace
{
struct CountingListener : ostravel::KIV_MIDI_IO::Listener
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override { ++messages; }
    std::atomic<int> messages { 0 };
};

juce::StringArray itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;

    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));

    return items;
}

bool choose (juce::ComboBox& box, const juce::String& text)
{
    const auto index = itemsOf (box).indexOf (text);

    if (index < 0)
        return false;

    box.setSelectedItemIndex (index, juce::sendNotificationSync);
    return true;
}
} // namespace

TEST (RealPorts, TheMidiPageListsTheKernelsPortsAndOpensTheUnitsByItsName)
{
    if (juce::SystemStats::getEnvironmentVariable ("OSTRAVEL_REAL_PORTS", {}).isEmpty())
        GTEST_SKIP() << "needs a unit on the system's MIDI ports (scripts/run-vm-tests.sh)";

    ostravel::MidiPortLayer::setBackend (nullptr);
    auto* io = ostravel::KIV_MIDI_IO_Manager::getOrCreate();
    CountingListener listener;
    SettingData settings;
    settings.inputListener = &listener;

    {
        MidiSettingsComponent page (&settings);

        // The kernel's names, as the user sees them; the look-alikes are listed too.
        for (auto* box : { page.inputBox.get(), page.outputBox.get() })
        {
            const auto items = itemsOf (*box);
            EXPECT_TRUE (items.contains ("Ostravel MIDI 1")) << items.joinIntoString (", ");
            EXPECT_TRUE (items.contains ("Other Synth MIDI 1")) << items.joinIntoString (", ");
            EXPECT_TRUE (items.contains ("Midi Through Port-0")) << items.joinIntoString (", ");

            // The sequencer's own bookkeeping ports are no MIDI devices to pick.
            EXPECT_FALSE (items.contains ("Timer")) << items.joinIntoString (", ");
            EXPECT_FALSE (items.contains ("Announce")) << items.joinIntoString (", ");
        }

        ASSERT_TRUE (choose (*page.outputBox, "Ostravel MIDI 1"));
        ASSERT_TRUE (choose (*page.inputBox, "Ostravel MIDI 1"));
    }

    const auto in = io->getInputInfo(), out = io->getOutputInfo();
    EXPECT_EQ (out.name, "Ostravel MIDI 1");
    EXPECT_EQ (in.name, "Ostravel MIDI 1");
    EXPECT_TRUE (in.device.startsWith ("alsa:")) << in.device;
    EXPECT_EQ (in.device, out.device);

    // The port opened by hand carries a request to the unit and its answer back.
    std::atomic<int> answers { 0 };
    const auto request = KivMidiTransmission::makeVersionMessage();
    io->addOutputMessageFromData (
        request.data(), (int) request.size(),
        [&answers] (const juce::MidiMessage& m, const ostravel::KIV_MIDI_IO::SendData*) {
            if (! m.isSysEx() || m.getSysExDataSize() != 7 || m.getSysExData()[5] != 0x10)
                return -1;

            ++answers;
            return 0;
        },
        {}, true);

    EXPECT_TRUE (testutil::pumpUntil ([&answers] { return answers == 1; }, 10000)) << "the unit never answered";

    ostravel::KIV_MIDI_IO_Manager::deleteShared();
}
