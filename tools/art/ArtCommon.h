// The artwork generator's shared vocabulary: the catalogue every picture is entered in,
// the palette, the effect types with their colours, and drawing helpers.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace art
{
/** One picture: its file name (without ".png") and how to make it. */
struct Picture
{
    juce::String name;
    int width = 0, height = 0;
    std::function<juce::Image()> make;
};

class Catalogue
{
public:
    /** A picture drawn into a transparent ARGB image of the given size. */
    void add (const juce::String& name, int width, int height, std::function<void (juce::Graphics&)> draw);

    /** A picture made whole by its own code (film strips). */
    void addImage (const juce::String& name, int width, int height, std::function<juce::Image()> make);

    const std::vector<Picture>& all() const { return pictures; }

private:
    std::vector<Picture> pictures;
};

namespace palette
{
    const juce::Colour background { 0xff323e44 };
    const juce::Colour green { 0xff50e3c2 };
    const juce::Colour blue { 0xff037aff };
    const juce::Colour grey { 0xff9b9b9b };
    const juce::Colour ink { 0xff1b2226 };   // darkest panel tone
    const juce::Colour paper { 0xfff4f1ea }; // printed legends on dark faces
    const juce::Colour ledRed { 0xffff3b30 };
} // namespace palette

/** One effect type: where its pictures are named, what is printed on them, its colours. */
struct EffectStyle
{
    const char* id;       // "delay_0" ... as in face_delay_0, led_delay_0, knob_delay_0, chain_delay_0
    const char* block;    // "Delay", "Reverb", "Chorus", "Modulation", "Overdrive", "Distortion"
    const char* name;     // the type name printed on its faces ("BBD delay", "Tape Echo", ...)
    const char* title;    // large title of the editor face
    const char* subtitle; // small line under it, may be empty
    juce::Colour body;    // the enclosure's colour
    juce::Colour legend;  // printed text and markings on the body
    juce::Colour cap;     // the knob cap's colour
};

/** The fifteen types in the order delay 0-2, reverb 0-3, chorus 0-2, modulation 0-2,
    overdrive, distortion. */
const std::vector<EffectStyle>& effectStyles();

/** Play Regular, the embedded typeface, at a height. */
juce::Font font (float height);

/**
    Text set from the glyph outlines so it looks the same on every machine; `weight`
    thickens the strokes (0 regular, about 0.04 of the height reads as bold) and
    `tracking` adds space between letters in pixels.
*/
void drawText (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area, juce::Justification,
               float height, juce::Colour, float weight = 0.0f, float tracking = 0.0f);

/** A soft shadow of a shape, offset down and to the right. */
void drawShadow (juce::Graphics&, const juce::Path& shape, float radius, juce::Point<int> offset, float alpha = 0.55f);

/** A vertical gradient from a lighter to a darker shade of the colour. */
juce::ColourGradient bodyGradient (juce::Colour, juce::Rectangle<float> area, float lighten = 0.18f, float darken = 0.22f);

/** A cross-head screw of the given radius. */
void drawScrew (juce::Graphics&, juce::Point<float> centre, float radius);

/** A round metal footswitch filling `area` (the largest circle inside it). */
void drawFootswitch (juce::Graphics&, juce::Rectangle<float> area);

/** An unlit lamp socket filling `area`. */
void drawLampSocket (juce::Graphics&, juce::Rectangle<float> area);

/** A lit lamp filling `area`, glowing in `colour`. */
void drawLitLamp (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);

// Picture groups, each in its own file.
void addPedalPictures (Catalogue&); // editor faces, LEDs, signal-chain pedals
void addKnobPictures (Catalogue&);  // film strips
void addPanelPictures (Catalogue&); // header, logos, buttons, paths, frame, switches, pedalboard
} // namespace art
