#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DynamicMidiCC;

/**
    The close-up editor of one effect block, an overlay over the whole main panel.
    Created hidden; the lower panel opens it on a block.
*/
class BoxParameterEditComponent : public juce::Component
{
public:
    explicit BoxParameterEditComponent (DynamicMidiCC* table);
    ~BoxParameterEditComponent() override;

    enum class Block
    {
        none,
        delay,
        reverb,
        chorus,
        modulation,
        overdrive,
        distortion
    };

    void showDelayType (int type);
    void showReverbType (int type);
    void showChorusType (int type);
    void showModType (int type);
    void showOD();
    void showDIST();

    void updateSliderValue();
    void updateLight();

    Block getShownBlock() const noexcept { return shown; }

private:
    void show (Block block);

    DynamicMidiCC* ccTable;
    Block shown = Block::none;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoxParameterEditComponent)
};
