#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DynamicMidiCC;
class KivMidiTransmission;

/** The overlay with the pages for global settings, boost, expression pedal, reverb
    and cabinet. Created hidden; the main panel opens it on a page. */
class SubMenuComponent : public juce::Component
{
public:
    enum SubMenuType
    {
        globalSettings = 0,
        boost = 1,
        expressionPedal = 2,
        reverb = 3,
        cabinet = 4
    };

    SubMenuComponent (KivMidiTransmission* transmission, DynamicMidiCC* table);
    ~SubMenuComponent() override;

    void setSubMenuType (int page);
    void updateSubMenu();
    void updateReverb (int reverbType);

    int getPage() const noexcept { return page; }

private:
    KivMidiTransmission* transmission;
    DynamicMidiCC* ccTable;
    int page = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubMenuComponent)
};
