#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostravel
{
using namespace juce;

/**
    The editor's look: text buttons and labels in one embedded typeface whose height
    follows the component's height, with the text set a little lower than the
    framework sets it. Panels own an instance each and assign it to chosen components;
    it is never the application's default look.
*/
class CustomLookAndFeel_V1 : public LookAndFeel_V3
{
public:
    CustomLookAndFeel_V1();
    ~CustomLookAndFeel_V1() override;

    /** Loads the typeface from a TrueType file in memory and makes it the font of
        every button and label drawn with this look (height 14 until a component
        asks for its own). */
    void setCustomTypeFace (const void* data, size_t size);

    /** Makes `typeface` the font of every button and label drawn with this look; a
        null one keeps whatever font there was. */
    void setTypeface (Typeface::Ptr typeface);

    Font getTextButtonFont (TextButton& button, int buttonHeight) override;
    void drawButtonText (Graphics&, TextButton&, bool isMouseOverButton, bool isButtonDown) override;
    Font getLabelFont (Label&) override;
    void drawLabel (Graphics&, Label&) override;
    void drawImageButton (Graphics&, Image*, int imageX, int imageY, int imageW, int imageH,
                          const Colour& overlayColour, float imageOpacity, ImageButton&) override;

    Typeface::Ptr customTypeface;
    std::unique_ptr<Font> customFont;
    float fontScale = 0.6f;

private:
    /** The custom font at height h (limited to 0.1..10000), or the default font. */
    Font fontOfHeight (float h);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel_V1)
};

} // namespace ostravel
