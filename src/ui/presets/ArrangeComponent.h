#pragma once

#include "ui/presets/PlaceGridWindow.h"

/**
    The unit's 128 places as a grid whose presets the user drags into a new order: a
    drag moves a preset to another place and shifts those between along; with Shift
    held it swaps the two. The places that would change are marked with where their
    preset comes from, and nothing reaches the unit until "Apply".
*/
class ArrangeComponent : public PlaceGridWindow
{
public:
    ArrangeComponent (const Unit& unit, Writer writer);
    ~ArrangeComponent() override;

    const PresetArrangement& getArrangement() const noexcept { return arrangement; }

    /** What a drag from one place to another does (a swap with Shift held). */
    void dragPreset (int from, int to, bool swap);

    std::vector<PresetFile::Preset> changes() const override;

    void resized() override;

    juce::TextButton resetButton { "Reset" };

private:
    class Grid;

    void changed();

    PresetArrangement arrangement;
    std::unique_ptr<Grid> grid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangeComponent)
};
