// Shared by the main panel's files: how its picture buttons are drawn and how its
// fractions become pixels.
#pragma once

#include "ui/Design.h"
#include "ui/widgets/Pictures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace MainPanelPictures
{
/** The button shows `normal`, lit a little under the mouse, and `down` while pressed. */
inline void setPictures (juce::ImageButton& b, const juce::Image& normal, const juce::Image& down = {})
{
    b.setImages (false, true, true, normal, 1.0f, juce::Colours::transparentBlack, normal, 1.0f,
                 juce::Colours::white.withAlpha (0.08f), down.isValid() ? down : normal, 1.0f,
                 juce::Colours::transparentBlack);
}

inline void showPicture (juce::ImageButton& b, const juce::String& fileName)
{
    setPictures (b, Pictures::get (fileName));
}
} // namespace MainPanelPictures
