#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Fills `grid` with one button per preset, named by number (1-128) and labelled by
    entry, listening to `listener`; returns the column width the widest one needs. */
int addPresetButtons (juce::OwnedArray<juce::TextButton>& buttons, juce::Component& grid, const juce::StringArray& names,
                      juce::Button::Listener* listener, int rowHeight, int margin);

/** Places the preset buttons four to a row inside their grid. */
void layoutPresetButtons (juce::OwnedArray<juce::TextButton>& buttons, int columnWidth, int rowHeight, int margin);

/**
    The preset chooser: the 128 presets as buttons, four of a bank in a row, in a
    scrolling grid. A click reports the preset's number (1-128) through onChoice.
*/
class PresetListComponent : public juce::Component, public juce::Button::Listener
{
public:
    PresetListComponent (juce::StringArray names, int current);
    ~PresetListComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    /** The size the dialog gets: the grid's width and about a third of its height. */
    juce::Point<int> getPreferredSize() const;

    std::function<void (int number)> onChoice;

    juce::Viewport viewport;
    juce::Component grid;
    juce::StringArray names;
    juce::OwnedArray<juce::TextButton> buttons;
    juce::Font font { 12.0f };
    int columnWidth = 50;
    int rowHeight = 30;
    int margin = 4;
    int sideSpace = 15;
    int current = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetListComponent)
};
