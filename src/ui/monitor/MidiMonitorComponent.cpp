/*
 * Shows the MIDI traffic between the editor and the unit as a table that is refreshed by a timer.
 * Each timer tick, update() takes new events from the tap, hands them to MidiMonitorModel, and
 * then calls showChanges to shift the selection and scroll position, refit the columns and refresh
 * the summary. The component is the table's model itself: it reads rows from MidiMonitorModel by
 * their visible index. The toolbar's pause, clear, filter and copy controls each change the model,
 * then refresh the table and the summary. openMidiMonitor keeps one window per transport through
 * two safe pointers.
 */
#include "MidiMonitorComponent.h"
#include "ui/Design.h"

#include "protocol/KivMidiTransmission.h"
#include "ui/DialogHost.h"

#include <limits>

namespace
{
using Column = MidiMonitorModel::Column;
using Filter = MidiMonitorModel::Filter;

// The monitor's own shades, beside the palette's roles.
const juce::Colour stripeColour { 0xff123e68 };
const juce::Colour headerColour { 0xff0a2946 };
const juce::Colour fromUnitColour { 0xff8cc4ff };
const juce::Colour bytesColour { 0xffb4c3d0 };

constexpr int toolbarHeight = 44;
constexpr int rowHeight = 22;

// Column ids follow MidiMonitorModel::Column, from 1.
int columnId (Column c) { return (int) c + 1; }
// Clamps id - 1 to the range of Column, so id 0 reads as time and any id past the last reads as
// meaning, never out of range.
Column columnOf (int id) { return (Column) juce::jlimit (0, (int) Column::meaning, id - 1); }

// The array order sets the order of the combo box items; each item id is the filter value + 1,
// because a JUCE ComboBox uses id 0 for "nothing selected".
const struct
{
    Filter filter;
    const char* text;
} filterItems[] = {
    { Filter::all, "All messages" },
    { Filter::sysEx, "SysEx" },
    { Filter::channel, "Channel messages" },
    { Filter::unanswered, "Unanswered" },
};

// SafePointers go null when their component is deleted, so after the window closes,
// openMidiMonitor finds them empty and builds a new monitor.
juce::Component::SafePointer<MidiMonitorComponent> openMonitor;
juce::Component::SafePointer<juce::Component> openWindow;
} // namespace

//==============================================================================
MidiMonitorComponent::Look::Look()
{
    setColour (juce::ListBox::backgroundColourId, findColour (Design::windowColourId));
    setColour (juce::ListBox::textColourId, juce::Colours::white);
    setColour (juce::ListBox::outlineColourId, findColour (Design::highlightColourId).withAlpha (0.5f));
    setColour (juce::TableHeaderComponent::backgroundColourId, headerColour);
    setColour (juce::TableHeaderComponent::textColourId, findColour (Design::mutedColourId));
    setColour (juce::TableHeaderComponent::outlineColourId, findColour (Design::highlightColourId).withAlpha (0.35f));
    setColour (juce::TableHeaderComponent::highlightColourId, findColour (Design::accentColourId).withAlpha (0.15f));
    setColour (juce::ScrollBar::thumbColourId, findColour (Design::mutedColourId).withAlpha (0.6f));
    setColour (juce::TextButton::buttonOnColourId, findColour (Design::accentColourId));
    setColour (juce::TextButton::textColourOnId, findColour (Design::windowColourId));
    setColour (juce::TooltipWindow::backgroundColourId, findColour (Design::panelColourId));
    setColour (juce::TooltipWindow::textColourId, juce::Colours::white);
}

