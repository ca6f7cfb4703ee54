/*
 * Provides shared drawing helpers for the artwork tool. A Catalogue holds named, sized pictures,
 * each with a generator that produces its image only when called. add wraps a Graphics-drawing
 * function into such a generator on a fresh transparent image, while addImage takes a ready-made
 * generator. effectStyles returns a fixed table of effect entries, each with three colours. The
 * remaining functions paint text, shadows, gradients, screws, footswitches and lamps into a
 * caller's Graphics. They size each part from the area given, and drawText uses an embedded font
 * that is loaded once.
 */
#include "ArtCommon.h"

#include "BinaryData.h"

namespace art
{
void Catalogue::add (const juce::String& name, int width, int height, std::function<void (juce::Graphics&)> draw)
{
    // width, height and draw are captured by value, so the generator can run long after add
    // returns. Each call renders a new ARGB software image, cleared to transparent, and nothing is
    // drawn until the generator is called.
    pictures.push_back ({ name, width, height, [width, height, draw] {
                             juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
                             juce::Graphics g (image);
                             draw (g);
                             return image;
                         } });
}

void Catalogue::addImage (const juce::String& name, int width, int height, std::function<juce::Image()> make)
{
    pictures.push_back ({ name, width, height, std::move (make) });
}

const std::vector<EffectStyle>& effectStyles()
{
    using C = juce::Colour;
    // Being static, the table is built on the first call, and the returned reference stays valid
    // for the rest of the program.
    static const std::vector<EffectStyle> styles {
        { "delay_0", "Delay", "BBD delay", "Delay", "BBD", C (0xff2b5f9e), C (0xfff4f1ea), C (0xff1b2226) },
        { "delay_1", "Delay", "Tape Echo", "Tape Echo", "", C (0xff7a5230), C (0xfff6e7c8), C (0xfff0ece2) },
        { "delay_2", "Delay", "Digi-Delay", "Digi-Delay", "stereo echo", C (0xff037aff), C (0xffffffff), C (0xff1b2226) },
        { "reverb_0", "Reverb", "Spring", "Spring", "", C (0xff5b4a8a), C (0xfff4f1ea), C (0xff1b2226) },
        { "reverb_1", "Reverb", "Plate", "Plate", "stereo reverb", C (0xff46607e), C (0xfff4f1ea), C (0xfff0ece2) },
        { "reverb_2", "Reverb", "Hall", "Hall", "dual reverb", C (0xff7d3c98), C (0xfff4f1ea), C (0xff1b2226) },
        { "reverb_3", "Reverb", "Shimmer", "Shimmer", "", C (0xffc9c3e6), C (0xff2a2440), C (0xff2a2440) },
        { "chorus_0", "Chorus", "analog chorus", "Chorus", "Analog", C (0xff1f8f78), C (0xfff4f1ea), C (0xff1b2226) },
        { "chorus_1", "Chorus", "Chorus Ensemble", "Chorus Ensemble", "Digital", C (0xff50e3c2), C (0xff12342d), C (0xff12342d) },
        { "chorus_2", "Chorus", "Stereo Chorus", "Stereo Chorus", "", C (0xff1f9ecb), C (0xffffffff), C (0xff1b2226) },
        { "mod_0", "Modulation", "Tremolo", "Tremolo", "", C (0xffe67e22), C (0xff2b1a0c), C (0xff2b1a0c) },
        { "mod_1", "Modulation", "Phase 45", "Phase 45", "", C (0xfff0a30a), C (0xff2b1a0c), C (0xff2b1a0c) },
        { "mod_2", "Modulation", "Uni-Vibe", "Uni-Vibe", "", C (0xffa8326e), C (0xfff4f1ea), C (0xff1b2226) },
        { "overdrive", "Overdrive", "Overdrive", "Over Drive", "", C (0xff3f9b4a), C (0xfff4f1ea), C (0xff1b2226) },
        { "distortion", "Distortion", "Distortion", "Distortion", "", C (0xffc8372d), C (0xfff4f1ea), C (0xff1b2226) },
    };
    return styles;
}

juce::Font font (float height)
{
    // The typeface is created from the embedded font data on the first call, and every later call
    // reuses it.
    static const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::PlayRegular_ttf,
                                                                          (size_t) BinaryData::PlayRegular_ttfSize);
    return juce::Font (typeface).withHeight (height);
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Justification justification,
               float height, juce::Colour colour, float weight, float tracking)
{
    auto f = font (height);

    // Tracking is given in pixels and converted to a fraction of the height. For example, tracking
    // 1.2 at height 12 becomes an extra kerning factor of 0.1.
    if (tracking != 0.0f)
        f.setExtraKerningFactor (tracking / height);

    juce::GlyphArrangement glyphs;
    // The text is allowed at most three lines and may be squeezed horizontally down to 80 percent
    // to fit the area.
    glyphs.addFittedText (f, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification, 3, 0.8f);

    juce::Path outline;
    // Turning the glyphs into one path lets the text be filled and then stroked with the same
    // outline.
    glyphs.createPath (outline);

    g.setColour (colour);
    g.fillPath (outline);

    // weight is a fraction of the height, so weight 0.05 at height 20 strokes a 1-pixel outline
    // over the fill and thickens the letters.
    if (weight > 0.0f)
        g.strokePath (outline, juce::PathStrokeType (weight * height, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawShadow (juce::Graphics& g, const juce::Path& shape, float radius, juce::Point<int> offset, float alpha)
{
    // DropShadow takes a whole-pixel radius, so the float radius is rounded.
    juce::DropShadow (juce::Colours::black.withAlpha (alpha), juce::roundToInt (radius), offset).drawForPath (g, shape);
}

juce::ColourGradient bodyGradient (juce::Colour c, juce::Rectangle<float> area, float lighten, float darken)
{
    // The gradient runs top to bottom, from the brightened colour through the plain colour at 45
    // percent down to the darkened colour at the bottom edge.
    juce::ColourGradient gradient (c.brighter (lighten), area.getX(), area.getY(), c.darker (darken), area.getX(),
                                   area.getBottom(), false);
    gradient.addColour (0.45, c);
    return gradient;
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    // The head is a square of side 2 * radius centred on `centre`, filled with a diagonal
    // light-to-dark gradient.
    const auto r = juce::Rectangle<float> (radius * 2, radius * 2).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe6e8ea), r.getX(), r.getY(), juce::Colour (0xff6d7378),
                                             r.getRight(), r.getBottom(), false));
    g.fillEllipse (r);
    g.setColour (juce::Colour (0x80000000));
    g.drawEllipse (r, 0.6f);

    juce::Path cross;
    const float a = radius * 0.6f;
    // Two bars cross at the centre, each tilted by 0.3 of its half-length and as thick as 0.28 of
    // the radius. For radius 10, the first bar runs from (cx - 6, cy - 1.8) to (cx + 6, cy + 1.8).
    cross.addLineSegment ({ centre.x - a, centre.y - a * 0.3f, centre.x + a, centre.y + a * 0.3f }, radius * 0.28f);
    cross.addLineSegment ({ centre.x - a * 0.3f, centre.y + a, centre.x + a * 0.3f, centre.y - a }, radius * 0.28f);
    g.setColour (juce::Colour (0xff3a3f44));
    g.fillPath (cross);
}

