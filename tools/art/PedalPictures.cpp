// The pedals: for every effect type the editor's face, the lamp shown over it while the
// effect is on, and the small pedal of the main panel's signal chain.
//
// The editor lays its knob strips, an invisible footswitch button and the lit lamp over
// the face at fixed rectangles, so each face prints its wells, captions, lamp socket and
// footswitch exactly where those widgets land (positions are in the face's own pixels).
#include "ArtCommon.h"

#include <algorithm>
#include <cmath>

namespace art
{
namespace
{
    using Rect = juce::Rectangle<float>;
    using Point = juce::Point<float>;

    // Where drawCaption puts a knob's caption. Below and above print the word upper-cased at 10
    // px; left prints it as given at 16 px, which suits the single letters of the overdrive face.
    enum class Caption
    {
        below,
        above,
        left
    };

    struct KnobSpot
    {
        // Centre of the knob in the face's own pixels, the same point the editor centres its knob
        // strip on and the point the well is drawn around.
        float x, y;
        const char* caption;
        Caption where;
        float captionShift = 0.0f; // sideways, where a neighbouring knob leaves little room
    };

    // A print a face gets besides its knobs and title, chosen per layout; drawFace draws each at a
    // fixed rectangle of its own.
    enum class Extra
    {
        none,
        spring,
        hallModes
    };

    // Everything drawFace needs for one effect type. id must equal an EffectStyle id for layoutFor
    // to find it, and width and height are the face image's size. footswitch and lamp are where
    // the printed switch and socket go, so they must match where the editor places its button and
    // lamp.
    struct FaceLayout
    {
        const char* id;
        int width, height;
        // Diameter of the knob the editor lays on. The well radius, the scale, the caption
        // distance and clearOf's keep-out circle are all derived from it.
        float knobSize;
        std::vector<KnobSpot> knobs;
        // Its shape picks the switch drawn: wider than 1.2 times its height gives a treadle,
        // otherwise a round switch.
        Rect footswitch;
        // Its width and height are also the size of the separate lamp image that addPedalPictures
        // registers.
        juce::Rectangle<int> lamp;
        Rect titleArea;
        // Font height of the title; drawTitle derives the subtitle size and all vertical spacing
        // from it.
        float titleHeight;
        Extra extra = Extra::none;
    };

    const std::vector<FaceLayout>& faceLayouts()
    {
        using C = Caption;
        // Built once on the first call and kept for the program's life, so references into it stay
        // valid. Each entry gives id, image size, knob size, knobs, footswitch, lamp, title area
        // and title height, then optionally an extra.
        static const std::vector<FaceLayout> layouts {
            { "delay_0", 220, 370, 58, { { 53, 39, "repeat", C::below }, { 173, 39, "level", C::below }, { 115, 75, "time", C::below } }, { 20, 224, 180, 120 }, { 106, 15, 13, 13 }, { 10, 132, 200, 86 }, 34 },
            { "delay_1", 220, 370, 60, { { 78, 82, "time", C::above }, { 145, 82, "repeat", C::above }, { 112, 158, "level", C::below } }, { 74, 266, 65, 65 }, { 97, 217, 28, 28 }, { 10, 6, 200, 26 }, 22 },
            { "delay_2", 220, 370, 60, { { 61, 54, "repeat", C::below, -9 }, { 161, 54, "time", C::below, 7 }, { 111, 112, "level", C::below } }, { 77, 257, 65, 65 }, { 99, 174, 30, 30 }, { 10, 206, 200, 46 }, 22 },
            { "reverb_0", 220, 370, 60, { { 58, 54, "decay", C::below }, { 159, 54, "level", C::below } }, { 77, 257, 65, 65 }, { 99, 113, 28, 29 }, { 10, 148, 200, 62 }, 34, Extra::spring },
            { "reverb_1", 220, 370, 60, { { 59, 58, "decay", C::below }, { 160, 58, "level", C::below } }, { 77, 257, 65, 65 }, { 99, 127, 28, 29 }, { 10, 162, 200, 86 }, 34 },
            { "reverb_2", 220, 370, 68, { { 64, 67, "decay", C::above }, { 157, 67, "level", C::above } }, { 77, 257, 65, 65 }, { 99, 90, 30, 29 }, { 10, 120, 200, 46 }, 24, Extra::hallModes },
            { "reverb_3", 220, 370, 60, { { 60, 55, "mix", C::below }, { 160, 55, "shim", C::below } }, { 77, 254, 65, 65 }, { 101, 126, 28, 29 }, { 10, 160, 200, 86 }, 32 },
            { "chorus_0", 220, 370, 60, { { 58, 47, "level", C::below }, { 112, 77, "rate", C::below }, { 168, 47, "depth", C::below } }, { 20, 232, 184, 120 }, { 103, 18, 17, 17 }, { 10, 134, 200, 94 }, 34 },
            { "chorus_1", 220, 370, 48, { { 53, 59, "level", C::below }, { 112, 59, "rate", C::below }, { 168, 59, "depth", C::below } }, { 20, 223, 184, 120 }, { 106, 12, 12, 13 }, { 10, 110, 200, 108 }, 25 },
            { "chorus_2", 220, 370, 50, { { 74, 138, "level", C::below }, { 112, 54, "rate", C::below }, { 152, 138, "depth", C::below } }, { 82, 290, 55, 55 }, { 95, 245, 30, 30 }, { 10, 190, 200, 50 }, 23 },
            { "mod_0", 220, 370, 60, { { 63, 48, "rate", C::below }, { 160, 48, "depth", C::below } }, { 20, 223, 184, 120 }, { 106, 11, 13, 13 }, { 10, 104, 200, 114 }, 34 },
            { "mod_1", 220, 370, 75, { { 62, 67, "rate", C::above }, { 154, 67, "depth", C::above } }, { 79, 233, 55, 55 }, { 92, 109, 32, 33 }, { 10, 146, 200, 82 }, 32 },
            { "mod_2", 340, 340, 80, { { 103, 64, "rate", C::below }, { 246, 64, "depth", C::below } }, { 141, 266, 65, 65 }, { 159, 32, 34, 34 }, { 20, 134, 300, 124 }, 46 },
            { "overdrive", 220, 370, 70, { { 62, 58, "L", C::left }, { 159, 58, "D", C::left }, { 160, 137, "T", C::left } }, { 80, 286, 60, 60 }, { 149, 307, 32, 32 }, { 10, 180, 200, 98 }, 32 },
            { "distortion", 220, 370, 66, { { 53, 97, "gain", C::below }, { 110, 52, "tone", C::below }, { 171, 95, "level", C::below } }, { 82, 295, 60, 60 }, { 150, 307, 39, 41 }, { 10, 156, 200, 130 }, 31 },
        };
        return layouts;
    }