//==============================================================================
MidiMonitorComponent::MidiMonitorComponent (ostravel::KIV_MIDI_IO& io, const KivMidiTransmission& state)
    : watched (&io),
      model (&state, juce::Time::getMillisecondCounterHiRes()),
      tap (io)
{
    // Children inherit this look; the destructor sets it back to nullptr because `look` is a
    // member and is destroyed with the component.
    setLookAndFeel (&look);
    setOpaque (true);
    setTitle ("MIDI monitor");
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (false);

    toClipboard = [] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); };

    pauseButton.setClickingTogglesState (true);
    pauseButton.setTooltip ("Stop the list while you read it; what comes meanwhile is added when you resume");
    pauseButton.onClick = [this] { togglePause(); };

    clearButton.setTooltip ("Empty the list");
    clearButton.onClick = [this] { clearRows(); };

    copyButton.setTooltip ("Copy the selected rows as tab-separated text (Ctrl+C)");
    copyButton.onClick = [this] { copySelection(); };

    filterBox.setTitle ("Show");
    filterBox.setTooltip ("Which messages the list shows");

    for (const auto& item : filterItems)
        filterBox.addItem (item.text, (int) item.filter + 1);

    // dontSendNotification keeps this first selection from calling onChange, and so setFilter,
    // while the constructor is still running.
    filterBox.setSelectedId ((int) Filter::all + 1, juce::dontSendNotification);
    // Turns the item id back into a Filter; setFilter writes the box again only when it differs,
    // so this does not loop.
    filterBox.onChange = [this] { setFilter ((Filter) (filterBox.getSelectedId() - 1)); };

    summaryLabel.setJustificationType (juce::Justification::centredRight);
    summaryLabel.setColour (juce::Label::textColourId, Design::colour (*this, Design::mutedColourId));
    summaryLabel.setFont (look.fontOfSize (14.0f));

    auto& header = table.getHeader();
    const auto flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
    // Arguments are id, width, minimum and maximum; with stretch-to-fit on, these widths are
    // scaled to the table's width, not used as given.
    header.addColumn ("Time", columnId (Column::time), 96, 60, 140, flags);
    header.addColumn ("Direction", columnId (Column::direction), 84, 60, 140, flags);
    header.addColumn ("Bytes", columnId (Column::bytes), 330, 80, 2000, flags);
    header.addColumn ("Meaning", columnId (Column::meaning), 380, 120, 4000, flags);
    header.setStretchToFitActive (true);
    header.setPopupMenuActive (false);

    table.setTitle ("Messages");
    table.setRowHeight (rowHeight);
    table.setHeaderHeight (26);
    table.setMultipleSelectionEnabled (true);
    table.setOutlineThickness (1);
    table.setWantsKeyboardFocus (true);
    // Vertical scroll bar only: fitColumns keeps the columns within the visible width, so no
    // horizontal scrolling is needed.
    table.getViewport()->setScrollBarsShown (true, false);

    int order = 1;

    // Focus order 1 to 5 follows the toolbar from left to right and then the table, which is the
    // order Tab moves in; the summary label takes no focus.
    for (auto* c : std::initializer_list<juce::Component*> { &pauseButton, &clearButton, &filterBox, &copyButton, &table })
    {
        c->setExplicitFocusOrder (order++);
        addAndMakeVisible (*c);
    }

    addAndMakeVisible (summaryLabel);

    // The combo box and the table made their parts before they were ours.
    sendLookAndFeelChange();

    // Sets the label before the first paint; hintShown starts as true, which matches an empty
    // model.
    refreshSummary();
    setSize (960, 540);
    // At 25 Hz, update runs about every 40 ms.
    startTimerHz (updateHz);
}

MidiMonitorComponent::~MidiMonitorComponent()
{
    // Stops the timer first so no update runs during teardown, and detaches the table from this
    // object, which is its model and is being destroyed.
    stopTimer();
    table.setModel (nullptr);
    removeAllChildren();
    setLookAndFeel (nullptr);
}

bool MidiMonitorComponent::isWatching (const ostravel::KIV_MIDI_IO& io) const
{
    // False once the tap has come off the transport, so a call to openMidiMonitor then opens a new
    // monitor instead of raising a dead one.
    return watched == &io && tap.isAttached();
}

