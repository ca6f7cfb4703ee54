#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

/**
    The editor's design, described once: the size every screen is laid out in (the
    window scales it), the palette, the type sizes, and how layout fractions become
    whole pixels.
*/
namespace Design
{
/** The design size of the main window and of the overlays drawn over it. */
constexpr int width = 1140;
constexpr int height = 680;

/**
    The palette as look-and-feel colour ids. Components ask for a role, never for a
    number: every look the editor installs carries these (applyPalette), so a look
    that sets one recolours that role on every screen at once.
*/
enum ColourIds
{
    accentColourId = 0x0f5a0001, // what is on, chosen or focused
    mutedColourId,               // text of what is off or secondary
    captionColourId,             // captions and values on the dark panels
    dialogTextColourId,          // text on the settings and dialog pages
    washColourId,                // the light wash of a pressed or chosen button
    shadeColourId,               // the dimming over the main panel behind an overlay
    panelColourId,               // the main panel's and the settings pages' ground
    windowColourId,              // the ground of the dialog windows and lists
    highlightColourId,           // the current preset, outlines and highlights
    editingColourId,             // a label's ground while its text is edited
    warningColourId,             // a problem the user should notice
    listTextColourId             // entries of the preset and shortcut lists
};

/** What each role is in the editor's own look. */
inline juce::Colour defaultColour (int id)
{
    switch (id)
    {
        case accentColourId:
            return juce::Colour (0xff50e3c2);
        case mutedColourId:
            return juce::Colour (0xff9b9b9b);
        case captionColourId:
            return juce::Colour (0xfffdfdfd);
        case dialogTextColourId:
            return juce::Colour (0xfffffffe);
        case washColourId:
            return juce::Colour (0x30ffffff);
        case shadeColourId:
            return juce::Colour (0x64000000);
        case panelColourId:
            return juce::Colour (0xff323e44);
        case windowColourId:
            return juce::Colour (0xff0e345a);
        case highlightColourId:
            return juce::Colour (0xff037aff);
        case editingColourId:
            return juce::Colour (0xff81c4f7);
        case warningColourId:
            return juce::Colour (0xffffa03f);
        case listTextColourId:
            return juce::Colour (0xffe6e6e6);
        default:
            break;
    }

    jassertfalse; // not a role of the palette
    return juce::Colours::black;
}

/** Gives a look the editor's palette; a role it sets already keeps its colour. */
inline void applyPalette (juce::LookAndFeel& look)
{
    for (int id = accentColourId; id <= listTextColourId; ++id)
        if (! look.isColourSpecified (id))
            look.setColour (id, defaultColour (id));
}

/** The colour of a role as the component is drawn: its own, its look's, or the
    palette's when neither sets it (a component drawn outside the editor's window). */
inline juce::Colour colour (const juce::Component& c, int id)
{
    if (c.isColourSpecified (id) || c.getLookAndFeel().isColourSpecified (id))
        return c.findColour (id);

    return defaultColour (id);
}

/** A name as the dialogs quote it: “name”. */
inline juce::String quoted (const juce::String& text)
{
    return juce::String::fromUTF8 ("\xe2\x80\x9c") + text + juce::String::fromUTF8 ("\xe2\x80\x9d");
}

/** The ground of a row of the editor's tables: chosen, marked (a difference, a
    problem) or every other one a shade lighter. */
inline void paintTableRow (juce::Graphics& g, const juce::Component& c, int row, bool selected,
                           juce::Colour mark = juce::Colours::transparentBlack)
{
    if (selected)
        g.fillAll (colour (c, accentColourId).withAlpha (0.3f));
    else if (! mark.isTransparent())
        g.fillAll (mark);
    else if (row % 2 != 0)
        g.fillAll (juce::Colours::white.withAlpha (0.03f));
}

/** The editor's typeface (Play, embedded with the pictures); nullptr in a build
    without them, where the framework's font stands in. */
juce::Typeface::Ptr typeface();

/** The type sizes of the panels, in design pixels. */
namespace Type
{
    constexpr float caption = 15.0f;
    constexpr float small = 12.0f;
    constexpr float title = 23.1f;
} // namespace Type

/** Nearest integer, halves to the even neighbour, as the layout fractions are rounded. */
inline int roundHalfEven (double v)
{
    return (int) std::nearbyint (v);
}

/** The design's pixels on a component laid out at another size: at the design size
    every value comes out as it is written. */
struct Scale
{
    explicit Scale (const juce::Component& c)
        : sx (c.getWidth() / (double) width),
          sy (c.getHeight() / (double) height)
    {
    }

    int x (double designX) const { return roundHalfEven (designX * sx); }
    int y (double designY) const { return roundHalfEven (designY * sy); }

    double sx, sy;
};
} // namespace Design
