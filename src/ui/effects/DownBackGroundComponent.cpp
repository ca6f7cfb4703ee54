#include "DownBackGroundComponent.h"

#include "ui/widgets/Pictures.h"

DownBackGroundComponent::DownBackGroundComponent (MainContentComponent* panel, DynamicMidiCC* table)
    : mainPanel (panel),
      ccTable (table),
      pedalboard (Pictures::get ("pedalboard.png"))
{
    setOpaque (true);
}

DownBackGroundComponent::~DownBackGroundComponent() = default;

void DownBackGroundComponent::updateInfo()
{
    ++infoUpdates;
    repaint();
}

void DownBackGroundComponent::layoutBlocks()
{
    repaint();
}

void DownBackGroundComponent::setDeviceWidgetsVisible (bool shouldBeVisible)
{
    for (auto* child : getChildren())
        child->setVisible (shouldBeVisible);
}

void DownBackGroundComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323e44));

    if (pedalboard.isValid())
        g.drawImage (pedalboard, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}