//==============================================================================
void MidiMonitorComponent::update()
{
    // Returns how many events the tap could not keep; these become a single notice row.
    const auto lost = tap.take (taken);

    // Nothing new means no relayout and no repaint on this tick.
    if (taken.empty() && lost == 0)
        return;

    // Must be read before showChanges calls updateContent, which makes the list taller and would
    // move the end away from the view.
    const bool followNewest = isShowingNewest();
    model.add (taken, lost);
    showChanges (followNewest);
}

bool MidiMonitorComponent::isShowingNewest() const
{
    const auto* viewport = table.getViewport();

    if (viewport == nullptr || viewport->getViewedComponent() == nullptr)
        return true;

    // Counts as "at the end" within one row of the bottom: view at 0, height 440, list 462 gives
    // 440 >= 440, so true.
    return viewport->getViewPositionY() + viewport->getViewHeight() >= viewport->getViewedComponent()->getHeight() - rowHeight;
}

void MidiMonitorComponent::showChanges (bool followNewest)
{
    // Taking the count resets it, so each drop is applied only once.
    const auto dropped = model.takeVisibleRowsDropped();

    // The oldest rows went: the same messages now sit `dropped` rows higher.
    if (dropped > 0)
    {
        const auto selected = table.getSelectedRows();
        juce::SparseSet<int> moved;

        for (int r = 0; r < selected.getNumRanges(); ++r)
        {
            // Shifts each selected range up by `dropped` and cuts off whatever fell above row 0:
            // [2,6) with 3 dropped becomes [-1,3), then [0,3).
            const auto range = (selected.getRange (r) - dropped).getIntersectionWith ({ 0, std::numeric_limits<int>::max() });

            if (! range.isEmpty())
                moved.addRange (range);
        }

        table.setSelectedRows (moved, juce::dontSendNotification);

        if (! followNewest)
        {
            auto* viewport = table.getViewport();
            // Moves the view up by the same number of rows in pixels, 4 dropped gives 88 px, so
            // the reader keeps seeing the same messages.
            viewport->setViewPosition (viewport->getViewPositionX(), juce::jmax (0, viewport->getViewPositionY() - dropped * rowHeight));
        }
    }

    table.updateContent();
    // Refits after updateContent, because the row count may just have brought in the scroll bar.
    fitColumns();

    // Rows whose number stayed put may show other messages now.
    if (dropped > 0)
        table.repaint();

    if (followNewest && model.getNumVisibleRows() > 0)
        table.scrollToEnsureRowIsOnscreen (model.getNumVisibleRows() - 1);

    refreshSummary();
}

// The columns fill the list's width; it narrows when the scroll bar appears.
void MidiMonitorComponent::fitColumns()
{
    auto& header = table.getHeader();
    // The visible row width leaves out the vertical scroll bar when one is shown.
    const auto width = table.getVisibleRowWidth();

    if (width > 0 && header.getTotalWidth() != width)
        header.resizeAllColumnsToFit (width);
}

void MidiMonitorComponent::refreshSummary()
{
    const auto total = model.getNumRows();
    const auto shown = model.getNumVisibleRows();
    // For example "1 message", or "12 of 40 messages shown - paused, 5 waiting" with a filter set
    // while paused.
    juce::String text = juce::String (total) + (total == 1 ? " message" : " messages");

    if (model.getFilter() != Filter::all)
        text = juce::String (shown) + " of " + text + " shown";

    if (model.isPaused())
        text << " - paused, " << model.getNumHeld() << " waiting";

    summaryLabel.setText (text, juce::dontSendNotification);

    // The hint over an empty list is painted by this component, not the table: it
    // must come and go with the first row shown.
    const bool empty = shown == 0;

    // Repaints only when the list turns empty or non-empty, because paintOverChildren draws the
    // hint.
    if (empty != hintShown)
    {
        hintShown = empty;
        repaint();
    }
}

void MidiMonitorComponent::togglePause()
{
    // The click has already flipped the toggle state, both for a mouse click and for triggerClick;
    // showChanges(true) jumps to the newest row, including held rows added on resume.
    model.setPaused (pauseButton.getToggleState());
    pauseButton.setButtonText (model.isPaused() ? "Resume" : "Pause");
    showChanges (true);
}

