// Whole exchanges with the simulated unit answering at once: the connection
// handshake (135 round trips) and a whole-set preset write (128). For comparison,
// the same round trips made straight on the unit's ports without the editor's
// transport: what those cost is the unit's and the virtual cable's share (three
// thread hand-offs per request either way), the difference is the editor's.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <protocol/KivMidiTransmission.h>
#include <sim/SimulatedUnit.h>

#include <functional>

namespace
{
using benchutil::Signal;

/** The editor's transport and protocol object connected to a simulated unit, or,
    over the system's ports, to whichever unit it finds there as the editor would. */
struct ConnectedEditor : private ostravel::KivMessageManagerListener
{
    explicit ConnectedEditor (bool overSystemPorts = false)
    {
        if (overSystemPorts)
        {
            ostravel::MidiPortLayer::setBackend (ostravel::MidiPortLayer::createSystemBackend());
        }
        else
        {
            ostravel::MidiPortLayer::setBackend (backend);
            unit = std::make_unique<SimulatedUnit> (backend);
        }

        io = std::make_unique<ostravel::KIV_MIDI_IO>();
        transmission.io = io.get();
        io->addListener (&transmission);
        io->addAutoConnectName ("Ostravel", &transmission);
        io->scanPorts();
        ostravel::KivMessageManager::addListener (this);
    }

    ~ConnectedEditor() override
    {
        ostravel::KivMessageManager::removeListener (this);
        io.reset();
        transmission.io = nullptr;
        unit.reset();
        ostravel::MidiPortLayer::setBackend (nullptr);
    }

    bool isConnected() const { return io->isInputOpen() && io->isOutputOpen(); }

    void clearUnitLog()
    {
        if (unit != nullptr)
            unit->clearLog();
    }

    // The closing refresh of a handshake is the last thing it does.
    void handleNotification (const ostravel::KivNotification::Any& notification) override
    {
        if (std::holds_alternative<ostravel::KivNotification::ChoosePresetUpdate> (notification)
            || std::holds_alternative<ostravel::KivNotification::ManualUpdate> (notification))
            finished.raise();
    }

    std::shared_ptr<ostravel::VirtualMidiBackend> backend = std::make_shared<ostravel::VirtualMidiBackend>();
    std::unique_ptr<SimulatedUnit> unit;
    std::unique_ptr<ostravel::KIV_MIDI_IO> io;
    KivMidiTransmission transmission;
    Signal finished;
};

/** A bare host on a unit's ports: one request out, wait for one reply, repeat. */
class BareHost : private juce::MidiInputCallback
{
public:
    explicit BareHost (ostravel::MidiPortBackend& ports)
    {
        const auto outputs = ports.getOutputPorts(), inputs = ports.getInputPorts();
        const auto out = ostravel::UnitPortMatch::choose ("Ostravel", outputs, inputs);
        const auto in = out < 0 ? -1 : ostravel::UnitPortMatch::choose ("Ostravel", inputs, outputs, outputs[(size_t) out].device);

        if (in < 0)
            return;

        input = ports.openInput (in, this);
        output = ports.openOutput (out);

        if (input != nullptr)
            input->start();
    }

    ~BareHost() override
    {
        if (input != nullptr)
            input->stop();

        input.reset();
    }

    bool isOpen() const { return input != nullptr && output != nullptr; }

    bool exchange (const juce::MidiMessage& request)
    {
        replied.arm();
        output->sendMessageNow (request);
        return replied.wait (2000);
    }

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override { replied.raise(); }

    std::unique_ptr<ostravel::MidiPortInput> input;
    std::unique_ptr<ostravel::MidiPortOutput> output;
    Signal replied;
};

/** The simulated unit's ports opened directly. */
struct DirectHost
{
    std::shared_ptr<ostravel::VirtualMidiBackend> backend = std::make_shared<ostravel::VirtualMidiBackend>();
    SimulatedUnit unit { backend };
    BareHost bare { *backend };

