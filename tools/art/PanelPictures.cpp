// The main panel's pictures (header, logos, buttons, signal paths, the reverb frame),
// the boost switch and the lower panel's pedalboard. Pictures that buttons and image
// components scale into their bounds are drawn at twice their drawn size, so they stay
// sharp on displays of twice the density; the ones used at their own size are exact.
#include "ArtCommon.h"

namespace art
{
namespace
{
    using juce::Colour;
    using juce::Graphics;
    using juce::Path;
    using juce::Rectangle;

    /** Fine horizontal grain, the same every run. */
    void brushed (Graphics& g, Rectangle<float> area, float strength, int seed)
    {
        // The fixed seed makes juce::Random give the same sequence on every run, so the grain
        // never changes between outputs. The header passes 7 and the pedalboard 11, so the two
        // grains differ.
        juce::Random random (seed);

        // The grain is one full-width row per pixel, stopping before the bottom edge. For the
        // 320-high header that is 320 rows.
        for (float y = area.getY(); y < area.getBottom(); y += 1.0f)
        {
            // Each row's alpha lies between 0.3 and 1.0 times `strength`. With the header's 0.025
            // that is 0.0075 to 0.025, too faint to read as stripes.
            const float a = strength * (0.3f + 0.7f * random.nextFloat());
            // Each row takes two random draws, first the alpha and then the light-or-dark choice.
            // Changing their order or count changes every row after it.
            g.setColour ((random.nextBool() ? juce::Colours::white : juce::Colours::black).withAlpha (a));
            g.fillRect (area.getX(), y, area.getWidth(), 1.0f);
        }
    }