void MidiMonitorComponent::clearRows()
{
    model.clear();
    // Selected indices would point at rows that are gone, so the selection is emptied together
    // with the model.
    table.deselectAllRows();
    table.updateContent();
    table.repaint();
    refreshSummary();
}

void MidiMonitorComponent::setFilter (Filter filter)
{
    // Also called from outside, so the box is brought in line without firing its onChange.
    if (filterBox.getSelectedId() != (int) filter + 1)
        filterBox.setSelectedId ((int) filter + 1, juce::dontSendNotification);

    model.setFilter (filter);
    // Visible indices are rebuilt for the new filter, so the old selection would mark other
    // messages; the view then goes to the newest match.
    table.deselectAllRows();
    table.updateContent();
    table.repaint();

    if (model.getNumVisibleRows() > 0)
        table.scrollToEnsureRowIsOnscreen (model.getNumVisibleRows() - 1);

    refreshSummary();
}

juce::String MidiMonitorComponent::copySelection()
{
    const auto text = model.copyText (table.getSelectedRows());

    // An empty selection copies nothing, and a caller may set toClipboard to an empty function.
    if (text.isNotEmpty() && toClipboard != nullptr)
        toClipboard (text);

    return text;
}

// The framework's buttons answer only Return; Space is what most desktops use too.
bool MidiMonitorComponent::keyPressed (const juce::KeyPress& key)
{
    // commandModifier is Ctrl on Windows and Linux and Cmd on macOS.
    if (key == juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0))
    {
        copySelection();
        return true;
    }

    if (key == juce::KeyPress::spaceKey)
    {
        // Space presses only a focused button; otherwise it returns false and the key is passed
        // on.
        for (auto* button : { &pauseButton, &clearButton, &copyButton })
        {
            if (button->hasKeyboardFocus (false))
            {
                button->triggerClick();
                return true;
            }
        }
    }

    return false;
}

//==============================================================================
int MidiMonitorComponent::getNumRows()
{
    return model.getNumVisibleRows();
}

void MidiMonitorComponent::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected)
{
    // Odd rows get the stripe; a selected row also gets an accent tint and a 3 px bar on its left
    // edge.
    g.fillAll (row % 2 == 1 ? stripeColour : Design::colour (*this, Design::windowColourId));

    if (selected)
    {
        g.fillAll (Design::colour (*this, Design::accentColourId).withAlpha (0.22f));
        g.setColour (Design::colour (*this, Design::accentColourId));
        g.fillRect (0, 0, 3, height);
    }

    juce::ignoreUnused (width);
}

void MidiMonitorComponent::paintCell (juce::Graphics& g, int rowNumber, int id, int width, int height, bool)
{
    // A row number outside the current count gives a blank cell instead of a crash.
    const auto* row = model.getVisibleRow (rowNumber);

    if (row == nullptr)
        return;

    const auto column = columnOf (id);
    auto colour = juce::Colours::white;

    // Notices and unanswered requests take the warning colour in every column; otherwise direction
    // is coloured by sender, bytes and time are grey, and meaning is white.
    if (row->isNotice || row->what == ostravel::KIV_MIDI_IO::Monitor::Event::unanswered)
        colour = Design::colour (*this, Design::warningColourId);
    else if (column == Column::direction)
        colour = row->what == ostravel::KIV_MIDI_IO::Monitor::Event::received ? fromUnitColour : Design::colour (*this, Design::accentColourId);
    else if (column == Column::bytes || column == Column::time)
        colour = bytesColour;

    g.setColour (colour);
    g.setFont (look.fontOfSize (14.0f));
    const auto justification = column == Column::time ? juce::Justification::centredRight : juce::Justification::centredLeft;
    // Text gets a 6 px inset on each side and is cut with an ellipsis when too long.
    g.drawText (MidiMonitorModel::cellText (*row, column), juce::Rectangle<int> (width, height).reduced (6, 0), justification, true);
}

