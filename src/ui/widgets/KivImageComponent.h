#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows one picture, fitted into its bounds; drawn at half opacity while it or a
    parent is disabled. */
class KivImageComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit KivImageComponent (const juce::String& name);
    ~KivImageComponent() override;

    void paint (juce::Graphics&) override;

    float opacity = 1.0f;
    juce::Image image;
    juce::RectanglePlacement placement { juce::RectanglePlacement::centred };

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KivImageComponent)
};