    /** A recessed panel: darker inside, shadow along its top edge, a lit bottom lip. */
    void recess (Graphics& g, Rectangle<float> r, float corner, Colour fill)
    {
        // The lip is drawn first and shifted 1.5 pixels down. Once the darker fill covers the
        // rest, only a thin lit strip shows below the recess.
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRoundedRectangle (r.translated (0, 1.5f), corner);
        // The fill runs from a darker shade at the top edge to `fill` itself at the bottom, so the
        // panel looks sunk under a light from above.
        g.setGradientFill (juce::ColourGradient (fill.darker (0.25f), r.getX(), r.getY(), fill, r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r, corner);

        Path inner;
        inner.addRoundedRectangle (r, corner);
        // The saved state ends with the function, so the clip below applies only to the inner
        // shadow and not to later drawing.
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (inner);
        // The shadow is cast by a rectangle lying just above the panel, 40 pixels wider on each
        // side. Only its blurred lower edge, moved 3 down, falls inside the clip along the top.
        // The blur radius is 1.5 times the corner, e.g. 14 gives 21.
        juce::DropShadow (juce::Colours::black.withAlpha (0.6f), juce::roundToInt (corner * 1.5f), { 0, 3 })
            .drawForRectangle (g, Rectangle<int> ((int) r.getX() - 40, (int) r.getY() - 40, (int) r.getWidth() + 80, 40));
    }

    void header (Graphics& g)
    {
        // These bounds must match the 1520 x 320 size the header is catalogued at below.
        const Rectangle<float> all (0, 0, 1520, 320);
        g.setGradientFill (juce::ColourGradient (Colour (0xff3b4950), 0, 0, Colour (0xff283338), 0, 320, false));
        g.fillRect (all);
        // Grain covers the whole header before the panels, so the recesses are drawn over it.
        brushed (g, all, 0.025f, 7);

        // The signal-chain bay on the left (the pedals sit on its paths) and the control
        // deck on the right, as two recessed panels. The bay starts below the row of
        // buttons over it and reaches far enough right for the chain's input caption.
        recess (g, { 12, 99, 774, 211 }, 14, Colour (0xff222b30));
        // The control deck panel starts higher than the bay, at y 62, and is 176 high.
        recess (g, { 798, 62, 710, 176 }, 14, Colour (0xff2b353a));

        // A faint grid in the bay, like a cutting mat under the pedals.
        {
            Graphics::ScopedSaveState state (g);
            // The clip repeats the bay recess's rectangle and corner, so the grid stops at its
            // rounded corners. Change both together.
            Path bay;
            bay.addRoundedRectangle (12, 99, 774, 211, 14);
            g.reduceClipRegion (bay);
            g.setColour (palette::green.withAlpha (0.045f));
            // Lines fall every 24 pixels, so x runs 12, 36 … 780, which gives 33 vertical lines.
            // Rows run 99, 123 … 291.
            for (float x = 12; x < 786; x += 24)
                g.fillRect (x, 99.0f, 1.0f, 211.0f);
            for (float y = 99; y < 310; y += 24)
                g.fillRect (12.0f, y, 774.0f, 1.0f);
        }

        // Hairlines in the product's green frame both panels; the top bar has a lit edge.
        g.setColour (palette::green.withAlpha (0.22f));
        // The half-pixel origin and one-pixel-smaller size keep the 1.2-wide hairline centred just
        // inside each recess's edge, e.g. the bay's spans 12.5 to 785.5.
        g.drawRoundedRectangle ({ 12.5f, 99.5f, 773, 210 }, 14, 1.2f);
        g.drawRoundedRectangle ({ 798.5f, 62.5f, 709, 175 }, 14, 1.2f);
        g.setColour (juce::Colours::white.withAlpha (0.10f));
        g.fillRect (0.0f, 0.0f, 1520.0f, 1.5f);

        // The bottom edge glows green, fading towards the ends.
        juce::ColourGradient glow (palette::green.withAlpha (0.0f), 0, 318, palette::green.withAlpha (0.0f), 1520, 318, false);
        // Both ends are fully transparent and the middle, at x 760, reaches 0.85 alpha. The glow
        // fades evenly to either side.
        glow.addColour (0.5, palette::green.withAlpha (0.85f));
        g.setGradientFill (glow);
        // It fills the last three rows, 317 to 320.
        g.fillRect (0.0f, 317.0f, 1520.0f, 3.0f);
    }

    /** The wordmark: the product name in wide, tracked capitals with a green accent bar. */
    void wordmark (Graphics& g, Rectangle<float> area, float height)
    {
        // A dark copy is drawn first, lowered by 4% of the height (1.6 pixels at 40), so the light
        // text over it reads as raised. Tracking of 0.28 of the height adds 11.2 pixels between
        // letters at 40.
        drawText (g, "OSTRAVEL", area.translated (0, height * 0.04f), juce::Justification::centred, height,
                  juce::Colours::black.withAlpha (0.5f), 0.06f, height * 0.28f);
        drawText (g, "OSTRAVEL", area, juce::Justification::centred, height, Colour (0xfff4f6f7), 0.06f, height * 0.28f);
    }

    void headerLogo (Graphics& g)
    {
        // The wordmark takes the top 44 rows of the 52-high picture, leaving rows 45 to 49 for the
        // bar.
        wordmark (g, { 0, 0, 400, 44 }, 40);
        // The gradient's ends are the bar's own left and right edges, 60 and 340. Green ends
        // exactly at one end and blue at the other.
        juce::ColourGradient bar (palette::green, 60, 47, palette::blue, 340, 47, false);
        g.setGradientFill (bar);
        g.fillRoundedRectangle (60, 45, 280, 4, 2);
    }

    void aboutLogo (Graphics& g)
    {
        // The tile sits 24 pixels in from every edge of the 512 square, leaving room for the
        // shadow under it.
        const Rectangle<float> tile (24, 24, 464, 464);
        Path shape;
        shape.addRoundedRectangle (tile, 96);
        drawShadow (g, shape, 20, { 0, 10 }, 0.6f);
        g.setGradientFill (juce::ColourGradient (Colour (0xff3f4e56), 0, 24, Colour (0xff1c2428), 0, 488, false));
        g.fillPath (shape);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.strokePath (shape, juce::PathStrokeType (3));

        // A knob-like ring with a signal running through it.
        const juce::Point<float> c (256, 220);
        juce::ColourGradient ring (palette::green, 130, 100, palette::blue, 380, 340, false);
        g.setGradientFill (ring);
        Path arc;
        // The arc runs from -150 to 150 degrees, measured clockwise from 12 o'clock, a 300-degree
        // sweep. It leaves a 60-degree gap at the bottom like a knob's travel.
        arc.addCentredArc (c.x, c.y, 118, 118, 0, juce::degreesToRadians (-150.0f), juce::degreesToRadians (150.0f), true);
        g.strokePath (arc, juce::PathStrokeType (30, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        Path wave;
        wave.startNewSubPath (150, c.y);
        // The wave has 101 points, with x from 150 to 362. Its envelope sin(pi·i/100) is 0 at both
        // ends and 1 in the middle. The wave starts and ends on the ring's centre line and swings
        // at most 52 pixels.
        for (int i = 0; i <= 100; ++i)
        {
            const float x = 150 + (float) i * 2.12f;
            const float env = std::sin ((float) i / 100.0f * juce::MathConstants<float>::pi);
            wave.lineTo (x, c.y - 52.0f * env * std::sin ((float) i * 0.33f));
        }
        g.setColour (Colour (0xfff4f6f7));
        g.strokePath (wave, juce::PathStrokeType (9, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // The wordmark is set 54 high in the band from 380 to 450, under the ring.
        wordmark (g, { 24, 380, 464, 70 }, 54);
    }

    void gear (Graphics& g)
    {
        const juce::Point<float> c (32, 32);
        Path teeth;
        // There are eight teeth, one every 45 degrees. Each is a rounded bar from y 3 to 17,
        // turned about the centre.
        for (int i = 0; i < 8; ++i)
        {
            Path tooth;
            tooth.addRoundedRectangle (c.x - 5.5f, 3.0f, 11.0f, 14.0f, 2.5f);
            tooth.applyTransform (juce::AffineTransform::rotation ((float) i * juce::MathConstants<float>::pi / 4, c.x, c.y));
            teeth.addPath (tooth);
        }
        teeth.addEllipse (c.x - 21, c.y - 21, 42, 42);
        teeth.setUsingNonZeroWinding (true);

        // A 17-pixel disc sits at the centre. Added to the outline under the even-odd rule, its
        // inside is left empty as the bore.
        Path hole;
        hole.addEllipse (c.x - 8.5f, c.y - 8.5f, 17, 17);
        Path shape (teeth);
        shape.addPath (hole);
        shape.setUsingNonZeroWinding (false);

        drawShadow (g, shape, 3, { 0, 2 }, 0.5f);
        g.setGradientFill (juce::ColourGradient (Colour (0xffe8eced), 0, 4, Colour (0xff9aa3a8), 0, 60, false));
        g.fillPath (shape);
    }

    void questionSign (Graphics& g)
    {
        // The disc is inset 6 pixels in the 64 square, room for its small shadow.
        const Rectangle<float> r (6, 6, 52, 52);
        Path disc;
        disc.addEllipse (r);
        drawShadow (g, disc, 3, { 0, 2 }, 0.5f);
        g.setGradientFill (juce::ColourGradient (palette::blue.brighter (0.3f), 0, 6, palette::blue.darker (0.25f), 0, 58, false));
        g.fillPath (disc);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.drawEllipse (r.reduced (1), 1.5f);
        // The glyph is lowered by one pixel.
        drawText (g, "?", r.translated (0, 1), juce::Justification::centred, 40, juce::Colours::white, 0.05f);
    }

    void downArrow (Graphics& g, Rectangle<float> area, Colour colour, bool pressed)
    {
        Path arrow;
        // The triangle is inset 18% of the width and 22% of the height. For 80 x 54 that is 14.4
        // and 11.88, so it is 51.2 wide and 30.24 tall. Pressed, it drops 2 pixels.
        const auto a = area.reduced (area.getWidth() * 0.18f, area.getHeight() * 0.22f).translated (0, pressed ? 2.0f : 0.0f);
        arrow.addTriangle (a.getX(), a.getY(), a.getRight(), a.getY(), a.getCentreX(), a.getBottom());
        const auto rounded = arrow.createPathWithRoundedCorners (3);

        // Without its shadow, the pressed arrow looks pushed flat into the panel.
        if (! pressed)
            drawShadow (g, rounded, 3, { 0, 2 }, 0.5f);

        // Pressed gives a darker top, so the gradient runs dark to dark instead of light to dark.
        const auto top = pressed ? colour.darker (0.25f) : colour.brighter (0.25f);
        g.setGradientFill (juce::ColourGradient (top, 0, a.getY(), colour.darker (0.2f), 0, a.getBottom(), false));
        g.fillPath (rounded);
    }

    void path (Graphics& g, bool twoBranch)
    {
        // Image components scale this into 156 x 104; lines are drawn thick enough for that.
        const float y = 104, stroke = 7;
        Path line;

        if (twoBranch)
        {
            line.startNewSubPath (0, y);
            line.lineTo (40, y);
            // The loop spans y 42 to 166, centred on 104. Its left and right sides meet the
            // lead-in at x 40 and the lead-out at x 272.
            line.addRoundedRectangle (40, 42, 232, 124, 18);
            line.startNewSubPath (272, y);
            line.lineTo (312, y);
        }
        else
        {
            line.startNewSubPath (0, y);
            line.lineTo (312, y);
        }

        const juce::PathStrokeType type (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        // There are three passes, each over the last: a 12-wide dark outline, the 7-wide green
        // line, then a 2-wide white highlight down its middle.
        g.strokePath (line, juce::PathStrokeType (stroke + 5, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (palette::green.withAlpha (0.9f));
        g.strokePath (line, type);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.strokePath (line, juce::PathStrokeType (2));
    }

    void junction (Graphics& g, bool twoStep)
    {
        Path line;

        if (twoStep)
        {
            // The chain split in two: each section ends at its own jack.
            line.startNewSubPath (0, 104);
            // The first section goes from the left edge up to y 60 and ends at x 52. The second
            // comes from the right edge down to y 148 and ends at x 26. Mitered joins keep the
            // corners square.
            line.lineTo (26, 104);
            line.lineTo (26, 60);
            line.lineTo (52, 60);
            line.startNewSubPath (78, 104);
            line.lineTo (52, 104);
            line.lineTo (52, 148);
            line.lineTo (26, 148);
        }
        else
        {
            line.startNewSubPath (0, 104);
            line.lineTo (78, 104);
        }

        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.strokePath (line, juce::PathStrokeType (12, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
        g.setColour (twoStep ? palette::blue.brighter (0.2f) : palette::green.withAlpha (0.9f));
        g.strokePath (line, juce::PathStrokeType (7, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.strokePath (line, juce::PathStrokeType (2));
    }

    void roundedFrame (Graphics& g)
    {
        // Drawn at its own size round the 64 x 72 reverb pedal: it marks the pedal as one
        // that opens its settings.
        const Rectangle<float> r (1.5f, 1.5f, 71, 75);
        // The half-pixel insets keep the 1.8-wide outline inside the 74 x 78 picture.
        g.setColour (palette::green.withAlpha (0.18f));
        g.fillRoundedRectangle (r, 9);
        g.setColour (palette::green);
        g.drawRoundedRectangle (r, 9, 1.8f);
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.drawRoundedRectangle (r.reduced (1.5f), 8, 0.6f);
    }

    void power (Graphics& g, bool on)
    {
        const Colour colour = on ? palette::blue : palette::grey;
        // An 18-pixel circle is offset half a pixel so its edge lands on pixel centres in the 19 x
        // 19 picture.
        const Rectangle<float> r (0.5f, 0.5f, 18, 18);
        g.setColour (on ? colour.withAlpha (0.25f) : juce::Colours::black.withAlpha (0.25f));
        g.fillEllipse (r);
        g.setColour (colour);
        g.drawEllipse (r.reduced (0.6f), 1.0f);

        Path symbol;
        // The arc from 35 to 325 degrees leaves a 70-degree gap at the top. The bar from y 3.6 to
        // 9.5 rises through it to form the power symbol.
        symbol.addCentredArc (9.5f, 10.0f, 5.0f, 5.0f, 0, juce::degreesToRadians (35.0f), juce::degreesToRadians (325.0f), true);
        symbol.startNewSubPath (9.5f, 3.6f);
        symbol.lineTo (9.5f, 9.5f);
        g.setColour (on ? colour.brighter (0.4f) : colour);
        g.strokePath (symbol, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void pedalboard (Graphics& g)
    {
        const Rectangle<float> all (0, 0, 1140, 440);

        // The board: an aluminium frame round a dark carpeted deck of four rails.
        g.setGradientFill (juce::ColourGradient (Colour (0xff4a555b), 0, 0, Colour (0xff23292d), 0, 440, false));
        g.fillRoundedRectangle (all, 16);
        brushed (g, all.reduced (4), 0.03f, 11);

        const Rectangle<float> deck (22, 26, 1096, 388);
        recess (g, deck, 10, Colour (0xff1c2124));

        for (int i = 0; i < 4; ++i)
        {
            // The rails are 76 high at a 94 pitch, starting 14 into the deck, so they sit at y 40,
            // 134, 228 and 322. The last ends at 398, 16 above the deck's bottom.
            const float y = deck.getY() + 14 + (float) i * 94;
            const Rectangle<float> rail (deck.getX() + 8, y, deck.getWidth() - 16, 76);
            g.setGradientFill (juce::ColourGradient (Colour (0xff2c3438), 0, rail.getY(), Colour (0xff171c1f), 0, rail.getBottom(), false));
            g.fillRoundedRectangle (rail, 5);

            // Hook-and-loop texture on each rail.
            juce::Random random (100 + i);
            for (int n = 0; n < 1400; ++n)
            {
                g.setColour (juce::Colours::white.withAlpha (0.02f + 0.04f * random.nextFloat()));
                g.fillRect (rail.getX() + random.nextFloat() * rail.getWidth(), rail.getY() + random.nextFloat() * rail.getHeight(),
                            1.0f, 1.0f);
            }

            g.setColour (juce::Colours::white.withAlpha (0.06f));
            g.fillRect (rail.getX() + 5, rail.getY(), rail.getWidth() - 10, 1.0f);
        }

        // A hairline of the product's green along the front lip.
        g.setColour (palette::green.withAlpha (0.35f));
        g.fillRect (40.0f, 425.0f, 1060.0f, 1.5f);

        // Screws sit 12 pixels in from each corner. With radius 6 they stay within the frame's
        // 16-pixel rounding.
        for (auto p : { juce::Point<float> (12, 12), { 1128, 12 }, { 12, 428 }, { 1128, 428 } })
            drawScrew (g, p, 6.0f);
    }
} // namespace

// Each name becomes the file name, and each size is checked against the drawn image before
// writing. The order here is the order of writing and of the contact sheet.
void addPanelPictures (Catalogue& catalogue)
{
    catalogue.add ("header_artwork", 1520, 320, header);
    catalogue.add ("logo_header", 400, 52, headerLogo);
    catalogue.add ("logo_about", 512, 512, aboutLogo);
    catalogue.add ("gear", 64, 64, gear);
    catalogue.add ("question_sign", 64, 64, questionSign);
    catalogue.add ("arrow_down", 80, 54, [] (Graphics& g) { downArrow (g, { 0, 0, 80, 54 }, palette::blue, false); });
    catalogue.add ("arrow_down_pressed", 80, 54, [] (Graphics& g) { downArrow (g, { 0, 0, 80, 54 }, palette::blue, true); });
    // The arrow's area starts 12 pixels down in the 76-high picture, leaving 12 clear above and
    // below it.
    catalogue.add ("arrow_small_grey", 60, 76, [] (Graphics& g) { downArrow (g, { 0, 12, 60, 52 }, palette::grey, false); });
    catalogue.add ("arrow_small_grey_pressed", 60, 76, [] (Graphics& g) { downArrow (g, { 0, 12, 60, 52 }, palette::grey, true); });
    catalogue.add ("path_straight", 312, 208, [] (Graphics& g) { path (g, false); });
    catalogue.add ("path_two_branch", 312, 208, [] (Graphics& g) { path (g, true); });
    catalogue.add ("junction_straight", 78, 208, [] (Graphics& g) { junction (g, false); });
    catalogue.add ("junction_two_step", 78, 208, [] (Graphics& g) { junction (g, true); });
    catalogue.add ("frame_rounded", 74, 78, roundedFrame);
    catalogue.add ("power_off", 19, 19, [] (Graphics& g) { power (g, false); });
    catalogue.add ("power_on", 19, 19, [] (Graphics& g) { power (g, true); });
    catalogue.add ("pedalboard", 1140, 440, pedalboard);
}
} // namespace art