// The time tooltip gives seconds since the monitor opened; bytes and meaning give the full text
// that a narrow cell cuts off; direction has none.
juce::String MidiMonitorComponent::getCellTooltip (int rowNumber, int id)
{
    const auto column = columnOf (id);

    if (column == Column::time)
    {
        const auto* row = model.getVisibleRow (rowNumber);
        return row != nullptr ? MidiMonitorModel::sinceOpenedText (*row) : juce::String();
    }

    return column == Column::bytes || column == Column::meaning ? model.getCellText (rowNumber, column) : juce::String();
}

//==============================================================================
void MidiMonitorComponent::paint (juce::Graphics& g)
{
    g.fillAll (Design::colour (*this, Design::windowColourId));
    g.setColour (Design::colour (*this, Design::accentColourId).withAlpha (0.35f));
    // A 1 px line along the toolbar's bottom; resized trims the controls by 1 px so they never
    // cover it.
    g.fillRect (toolbarArea.getX(), toolbarArea.getBottom() - 1, toolbarArea.getWidth(), 1);
}

void MidiMonitorComponent::paintOverChildren (juce::Graphics& g)
{
    if (model.getNumVisibleRows() > 0)
        return;

    // Tells apart a filter that hides every row from a list with nothing in it yet.
    const auto* text = model.getNumRows() > 0 ? "No message passes the filter." : "Messages to and from the unit are listed here as they pass.";
    g.setColour (Design::colour (*this, Design::mutedColourId));
    g.setFont (look.fontOfSize (15.0f));
    // The hint is centred in the table area below its header.
    g.drawText (text, table.getBounds().withTrimmedTop (table.getHeaderHeight()), juce::Justification::centred, true);
}

void MidiMonitorComponent::resized()
{
    auto area = getLocalBounds();
    toolbarArea = area.removeFromTop (toolbarHeight);

    // The toolbar row is 44 - 16 - 1 = 27 px high; the controls and gaps take 488 px from the
    // left, and the label gets the rest.
    auto bar = toolbarArea.reduced (10, 8).withTrimmedBottom (1);
    pauseButton.setBounds (bar.removeFromLeft (84));
    bar.removeFromLeft (8);
    clearButton.setBounds (bar.removeFromLeft (84));
    bar.removeFromLeft (16);
    filterBox.setBounds (bar.removeFromLeft (180));
    bar.removeFromLeft (16);
    copyButton.setBounds (bar.removeFromLeft (84));
    bar.removeFromLeft (16);
    summaryLabel.setBounds (bar);

    table.setBounds (area.reduced (8, 8));
    // The table's width just changed, so the columns are refit to it.
    fitColumns();
}

//==============================================================================
juce::Component* openMidiMonitor (ostravel::KIV_MIDI_IO& io, const KivMidiTransmission& state)
{
    // Reuses a window only if both pointers are still alive and the monitor still listens on this
    // same transport.
    if (openMonitor != nullptr && openWindow != nullptr && openMonitor->isWatching (io))
    {
        openWindow->toFront (true);
        return openWindow.getComponent();
    }

    // Ownership of the content passes to the dialog host; the raw pointer is kept only to fill the
    // SafePointer.
    auto content = std::make_unique<MidiMonitorComponent> (io, state);
    auto* monitor = content.get();

    DialogHost::WindowOptions options;
    options.title = "MIDI monitor";
    options.resizable = true;
    options.modal = false; // the editor stays in use while the traffic is watched

    auto* window = DialogHost::get().launchDialog (std::move (content), options, {});

    if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (window))
    {
        const auto border = resizable->getContentComponentBorder();
        // The limits include the window border, so the content itself can shrink no further than
        // 640 by 280.
        resizable->setResizeLimits (640 + border.getLeftAndRight(), 280 + border.getTopAndBottom(), 16384, 16384);
    }

    openMonitor = monitor;
    openWindow = window;
    return window;
}
