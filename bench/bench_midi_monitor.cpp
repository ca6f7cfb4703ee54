// The MIDI monitor's cost. The connection read-out (135 round trips) and a whole-set
// preset write (128) against the simulated unit, with the message loop running as in
// the editor, once with no monitor open and once with the monitor window listening:
// the time is until the exchange is done (compare the closed case with
// handshakeAgainstUnit, which waits without a message loop); listedMs is how long
// after the start the window listed the exchange's last message, worstLoopTurnMs the
// longest the message thread went between two turns meanwhile. monitorListsAHandshake
// is the window's own work for one read-out: describing and storing its 270 messages.
#include <benchmark/benchmark.h>

#include "../tests/ui/monitor/MonitorRig.h"

#include <ui/monitor/MidiMonitorComponent.h>

#include <atomic>
#include <functional>
#include <numeric>

namespace
{
/** The editor's transport on a simulated unit, with or without a monitor window. */
struct MonitoredEditor : public testutil::MonitorRig
{
    explicit MonitoredEditor (bool withMonitor)
    {
        if (withMonitor)
            monitor = std::make_unique<MidiMonitorComponent> (*io, transmission);
    }

    // The window goes before the transport, as when the user closes it.
    ~MonitoredEditor() { monitor.reset(); }

    /** Every row the monitor has listed so far, dropped ones included. */
    juce::uint64 rowsListed() const
    {
        if (monitor == nullptr)
            return 0;

        const auto& model = monitor->getModel();
        const auto* last = model.getVisibleRow (model.getNumVisibleRows() - 1);
        return last != nullptr ? last->number : 0;
    }

    /** Runs the message loop until `finished` holds; notes the longest gap between two turns. */
    template <typename Condition>
    bool runUntil (Condition finished)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + 10000.0;
        auto lastTurn = juce::Time::getMillisecondCounterHiRes();

        while (! finished())
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            const auto now = juce::Time::getMillisecondCounterHiRes();
            worstTurnMs = juce::jmax (worstTurnMs, now - lastTurn);
            lastTurn = now;

            if (now >= end)
                return false;
        }

        return true;
    }

    /** Times one exchange up to its end, then (untimed) waits until an open monitor
        lists all of its `rows` messages. */
    bool exchange (benchmark::State& state, juce::uint64 rows, const std::function<void()>& start)
    {
        const auto target = rowsListed() + (monitor != nullptr ? rows : 0);
        const auto began = juce::Time::getMillisecondCounterHiRes();
        start();

        if (! runUntil ([this] { return done && io->getNumQueuedMessages() == 0; }))
            return false;

        state.PauseTiming();
        const bool listed = runUntil ([&] { return rowsListed() >= target; });
        listedMsTotal += juce::Time::getMillisecondCounterHiRes() - began;
        unit->clearLog();
        state.ResumeTiming();
        return listed;
    }

    void report (benchmark::State& state, int itemsPerExchange) const
    {
        state.SetItemsProcessed (state.iterations() * itemsPerExchange);
        state.counters["worstLoopTurnMs"] = worstTurnMs;

        if (monitor != nullptr)
            state.counters["listedMs"] = listedMsTotal / (double) state.iterations();
    }

    std::unique_ptr<MidiMonitorComponent> monitor;
    std::atomic<bool> done { false };
    double worstTurnMs = 0.0, listedMsTotal = 0.0;
};

void handshake (benchmark::State& state, bool withMonitor)
{
    MonitoredEditor editor (withMonitor);

    if (! editor.isConnected())
        return state.SkipWithError ("the unit's ports did not open");

    for (auto _ : state)
    {
        editor.done = true;

        if (! editor.exchange (state, 2 * KivMidiTransmission::handshakeLength,
                               [&editor] { editor.transmission.queueConnectionHandshake ([] (const DeviceReply&) {}); }))
            return state.SkipWithError ("the handshake did not finish");
    }

    editor.report (state, KivMidiTransmission::handshakeLength);
}

void batchWrite (benchmark::State& state, bool withMonitor)
{
    MonitoredEditor editor (withMonitor);

    if (! editor.isConnected())
        return state.SkipWithError ("the unit's ports did not open");

    std::vector<int> allPresets (PresetData::numPresets);
    std::iota (allPresets.begin(), allPresets.end(), 0);

    auto callback = [&editor] (const DeviceReply& reply) {
        if (reply.as<Reply::PresetWritesDone>() != nullptr)
            editor.done = true;
    };

    for (auto _ : state)
    {
        editor.done = false;

        if (! editor.exchange (state, 2 * PresetData::numPresets, [&] { editor.transmission.writePresetBatch (callback, allPresets); }))
            return state.SkipWithError ("the batch did not finish");
    }

    editor.report (state, PresetData::numPresets);
}

// What one read-out costs the window on the message thread, without the exchange.
void monitorListsAHandshake (benchmark::State& state)
{
    std::vector<MidiTrafficTap::Event> events;

    {
        MonitoredEditor editor (false);
        MidiTrafficTap tap (*editor.io);
        editor.done = true;
        editor.transmission.queueConnectionHandshake ([] (const DeviceReply&) {});

        if (! editor.runUntil ([&editor] { return editor.io->getNumQueuedMessages() == 0; }) || tap.take (events) != 0 || events.size() != 2 * KivMidiTransmission::handshakeLength)
            return state.SkipWithError ("no read-out to list");
    }

    KivMidiTransmission names;
    MidiMonitorModel model (&names, 0.0);

    for (auto _ : state)
        model.add (events, 0);

    state.SetItemsProcessed (state.iterations() * (int64_t) events.size());
}

void handshakeMonitorClosed (benchmark::State& state) { handshake (state, false); }
void handshakeMonitorOpen (benchmark::State& state) { handshake (state, true); }
void batchWriteMonitorClosed (benchmark::State& state) { batchWrite (state, false); }
void batchWriteMonitorOpen (benchmark::State& state) { batchWrite (state, true); }

void configure (benchmark::internal::Benchmark* b)
{
    b->UseRealTime()->Unit (benchmark::kMillisecond)->Iterations (30)->Repetitions (9)->ReportAggregatesOnly (true);
}
} // namespace

BENCHMARK (handshakeMonitorClosed)->Apply (configure);
BENCHMARK (handshakeMonitorOpen)->Apply (configure);
BENCHMARK (batchWriteMonitorClosed)->Apply (configure);
BENCHMARK (batchWriteMonitorOpen)->Apply (configure);
BENCHMARK (monitorListsAHandshake)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ReportAggregatesOnly (true);
