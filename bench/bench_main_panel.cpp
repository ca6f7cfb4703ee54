// The main panel against the simulated unit, with the message loop running as in
// the editor: the whole read-out after the unit appears (compare with
// handshakeAgainstUnit and handshakeWithoutEditor: the difference is the panel's
// share), and a player sweeping the expression pedal: 3000 control changes from the
// unit, timed from the last one sent until the panel's table and view hold it.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <sim/SimulatedUnit.h>
#include <ui/effects/DownBackGroundComponent.h>
#include <ui/main/MainContentComponent.h>

#include <atomic>
#include <thread>

namespace
{
using benchutil::pumpUntil;

struct PanelAgainstUnit
{
    PanelAgainstUnit()
    {
        ostravel::MidiPortLayer::setBackend (backend);
        unit = std::make_unique<SimulatedUnit> (backend);
        panel = std::make_unique<MainContentComponent>();
    }

    ~PanelAgainstUnit()
    {
        ostravel::KIV_MIDI_IO_Manager::deleteShared();
        panel.reset();
        unit.reset();
        ostravel::MidiPortLayer::setBackend (nullptr);
    }

    bool readOutDone() const
    {
        return panel->hasReadAllPresets() && ! panel->isReadingUnit() && panel->midiIO->getNumQueuedMessages() == 0 && panel->presetNameLabel.isVisible() && ! panel->noDeviceLabel.isVisible();
    }

    bool connect()
    {
        panel->midiIO->scanPorts();
        return pumpUntil ([this] { return readOutDone(); }, 20000);
    }

    std::shared_ptr<ostravel::VirtualMidiBackend> backend = std::make_shared<ostravel::VirtualMidiBackend>();
    std::unique_ptr<SimulatedUnit> unit;
    std::unique_ptr<MainContentComponent> panel;
};
} // namespace

static void handshakeIntoMainPanel (benchmark::State& state)
{
    PanelAgainstUnit rig;

    if (! rig.connect())
    {
        state.SkipWithError ("no read-out");
        return;
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.unit->unplug();
        rig.panel->midiIO->scanPorts();
        pumpUntil ([&rig] { return rig.panel->noDeviceLabel.isVisible(); }, 5000);
        rig.unit->plug();
        state.ResumeTiming();

        if (! rig.connect())
        {
            state.SkipWithError ("no read-out");
            return;
        }
    }
}
BENCHMARK (handshakeIntoMainPanel)->Unit (benchmark::kMillisecond)->UseRealTime()->Repetitions (5)->ReportAggregatesOnly (true);

static void controlChangeBurstIntoMainPanel (benchmark::State& state)
{
    PanelAgainstUnit rig;

    if (! rig.connect())
    {
        state.SkipWithError ("no read-out");
        return;
    }

    // Expression-pedal sweeps move the volume pedal control; Delay Level stands in
    // as a control the lower panel shows.
    const int controller = 13;
    double worstLagMs = 0;
    int round = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        const int last = (round++ % 2 == 0) ? 77 : 78;
        std::atomic<bool> sent { false };
        const auto refreshesBefore = rig.panel->lowerPanel->getNumInfoUpdates();

        std::thread player ([&] {
            for (int i = 0; i < 2999; ++i)
                rig.unit->moveControl (controller, i % 128);
            rig.unit->moveControl (controller, last);
            sent = true;
        });

        // The message loop runs during the burst as it would in the editor; the
        // longest time it spends between two turns is how far it falls behind.
        double lastTurn = juce::Time::getMillisecondCounterHiRes();
        while (! sent)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            const auto now = juce::Time::getMillisecondCounterHiRes();
            worstLagMs = juce::jmax (worstLagMs, now - lastTurn);
            lastTurn = now;
        }

        player.join();
        state.ResumeTiming();

        // Timed: from the last message sent until the table and the view hold it.
        pumpUntil ([&] {
            return rig.panel->ccTable->findEntryForController (controller)->value == last && rig.panel->lowerPanel->getNumInfoUpdates() > refreshesBefore;
        },
                   5000);
    }

    state.counters["worstLoopTurnMs"] = worstLagMs;
}
BENCHMARK (controlChangeBurstIntoMainPanel)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (20)->Repetitions (3)->ReportAggregatesOnly (true);