void drawFootswitch (juce::Graphics& g, juce::Rectangle<float> area)
{
    // The shorter side sets the diameter, so the switch stays a circle centred in the area
    // whatever the area's shape.
    const float d = juce::jmin (area.getWidth(), area.getHeight());
    const auto outer = juce::Rectangle<float> (d, d).withCentre (area.getCentre());

    juce::Path round;
    round.addEllipse (outer);
    // The shadow's blur is 8 percent of the diameter, and it is offset downward by 5 percent.
    drawShadow (g, round, d * 0.08f, { 0, juce::roundToInt (d * 0.05f) }, 0.6f);

    // Hex nut, then the domed metal cap.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd9dde0), outer.getX(), outer.getY(),
                                             juce::Colour (0xff555b60), outer.getRight(), outer.getBottom(), false));
    g.fillEllipse (outer);

    const auto cap = outer.reduced (d * 0.14f);
    // The cap is inset by 14 percent of the diameter. Its radial gradient is centred toward the
    // upper left, at 35 and 30 percent of the cap, which puts the highlight there.
    juce::ColourGradient dome (juce::Colour (0xfff7f8f9), cap.getX() + cap.getWidth() * 0.35f,
                               cap.getY() + cap.getHeight() * 0.3f, juce::Colour (0xff7d848a), cap.getRight(),
                               cap.getBottom(), true);
    g.setGradientFill (dome);
    g.fillEllipse (cap);
    g.setColour (juce::Colour (0x70000000));
    // The jmax floors keep the rim lines at least 0.6 and 0.5 pixels wide when the switch is drawn
    // small.
    g.drawEllipse (cap, juce::jmax (0.6f, d * 0.015f));
    g.setColour (juce::Colour (0x90ffffff));
    g.drawEllipse (cap.reduced (d * 0.05f), juce::jmax (0.5f, d * 0.01f));
}

