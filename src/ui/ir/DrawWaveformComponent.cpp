/*
 * Draws one impulse response as a smooth path over a zero line. showIR copies the samples in
 * reverse into points and tracks their extremes, buildCurve turns those points into a chain of
 * Bézier segments sized to the component, and paint strokes the stored path. The curve is rebuilt
 * only by showIR and resized, and paint draws nothing until showIR has run.
 */
#include "DrawWaveformComponent.h"

#include <cmath>

const juce::Colour DrawWaveformComponent::zeroLineColour { 0xffb70001 };
const juce::Colour DrawWaveformComponent::curveColour { 0xff44db97 };

DrawWaveformComponent::DrawWaveformComponent()
{
    setName ("drawWaveform");
    setInterceptsMouseClicks (false, false);
}

DrawWaveformComponent::~DrawWaveformComponent() = default;

void DrawWaveformComponent::showIR (const IRRecord& record)
{
    hasData = true;
    // Both extremes start at zero, so the range always contains zero and the zero line falls
    // inside the used height.
    maximum = minimum = 0.0f;

    for (int j = 0; j < irSampleCount; ++j)
    {
        points[j] = record.samples[irSampleCount - 1 - j];
        maximum = juce::jmax (maximum, points[j]);
        minimum = juce::jmin (minimum, points[j]);
    }

    buildCurve();
    repaint();
}

void DrawWaveformComponent::resized()
{
    buildCurve();
}

void DrawWaveformComponent::buildCurve()
{
    curve.clear();

    // At least two points, so the first and last segments exist, and never more than the array
    // holds.
    const int n = juce::jlimit (2, irSampleCount, pointCount);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto usedHeight = (float) (int) (h * (1.0f - margin));
    const float span = maximum - minimum;

    // A silent response has no scale of its own: it is a flat line through the middle.
    // Non-finite samples from a broken file are treated the same way.
    const bool flat = ! (span > 0.0f) || ! std::isfinite (span);
    // The zero line sits at the share of the range above zero: maximum 0.5, minimum -0.5 and a
    // used height of 96 put it at 48.
    zeroLineY = flat ? (int) (usedHeight * 0.5f) : (int) (maximum * usedHeight / span);
    const float k = flat ? 0.0f : (1.0f - margin) * usedHeight / span;

    const auto x0 = (float) (int) (margin * w * 0.5f);
    const float dx = (float) (int) ((1.0f - margin) * w) / (float) n;

    // zeroLineY is already set at this point, but with no data or no width the path stays empty.
    if (! hasData || dx <= 0.0f)
        return;

    const auto y0 = (float) zeroLineY;
    // Index -1 is the start point on the zero line; a non-finite sample is drawn at zero.
    auto pointAt = [&] (int j) {
        if (j < 0)
            return juce::Point<float> (x0, y0);

        const float v = std::isfinite (points[j]) ? points[j] : 0.0f;
        return juce::Point<float> (x0 + (float) (j + 1) * dx, y0 - v * k);
    };

    auto tangent = [&] (int j) {
        const auto before = pointAt (j - 1);
        const auto after = pointAt (j + 1);
        const float slope = (after.y - before.y) / (after.x - before.x);
        return juce::Point<float> (smoothing * dx, smoothing * dx * slope);
    };

    curve.preallocateSpace (8 * n);
    curve.startNewSubPath (x0, y0);

    auto previousTangent = tangent (0);
    curve.quadraticTo (pointAt (0) - previousTangent, pointAt (0));

    for (int j = 1; j < n - 1; ++j)
    {
        const auto t = tangent (j);
        curve.cubicTo (pointAt (j - 1) + previousTangent, pointAt (j) - t, pointAt (j));
        previousTangent = t;
    }

    curve.quadraticTo (pointAt (n - 1) - previousTangent, pointAt (n - 1));
}

void DrawWaveformComponent::paint (juce::Graphics& g)
{
    if (! hasData)
        return;

    g.setColour (zeroLineColour);
    g.drawLine (0.0f, (float) zeroLineY, (float) getWidth(), (float) zeroLineY, 1.0f);

    g.setColour (curveColour);
    g.strokePath (curve, juce::PathStrokeType (2.0f));
}
