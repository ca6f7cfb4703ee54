// The impulse-response editor: a WAV file chosen for "replace" until the last of its
// 24 upload messages is queued (a 1-second 48 kHz stereo file, as users pick them),
// and one repaint of the waveform view.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <ir/IRData.h>
#include <sim/SimulatedUnit.h>
#include <ui/DialogHost.h>
#include <ui/ir/IR_EditorComponent.h>
#include <ui/main/MainContentComponent.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>

namespace
{
using benchutil::pumpUntil;

/** Windows stay off-screen; the file chooser keeps its answer callback for the timed part. */
class BenchDialogHost : public DialogHost
{
public:
    // Installs itself as the dialog host while it lives and removes itself when destroyed, so it
    // is declared before the panel and outlives it.
    BenchDialogHost() { DialogHost::install (this); }
    ~BenchDialogHost() override { DialogHost::install (nullptr); }

    // Keeps the content instead of opening a window; the options and the result callback are
    // dropped, so no dialog ever reports a result.
    juce::Component* launchDialog (std::unique_ptr<juce::Component> content, const WindowOptions&, std::function<void (int)>) override
    {
        dialogs.push_back (std::move (content));
        return dialogs.back().get();
    }

    void closeDialog (juce::Component* dialog, int) override { destroyDialog (dialog); }

    // Resets only the matching entry and leaves an empty slot behind, so the vector never shrinks
    // until it is cleared.
    void destroyDialog (juce::Component* dialog) override
    {
        for (auto& d : dialogs)
            if (d.get() == dialog)
                d.reset();
    }

    // Stores the answer callback without calling it, so the benchmark can call it inside the timed
    // part; a second request before that replaces the first.
    void chooseFile (bool, const juce::String&, const juce::String&, std::function<void (const juce::File&)> onChosen) override
    {
        pendingChoice = std::move (onChosen);
    }

    void chooseFolder (const juce::String&, const juce::String&, std::function<void (const juce::File&)> onChosen) override
    {
        pendingChoice = std::move (onChosen);
    }

    // A progress window that ignores every update, so an import runs without anything on screen.
    std::unique_ptr<ProgressWindow> showProgress (const juce::String&, const juce::String&, std::function<void()>) override
    {
        struct Silent : ProgressWindow
        {
            void setProgress (double) override {}
            void setStatus (const juce::String&) override {}
            void setDetail (const juce::String&) override {}
            void setNote (const juce::String&) override {}
        };

        return std::make_unique<Silent>();
    }

    // Messages are dropped and their callback never runs.
    void showMessage (const juce::String&, const juce::String&, const juce::String&, std::function<void()>) override {}

    std::vector<std::unique_ptr<juce::Component>> dialogs;
    std::function<void (const juce::File&)> pendingChoice;
};

/** HOME and the configuration folder in a temporary folder: the import saves the list. */
struct PrivateHome
{
    // Overwrites HOME and XDG_CONFIG_HOME for the whole process, so whatever the import saves
    // lands in the temporary folder; the destructor does not restore them.
    PrivateHome()
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }

    ~PrivateHome() { folder.deleteRecursively(); }

    // A fresh name each run, so an existing folder is never reused; it is set before the
    // constructor body creates it.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ostravel-bench-ir", "");
};

// One second of 48 000 frames in two channels of decaying sines, the second at twice the first's
// frequency; at frame 2000 the envelope is e^-1, about 0.37.
juce::File writeStereoWav (const juce::File& file)
{
    constexpr int rate = 48000;
    juce::AudioBuffer<float> buffer (2, rate);

    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < rate; ++k)
            buffer.setSample (c, k, (float) (std::sin (0.05 * k * (c + 1)) * std::exp (-k / 2000.0)));

    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));

    if (writer != nullptr)
    {
        // Once a writer exists it owns the stream, so the pointer is released; without a writer
        // the stream is freed here and nothing is written.
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, rate);
    }

    return file;
}
} // namespace

static void chosenWavToLastUploadMessageQueued (benchmark::State& state)
{
    PrivateHome home;
    BenchDialogHost host;
    auto backend = std::make_shared<ostravel::VirtualMidiBackend>();
    ostravel::MidiPortLayer::setBackend (backend);

    {
        auto unit = std::make_unique<SimulatedUnit> (backend);
        auto panel = std::make_unique<MainContentComponent>();
        panel->midiIO->scanPorts();

        // On a timeout the run is marked skipped but the setup still goes on.
        if (! pumpUntil ([&] { return panel->hasReadAllPresets() && ! panel->isReadingUnit() && panel->midiIO->getNumQueuedMessages() == 0; }, 20000))
            state.SkipWithError ("no read-out");

        const auto file = writeStereoWav (home.folder.getChildFile ("Cabinet.wav"));
        auto* editor = dynamic_cast<IR_EditorComponent*> (openIREditor (*panel));

        if (editor == nullptr)
            state.SkipWithError ("no editor");

        // Argument 1: the unit stays silent, so no reply competes with the queueing
        // for the transport's locks; the difference to 0 is that competition.
        const bool silent = state.range (0) != 0;
        unit->setSilent (silent);

        for (auto _ : state)
        {
            // Untimed setup: a silent unit never replies, so the queue is emptied by hand; then
            // both sides must be idle before the replace button yields a fresh file-chooser
            // callback.
            state.PauseTiming();
            if (silent)
                panel->midiIO->removeAllMsgInList();
            pumpUntil ([&] { return panel->midiIO->getNumQueuedMessages() == 0 && unit->waitUntilIdle (0); }, 30000);
            editor->buttonClicked (&editor->replaceButton);
            auto choice = std::move (host.pendingChoice);
            // Emptying the slot makes every turn a new import, which the check below relies on.
            irList.removeUserIR (editor->selectedSlot);
            state.ResumeTiming();

            // The only timed step: the chosen file goes through the import until its upload
            // messages are queued.
            choice (file);

            state.PauseTiming();
            // A slot still empty after the choice means the import failed.
            if (irList.getUserIR (editor->selectedSlot) == nullptr)
                state.SkipWithError ("nothing was imported");
            state.ResumeTiming();
        }

        ostravel::KIV_MIDI_IO_Manager::deleteShared();
        host.dialogs.clear();
        panel.reset();
        unit.reset();
    }

    // Cleared only after the panel and unit inside the block are gone, so neither outlives the
    // ports it used.
    ostravel::MidiPortLayer::setBackend (nullptr);
}
// Arguments 0 and 1 run as separate cases; wall time is used because the work crosses threads.
BENCHMARK (chosenWavToLastUploadMessageQueued)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (30)->Repetitions (3)->ReportAggregatesOnly (true);

static void waveformRepaint (benchmark::State& state)
{
    DrawWaveformComponent view;
    view.setSize (700, 100); // the view in an 800 x 250 editor

    // Uses slot 0's IR, loading the defaults first when there is none.
    auto* record = irList.getEffectiveIR (0);
    if (record == nullptr)
    {
        irList.initAllDefaultIR();
        record = irList.getEffectiveIR (0);
    }

    view.showIR (*record);
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, false);
        // Reading a pixel keeps the painting from being optimised away.
        benchmark::DoNotOptimize (image.getPixelAt (350, 50));
    }
}
BENCHMARK (waveformRepaint)->Unit (benchmark::kMicrosecond);
