/*
 * Shows the unit's places as a list with a second list below holding the chosen place's recorded
 * versions, and takes drops of presets onto places. A click on a place clears the history and
 * calls `onPlaceSelected`; the owner answers through `setHistory`, which is ignored unless its
 * place is still the selected one. `places` and `history` are the state both list models read, and
 * `dropPlace` is shared between the drag callbacks and the row painter. `onArrange` and
 * `onChangeInBulk` must be set before `setPlaces` brings a new set of names, because their
 * buttons' visibility is decided only there.
 */
#include "ui/library/UnitPlacesComponent.h"

#include "ui/Design.h"

namespace
{
// The history rows are taller because each draws two lines, name above and time below.
constexpr int placeRowHeight = 22;
constexpr int historyRowHeight = 36;

// Shared styling so both headings look alike; colours come from the palette of `look`.
void styleHeading (juce::Label& label, const juce::Component& look)
{
    label.setFont (juce::Font (Design::Type::caption, juce::Font::bold));
    label.setColour (juce::Label::textColourId, Design::colour (look, Design::captionColourId));
    label.setJustificationType (juce::Justification::centredLeft);
}

void styleList (juce::ListBox& list, const juce::Component& look)
{
    list.setColour (juce::ListBox::backgroundColourId, Design::colour (look, Design::windowColourId));
    list.setColour (juce::ListBox::outlineColourId, Design::colour (look, Design::mutedColourId).withAlpha (0.4f));
    list.setOutlineThickness (1);
}
} // namespace

//==============================================================================
class UnitPlacesComponent::HistoryModel : public juce::ListBoxModel
{
public:
    explicit HistoryModel (UnitPlacesComponent& o) : owner (o) {}

    // Reads the owner's `history` directly, so `updateContent` must follow every change to it.
    int getNumRows() override { return (int) owner.history.size(); }

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected) override
    {
        // A row outside the history (the list can ask while it is being replaced) draws nothing.
        if (! juce::isPositiveAndBelow (row, (int) owner.history.size()))
            return;

        const auto& version = owner.history[(size_t) row];

        if (isSelected)
            g.fillAll (Design::colour (owner, Design::accentColourId).withAlpha (0.3f));

        auto area = juce::Rectangle<int> (width, height).reduced (6, 2);
        // The name takes the upper half of the row and the time and source take the lower half.
        const auto top = area.removeFromTop (area.getHeight() / 2);

        g.setFont (juce::Font (Design::Type::caption - 1.0f));
        g.setColour (Design::colour (owner, Design::listTextColourId));
        g.drawText (version.name.trimEnd(), top, juce::Justification::centredLeft, true);

        g.setFont (juce::Font (Design::Type::small));
        g.setColour (Design::colour (owner, Design::mutedColourId));
        // Row 0 is marked as the current content because the history is kept newest first.
        g.drawText (version.at.formatted ("%Y-%m-%d %H:%M") + juce::String::fromUTF8 ("  \xc2\xb7  ")
                        + (row == 0 ? juce::String::fromUTF8 ("now \xc2\xb7 ") : juce::String()) + (version.writtenByEditor ? "by this editor" : "found on the unit"),
                    area, juce::Justification::centredLeft, true);
    }

    // The restore button is enabled only while a real version row is chosen.
    void selectedRowsChanged (int) override { owner.restoreButton.setEnabled (owner.getSelectedVersion() >= 0); }

    // A double-click does the same as the restore button, with the same range and null checks.
    void listBoxItemDoubleClicked (int, const juce::MouseEvent&) override
    {
        if (const auto v = owner.getSelectedVersion(); v >= 0 && owner.onRestore != nullptr)
            owner.onRestore (owner.history[(size_t) v]);
    }

private:
    UnitPlacesComponent& owner;
};

