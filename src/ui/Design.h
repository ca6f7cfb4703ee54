#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/**
    The editor's design, described once: the size every screen is laid out in (the
    window scales it), the palette, and how layout fractions become whole pixels.
*/
namespace Design
{
/** The design size of the main window and of the overlays drawn over it. */
constexpr int width = 1140;
constexpr int height = 680;

/** The accent: what is on, chosen or focused. */
constexpr juce::uint32 accent = 0xff50e3c2;
/** Text and labels of what is off or secondary. */
constexpr juce::uint32 muted = 0xff9b9b9b;

/** Nearest integer, halves to the even neighbour, as the layout fractions are rounded. */
inline int roundHalfEven (double v)
{
    return (int) std::nearbyint (v);
}
} // namespace Design
