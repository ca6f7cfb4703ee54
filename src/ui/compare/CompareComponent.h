#pragma once

#include "ui/compare/PresetCompare.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    Two sounds side by side, parameter by parameter, the differences marked; with
    "Differences only" the rest is left out. When the right side is the current sound,
    a value or a whole block of the left side can be taken into it: it goes to the
    unit as the controls would send it, one undo step each time.
*/
class CompareComponent : public juce::Component,
                         private juce::TableListBoxModel,
                         private juce::Timer
{
public:
    /** `take` hears the parameters whose left values go into the current sound; leave
        it empty when the right side is not the current sound. */
    CompareComponent (PresetCompare::Side left, PresetCompare::Side right,
                      std::function<void (const std::vector<const PresetCompare::Parameter*>&)> take = {});
    ~CompareComponent() override;

    /** The rows shown now (all, or the differing ones). */
    const std::vector<PresetCompare::Row>& getRows() const noexcept { return rows; }

    /** How many parameters differ. */
    int getDifferenceCount() const noexcept { return differences; }

    /** Compares again: the current sound may have changed meanwhile. */
    void refresh();

    void takeSelectedValue();
    void takeSelectedBlock();

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label heading, summary;
    juce::ToggleButton differencesOnly { "Differences only" };
    juce::TableListBox table;
    juce::TextButton takeValueButton { "Take this value" }, takeBlockButton { "Take this block" };

private:
    enum Columns
    {
        blockColumn = 1,
        parameterColumn,
        leftColumn,
        rightColumn
    };

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void timerCallback() override;
    void updateButtons();

    PresetCompare::Side left, right;
    std::function<void (const std::vector<const PresetCompare::Parameter*>&)> take;
    std::vector<PresetCompare::Row> compared, rows; // every parameter; those shown
    int differences = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompareComponent)
};

/** Opens a compare window (modeless; a new comparison replaces the one open). */
juce::Component* openCompareWindow (PresetCompare::Side left, PresetCompare::Side right,
                                    std::function<void (const std::vector<const PresetCompare::Parameter*>&)> take = {});
