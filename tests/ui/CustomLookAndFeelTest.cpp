// The editor's look: font heights that follow the component, the embedded typeface,
// and text that greys out with its button.
#include "ui/lookandfeel/CustomLookAndFeel_V1.h"

#include <gtest/gtest.h>

#if OSTRAVEL_HAS_RESOURCES
#include "BinaryData.h"
#endif

namespace
{
// Highest alpha over every pixel, used to measure how strongly text was drawn; 0 for an empty or
// fully transparent image.
int brightestAlpha (const juce::Image& image)
{
    int best = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            best = juce::jmax (best, (int) image.getPixelAt (x, y).getAlpha());
    return best;
}
} // namespace

TEST (CustomLookAndFeel, FontHeightsFollowTheComponentWithOrWithoutTheTypeface)
{
    ostravel::CustomLookAndFeel_V1 look;
    juce::TextButton button ("Save");
    button.setSize (80, 30);
    juce::Label label ("name", "Input\n(Drive/Dist)");
    label.setSize (100, 25);
    juce::Label oneLine ("tempo", "120 Bpm");
    oneLine.setSize (100, 25);

    // Runs the same checks before and after the embedded typeface is set; the second pass keeps it
    // set on the same look.
    for (bool withTypeface : { false, true })
    {
        SCOPED_TRACE (withTypeface ? "embedded typeface" : "framework default");

        if (withTypeface)
            look.setCustomTypeFace (BinaryData::PlayRegular_ttf, (size_t) BinaryData::PlayRegular_ttfSize);

        // 18 for the 30-pixel-high button, whatever height argument is passed (here 999).
        EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 999).getHeight(), 18.0f);
        // The two-line label gets a much smaller height (7.2) than the one-line label of the same
        // 25-pixel size (15).
        EXPECT_FLOAT_EQ (look.getLabelFont (label).getHeight(), 7.2f);
        EXPECT_FLOAT_EQ (look.getLabelFont (oneLine).getHeight(), 15.0f);

        const auto name = look.getLabelFont (label).getTypefaceName();
        if (withTypeface)
            EXPECT_EQ (name, "Play");
        else
            EXPECT_EQ (name, juce::Font().getTypefaceName());
    }

    // Tiny and huge components stay within the font's limits.
    button.setSize (10, 0);
    // A button 0 pixels high still gets a 0.1 height floor rather than zero.
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 0).getHeight(), 0.1f);
}

TEST (CustomLookAndFeel, ADisabledButtonDrawsItsTextAtHalfItsAlpha)
{
    ostravel::CustomLookAndFeel_V1 look;
    look.setCustomTypeFace (BinaryData::PlayRegular_ttf, (size_t) BinaryData::PlayRegular_ttfSize);
    juce::TextButton button ("MIDI");
    button.setSize (80, 30);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff50e3c2));

    // Draws only the button's text into a fresh, fully transparent 80x30 image, so any alpha comes
    // from the text.
    auto render = [&] {
        juce::Image image (juce::Image::ARGB, 80, 30, true);
        juce::Graphics g (image);
        look.drawButtonText (g, button, false, false);
        return image;
    };

    const int enabled = brightestAlpha (render());
    button.setEnabled (false);
    const int disabled = brightestAlpha (render());

    EXPECT_EQ (enabled, 255);
    // Disabled text is drawn at about half of full alpha: 128, give or take 2 for rounding.
    EXPECT_NEAR (disabled, 128, 2);

    // The on colour is used while toggled on.
    button.setEnabled (true);
    button.setToggleState (true, juce::dontSendNotification);
    const auto image = render();
    bool sawGreen = false;
    // Looks for a fully opaque pixel carrying the on colour's red component and stops at the first
    // one.
    for (int y = 0; y < 30 && ! sawGreen; ++y)
        for (int x = 0; x < 80 && ! sawGreen; ++x)
            sawGreen = image.getPixelAt (x, y).getAlpha() == 255 && image.getPixelAt (x, y).getRed() == 0x50;
    EXPECT_TRUE (sawGreen);
}
