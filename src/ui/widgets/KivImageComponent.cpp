/*
 * Paints its image fitted by its placement at the set opacity, and presents itself to
 * accessibility clients as an image.
 */
#include "ui/widgets/KivImageComponent.h"

KivImageComponent::KivImageComponent (const juce::String& name) : juce::Component (name) {}

KivImageComponent::~KivImageComponent() = default;

void KivImageComponent::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;

    // When disabled, 0.5 replaces the opacity field rather than scaling it.
    g.setOpacity (isEnabled() ? opacity : 0.5f);
    g.drawImage (image, getLocalBounds().toFloat(), placement, false);
}

std::unique_ptr<juce::AccessibilityHandler> KivImageComponent::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::image);
}
