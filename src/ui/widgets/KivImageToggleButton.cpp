/*
 * Draws an on/off button from two pictures: paintButton picks onImage or offImage by toggle state,
 * fits it into imageBounds and dims it by half while disabled; the look-and-feel helper does the
 * same dimming for any picture stretched into a given rectangle.
 */
#include "ui/widgets/KivImageToggleButton.h"

void KivImageToggleButton::LookAndFeelMethods::drawKivImageToggleButton (juce::Graphics& g, juce::Image* image, int x,
                                                                         int y, int width, int height,
                                                                         KivImageToggleButton& button)
{
    // A null or invalid picture draws nothing.
    if (image == nullptr || ! image->isValid())
        return;

    g.setOpacity (button.isEnabled() ? 1.0f : 0.5f);
    g.drawImage (*image, { (float) x, (float) y, (float) width, (float) height }, juce::RectanglePlacement::stretchToFit);
}

KivImageToggleButton::KivImageToggleButton() : juce::ToggleButton (juce::String()) {}

KivImageToggleButton::~KivImageToggleButton() = default;

void KivImageToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& picture = getToggleState() ? onImage : offImage;

    // A missing picture for the current state leaves the button blank.
    if (! picture.isValid())
        return;

    // Origin is where the picture would sit centred, but the size is the whole component's: a
    // 20x20 picture on a 40x20 button gets bounds at (10,0), 40x20.
    imageBounds = { (getWidth() - picture.getWidth()) / 2, (getHeight() - picture.getHeight()) / 2, getWidth(),
                    getHeight() };

    const auto transform = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                               .getTransformToFit (picture.getBounds().toFloat(), imageBounds.toFloat());

    g.setOpacity (isEnabled() ? 1.0f : 0.5f);
    g.drawImageTransformed (picture, transform);
}