//==============================================================================
UnitPlacesComponent::UnitPlacesComponent()
    : historyModel (std::make_unique<HistoryModel> (*this))
{
    // The hidden action buttons are added with `addChildComponent` and only shown by `setPlaces`.
    heading.setText ("On the unit", juce::dontSendNotification);
    styleHeading (heading, *this);
    addAndMakeVisible (heading);

    placeList.setModel (this);
    placeList.setTitle ("Places on the unit");
    placeList.setRowHeight (placeRowHeight);
    placeList.setMultipleSelectionEnabled (true);
    styleList (placeList, *this);
    addAndMakeVisible (placeList);

    styleHeading (historyHeading, *this);
    addAndMakeVisible (historyHeading);

    historyList.setModel (historyModel.get());
    historyList.setTitle ("What the place held");
    historyList.setRowHeight (historyRowHeight);
    styleList (historyList, *this);
    addAndMakeVisible (historyList);

    historyEmpty.setFont (juce::Font (Design::Type::small + 1.0f));
    historyEmpty.setColour (juce::Label::textColourId, Design::colour (*this, Design::mutedColourId));
    historyEmpty.setJustificationType (juce::Justification::centred);
    historyEmpty.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (historyEmpty);

    arrangeButton.setTooltip ("Put the unit's presets in a new order (nothing is written before you apply it)");
    arrangeButton.onClick = [this] {
        if (onArrange != nullptr)
            onArrange();
    };
    addChildComponent (arrangeButton);

    bulkButton.setTooltip ("Set one parameter, or paste one block, in many of the unit's presets at once");
    bulkButton.onClick = [this] {
        if (onChangeInBulk != nullptr)
            onChangeInBulk();
    };
    addChildComponent (bulkButton);

    restoreButton.setTooltip ("Write the chosen version to a place on the unit (a backup is read first, the place read back after)");
    restoreButton.onClick = [this] {
        if (const auto v = getSelectedVersion(); v >= 0 && onRestore != nullptr)
            onRestore (history[(size_t) v]);
    };
    restoreButton.setEnabled (false);
    addAndMakeVisible (restoreButton);

    showHistoryHeading();
}

UnitPlacesComponent::~UnitPlacesComponent()
{
    // The models are detached first: `historyModel` is destroyed before the lists, so without this
    // a list could still reach its freed model.
    historyList.setModel (nullptr);
    placeList.setModel (nullptr);
}

void UnitPlacesComponent::setPlaces (const juce::StringArray& names)
{
    // The same names leave the selection, history and scroll position untouched.
    if (names == places)
        return;

    places = names;
    // Both actions need every place of the unit, so they show only for a full set of
    // `PresetData::numPresets` names and a set callback.
    arrangeButton.setVisible (onArrange != nullptr && places.size() == PresetData::numPresets);
    bulkButton.setVisible (onChangeInBulk != nullptr && places.size() == PresetData::numPresets);
    // Called directly because the buttons' visibility changes the layout.
    resized();
    placeList.updateContent();
    placeList.repaint();

    // With no places, any chosen place and its history no longer mean anything and are dropped.
    if (places.isEmpty())
    {
        selected = -1;
        history.clear();
        historyList.updateContent();
    }

    showHistoryHeading();
}

void UnitPlacesComponent::selectPlace (int place)
{
    // An out-of-range place, or any place while none are listed, is ignored; the resulting row
    // change reaches `selectedRowsChanged` as a click would.
    if (juce::isPositiveAndBelow (place, places.size()))
    {
        placeList.selectRow (place);
        placeList.scrollToEnsureRowIsOnscreen (place);
    }
}

std::vector<int> UnitPlacesComponent::getChosenPlaces() const
{
    std::vector<int> chosen;
    const auto rows = placeList.getSelectedRows();

    // Only rows that are real places are returned, in the list's selection order.
    for (int i = 0; i < rows.size(); ++i)
        if (juce::isPositiveAndBelow (rows[i], places.size()))
            chosen.push_back (rows[i]);

    return chosen;
}

