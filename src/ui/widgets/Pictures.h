#pragma once

#include <juce_graphics/juce_graphics.h>

/** The embedded pictures, decoded once and kept in the framework's image cache. */
namespace Pictures
{
/** The picture made from resources/art/<fileName>, or a null image when there is none. */
juce::Image get (const juce::String& fileName);
} // namespace Pictures
