// A knob of the effect editor turned on screen, timed until its control change leaves
// on the output port, while the simulated unit streams control changes at the editor
// (a player sweeping a pedal). Reported: the median and the 99th percentile.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <sim/SimulatedUnit.h>
#include <ui/effects/BoxParameterEditComponent.h>
#include <ui/effects/DownBackGroundComponent.h>
#include <ui/main/MainContentComponent.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace
{
double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

using benchutil::pumpUntil;

/** The virtual ports with a tap on the way out: notes when a control change for the
    watched controller is written to the output port, and with which value. */
class TappedBackend : public ostravel::MidiPortBackend
{
public:
    explicit TappedBackend (std::shared_ptr<ostravel::VirtualMidiBackend> ports) : inner (std::move (ports)) {}

    juce::StringArray getInputNames() override { return inner->getInputNames(); }
    juce::StringArray getOutputNames() override { return inner->getOutputNames(); }

    std::unique_ptr<ostravel::MidiPortInput> openInput (int index, juce::MidiInputCallback* callback) override
    {
        return inner->openInput (index, callback);
    }

    std::unique_ptr<ostravel::MidiPortOutput> openOutput (int index) override
    {
        auto port = inner->openOutput (index);
        return port != nullptr ? std::make_unique<Tap> (*this, std::move (port)) : nullptr;
    }

    std::atomic<int> watched { -1 };
    std::atomic<double> seenAt { 0.0 };
    std::atomic<int> seenValue { -1 };

private:
    struct Tap : ostravel::MidiPortOutput
    {
        Tap (TappedBackend& o, std::unique_ptr<ostravel::MidiPortOutput> p) : owner (o),
                                                                          port (std::move (p)) {}

        void sendMessageNow (const juce::MidiMessage& m) override
        {
            port->sendMessageNow (m);

            if (m.isController() && m.getControllerNumber() == owner.watched.load())
            {
                owner.seenAt = now();
                owner.seenValue = m.getControllerValue();
            }
        }

        juce::String getName() const override { return port->getName(); }

        TappedBackend& owner;
        std::unique_ptr<ostravel::MidiPortOutput> port;
    };

    std::shared_ptr<ostravel::VirtualMidiBackend> inner;
};

juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> p)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, p, {}, 1.0f, 0, 0, 0, 0, &c, &c, juce::Time::getCurrentTime(), p,
                             juce::Time::getCurrentTime(), 1, false);
}

/** Where on the knob a press turns it to `proportion` of its travel. */
juce::Point<float> pointFor (const KivImageRotarySlider& knob, double proportion)
{
    const double angle = knob.rotaryStartAngle + proportion * (knob.rotaryEndAngle - knob.rotaryStartAngle);
    const double r = knob.getWidth() * 0.4;
    return { (float) (knob.getWidth() / 2 + r * std::sin (angle)), (float) (knob.getHeight() / 2 - r * std::cos (angle)) };
}
} // namespace

static void knobTurnToOutputPort (benchmark::State& state)
{
    auto ports = std::make_shared<ostravel::VirtualMidiBackend>();
    auto tapped = std::make_shared<TappedBackend> (ports);
    ostravel::MidiPortLayer::setBackend (tapped);

    {
        auto unit = std::make_unique<SimulatedUnit> (ports);
        auto panel = std::make_unique<MainContentComponent>();
        panel->midiIO->scanPorts();

        if (! pumpUntil ([&] { return panel->hasReadAllPresets() && ! panel->isReadingUnit() && panel->midiIO->getNumQueuedMessages() == 0; }, 20000))
        {
            state.SkipWithError ("no read-out");
        }
        else
        {
            auto& editor = *panel->paramEditor;
            editor.showDelayType (0);
            auto& knob = *editor.knob1; // repeat
            tapped->watched = panel->ccTable->findEntryOfControl (31)->controller;

            // The player sweeps the drive, which the lower panel shows, about once a millisecond.
            std::atomic<bool> playing { true };
            std::thread player ([&] {
                for (int i = 0; playing; ++i)
                {
                    unit->moveControl (13, i % 128);
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            });

            std::vector<double> latencies;
            int turn = 0;

            for (auto _ : state)
            {
                // Two positions far apart, so every turn makes a new value.
                const double proportion = (turn++ % 2 == 0) ? 0.25 : 0.75;
                const auto point = pointFor (knob, proportion);

                const double start = now();
                knob.mouseDown (pressAt (knob, point));

                // Each turn makes a value the one before did not, so a match is this turn's message.
                const int byte = (int) ((double) knob.value * 1.27);
                const bool left = pumpUntil ([&] { return tapped->seenValue.load() == byte; }, 2000);
                if (! left)
                {
                    state.SkipWithError ("the control change never left");
                    break;
                }

                const double ms = tapped->seenAt.load() - start;
                latencies.push_back (ms);
                state.SetIterationTime (ms / 1000.0);

                // The stream goes on between turns, as between a user's moves.
                state.PauseTiming();
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
                state.ResumeTiming();
            }

            playing = false;
            player.join();

            if (! latencies.empty())
            {
                std::sort (latencies.begin(), latencies.end());
                auto at = [&] (double q) { return latencies[(size_t) std::min ((double) latencies.size() - 1, std::ceil (q * (double) latencies.size()) - 1)]; };
                state.counters["medianMs"] = at (0.5);
                state.counters["p99Ms"] = at (0.99);
                state.counters["maxMs"] = latencies.back();
            }
        }

        ostravel::KIV_MIDI_IO_Manager::deleteShared();
        panel.reset();
        unit.reset();
    }

    ostravel::MidiPortLayer::setBackend (nullptr);
}
BENCHMARK (knobTurnToOutputPort)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1000);
