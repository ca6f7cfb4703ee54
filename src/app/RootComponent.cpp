/*
 * Owns one content panel and keeps it at the design proportion inside itself. setContent replaces
 * and destroys any previous panel, then resets this component to the design size, which runs
 * resized; paintOverChildren marks each finished frame for the start-up report.
 */
#include "RootComponent.h"

#include "StartupReport.h"

const juce::Colour RootComponent::backgroundColour { 0xff1d1d1d };

RootComponent::RootComponent()
{
    setOpaque (true);
}

RootComponent::~RootComponent() = default;

void RootComponent::setContent (std::unique_ptr<juce::Component> newContent)
{
    content = std::move (newContent);

    if (content != nullptr)
    {
        content->setVisible (true);
        addAndMakeVisible (*content);
    }

    // The new size triggers resized, so the panel is fitted at once; the position is left as it
    // was.
    setBounds (getX(), getY(), designWidth, designHeight);
}

void RootComponent::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void RootComponent::paintOverChildren (juce::Graphics&)
{
    // Children are painted by now: this is the end of a whole frame.
    StartupReport::framePainted();
}

void RootComponent::resized()
{
    if (content == nullptr)
        return;

    const int w = getWidth();
    const int h = getHeight();

    if (w <= 0 || h <= 0)
        return;

    const float r = (float) w / (float) h;
    auto bounds = content->getBounds();

    // Fits the panel to the limiting side: in a window wider than the proportion the height fills
    // and width becomes aspect times height, otherwise the width fills; the panel's top-left stays
    // put.
    if (aspect > r)
        bounds.setSize (w, (int) ((float) w / aspect));
    else
        bounds.setSize ((int) (aspect * (float) h), h);

    content->setBounds (bounds);
}
