#pragma once

#include "presets/PresetArrangement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    What the windows that change many of the unit's places share (arranging them,
    changing many presets at once): the 128 places as a grid of tiles in a scrolling
    view, "Apply" and "Cancel", taking back the last change, Escape to leave. Nothing
    reaches the unit before "Apply", and then only the places that change.
*/
class PlaceGridWindow : public juce::Component
{
public:
    /** Writes the presets whose places change, each with its place as index. */
    using Writer = std::function<void (const std::vector<PresetFile::Preset>&)>;
    using Unit = PresetArrangement::Dumps;

    ~PlaceGridWindow() override;

    /** What "Apply" would write: the places whose contents change. */
    virtual std::vector<PresetFile::Preset> changes() const = 0;

    /** Sends the changes to the writer and ends. */
    void apply();

    /** Heard when the window should close (applied or cancelled). */
    std::function<void()> onFinished;

    /** Takes back the last arrangement or change of many presets; the button shows
        only when it is set (before the window is laid out). */
    std::function<void()> onUndoLast;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    juce::Label hint, status;
    juce::Viewport viewport;
    juce::TextButton applyButton { "Apply" }, cancelButton { "Cancel" }, undoLastButton { "Undo the last one..." };

    static constexpr int columns = 4, tileHeight = 34, tileMargin = 4;

    /** The place under a point of a grid `width` wide; -1 for none. */
    static int placeAt (juce::Point<int> point, int width);
    static juce::Rectangle<int> tileOf (int place, int width);

protected:
    PlaceGridWindow (const Unit& unit, Writer writer);

    /** The preset's name at a place as the unit holds it now. */
    juce::String nameAt (int place) const;

    /** Lays out the shared buttons at the ends of the bottom row; returns the middle. */
    juce::Rectangle<int> layOutButtons (juce::Rectangle<int> bottom);

    /** Sizes the grid in the view: four tiles a row, as many rows as it takes. */
    void layOutGrid (juce::Component& grid, juce::Rectangle<int> area);

    const Unit unit;

private:
    /** Closes the window, then does `then` (this object may be gone by then). */
    void finishThen (std::function<void()> then);

    const Writer writer;

    JUCE_DECLARE_NON_COPYABLE (PlaceGridWindow)
};