    bool exchange (const juce::MidiMessage& request) { return bare.exchange (request); }
};

std::vector<juce::MidiMessage> handshakeRequests()
{
    using T = KivMidiTransmission;
    std::vector<T::Bytes> all { T::makeReadMidiCCMessage(), T::makeVersionMessage() };

    for (int i = 0; i < PresetData::numPresets; ++i)
        all.push_back (T::makeReadPresetMessage (i));

    for (juce::uint8 sub : { 0x01, 0x02, 0x06, 0x07, 0x06 })
        all.push_back (T::makeStatusMessage (sub, 0, 0));

    std::vector<juce::MidiMessage> out;

    for (auto& b : all)
        out.emplace_back (b.data(), (int) b.size());

    return out;
}

void configure (benchmark::internal::Benchmark* b)
{
    b->UseRealTime()->Unit (benchmark::kMillisecond)->Iterations (30)->Repetitions (9)->ReportAggregatesOnly (true);
}

void runHandshakes (benchmark::State& state, ConnectedEditor& editor, int timeoutMs)
{
    if (! editor.isConnected())
        return state.SkipWithError ("the unit's ports did not open");

    for (auto _ : state)
    {
        editor.finished.arm();
        editor.transmission.queueConnectionHandshake ([] (const DeviceReply&) {});

        if (! editor.finished.wait (timeoutMs))
            return state.SkipWithError ("the handshake did not finish");

        state.PauseTiming();
        editor.clearUnitLog();
        state.ResumeTiming();
    }

    state.SetItemsProcessed (state.iterations() * KivMidiTransmission::handshakeLength);
}

void handshakeAgainstUnit (benchmark::State& state)
{
    ConnectedEditor editor;
    runHandshakes (state, editor, 5000);
}

void batchWriteAgainstUnit (benchmark::State& state)
{
    ConnectedEditor editor;

    if (! editor.isConnected())
        return state.SkipWithError ("the unit's ports did not open");

    auto callback = [&editor] (const DeviceReply& reply) {
        if (reply.as<Reply::PresetWritesDone>() != nullptr)
            editor.finished.raise();
    };

    std::vector<int> allPresets;
    for (int i = 0; i < PresetData::numPresets; ++i)
        allPresets.push_back (i);

    for (auto _ : state)
    {
        editor.finished.arm();
        editor.transmission.writePresetBatch (callback, allPresets);

        if (! editor.finished.wait (5000))
            return state.SkipWithError ("the batch did not finish");

        state.PauseTiming();
        editor.clearUnitLog();
        state.ResumeTiming();
    }

    state.SetItemsProcessed (state.iterations() * PresetData::numPresets);
}

// The same 135 round trips without the editor: the unit's and the cable's share.
template <typename Host>
void runRoundTrips (benchmark::State& state, Host& host, const std::vector<juce::MidiMessage>& requests, const std::function<void()>& afterEach)
{
    for (auto _ : state)
    {
        for (auto& r : requests)
            if (! host.exchange (r))
                return state.SkipWithError ("the unit did not answer");

        state.PauseTiming();
        afterEach();
        state.ResumeTiming();
    }

    state.SetItemsProcessed (state.iterations() * (int64_t) requests.size());
}

void handshakeRoundTripsWithoutEditor (benchmark::State& state)
{
    DirectHost host;
    runRoundTrips (state, host, handshakeRequests(), [&host] { host.unit.clearLog(); });
}

// The read-out over the system's MIDI ports, from a unit plugged in over USB (the
// system test VM has one: scripts/run-vm-tests.sh). Run with --benchmark_filter=OverUsb;
// without a unit they are skipped. The bare twin makes the same round trips on the
// same ports with the framework's MIDI classes alone.
void handshakeOverUsb (benchmark::State& state)
{
    ConnectedEditor editor (true);
    runHandshakes (state, editor, 60000);
}

void handshakeOverUsbWithoutEditor (benchmark::State& state)
{
    const auto ports = ostravel::MidiPortLayer::createSystemBackend();
    BareHost host (*ports);

    if (! host.isOpen())
        return state.SkipWithError ("the unit's ports did not open");

    runRoundTrips (state, host, handshakeRequests(), [] {});
}

// The same 128 writes without the editor.
void batchWriteRoundTripsWithoutEditor (benchmark::State& state)
{
    DirectHost host;
    std::vector<juce::MidiMessage> requests;

    for (int i = 0; i < PresetData::numPresets; ++i)
    {
        auto dump = host.unit.getPreset (i);
        dump[7] = 0x08;
        requests.emplace_back (dump.data(), (int) dump.size());
    }

    runRoundTrips (state, host, requests, [&host] { host.unit.clearLog(); });
}

void configureUsb (benchmark::internal::Benchmark* b)
{
    b->UseRealTime()->Unit (benchmark::kMillisecond)->Iterations (4)->Repetitions (7)->ReportAggregatesOnly (true);
}
} // namespace

BENCHMARK (handshakeAgainstUnit)->Apply (configure);
BENCHMARK (batchWriteAgainstUnit)->Apply (configure);
BENCHMARK (handshakeRoundTripsWithoutEditor)->Apply (configure);
BENCHMARK (batchWriteRoundTripsWithoutEditor)->Apply (configure);
BENCHMARK (handshakeOverUsb)->Apply (configureUsb);
BENCHMARK (handshakeOverUsbWithoutEditor)->Apply (configureUsb);