void UnitPlacesComponent::selectedRowsChanged (int lastRowSelected)
{
    // Fires on every change of the chosen set, even one that leaves the history's place alone.
    if (onChosenPlacesChanged != nullptr)
        onChosenPlacesChanged();

    // Reselecting the same place, or a change whose last row is no place (for example -1), keeps
    // the current history.
    if (lastRowSelected == selected || ! juce::isPositiveAndBelow (lastRowSelected, places.size()))
        return;

    selected = lastRowSelected;
    // The old place's history is cleared before asking for the new one, so nothing stale shows
    // while the answer is pending.
    history.clear();
    historyList.updateContent();
    restoreButton.setEnabled (false);
    showHistoryHeading();

    if (onPlaceSelected != nullptr)
        onPlaceSelected (selected);
}

void UnitPlacesComponent::setHistory (int place, std::vector<Version> versions)
{
    // An answer for a place that is no longer selected arrives too late and is dropped.
    if (place != selected)
        return;

    const auto wasChosen = getSelectedVersion();
    // The chosen version is remembered by its time, since its row number moves when newer versions
    // are added at the top.
    const auto chosenAt = wasChosen >= 0 ? history[(size_t) wasChosen].at : juce::Time();

    history = std::move (versions);
    historyList.updateContent();
    historyList.repaint();

    // The version the user had chosen stays chosen when the list grows.
    for (int i = 0; i < (int) history.size(); ++i)
        if (wasChosen >= 0 && history[(size_t) i].at == chosenAt)
            historyList.selectRow (i);

    // Re-checked because the remembered version may be gone from the new list.
    restoreButton.setEnabled (getSelectedVersion() >= 0);
    showHistoryHeading();
}

int UnitPlacesComponent::getSelectedVersion() const
{
    const auto row = historyList.getSelectedRow();
    // Returns -1 both for no selection and for a row past the end of the history.
    return juce::isPositiveAndBelow (row, (int) history.size()) ? row : -1;
}

void UnitPlacesComponent::showHistoryHeading()
{
    // Three states: no unit read, no place clicked, or a place whose history is shown (with a note
    // only when it is empty).
    if (places.isEmpty())
    {
        historyHeading.setText ("History", juce::dontSendNotification);
        historyEmpty.setText ("The unit's places show once it is connected and read", juce::dontSendNotification);
    }
    else if (selected < 0)
    {
        historyHeading.setText ("History", juce::dontSendNotification);
        historyEmpty.setText ("Click a place to see what it held", juce::dontSendNotification);
    }
    else
    {
        historyHeading.setText ("History of " + PresetData::getPresetNumberText (selected).trimEnd(), juce::dontSendNotification);
        // Clearing the text hides the note once versions are listed.
        historyEmpty.setText (history.empty() ? "Nothing recorded yet" : juce::String(), juce::dontSendNotification);
    }
}

//==============================================================================
int UnitPlacesComponent::getNumRows()
{
    return places.size();
}

void UnitPlacesComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected)
{
    // The row a drag is over is lit more strongly than a selected one, so the drop target stays
    // visible over a selection.
    if (row == dropPlace)
        g.fillAll (Design::colour (*this, Design::accentColourId).withAlpha (0.55f));
    else if (isSelected)
        g.fillAll (Design::colour (*this, Design::accentColourId).withAlpha (0.3f));
    else if (row % 4 == 0)
        g.fillAll (juce::Colours::white.withAlpha (0.03f));

    g.setFont (juce::Font (Design::Type::caption - 1.0f));
    g.setColour (Design::colour (*this, Design::listTextColourId));
    g.drawText (places[row].trimEnd(), juce::Rectangle<int> (width, height).reduced (6, 0), juce::Justification::centredLeft, true);
}