    const FaceLayout& layoutFor (const EffectStyle& style)
    {
        // Linear search by id; the table is small and each id appears once.
        for (const auto& layout : faceLayouts())
            if (juce::String (layout.id) == style.id)
                return layout;

        // An unknown id stops a debug build here. A release build falls back to the first layout,
        // so a face is still drawn, though its prints need not line up with the editor's widgets.
        jassertfalse;
        return faceLayouts().front();
    }

    juce::Colour contrastOn (juce::Colour c)
    {
        // Colour of the pointer line on a knob cap: ink on caps brighter than 0.55, paper on
        // darker ones.
        return c.getPerceivedBrightness() > 0.55f ? palette::ink : palette::paper;
    }

    // Dark faces get black shading, light ones a softer tint of their own colour, so the pale
    // enclosures do not turn muddy.
    juce::Colour shade (juce::Colour body, float amount)
    {
        // Above 0.6 perceived brightness the darkening is cut to 80 %, so shade (body, 0.8)
        // darkens a pale body by only 0.64.
        return body.getPerceivedBrightness() > 0.6f ? body.darker (amount * 0.8f) : body.darker (amount);
    }

    // --- the enclosure -------------------------------------------------------------------

    void drawEnclosure (juce::Graphics& g, const EffectStyle& style, Rect body, float radius, float shadowRadius,
                        int shadowDrop)
    {
        // One path serves the shadow, fill, sheen and outline, so all four line up exactly.
        juce::Path shape;
        shape.addRoundedRectangle (body, radius);
        // The shadow goes down first so the body covers its inner part and only the drop below the
        // box shows.
        drawShadow (g, shape, shadowRadius, { 0, shadowDrop }, 0.6f);

        g.setGradientFill (bodyGradient (style.body, body));
        g.fillPath (shape);

        // Powder-coated die-cast boxes catch a broad soft highlight from the top left.
        juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.13f), body.getX(), body.getY(),
                                    juce::Colours::white.withAlpha (0.0f), body.getX() + body.getWidth() * 0.7f,
                                    body.getY() + body.getHeight() * 0.4f, false);
        g.setGradientFill (sheen);
        g.fillPath (shape);

        // The rounded edge: lit along the top, falling into shade along the bottom.
        const float edgeWidth = juce::jmax (1.0f, radius * 0.16f);
        juce::Path bevel;
        // Inset by half the stroke plus 0.3 px so the bevel stays inside the outline drawn last. A
        // radius of 12 gives a 1.92 px edge and a 1.26 px inset; radius 6 gives the 1 px minimum.
        bevel.addRoundedRectangle (body.reduced (edgeWidth * 0.5f + 0.3f), radius - edgeWidth * 0.5f);
        juce::ColourGradient edge (juce::Colours::white.withAlpha (0.5f), 0.0f, body.getY(), juce::Colours::black.withAlpha (0.35f),
                                   0.0f, body.getBottom(), false);
        edge.addColour (0.08, juce::Colours::white.withAlpha (0.18f));
        edge.addColour (0.5, juce::Colours::white.withAlpha (0.06f));
        edge.addColour (0.92, juce::Colours::black.withAlpha (0.12f));
        g.setGradientFill (edge);
        g.strokePath (bevel, juce::PathStrokeType (edgeWidth));

