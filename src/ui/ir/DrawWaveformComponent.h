#pragma once

#include "ir/IRData.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The waveform of one impulse response, drawn as a smooth curve over its zero line.
    The curve is built when the data or the size changes, so a repaint only strokes it.
*/
class DrawWaveformComponent : public juce::Component
{
public:
    DrawWaveformComponent();
    ~DrawWaveformComponent() override;

    /** Shows the record's samples in time order (the record stores them reversed). */
    void showIR (const IRRecord& record);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The curve as it is stroked, in the view's coordinates (empty before any data). */
    const juce::Path& getCurve() const noexcept { return curve; }

    /** The height of the zero line, in the view's coordinates. */
    int getZeroLineY() const noexcept { return zeroLineY; }

    static const juce::Colour zeroLineColour;
    static const juce::Colour curveColour;

    int pointCount = irSampleCount;
    float margin = 0.04f;
    float smoothing = 0.25f;
    bool hasData = false;
    float maximum = 0.0f;
    float minimum = 0.0f;
    float points[irSampleCount] {};

private:
    void buildCurve();

    juce::Path curve;
    int zeroLineY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawWaveformComponent)
};