//==============================================================================
int UnitPlacesComponent::placeAt (juce::Point<int> positionInThis) const
{
    // Positions outside the list give -1, which drop handling treats as no target.
    if (! placeList.getBounds().contains (positionInThis))
        return -1;

    // The list's row lookup needs the point in the list's own coordinates.
    const auto inList = placeList.getLocalPoint (this, positionInThis);
    const auto row = placeList.getRowContainingPosition (inList.x, inList.y);
    return juce::isPositiveAndBelow (row, places.size()) ? row : -1;
}

bool UnitPlacesComponent::isInterestedInDragSource (const SourceDetails& details)
{
    // Drops are taken only when every place is known and the owner's `accepts` approves the
    // description; with `accepts` unset nothing is taken.
    return places.size() == PresetData::numPresets && accepts != nullptr && accepts (details.description);
}

void UnitPlacesComponent::itemDragEnter (const SourceDetails& details)
{
    // Entering is treated as a first move so the target lights up at once.
    itemDragMove (details);
}

void UnitPlacesComponent::itemDragMove (const SourceDetails& details)
{
    const auto place = placeAt (details.localPosition);

    // Repaints only when the target row changes, not on every mouse move.
    if (place != dropPlace)
    {
        dropPlace = place;
        placeList.repaint();
    }

    // Near the ends the list scrolls, so every place can be reached in one drag.
    const auto inList = placeList.getLocalPoint (this, details.localPosition);
    // Within one row height of either edge the list scrolls a step per move.
    if (inList.y < placeRowHeight)
        placeList.getVerticalScrollBar().moveScrollbarInSteps (-1);
    else if (inList.y > placeList.getHeight() - placeRowHeight)
        placeList.getVerticalScrollBar().moveScrollbarInSteps (1);
}

void UnitPlacesComponent::itemDragExit (const SourceDetails&)
{
    dropPlace = -1;
    placeList.repaint();
}

void UnitPlacesComponent::itemDropped (const SourceDetails& details)
{
    // The place is taken before `dropPlace` is cleared, and the highlight goes before the callback
    // runs.
    const auto place = placeAt (details.localPosition);
    dropPlace = -1;
    placeList.repaint();

    if (place >= 0 && onDropped != nullptr)
        onDropped (place, details.description);
}

//==============================================================================
void UnitPlacesComponent::paint (juce::Graphics& g)
{
    g.fillAll (Design::colour (*this, Design::windowColourId));

    // The notice is drawn in the list's area, in this component's own paint.
    if (places.isEmpty())
    {
        g.setFont (juce::Font (Design::Type::small + 1.0f));
        g.setColour (Design::colour (*this, Design::mutedColourId));
        g.drawFittedText ("No unit read yet", placeList.getBounds().reduced (8), juce::Justification::centred, 2);
    }
}

void UnitPlacesComponent::resized()
{
    auto area = getLocalBounds();
    heading.setBounds (area.removeFromTop (24));
    area.removeFromTop (2);

    // The history part takes two fifths of what remains, but never less than 150 px; for a 500 px
    // panel, 474 px remain after the heading and 189 px go to the history.
    auto lower = area.removeFromBottom (juce::jmax (150, area.getHeight() * 2 / 5));

    // The button row is reserved only when one of the buttons is shown, otherwise the place list
    // gets that height.
    if (arrangeButton.isVisible() || bulkButton.isVisible())
    {
        auto buttons = area.removeFromBottom (26);
        area.removeFromBottom (4);
        // The two buttons split the row, with a 4 px gap between them.
        arrangeButton.setBounds (buttons.removeFromLeft (buttons.getWidth() / 2 - 2));
        buttons.removeFromLeft (4);
        bulkButton.setBounds (buttons);
    }

    placeList.setBounds (area);

    lower.removeFromTop (6);
    historyHeading.setBounds (lower.removeFromTop (24));
    restoreButton.setBounds (lower.removeFromBottom (28).removeFromRight (130));
    lower.removeFromBottom (6);
    historyList.setBounds (lower);
    // The empty-history note lies over the list; it was set not to take mouse clicks, so the list
    // still gets them.
    historyEmpty.setBounds (lower.reduced (6));
}