void drawLampSocket (juce::Graphics& g, juce::Rectangle<float> area)
{
    const float d = juce::jmin (area.getWidth(), area.getHeight());
    const auto r = juce::Rectangle<float> (d, d).withCentre (area.getCentre());
    g.setColour (juce::Colour (0xff9aa0a5));
    g.fillEllipse (r);
    // The lens is inset by 16 percent. The highlight drawn over it is 40 by 30 percent of the
    // lens, shifted up and to the left.
    const auto lens = r.reduced (d * 0.16f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5a1512), lens.getCentreX(), lens.getY(),
                                             juce::Colour (0xff240806), lens.getCentreX(), lens.getBottom(), false));
    g.fillEllipse (lens);
    g.setColour (juce::Colour (0x55ffffff));
    g.fillEllipse (lens.withSizeKeepingCentre (lens.getWidth() * 0.4f, lens.getHeight() * 0.3f)
                       .translated (-lens.getWidth() * 0.12f, -lens.getHeight() * 0.2f));
}

void drawLitLamp (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const float d = juce::jmin (area.getWidth(), area.getHeight());
    const auto r = juce::Rectangle<float> (d, d).withCentre (area.getCentre());

    // Glow, bezel, lens with a hot centre, highlight.
    g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.55f), r.getCentreX(), r.getCentreY(),
                                             colour.withAlpha (0.0f), r.getRight(), r.getCentreY(), true));
    g.fillEllipse (r);

    // The bezel is inset by 12 percent of d, and the lens by a further 8 percent, leaving a ring
    // of the glow visible outside the bezel.
    const auto bezel = r.reduced (d * 0.12f);
    g.setColour (juce::Colour (0xff9aa0a5));
    g.fillEllipse (bezel);

    const auto lens = bezel.reduced (d * 0.08f);
    g.setGradientFill (juce::ColourGradient (colour.brighter (0.9f), lens.getCentreX(), lens.getCentreY(),
                                             colour.darker (0.3f), lens.getRight(), lens.getCentreY(), true));
    g.fillEllipse (lens);
    g.setColour (juce::Colour (0xb0ffffff));
    g.fillEllipse (lens.withSizeKeepingCentre (lens.getWidth() * 0.45f, lens.getHeight() * 0.3f)
                       .translated (-lens.getWidth() * 0.1f, -lens.getHeight() * 0.22f));
}
} // namespace art
