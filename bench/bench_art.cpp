// The artwork's cost: decoding the embedded pictures when the editor starts, and
// repainting one knob.
#include "ui/widgets/KivImageRotarySlider.h"

#include "BinaryData.h"

#include <benchmark/benchmark.h>

namespace
{
/** What the main window shows when it opens, before any unit is connected: the
    header artwork, the logo, the settings and spare buttons, and the pedalboard. */
juce::StringArray startupPictures()
{
    return { "header_artwork_png", "logo_header_png", "gear_png", "arrow_small_grey_png", "arrow_small_grey_pressed_png",
             "pedalboard_png" };
}

/** Everything the main window can show once a unit is connected: the whole header
    with its signal chain (every pedal type, both path and junction shapes) and six
    miniatures with their LEDs and knob strips. */
juce::StringArray connectedPictures()
{
    auto names = startupPictures();
    names.addArray ({ "question_sign_png", "arrow_down_png", "arrow_down_pressed_png", "path_straight_png",
                      "path_two_branch_png", "junction_straight_png", "junction_two_step_png", "frame_rounded_png" });

    for (const char* id : { "delay_0", "delay_1", "delay_2", "reverb_0", "reverb_1", "reverb_2", "reverb_3", "chorus_0",
                            "chorus_1", "chorus_2", "mod_0", "mod_1", "mod_2", "overdrive", "distortion" })
        names.add ("chain_" + juce::String (id) + "_png");

    for (const char* id : { "delay_0", "reverb_0", "chorus_0", "mod_0", "overdrive", "distortion" })
        for (const char* kind : { "face_", "led_", "knob_" })
            names.add (kind + juce::String (id) + "_png");

    return names;
}

void decode (benchmark::State& state, const juce::StringArray& names)
{
    std::vector<std::pair<const char*, int>> sources;

    for (const auto& name : names)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (name.toRawUTF8(), size);

        if (data == nullptr)
        {
            state.SkipWithError (("missing picture " + name).toRawUTF8());
            return;
        }

        sources.emplace_back (data, size);
    }

    for (auto _ : state)
        for (const auto& [data, size] : sources)
        {
            auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
            benchmark::DoNotOptimize (image.getPixelData());
        }

    state.counters["pictures"] = (double) sources.size();
}

void BM_DecodeStartupPictures (benchmark::State& state)
{
    decode (state, startupPictures());
}

void BM_DecodeConnectedPictures (benchmark::State& state)
{
    decode (state, connectedPictures());
}

void BM_DecodeEveryPicture (benchmark::State& state)
{
    juce::StringArray names;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (juce::String (BinaryData::namedResourceList[i]).endsWith ("_png"))
            names.add (BinaryData::namedResourceList[i]);

    decode (state, names);
}

void BM_PaintKnobFrame (benchmark::State& state)
{
    KivImageRotarySlider knob;
    knob.range = juce::NormalisableRange<double> (0.0, 100.0, 1.0);
    knob.frameStartDegrees = 30;
    knob.frameEndDegrees = 330;
    knob.displayMode = 2;
    knob.setSize (60, 60);
    knob.stripImage = std::make_unique<juce::Image> (
        juce::ImageFileFormat::loadFrom (BinaryData::knob_delay_0_png, (size_t) BinaryData::knob_delay_0_pngSize));

    juce::Image target (juce::Image::ARGB, 60, 60, true);
    int v = 0;

    for (auto _ : state)
    {
        knob.setSliderValue ((float) (v++ % 101), false);
        juce::Graphics g (target);
        knob.paint (g);
        benchmark::DoNotOptimize (target.getPixelData());
    }
}
} // namespace

BENCHMARK (BM_DecodeStartupPictures)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (BM_DecodeConnectedPictures)->Unit (benchmark::kMillisecond)->Repetitions (3)->ReportAggregatesOnly (true);
BENCHMARK (BM_DecodeEveryPicture)->Unit (benchmark::kMillisecond)->Repetitions (3)->ReportAggregatesOnly (true);
BENCHMARK (BM_PaintKnobFrame)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);
