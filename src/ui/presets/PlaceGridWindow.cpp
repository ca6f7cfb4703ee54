/*
 * Base for the place-grid windows. It builds the shared hint, status, scrolling view and Apply,
 * Cancel and Undo buttons, maps between points and tiles in a four-column grid, and closes through
 * finishThen. Subclasses supply changes, and Apply hands them to the writer only after onFinished
 * has run.
 */
#include "ui/presets/PlaceGridWindow.h"

#include "ui/Design.h"

PlaceGridWindow::PlaceGridWindow (const Unit& unitNow, Writer writerToUse)
    : unit (unitNow),
      writer (std::move (writerToUse))
{
    hint.setFont (juce::Font (Design::Type::caption));
    hint.setColour (juce::Label::textColourId, Design::colour (*this, Design::captionColourId));
    addAndMakeVisible (hint);

    status.setFont (juce::Font (Design::Type::caption));
    addAndMakeVisible (status);

    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    applyButton.setTooltip ("Writes the places that change: a backup of the unit is read first, every write read back");
    applyButton.onClick = [this] { apply(); };
    cancelButton.onClick = [this] { finishThen ({}); };
    undoLastButton.setTooltip ("Write back what the places the last arrangement or change wrote held before it (from the backup read then)");
    // Undo closes the window first, then runs onUndoLast.
    undoLastButton.onClick = [this] { finishThen (onUndoLast); };

    addAndMakeVisible (applyButton);
    addAndMakeVisible (cancelButton);
    addChildComponent (undoLastButton);
    setWantsKeyboardFocus (true);
}

PlaceGridWindow::~PlaceGridWindow() = default;

int PlaceGridWindow::placeAt (juce::Point<int> point, int width)
{
    // jmax keeps a grid narrower than the column count from dividing by zero.
    const int tileWidth = juce::jmax (1, width / columns);
    const int column = point.x / tileWidth, row = point.y / tileHeight;

    // Points left of or above the grid, or right of the last column, give -1, and rows past the
    // last place are caught below. For example, x=250, y=40 in a 400-wide grid gives column 2, row
    // 1, place 6.
    if (point.x < 0 || point.y < 0 || column >= columns)
        return -1;

    const int place = row * columns + column;
    return place < PresetData::numPresets ? place : -1;
}

juce::Rectangle<int> PlaceGridWindow::tileOf (int place, int width)
{
    const int tileWidth = width / columns;
    return { (place % columns) * tileWidth, (place / columns) * tileHeight, tileWidth, tileHeight };
}

juce::String PlaceGridWindow::nameAt (int place) const
{
    if (! juce::isPositiveAndBelow (place, PresetData::numPresets))
        return {};

    return PresetData::decodeName (unit[(size_t) place].data() + PresetData::nameOffset, PresetData::nameSize);
}

void PlaceGridWindow::finishThen (std::function<void()> then)
{
    // Copies: finishing deletes this component.
    const auto finished = onFinished;

    if (finished != nullptr)
        finished();

    if (then != nullptr)
        then();
}

void PlaceGridWindow::apply()
{
    const auto presets = changes();

    if (presets.empty())
        return;

    // The writer and presets are captured by value, because the lambda runs after onFinished,
    // which may have deleted this window.
    finishThen ([write = writer, presets] {
        if (write != nullptr)
            write (presets);
    });
}

bool PlaceGridWindow::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        finishThen ({});
        return true;
    }

    return false;
}

void PlaceGridWindow::paint (juce::Graphics& g)
{
    g.fillAll (Design::colour (*this, Design::windowColourId));
}

juce::Rectangle<int> PlaceGridWindow::layOutButtons (juce::Rectangle<int> bottom)
{
    cancelButton.setBounds (bottom.removeFromRight (90));
    bottom.removeFromRight (8);
    applyButton.setBounds (bottom.removeFromRight (90));
    bottom.removeFromRight (16);

    // Visibility is decided at layout time, so onUndoLast has to be set before the first resize
    // for the button to show.
    undoLastButton.setVisible (onUndoLast != nullptr);

    if (onUndoLast != nullptr)
    {
        undoLastButton.setBounds (bottom.removeFromLeft (160));
        bottom.removeFromLeft (12);
    }

    return bottom;
}

void PlaceGridWindow::layOutGrid (juce::Component& grid, juce::Rectangle<int> area)
{
    viewport.setBounds (area);
    // The grid is as wide as the view minus its scrollbar, and numPresets/columns rows of
    // tileHeight pixels tall.
    grid.setSize (viewport.getWidth() - viewport.getScrollBarThickness(), (PresetData::numPresets / columns) * tileHeight);
}
