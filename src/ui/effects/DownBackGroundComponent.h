#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DynamicMidiCC;
class MainContentComponent;

/**
    The lower part of the main panel: the pedalboard with a miniature of every
    effect block of the current sound. It reads the controller table; it never
    writes to the unit itself.
*/
class DownBackGroundComponent : public juce::Component
{
public:
    DownBackGroundComponent (MainContentComponent* mainPanel, DynamicMidiCC* table);
    ~DownBackGroundComponent() override;

    /** Shows the table's current values. */
    void updateInfo();

    /** Places the miniatures for the chain's current routings. */
    void layoutBlocks();

    /** Shows or hides everything but the pedalboard picture. */
    void setDeviceWidgetsVisible (bool shouldBeVisible);

    void paint (juce::Graphics&) override;

    int getNumInfoUpdates() const noexcept { return infoUpdates; }

private:
    MainContentComponent* mainPanel;
    DynamicMidiCC* ccTable;
    juce::Image pedalboard;
    int infoUpdates = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownBackGroundComponent)
};
