#pragma once

#include "MidiByteStream.h"
#include "SimulatedUnit.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

/**
    Puts a SimulatedUnit on a raw MIDI device of the system (ALSA, for example the
    device side of a USB MIDI gadget, "hw:CARD=Gadget,DEV=0"): what the device
    reads goes to the unit as the editor's messages, what the unit sends is written
    to the device. The unit answers exactly as it does in the editor's demo mode.

    The device may vanish and come back (a USB gadget unbound and bound again):
    the link then closes it and opens it again as soon as it is there, dropping a
    message that was half read.
*/
class RawMidiLink : private juce::MidiInputCallback
{
public:
    using Log = std::function<void (const juce::String&)>;

    /** `unit` must have been created on `backend` and outlive the link. */
    RawMidiLink (std::shared_ptr<ostravel::VirtualMidiBackend> backend, SimulatedUnit& unit,
                 const juce::String& deviceName, Log log);
    ~RawMidiLink() override;

    bool isDeviceOpen() const { return deviceOpen.load(); }

    /** Bytes read from the device and written to it so far. */
    juce::uint64 getBytesRead() const { return bytesRead.load(); }
    juce::uint64 getBytesWritten() const { return bytesWritten.load(); }

    /** False when this build has no raw MIDI support (not Linux). */
    static bool isSupported();

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override;
    void run();
    bool openDevice();
    void closeDevice();
    void writeToDevice (const juce::uint8* data, size_t size);

    const std::shared_ptr<ostravel::VirtualMidiBackend> backend;
    const juce::String deviceName;
    const Log log;

    std::unique_ptr<ostravel::MidiPortInput> fromUnit;
    std::unique_ptr<ostravel::MidiPortOutput> toUnit;

    MidiByteStream stream; // the reader thread's own

    // The device's handles; the writer takes the lock, the reader swaps them under it.
    std::mutex deviceLock;
    void* input = nullptr;
    void* output = nullptr;

    std::atomic<bool> deviceOpen { false }, stopping { false };
    std::atomic<juce::uint64> bytesRead { 0 }, bytesWritten { 0 };
    std::thread reader;
};
