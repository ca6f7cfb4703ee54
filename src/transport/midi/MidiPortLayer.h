#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

namespace ostravel
{
using namespace juce;

/** An open input port. Incoming messages reach the callback given at opening,
    on a thread of the port (never the message thread), once start() was called. */
class MidiPortInput
{
public:
    virtual ~MidiPortInput() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual String getName() const = 0;
};

/** An open output port. */
class MidiPortOutput
{
public:
    virtual ~MidiPortOutput() = default;
    virtual void sendMessageNow (const MidiMessage& message) = 0;
    virtual void clearAllPendingMessages() {}
    virtual String getName() const = 0;
};

/**
    Where the transport gets its ports from: per direction an ordered list of port
    names and opening by index. The transport cannot tell backends apart.
*/
class MidiPortBackend
{
public:
    /** A port as listed, with the device it belongs to: ports of one device share a
        `device` key (on ALSA the sequencer client); empty where the system does not say. */
    struct Port
    {
        String name;
        String device;
    };

    virtual ~MidiPortBackend() = default;

    virtual StringArray getInputNames() = 0;
    virtual StringArray getOutputNames() = 0;

    /** The same lists with each port's device; in the same order as the names. */
    virtual std::vector<Port> getInputPorts() { return withoutDevices (getInputNames()); }
    virtual std::vector<Port> getOutputPorts() { return withoutDevices (getOutputNames()); }

    /** Returns null when the port cannot be opened. */
    virtual std::unique_ptr<MidiPortInput> openInput (int index, MidiInputCallback* callback) = 0;
    virtual std::unique_ptr<MidiPortOutput> openOutput (int index) = 0;

protected:
    static std::vector<Port> withoutDevices (const StringArray& names)
    {
        std::vector<Port> ports;

        for (auto& n : names)
            ports.push_back ({ n, {} });

        return ports;
    }
};

/** The process-wide choice of backend; the system's MIDI service unless replaced. */
struct MidiPortLayer
{
    static std::shared_ptr<MidiPortBackend> getBackend();
    static void setBackend (std::shared_ptr<MidiPortBackend> backend);

    /** The backend over the framework's MidiInput and MidiOutput. */
    static std::shared_ptr<MidiPortBackend> createSystemBackend();
};

} // namespace ostravel
