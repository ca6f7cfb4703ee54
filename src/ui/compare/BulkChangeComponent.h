#pragma once

#include "ui/compare/BulkChange.h"
#include "ui/presets/PlaceGridWindow.h"

#include <array>

/**
    One change made to many of the unit's presets: a parameter set to a value, or an
    effect block pasted from one preset. The user chooses the presets in a grid of the
    unit's places, sees which of them would change and how, and nothing reaches the
    unit until "Apply".
*/
class BulkChangeComponent : public PlaceGridWindow
{
public:
    enum class Mode
    {
        setParameter,
        pasteBlock
    };

    BulkChangeComponent (const Unit& unit, Writer writer);
    ~BulkChangeComponent() override;

    void setMode (Mode);
    /** Chooses the parameter ("Delay", "Level") and the byte it gets. */
    void setParameter (const juce::String& block, const juce::String& name, int byte);
    /** Chooses the block and the place it is copied from. */
    void setBlockSource (const juce::String& block, int place);

    void choose (int place, bool chosen);
    void chooseAll (bool chosen);
    bool isChosen (int place) const noexcept { return chosen[(size_t) place]; }

    /** The presets that would change, each as it would be written. */
    std::vector<PresetFile::Preset> changes() const override;

    void resized() override;

    juce::ComboBox modeBox, parameterBox, valueBox, blockBox, sourceBox;
    juce::Slider numberSlider;
    juce::TextButton allButton { "Choose all" }, noneButton { "Choose none" };

private:
    class Grid;

    const PresetCompare::Parameter* chosenParameter() const;
    int chosenByte() const;
    PresetFile::Dump changed (int place) const;
    void parameterChosen();
    void update();

    std::array<bool, PresetData::numPresets> chosen {};
    std::unique_ptr<Grid> grid;
    int lastClicked = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BulkChangeComponent)
};
