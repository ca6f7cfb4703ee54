/*
 * Builds a scrolling chooser of 128 numbered preset buttons. addPresetButtons creates each button
 * inside a grid component and measures the widest label. layoutPresetButtons places the buttons
 * four to a row at that column width, and PresetListComponent wraps the grid in a viewport. The
 * constructor builds the buttons before sizing itself, because getPreferredSize reads the column
 * width they produce. A click is turned back into the preset's 1-based number, read from the
 * button's name, and passed to onChoice.
 */
#include "PresetListComponent.h"
#include "ui/Design.h"

int addPresetButtons (juce::OwnedArray<juce::TextButton>& buttons, juce::Component& grid, const juce::StringArray& names,
                      juce::Button::Listener* listener, int rowHeight, int margin)
{
    int widest = 0;

    // There are always 128 buttons, whatever the size of names; those past its end get empty text
    // but still carry a number.
    for (int i = 0; i < 128; ++i)
    {
        auto* b = buttons.add (new juce::TextButton (i < names.size() ? names[i] : juce::String()));
        // The ID and the name are the 1-based number (button 0 is "1"); buttonClicked reads the
        // name back to find the preset.
        b->setComponentID (juce::String (i + 1));
        b->setName (juce::String (i + 1));
        b->setTitle (i < names.size() ? names[i] : juce::String());
        b->setWantsKeyboardFocus (true);
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1d2a33));
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff1d2a33));
        b->setColour (juce::TextButton::textColourOffId, Design::colour (grid, Design::listTextColourId));
        b->setColour (juce::TextButton::textColourOnId, Design::colour (grid, Design::listTextColourId));
        grid.addAndMakeVisible (b);
        b->addListener (listener);
        // The width is measured for the button's inner height (row minus margin), the height
        // layoutPresetButtons gives it.
        widest = juce::jmax (widest, b->getBestWidthForHeight (rowHeight - margin));
    }

    // The grid is four columns by 32 rows, room for all 128; for example, widest 96 and margin 4
    // give columns of 100 and a 400 x 960 grid at row height 30.
    const int columnWidth = widest + margin;
    grid.setSize (4 * columnWidth, 32 * rowHeight);
    return columnWidth;
}

void layoutPresetButtons (juce::OwnedArray<juce::TextButton>& buttons, int columnWidth, int rowHeight, int margin)
{
    // Button i goes to column i % 4 and row i / 4, inset by margin; at columnWidth 100, button 5
    // lands at (104, 34).
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds ((i % 4) * columnWidth + margin, (i / 4) * rowHeight + margin, columnWidth - margin,
                               rowHeight - margin);
}

//==============================================================================
PresetListComponent::PresetListComponent (juce::StringArray presetNames, int currentPreset)
    : names (std::move (presetNames)),
      current (currentPreset)
{
    // false: the viewport does not own grid, which is a member and goes with this component.
    viewport.setViewedComponent (&grid, false);
    addAndMakeVisible (viewport);

    columnWidth = addPresetButtons (buttons, grid, names, this, rowHeight, margin);

    // A current preset outside 0-127, such as -1, highlights nothing and leaves the view at the
    // top.
    if (juce::isPositiveAndBelow (current, 128))
    {
        buttons[current]->setColour (juce::TextButton::textColourOffId, Design::colour (*this, Design::highlightColourId));
        buttons[current]->setColour (juce::TextButton::textColourOnId, Design::colour (*this, Design::highlightColourId));
        // Puts the row above the current preset's row at the top of the view; for current 9 (row
        // 2) the y is 30.
        viewport.setViewPosition (0, (current / 4 - 1) * rowHeight);
    }

    // This relies on columnWidth already being set by addPresetButtons above.
    const auto size = getPreferredSize();
    setSize (size.x, size.y);
}

PresetListComponent::~PresetListComponent() = default;

juce::Point<int> PresetListComponent::getPreferredSize() const
{
    // The height is a third of the grid's, so about ten and a half rows show: (30 * 32 + 4) / 3 =
    // 321.
    return { margin + 4 * columnWidth + sideSpace, (rowHeight * 32 + margin) / 3 };
}

void PresetListComponent::paint (juce::Graphics& g)
{
    auto& lf = getLookAndFeel();
    // Falls back to black when the look-and-feel gives no window background.
    g.fillAll (lf.isColourSpecified (juce::ResizableWindow::backgroundColourId)
                   ? lf.findColour (juce::ResizableWindow::backgroundColourId)
                   : juce::Colours::black);
}

void PresetListComponent::resized()
{
    // The scroll position is saved before the relayout and restored after it, so a resize keeps
    // the user's place.
    const auto top = viewport.getViewPosition();
    viewport.setBounds (getLocalBounds());
    layoutPresetButtons (buttons, columnWidth, rowHeight, margin);

    viewport.setViewPosition (top);
}

void PresetListComponent::buttonClicked (juce::Button* button)
{
    const int number = button->getName().getIntValue();

    // Names outside 1-128 are ignored, as is a click when no onChoice is set.
    if (number >= 1 && number <= 128 && onChoice != nullptr)
        onChoice (number);
}
