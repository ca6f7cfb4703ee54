/*
 * Puts the framework's MidiInput and MidiOutput behind the port-layer interfaces and holds the
 * backend that the whole process uses. Every listing and every open asks the system again through
 * listedInputs or listedOutputs. These drop ALSA's client 0 and return nothing while the sequencer
 * device is absent. An index passed to openInput or openOutput therefore refers to the list as it
 * stands at that call, and it only matches an earlier name list if the ports have not changed in
 * between. getBackend creates the system backend lazily under a lock, and setBackend replaces it
 * for later callers.
 */
#include "MidiPortLayer.h"

#include <cstdio>
#include <mutex>

namespace ostravel
{
using namespace juce;

namespace
{
    class SystemInput : public MidiPortInput
    {
    public:
        explicit SystemInput (std::unique_ptr<MidiInput> in) : input (std::move (in)) {}
        // Stops delivery before the wrapped MidiInput is released with this wrapper.
        ~SystemInput() override { input->stop(); }

        void start() override { input->start(); }
        void stop() override { input->stop(); }
        String getName() const override { return input->getName(); }

    private:
        std::unique_ptr<MidiInput> input;
    };

    class SystemOutput : public MidiPortOutput
    {
    public:
        explicit SystemOutput (std::unique_ptr<MidiOutput> out) : output (std::move (out)) {}

        void sendMessageNow (const MidiMessage& message) override { output->sendMessageNow (message); }
        void clearAllPendingMessages() override { output->clearAllPendingMessages(); }
        String getName() const override { return output->getName(); }

    private:
        std::unique_ptr<MidiOutput> output;
    };

    template <typename Info>
    StringArray namesOf (const Array<Info>& devices)
    {
        StringArray names;

        for (auto& d : devices)
            names.add (d.name);

        return names;
    }

    // On ALSA a port's identifier is "client-port": the client is the device, so a
    // unit's input and output can be told apart from another unit's of the same name.
    // Elsewhere the identifiers say nothing about devices.
    String deviceOf (const MidiDeviceInfo& d)
    {
       #if JUCE_LINUX || JUCE_BSD
        // For example, identifier "20-0" gives client "20" and key "alsa:20". A bare "20" gives
        // the same, because the whole string is kept when there is no dash. Anything that is not
        // all digits before the dash gives an empty key.
        const auto client = d.identifier.upToFirstOccurrenceOf ("-", false, false);

        if (client.isNotEmpty() && client.containsOnly ("0123456789"))
            return "alsa:" + client;
       #else
        ignoreUnused (d);
       #endif

        return {};
    }

    std::vector<MidiPortBackend::Port> portsOf (const Array<MidiDeviceInfo>& devices)
    {
        std::vector<MidiPortBackend::Port> ports;

        for (auto& d : devices)
            ports.push_back ({ d.name, deviceOf (d) });

        return ports;
    }

    // Without the kernel's sequencer every look at the ports fails inside ALSA, which
    // complains on standard error each time, every 1.1 s: say it once, plainly, and
    // leave ALSA alone until the sequencer is there.
    bool sequencerPresent()
    {
       #if JUCE_LINUX || JUCE_BSD
        if (File ("/dev/snd/seq").exists())
            return true;

        // This runs on every scan and may run from several threads, so call_once prints the
        // message once per process.
        static std::once_flag told;
        std::call_once (told, [] {
            std::fputs ("Ostravel: no MIDI ports can be listed: the ALSA sequencer (/dev/snd/seq) is missing;"
                        " loading the kernel module snd-seq brings it\n", stderr);
        });
        return false;
       #else
        return true;
       #endif
    }

    // The ports a user can pick. ALSA's own "System" client (its "Timer" and
    // "Announce" ports) is the sequencer's bookkeeping, not a MIDI device.
    Array<MidiDeviceInfo> listed (Array<MidiDeviceInfo> devices)
    {
        // Only client 0 is dropped. Off ALSA every key is empty, so nothing is removed.
        devices.removeIf ([] (const MidiDeviceInfo& d) { return deviceOf (d) == "alsa:0"; });
        return devices;
    }

    Array<MidiDeviceInfo> listedInputs() { return sequencerPresent() ? listed (MidiInput::getAvailableDevices()) : Array<MidiDeviceInfo>(); }
    Array<MidiDeviceInfo> listedOutputs() { return sequencerPresent() ? listed (MidiOutput::getAvailableDevices()) : Array<MidiDeviceInfo>(); }

    class SystemBackend : public MidiPortBackend
    {
    public:
        StringArray getInputNames() override { return namesOf (listedInputs()); }
        StringArray getOutputNames() override { return namesOf (listedOutputs()); }
        std::vector<Port> getInputPorts() override { return portsOf (listedInputs()); }
        std::vector<Port> getOutputPorts() override { return portsOf (listedOutputs()); }

        std::unique_ptr<MidiPortInput> openInput (int index, MidiInputCallback* callback) override
        {
            // The list is fetched again here, so the index is checked against the ports as listed
            // now.
            const auto devices = listedInputs();

            // An index out of range, including -1, yields null instead of opening some other port.
            if (! isPositiveAndBelow (index, devices.size()))
                return nullptr;

            if (auto in = MidiInput::openDevice (devices[index].identifier, callback))
                return std::make_unique<SystemInput> (std::move (in));

            return nullptr;
        }

        std::unique_ptr<MidiPortOutput> openOutput (int index) override
        {
            const auto devices = listedOutputs();

            if (! isPositiveAndBelow (index, devices.size()))
                return nullptr;

            if (auto out = MidiOutput::openDevice (devices[index].identifier))
                return std::make_unique<SystemOutput> (std::move (out));

            return nullptr;
        }
    };

    struct BackendHolder
    {
        CriticalSection lock;
        std::shared_ptr<MidiPortBackend> backend;
    };

    BackendHolder& holder()
    {
        // A function-local static is built on first use, and its construction is thread-safe, so
        // the lock exists before anyone takes it.
        static BackendHolder h;
        return h;
    }
} // namespace

std::shared_ptr<MidiPortBackend> MidiPortLayer::createSystemBackend()
{
    return std::make_shared<SystemBackend>();
}

std::shared_ptr<MidiPortBackend> MidiPortLayer::getBackend()
{
    auto& h = holder();
    const ScopedLock sl (h.lock);

    // Creating the backend under the lock means two first callers share one backend.
    if (h.backend == nullptr)
        h.backend = createSystemBackend();

    return h.backend;
}

void MidiPortLayer::setBackend (std::shared_ptr<MidiPortBackend> backend)
{
    auto& h = holder();
    const ScopedLock sl (h.lock);
    // Callers that already hold the old shared_ptr keep using it until they let go. Setting null
    // makes the next getBackend create a fresh system backend.
    h.backend = std::move (backend);
}

} // namespace ostravel
