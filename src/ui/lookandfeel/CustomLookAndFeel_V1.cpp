/*
 * Draws text buttons and labels with one optional custom typeface whose height is a fixed fraction
 * (`fontScale`) of the component's height, falling back to the default font when none is loaded.
 * `setCustomTypeFace` and `setTypeface` fill `customTypeface` and `customFont`; `fontOfHeight`
 * resizes that single shared font for each request. Both drawing methods place text below the
 * usual top edge, and image buttons are drawn as `LookAndFeel_V3` draws them.
 */
#include "CustomLookAndFeel_V1.h"
#include "ui/Design.h"

namespace ostravel
{
using namespace juce;

CustomLookAndFeel_V1::CustomLookAndFeel_V1()
{
    Design::applyPalette (*this);
}

CustomLookAndFeel_V1::~CustomLookAndFeel_V1()
{
    // The font is released before the typeface it was made from.
    customFont.reset();
    customTypeface = nullptr;
}

void CustomLookAndFeel_V1::setCustomTypeFace (const void* data, size_t size)
{
    setTypeface (Typeface::createSystemTypefaceFor (data, size));
}

void CustomLookAndFeel_V1::setTypeface (Typeface::Ptr typeface)
{
    // A failed load (null typeface) leaves the previous font in use.
    if (typeface == nullptr)
        return; // keep whatever font there was rather than none

    customTypeface = typeface;
    customFont = std::make_unique<Font> (customTypeface);
    customFont->setHeight (14.0f);
}

Font CustomLookAndFeel_V1::fontOfHeight (float h)
{
    // Clamps the height; a zero-height component asks for 0.1.
    h = jlimit (0.1f, 10000.0f, h);

    if (customFont == nullptr)
        return Font (h);

    // The one shared font is resized and a copy is returned, so each caller gets its own height.
    customFont->setHeight (h);
    return *customFont;
}

Font CustomLookAndFeel_V1::getTextButtonFont (TextButton& button, int)
{
    // A 30 px button with `fontScale` 0.6 gets an 18 px font.
    return fontOfHeight ((float) button.getHeight() * fontScale);
}

Font CustomLookAndFeel_V1::getLabelFont (Label& label)
{
    // Each newline adds a line, and the height is shared between lines: a 40 px label with one
    // newline gives 20 × 0.6 = 12 px (integer division first).
    const int lines = 1 + label.getText().retainCharacters ("\n").length();
    return fontOfHeight ((float) (label.getHeight() / lines) * fontScale);
}

void CustomLookAndFeel_V1::drawButtonText (Graphics& g, TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    const auto colourId = button.getToggleState() ? TextButton::textColourOnId : TextButton::textColourOffId;
    g.setColour (button.findColour (colourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // The side padding is the smaller of 60% of the font height and a share of half the shorter
    // side; a 100×30 button with an 18 px font gets min(11, 2 + 15/2) = 9 px, and a side joined to
    // another button uses a quarter, giving 5 px.
    const int fontHeight = roundToInt (font.getHeight() * 0.6f);
    const int corner = jmin (button.getWidth(), button.getHeight()) / 2;
    const int left = jmin (fontHeight, 2 + corner / (button.isConnectedOnLeft() ? 4 : 2));
    const int right = jmin (fontHeight, 2 + corner / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - left - right;

    // Nothing is drawn when the padding leaves no width.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), left, (int) ((float) button.getHeight() * 0.05f), textWidth,
                          button.getHeight(), Justification::centred, 2);
}

void CustomLookAndFeel_V1::drawLabel (Graphics& g, Label& label)
{
    g.fillAll (label.findColour (Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);
        g.setColour (label.findColour (Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);

        const auto border = label.getBorderSize();
        // The text area starts 15% of the height down and stays the label's height less its
        // borders.
        const auto area = Rectangle<int> (border.getLeft(), (int) ((float) label.getHeight() * 0.15f),
                                          label.getWidth() - border.getLeftAndRight(),
                                          label.getHeight() - border.getTopAndBottom());

        // The number of lines allowed is how many font heights fit the area, at least one.
        g.drawFittedText (label.getText(), area, label.getJustificationType(),
                          jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (Label::outlineColourId));
    }

    // The outline is drawn in every state with the colour set just above.
    g.drawRect (label.getLocalBounds());
}

void CustomLookAndFeel_V1::drawImageButton (Graphics& g, Image* image, int imageX, int imageY, int imageW,
                                            int imageH, const Colour& overlayColour, float imageOpacity,
                                            ImageButton& button)
{
    LookAndFeel_V3::drawImageButton (g, image, imageX, imageY, imageW, imageH, overlayColour, imageOpacity, button);
}

} // namespace ostravel