        // Drawn last so the dark outline sits over the bevel and the sheen.
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.strokePath (shape, juce::PathStrokeType (1.0f));
    }

    // A recess around a knob with a printed scale from 7 to 5 o'clock, the knob's travel.
    void drawKnobWell (juce::Graphics& g, const EffectStyle& style, Point centre, float knobSize, const std::vector<Point>& neighbours)
    {
        // The recess reaches 4 px past the knob all round, so a 58 px knob gives r = 33.
        const float r = knobSize * 0.5f + 4.0f;
        const auto area = Rect (r * 2.0f, r * 2.0f).withCentre (centre);

        // Darker at the top and lighter at the bottom, which reads as a hollow lit from above.
        juce::ColourGradient well (shade (style.body, 0.8f), centre.x, area.getY(), shade (style.body, 0.3f), centre.x,
                                   area.getBottom(), false);
        g.setGradientFill (well);
        g.fillEllipse (area);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawEllipse (area.reduced (0.5f), 1.0f);

        juce::Path lip;
        // JUCE measures these angles clockwise from 12 o'clock. 0.55π to 1.45π therefore spans the
        // lower part of the rim through 6 o'clock, the far wall that catches the light.
        lip.addCentredArc (centre.x, centre.y, r + 0.7f, r + 0.7f, 0.0f, juce::MathConstants<float>::pi * 0.55f,
                           juce::MathConstants<float>::pi * 1.45f, true);
        g.setColour (juce::Colours::white.withAlpha (0.3f));
        g.strokePath (lip, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // Eleven dots 30° apart, from 210° through 360° to 510°. With x from the sine and y from
        // minus the cosine, 0° points straight up, so the dots run from 7 o'clock over the top to
        // 5 o'clock.
        for (int i = 0; i <= 10; ++i)
        {
            const float angle = juce::degreesToRadians (210.0f + 30.0f * (float) i);
            // The dots sit 3.6 px outside the recess edge.
            const float reach = r + 3.6f;
            const Point p (centre.x + reach * std::sin (angle), centre.y - reach * std::cos (angle));

            // Where two knobs crowd each other their scales would run into the other's well.
            if (std::any_of (neighbours.begin(), neighbours.end(), [&] (Point n) { return n.getDistanceFrom (p) < r + 2.0f; }))
                continue;

            // The two ends and the top of the scale (i = 0, 5 and 10) get larger, stronger dots.
            const bool major = i == 0 || i == 5 || i == 10;
            const float d = major ? 2.6f : 1.7f;
            g.setColour (style.legend.withAlpha (major ? 0.85f : 0.6f));
            g.fillEllipse (Rect (d, d).withCentre (p));
        }
    }

    // Distance from a knob's centre to its caption, 10 px past the knob's edge; a 60 px knob gives
    // 40. clearOf also uses it as the radius each knob keeps clear.
    float knobReach (float knobSize) { return knobSize * 0.5f + 10.0f; }

    void drawCaption (juce::Graphics& g, const EffectStyle& style, const KnobSpot& knob, float knobSize)
    {
        const float reach = knobReach (knobSize);
        // captionShift moves only the caption; the well stays on the knob's centre.
        const Point c (knob.x + knob.captionShift, knob.y);

        switch (knob.where)
        {
            case Caption::below:
                // An 80 by 12 px box centred on the knob, its top edge reach below the centre.
                drawText (g, juce::String (knob.caption).toUpperCase(), { c.x - 40.0f, c.y + reach, 80.0f, 12.0f },
                          juce::Justification::centred, 10.0f, style.legend, 0.05f, 1.0f);
                break;
            case Caption::above:
                // The 12 px box is placed so its bottom edge ends 1 px nearer the centre than
                // reach.
                drawText (g, juce::String (knob.caption).toUpperCase(), { c.x - 40.0f, c.y - reach - 11.0f, 80.0f, 12.0f },
                          juce::Justification::centred, 10.0f, style.legend, 0.05f, 1.0f);
                break;
            case Caption::left:
                // A 16 by 18 px box whose right edge lies 2 px nearer the centre than reach,
                // vertically centred on the knob.
                drawText (g, knob.caption, { c.x - reach - 14.0f, c.y - 9.0f, 16.0f, 18.0f }, juce::Justification::centred,
                          16.0f, style.legend, 0.06f);
                break;
        }
    }

    // The long footswitches are a hinged treadle you stamp on, rubber-topped and ribbed.
    void drawTreadle (juce::Graphics& g, const EffectStyle& style, Rect area)
    {
        juce::Path plate;
        plate.addRoundedRectangle (area, 10.0f);
        // The plate casts a larger, deeper shadow than the enclosure: radius 7 and a 4 px drop.
        drawShadow (g, plate, 7.0f, { 0, 4 }, 0.65f);

        g.setGradientFill (bodyGradient (style.body, area, 0.28f, 0.3f));
        g.fillPath (plate);

        juce::Path rim;
        rim.addRoundedRectangle (area.reduced (1.0f), 9.0f);
        juce::ColourGradient rimLight (juce::Colours::white.withAlpha (0.55f), 0.0f, area.getY(),
                                       juce::Colours::black.withAlpha (0.4f), 0.0f, area.getBottom(), false);
        rimLight.addColour (0.15, juce::Colours::white.withAlpha (0.1f));
        g.setGradientFill (rimLight);
        g.strokePath (rim, juce::PathStrokeType (1.6f));
        g.setColour (juce::Colours::black.withAlpha (0.65f));
        g.strokePath (plate, juce::PathStrokeType (1.0f));

        // The hinge runs along the top edge.
        const float hingeY = area.getY() + 9.0f;
        // A 1.2 px dark groove with a 0.8 px light line under it, inset 8 px at each end, reads as
        // the hinge.
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRect (Rect (area.getX() + 8.0f, hingeY, area.getWidth() - 16.0f, 1.2f));
        g.setColour (juce::Colours::white.withAlpha (0.3f));
        g.fillRect (Rect (area.getX() + 8.0f, hingeY + 1.2f, area.getWidth() - 16.0f, 0.8f));

        // The rubber pad starts 8 px under the hinge, ends 12 px above the plate's bottom and is
        // inset 12 px at each side.
        const auto pad = Rect (area.getX() + 12.0f, hingeY + 8.0f, area.getWidth() - 24.0f, area.getBottom() - hingeY - 20.0f);
        juce::Path rubber;
        rubber.addRoundedRectangle (pad, 6.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff34383c), 0.0f, pad.getY(), juce::Colour (0xff16181a), 0.0f,
                                                 pad.getBottom(), false));
        g.fillPath (rubber);

        {
            // The saved state restores the clip when the block ends, so the pad's outline and lip
            // afterwards are not clipped to the pad.
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (rubber);

            // One rib every 7 px, starting 7 px below the pad's top and stopping 4 px short of its
            // bottom. Each rib is a dark line with a faint light line directly under it.
            for (float y = pad.getY() + 7.0f; y < pad.getBottom() - 4.0f; y += 7.0f)
            {
                g.setColour (juce::Colours::black.withAlpha (0.55f));
                g.fillRect (Rect (pad.getX() + 6.0f, y, pad.getWidth() - 12.0f, 1.4f));
                g.setColour (juce::Colours::white.withAlpha (0.09f));
                g.fillRect (Rect (pad.getX() + 6.0f, y + 1.4f, pad.getWidth() - 12.0f, 1.0f));
            }
        }

        // The outline and inner lip come after the ribs so they cover the rib ends.
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.strokePath (rubber, juce::PathStrokeType (1.0f));
        juce::Path padLip;
        padLip.addRoundedRectangle (pad.reduced (1.2f), 5.0f);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.strokePath (padLip, juce::PathStrokeType (0.8f));
    }

    // A round switch sits in a small chrome ring bolted to the box.
    void drawRoundSwitch (juce::Graphics& g, const EffectStyle& style, Rect area)
    {
        // The seat is a circle on the shorter side plus 8 px, so a 65 px switch gets a 73 px ring
        // centred on the switch area.
        const float d = juce::jmin (area.getWidth(), area.getHeight());
        const auto seat = Rect (d + 8.0f, d + 8.0f).withCentre (area.getCentre());
        g.setGradientFill (juce::ColourGradient (shade (style.body, 0.7f), 0.0f, seat.getY(), shade (style.body, 0.2f), 0.0f,
                                                 seat.getBottom(), false));
        g.fillEllipse (seat);
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.drawEllipse (seat.reduced (0.5f), 1.0f);
        // The switch itself is drawn over the seat, into the switch's own area.
        drawFootswitch (g, area);
    }

    // A jack nut on the enclosure's side at height y, with its label turned to run along that
    // side.
    void drawJack (juce::Graphics& g, const EffectStyle& style, Rect body, float y, bool rightSide)
    {
        const float edge = rightSide ? body.getRight() : body.getX();
        // Centred on the body's edge, so half of the 7 px nut sticks out past the enclosure.
        const auto nut = Rect (7.0f, 15.0f).withCentre ({ edge, y });
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe3e6e8), nut.getX(), nut.getY(), juce::Colour (0xff5f656a),
                                                 nut.getRight(), nut.getBottom(), false));
        g.fillRoundedRectangle (nut, 2.0f);
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawRoundedRectangle (nut, 2.0f, 0.7f);

        // The label's centre sits 8 px inside the edge.
        const float x = rightSide ? edge - 8.0f : edge + 8.0f;
        // The saved state undoes the rotation when the function returns.
        juce::Graphics::ScopedSaveState turned (g);
        // A quarter turn clockwise on the right and anticlockwise on the left, about the label's
        // centre, so both labels have their tops towards the outside of the box.
        g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi * (rightSide ? 1.0f : -1.0f), x, y));
        drawText (g, rightSide ? "INPUT" : "OUTPUT", Rect (44.0f, 9.0f).withCentre ({ x, y }), juce::Justification::centred,
                  7.5f, style.legend.withAlpha (0.8f), 0.04f, 0.8f);
    }

    void drawTitle (juce::Graphics& g, const EffectStyle& style, Rect area, float height)
    {
        juce::String title (style.title);
        // A title wider than the area less 8 px is split at its last space, but only if it has
        // one. A single long word stays on one line as it is.
        const bool twoLines = font (height).getStringWidthFloat (title) > area.getWidth() - 8.0f && title.contains (" ");

        if (twoLines)
            title = title.upToLastOccurrenceOf (" ", false, false) + "\n" + title.fromLastOccurrenceOf (" ", false, false);

        const juce::String subtitle = juce::String (style.subtitle).toUpperCase();
        // The title block is 1.15 heights for one line and 2.1 for two.
        const float titleBlock = height * (twoLines ? 2.1f : 1.15f);
        // Clamped to 10..15: height 34 gives 13.6, and height 22 gives 8.8, raised to 10.
        const float subHeight = juce::jlimit (10.0f, 15.0f, height * 0.4f);
        // The subtitle needs 1.6 of its heights under the title block. delay_0 (height 34, area
        // 86) needs 39.1 + 21.76 = 60.86 and fits; split over two lines it would need 71.4 + 21.76
        // = 93.16, and the subtitle would be dropped.
        const bool roomBelow = area.getHeight() >= titleBlock + subHeight * 1.6f;
        const float total = roomBelow ? titleBlock + subHeight * 1.6f : titleBlock;
        // Title and subtitle together, or the title alone, are centred vertically in the area.
        float y = area.getCentreY() - total * 0.5f;

        drawText (g, title, { area.getX(), y, area.getWidth(), titleBlock }, juce::Justification::centred, height, style.legend,
                  0.045f, height * 0.02f);
        if (! roomBelow)
            return;

        // A gap of 0.3 subtitle heights is left under the title.
        y += titleBlock + subHeight * 0.3f;

        const float tracking = subHeight * 0.16f;
        // Estimated printed width: the font's width plus the tracking added after each character.
        const float textWidth = subtitle.isEmpty() ? 0.0f
                                                   : font (subHeight).getStringWidthFloat (subtitle) + tracking * (float) subtitle.length();
        const float cx = area.getCentreX(), cy = y + subHeight * 0.55f;
        // The rules start 7 px clear of the text on either side.
        const float ruleGap = subtitle.isEmpty() ? 0.0f : textWidth * 0.5f + 7.0f;
        // Each rule is at most 24 px and shrinks to stay 4 px off the area's side. With no
        // subtitle, a single 56 px rule is centred instead.
        const float ruleLength = subtitle.isEmpty() ? 28.0f : juce::jmin (24.0f, area.getWidth() * 0.5f - ruleGap - 4.0f);

        g.setColour (style.legend.withAlpha (0.7f));

        if (subtitle.isEmpty())
        {
            g.fillRoundedRectangle (Rect (ruleLength * 2.0f, 1.6f).withCentre ({ cx, cy }), 0.8f);
            return;
        }

        // When 6 px or less is left per rule, only the text is drawn.
        if (ruleLength > 6.0f)
        {
            g.fillRoundedRectangle (Rect (cx - ruleGap - ruleLength, cy - 0.7f, ruleLength, 1.4f), 0.7f);
            g.fillRoundedRectangle (Rect (cx + ruleGap, cy - 0.7f, ruleLength, 1.4f), 0.7f);
        }

        drawText (g, subtitle, { area.getX(), y, area.getWidth(), subHeight * 1.2f }, juce::Justification::centred, subHeight,
                  style.legend, 0.04f, tracking);
    }

    // A coil under the name, since a real spring tank is what this type imitates.
    void drawSpring (juce::Graphics& g, const EffectStyle& style, Rect area)
    {
        juce::Path coil;
        const int turns = 11;
        // A 132 px area gives a loop every 12 px, each 18 px wide (radius 0.75 steps), so
        // neighbours overlap and read as one coil.
        const float step = area.getWidth() / (float) turns;
        const float top = area.getY(), bottom = area.getBottom();

        for (int i = 0; i < turns; ++i)
        {
            const float x = area.getX() + step * (float) i;
            juce::Path loop;
            // A full ellipse per loop, centred half a step into its slot and as tall as the area.
            loop.addCentredArc (x + step * 0.5f, area.getCentreY(), step * 0.75f, (bottom - top) * 0.5f, 0.0f, 0.0f,
                                juce::MathConstants<float>::twoPi, true);
            coil.addPath (loop);
        }

        g.setColour (style.legend.withAlpha (0.75f));
        g.strokePath (coil, juce::PathStrokeType (1.2f));

        // End posts stand 2 to 6 px outside each end of the coil and reach 2 px above and below
        // the loops.
        for (const float x : { area.getX() - 6.0f, area.getRight() + 2.0f })
            g.fillRoundedRectangle ({ x, top - 2.0f, 4.0f, bottom - top + 4.0f }, 1.5f);
    }

    void drawHallModes (juce::Graphics& g, const EffectStyle& style, Rect area)
    {
        static const char* const names[] = { "Small Hall", "Large Hall", "Vocal Hall", "Drum Hall" };
        // A 2 by 2 grid; the 188 by 34 area drawFace passes gives 94 by 17 px cells.
        const float cellWidth = area.getWidth() * 0.5f, cellHeight = area.getHeight() * 0.5f;

        for (int i = 0; i < 4; ++i)
        {
            // i % 2 picks the column and i / 2 the row, so the first two names form the top row.
            const auto cell = Rect (area.getX() + cellWidth * (float) (i % 2), area.getY() + cellHeight * (float) (i / 2), cellWidth,
                                    cellHeight);
            // Printed marks, flat in the legend's ink: the unit has no hall mode for them
            // to show, and a lamp socket would look like something to switch.
            const auto mark = Rect (6.0f, 6.0f).withCentre ({ cell.getX() + 10.0f, cell.getCentreY() });
            g.setColour (style.legend.withAlpha (0.7f));
            g.drawEllipse (mark, 1.0f);
            // The name starts 19 px into the cell, clear of the 6 px mark centred 10 px in.
            drawText (g, names[i], cell.withTrimmedLeft (19.0f), juce::Justification::centredLeft, 10.0f, style.legend, 0.04f, 0.3f);
        }
    }

    // How the two reverbs of this type are wired: the signal splits, runs through both and
    // joins again. Drawn right to left like the jacks, input on the right.
    void drawRoutingLegend (juce::Graphics& g, const EffectStyle& style, Rect area)
    {
        const auto ink = style.legend.withAlpha (0.85f);
        // With the area drawFace passes (18, 207, 184 by 40), yA is 219, yB 237 and yMid 228. xIn
        // is 182, xSplit 168, xJoin 58 and xOut 44, so the boxes centre at x 113.
        const float yA = area.getY() + area.getHeight() * 0.3f, yB = area.getY() + area.getHeight() * 0.75f;
        const float yMid = (yA + yB) * 0.5f;
        const float xIn = area.getRight() - 20.0f, xOut = area.getX() + 26.0f;
        const float xSplit = xIn - 14.0f, xJoin = xOut + 14.0f;
        const float boxWidth = 58.0f, boxHeight = 13.0f;

        drawText (g, "IN", { xIn + 1.0f, yMid - 6.0f, 20.0f, 12.0f }, juce::Justification::centredLeft, 8.5f, ink, 0.05f, 0.5f);
        drawText (g, "OUT", { area.getX(), yMid - 6.0f, 25.0f, 12.0f }, juce::Justification::centredRight, 8.5f, ink, 0.05f, 0.5f);

        juce::Path wires;
        // Each segment starts its own sub-path, so no stray line joins one piece to the next.
        wires.startNewSubPath (xIn, yMid);
        wires.lineTo (xSplit, yMid);
        wires.startNewSubPath (xSplit, yA);
        wires.lineTo (xSplit, yB);
        wires.startNewSubPath (xJoin, yA);
        wires.lineTo (xJoin, yB);
        wires.startNewSubPath (xJoin, yMid);
        wires.lineTo (xOut, yMid);

        for (const float y : { yA, yB })
        {
            wires.startNewSubPath (xSplit, y);
            wires.lineTo (xJoin, y);
        }

        g.setColour (ink);
        // Square caps extend each end by half the stroke, closing the corners where branches meet
        // the vertical bars.
        g.strokePath (wires, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));

        juce::Path arrow;
        // The arrowhead points left at xOut, the way the signal runs from the input on the right.
        arrow.addTriangle (xOut, yMid, xOut + 5.0f, yMid - 3.0f, xOut + 5.0f, yMid + 3.0f);
        g.fillPath (arrow);

        const char* const labels[] = { "HALL A", "HALL B" };
        int index = 0;

        for (const float y : { yA, yB })
        {
            // Each box is centred between split and join on its own branch and covers the wire
            // beneath it.
            const auto box = Rect (boxWidth, boxHeight).withCentre ({ (xSplit + xJoin) * 0.5f, y });
            g.setColour (shade (style.body, 0.45f));
            g.fillRoundedRectangle (box, 3.0f);
            g.setColour (ink);
            g.drawRoundedRectangle (box, 3.0f, 1.0f);
            drawText (g, labels[index++], box, juce::Justification::centred, 8.5f, style.legend, 0.05f, 0.6f);
        }
    }

    // True when a circle of this radius at p stays outside every knob's caption reach and keeps 3
    // px off the footswitch and lamp. drawFace uses it to leave out screws that would land on a
    // widget.
    bool clearOf (Point p, float radius, const FaceLayout& layout)
    {
        for (const auto& knob : layout.knobs)
            if (p.getDistanceFrom ({ knob.x, knob.y }) < knobReach (layout.knobSize) + radius)
                return false;

        return ! layout.footswitch.expanded (radius + 3.0f).contains (p) && ! layout.lamp.toFloat().expanded (radius + 3.0f).contains (p);
    }

    void drawFace (juce::Graphics& g, const EffectStyle& style)
    {
        const auto& layout = layoutFor (style);
        const auto w = (float) layout.width, h = (float) layout.height;
        // The enclosure is inset 4 px at the sides, 3 at the top and 7 at the bottom, leaving room
        // for the shadow's downward drop.
        const auto body = Rect (4.0f, 3.0f, w - 8.0f, h - 10.0f);

        drawEnclosure (g, style, body, 12.0f, 7.0f, 3);

        for (const auto corner : { body.getTopLeft(), body.getTopRight(), body.getBottomLeft(), body.getBottomRight() })
        {
            // Each screw sits 11 px in from its corner in both directions. On a 220 by 370 face,
            // body starts at 4, 3, so the top-left screw lands at 15, 14.
            const auto p = corner + Point (corner.x < w * 0.5f ? 11.0f : -11.0f, corner.y < h * 0.5f ? 11.0f : -11.0f);

            if (clearOf (p, 4.0f, layout))
                drawScrew (g, p, 3.6f);
        }

        // Beside a treadle there is no room for the jack legends, so they move up above it.
        const bool treadle = layout.footswitch.getWidth() > layout.footswitch.getHeight() * 1.2f;
        // delay_0's 180 by 120 switch is a treadle, so its jacks sit at y 200. delay_1's 65 px
        // square switch is round, so they sit at its centre, 298.5.
        const float jackY = treadle ? layout.footswitch.getY() - 24.0f : layout.footswitch.getCentreY();
        drawJack (g, style, body, jackY, false);
        drawJack (g, style, body, jackY, true);

        for (const auto& knob : layout.knobs)
        {
            std::vector<Point> neighbours;

            // The other knobs are found by address, so two entries at the same spot would still
            // see each other.
            for (const auto& other : layout.knobs)
                if (&other != &knob)
                    neighbours.push_back ({ other.x, other.y });

            // Each well is followed at once by its own caption, so a later well can paint over an
            // earlier knob's caption where they meet.
            drawKnobWell (g, style, { knob.x, knob.y }, layout.knobSize, neighbours);
            drawCaption (g, style, knob, layout.knobSize);
        }

        drawTitle (g, style, layout.titleArea, layout.titleHeight);

        if (layout.extra == Extra::spring)
            drawSpring (g, style, { 44.0f, 214.0f, 132.0f, 16.0f });

        if (layout.extra == Extra::hallModes)
        {
            drawHallModes (g, style, { 18.0f, 169.0f, 188.0f, 34.0f });
            drawRoutingLegend (g, style, { 18.0f, 207.0f, 184.0f, 40.0f });
        }

        // The lamp socket is printed at the rectangle where the editor lays the lit lamp image.
        const auto lamp = layout.lamp.toFloat();
        drawLampSocket (g, lamp);

        // The footswitch comes last, so its shadow falls over any print under it.
        if (treadle)
            drawTreadle (g, style, layout.footswitch);
        else
            drawRoundSwitch (g, style, layout.footswitch);
    }

    // The lamp over the face's socket: a second, wider bloom tints the socket's chrome ring so
    // the light reads as on even where the lamp is only a few pixels across.
    void drawLed (juce::Graphics& g, Rect area)
    {
        const float d = juce::jmin (area.getWidth(), area.getHeight());
        // A square on the shorter side, centred, so a 28 by 29 lamp gives a 28 px circle.
        const auto r = Rect (d, d).withCentre (area.getCentre());
        // Radial from the centre out to the right edge of r, fading to clear, with 45 % alpha at
        // 70 % of the radius.
        juce::ColourGradient bloom (palette::ledRed.withAlpha (0.7f), r.getCentreX(), r.getCentreY(), palette::ledRed.withAlpha (0.0f),
                                    r.getRight(), r.getCentreY(), true);
        bloom.addColour (0.7, palette::ledRed.withAlpha (0.45f));
        g.setGradientFill (bloom);
        g.fillEllipse (r);
        drawLitLamp (g, area, palette::ledRed);

        // A hot core, so at a glance it is a light and not a red bead.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x90ffc8b8), r.getCentreX(), r.getCentreY(),
                                                 palette::ledRed.brighter (0.3f).withAlpha (0.0f), r.getCentreX() + d * 0.34f,
                                                 r.getCentreY(), true));
        // Reducing by 0.16 d on each side leaves a 0.68 d circle, radius 0.34 d, exactly where the
        // core's gradient reaches clear.
        g.fillEllipse (r.reduced (d * 0.16f));
    }

    // --- the small pedal of the signal chain ---------------------------------------------

    void drawChainKnob (juce::Graphics& g, const EffectStyle& style, Point centre, float radius, float pointerDegrees)
    {
        // A dark ring 1.5 px wider all round than the cap.
        const auto well = Rect (radius * 2.0f + 3.0f, radius * 2.0f + 3.0f).withCentre (centre);
        g.setColour (shade (style.body, 0.7f));
        g.fillEllipse (well);

        const auto cap = Rect (radius * 2.0f, radius * 2.0f).withCentre (centre);
        juce::Path round;
        round.addEllipse (cap);
        drawShadow (g, round, 2.0f, { 0, 1 }, 0.6f);
        g.setGradientFill (juce::ColourGradient (style.cap.brighter (0.45f), cap.getX(), cap.getY(), style.cap.darker (0.35f),
                                                 cap.getRight(), cap.getBottom(), false));
        g.fillEllipse (cap);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawEllipse (cap, 0.7f);

        // Degrees clockwise from 12 o'clock, as on the face's scale: -60 points towards 10 o'clock
        // and 45 points between 1 and 2.
        const float angle = juce::degreesToRadians (pointerDegrees);
        // The pointer runs from 20 % to 80 % of the radius, leaving the centre and the rim bare.
        const Point tip (centre.x + radius * 0.8f * std::sin (angle), centre.y - radius * 0.8f * std::cos (angle));
        const Point root (centre.x + radius * 0.2f * std::sin (angle), centre.y - radius * 0.2f * std::cos (angle));
        g.setColour (contrastOn (style.cap));
        g.drawLine ({ root, tip }, 1.3f);
    }

    void drawChainPedal (juce::Graphics& g, const EffectStyle& style, int width, int height)
    {
        const auto w = (float) width, h = (float) height;
        // A 64 by 72 image gives a 60 by 66.5 body at 2, 1.5.
        const auto body = Rect (2.0f, 1.5f, w - 4.0f, h - 5.5f);
        drawEnclosure (g, style, body, 6.0f, 3.0f, 2);

        const float knobY = body.getY() + 11.5f;
        // The two knobs sit at a quarter and three quarters of the body's width, 11.5 px below its
        // top.
        drawChainKnob (g, style, { body.getX() + body.getWidth() * 0.25f, knobY }, 6.0f, -60.0f);
        drawChainKnob (g, style, { body.getRight() - body.getWidth() * 0.25f, knobY }, 6.0f, 45.0f);
        // A 5 px lamp socket centred between the knobs, 7 px below the body's top.
        drawLampSocket (g, Rect (5.0f, 5.0f).withCentre ({ w * 0.5f, body.getY() + 7.0f }));

        juce::String name (style.name);
        // A 24 px tall box starting 21 px under the body's top, with 2 px margins at each side.
        const auto nameArea = Rect (body.getX() + 2.0f, body.getY() + 21.0f, body.getWidth() - 4.0f, 24.0f);
        float textHeight = 10.0f;

        // Squeezed letters stop being readable at this size long before they stop fitting.
        if (font (textHeight).getStringWidthFloat (name) > nameArea.getWidth() * 0.92f && name.contains (" "))
        {
            // Split at the last space; the smaller 9.5 px height lets both lines fit the 24 px
            // box. A name with no space stays on one line.
            name = name.upToLastOccurrenceOf (" ", false, false) + "\n" + name.fromLastOccurrenceOf (" ", false, false);
            textHeight = 9.5f;
        }

        drawText (g, name, nameArea, juce::Justification::centred, textHeight, style.legend, 0.045f);

        // A 17 px footswitch centred 11.5 px above the body's bottom.
        drawFootswitch (g, Rect (17.0f, 17.0f).withCentre ({ w * 0.5f, body.getBottom() - 11.5f }));
    }
} // namespace

void addPedalPictures (Catalogue& catalogue)
{
    // For each effect style, three pictures are registered under a prefix plus the style's id: the
    // face at its layout's size, the lit lamp at the lamp rectangle's size and the 72 px tall
    // chain pedal.
    for (const auto& style : effectStyles())
    {
        const auto& layout = layoutFor (style);
        const juce::String id (style.id);

        // The style is captured by reference, so it must still exist whenever the catalogue calls
        // this to draw.
        catalogue.add ("face_" + id, layout.width, layout.height, [&style] (juce::Graphics& g) { drawFace (g, style); });

        catalogue.add ("led_" + id, layout.lamp.getWidth(), layout.lamp.getHeight(),
                       [&layout] (juce::Graphics& g) { drawLed (g, layout.lamp.withZeroOrigin().toFloat()); });

        // Chain pedals whose id starts with mod_ are 62 px wide; all others are 64 px.
        const int chainWidth = id.startsWith ("mod_") ? 62 : 64;
        catalogue.add ("chain_" + id, chainWidth, 72,
                       [&style, chainWidth] (juce::Graphics& g) { drawChainPedal (g, style, chainWidth, 72); });
    }
}
} // namespace art
