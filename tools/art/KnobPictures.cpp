// Knob film strips: 120 square frames, 12 to a row, frame k showing the pointer turned
// (180 + 3k) degrees clockwise from 12 o'clock, so frame 10 is the minimum at seven
// o'clock, frame 60 points straight up and frame 110 is the maximum at five o'clock.
#include "ArtCommon.h"

#include <cmath>

namespace art
{
namespace
{
    constexpr int framesPerRow = 12, frameCount = 120;

    /** How one family of knobs looks. */
    struct KnobLook
    {
        juce::Colour cap;     // the turning cap
        juce::Colour pointer; // the line that shows the value
        juce::Colour skirt;   // the ring under the cap
        bool knurled = true;  // fine ridges round the cap's edge
    };

    void drawKnobFrame (juce::Graphics& g, juce::Rectangle<float> cell, float angle, const KnobLook& look)
    {
        const float side = cell.getWidth();
        const auto centre = cell.getCentre();
        const float outerR = side * 0.44f;
        const float capR = side * 0.34f;
        const auto rotate = juce::AffineTransform::rotation (angle, centre.x, centre.y);

        // The shadow falls down and to the right whatever the turn.
        juce::Path body;
        body.addEllipse (juce::Rectangle<float> (outerR * 2, outerR * 2).withCentre (centre));
        drawShadow (g, body, side * 0.06f, { 0, juce::roundToInt (side * 0.035f) }, 0.6f);

        // Skirt: a darker ring with a lit top edge.
        const auto skirt = juce::Rectangle<float> (outerR * 2, outerR * 2).withCentre (centre);
        g.setGradientFill (juce::ColourGradient (look.skirt.brighter (0.35f), centre.x, skirt.getY(), look.skirt.darker (0.5f),
                                                 centre.x, skirt.getBottom(), false));
        g.fillEllipse (skirt);

        // Skirt ticks turn with the knob, so the motion reads even on a plain cap.
        juce::Path ticks;
        for (int i = 0; i < 24; ++i)
        {
            ticks.addLineSegment ({ centre.x, centre.y - outerR * 0.98f, centre.x, centre.y - capR * 1.08f }, side * 0.012f);
            ticks.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi / 24.0f, centre.x, centre.y));
        }
        ticks.applyTransform (rotate);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillPath (ticks);

        // Cap with knurled edge: a light from the upper left.
        const auto cap = juce::Rectangle<float> (capR * 2, capR * 2).withCentre (centre);
        g.setGradientFill (juce::ColourGradient (look.cap.brighter (0.55f), cap.getX() + capR * 0.4f, cap.getY() + capR * 0.3f,
                                                 look.cap.darker (0.45f), cap.getRight(), cap.getBottom(), true));
        g.fillEllipse (cap);

        if (look.knurled)
        {
            juce::Path ridges;
            for (int i = 0; i < 36; ++i)
            {
                ridges.addLineSegment ({ centre.x, centre.y - capR, centre.x, centre.y - capR * 0.86f }, side * 0.008f);
                ridges.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi / 36.0f, centre.x, centre.y));
            }
            ridges.applyTransform (rotate);
            g.setColour (look.cap.darker (0.7f).withAlpha (0.6f));
            g.fillPath (ridges);
        }

        // Top face, slightly inset, catching the light.
        const auto top = cap.reduced (capR * 0.16f);
        g.setGradientFill (juce::ColourGradient (look.cap.brighter (0.3f), centre.x, top.getY(), look.cap.darker (0.15f), centre.x,
                                                 top.getBottom(), false));
        g.fillEllipse (top);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawEllipse (top, side * 0.01f);

        // The pointer: a bold line from near the centre to the edge, with a dark outline
        // so it reads on light and dark caps alike.
        juce::Path pointer;
        pointer.addRoundedRectangle (centre.x - side * 0.028f, centre.y - capR * 0.98f, side * 0.056f, capR * 0.62f, side * 0.028f);
        pointer.applyTransform (rotate);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.strokePath (pointer, juce::PathStrokeType (side * 0.014f));
        g.setColour (look.pointer);
        g.fillPath (pointer);
    }

    juce::Image makeStrip (int side, const KnobLook& look)
    {
        juce::Image strip (juce::Image::ARGB, side * framesPerRow, side * (frameCount / framesPerRow), true,
                           juce::SoftwareImageType());
        juce::Graphics g (strip);

        for (int k = 0; k < frameCount; ++k)
        {
            const auto cell = juce::Rectangle<float> ((float) ((k % framesPerRow) * side), (float) ((k / framesPerRow) * side),
                                                      (float) side, (float) side);
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (cell.toNearestInt());
            drawKnobFrame (g, cell, juce::degreesToRadians (180.0f + 3.0f * (float) k), look);
        }

        return strip;
    }
} // namespace

void addKnobPictures (Catalogue& catalogue)
{
    // Editor knobs are drawn at up to 80 pixels and the lower panel's at about 40; a
    // 96-pixel frame stays sharp at both, and on a display of twice the density in
    // the lower panel.
    constexpr int side = 96;

    for (const auto& style : effectStyles())
    {
        const bool lightCap = style.cap.getPerceivedBrightness() > 0.5f;
        const KnobLook look { style.cap, lightCap ? juce::Colour (0xff1b2226) : juce::Colour (0xfff4f1ea),
                              style.body.darker (0.55f), true };
        catalogue.addImage ("knob_" + juce::String (style.id), side * framesPerRow, side * 10,
                            [side, look] { return makeStrip (side, look); });
    }

    // The impulse-response editor's volume knobs: its dialog is blue-black, so the
    // knob is a neutral dark one with the product's green pointer.
    const KnobLook irLook { juce::Colour (0xff2a3338), palette::green, juce::Colour (0xff151b1f), true };
    catalogue.addImage ("knob_ir_volume", 576, 480, [irLook] { return makeStrip (48, irLook); });
}
} // namespace art
