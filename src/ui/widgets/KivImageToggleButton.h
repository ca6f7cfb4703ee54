#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An on/off switch drawn from two pictures; clicking flips it like any toggle. */
class KivImageToggleButton : public juce::ToggleButton
{
public:
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        /** Draws the picture stretched into the rectangle, at half opacity while the
            button or a parent is disabled. */
        virtual void drawKivImageToggleButton (juce::Graphics&, juce::Image*, int x, int y, int width, int height,
                                               KivImageToggleButton&);
    };

    KivImageToggleButton();
    ~KivImageToggleButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Image offImage;
    juce::Image onImage;
    juce::Rectangle<int> imageBounds;
    LookAndFeelMethods lookAndFeelMethods;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivImageToggleButton)
};
