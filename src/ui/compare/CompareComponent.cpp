/*
 * Shows two sides of a comparison in a four-column table and, when a `take` callback is given,
 * sends the chosen left-side values into the current sound. Each `refresh` runs
 * `PresetCompare::compare` over every parameter, keeps the full result in `compared` and the shown
 * subset in `rows`, and recounts `differences`. The table model reads only `rows`. A 300 ms timer
 * reruns the comparison while either side is live and refreshes only when a row changed. The take
 * actions end with a refresh so the table shows the new values. `openCompareWindow` keeps at most
 * one window opened through it.
 */
#include "ui/compare/CompareComponent.h"

#include "ui/Design.h"
#include "ui/DialogHost.h"

namespace
{
// Height in pixels of every table row.
constexpr int rowHeight = 22;

// The window last opened by `openCompareWindow`; as a SafePointer it reads null once that window
// has been deleted, by whatever means.
juce::Component::SafePointer<juce::Component> openWindow;
} // namespace

CompareComponent::CompareComponent (PresetCompare::Side leftSide, PresetCompare::Side rightSide,
                                    std::function<void (const std::vector<const PresetCompare::Parameter*>&)> takeInto)
    : left (std::move (leftSide)),
      right (std::move (rightSide)),
      take (std::move (takeInto))
{
    // The heading joins both titles with a separator string between them.
    heading.setText (left.title + juce::String::fromUTF8 ("  \xe2\x86\x94  ") + right.title, juce::dontSendNotification);
    heading.setFont (juce::Font (Design::Type::caption + 1.0f, juce::Font::bold));
    heading.setColour (juce::Label::textColourId, Design::colour (*this, Design::captionColourId));
    addAndMakeVisible (heading);

    summary.setFont (juce::Font (Design::Type::small + 1.0f));
    summary.setColour (juce::Label::textColourId, Design::colour (*this, Design::mutedColourId));
    addAndMakeVisible (summary);

    differencesOnly.setColour (juce::ToggleButton::textColourId, Design::colour (*this, Design::captionColourId));
    differencesOnly.setColour (juce::ToggleButton::tickColourId, Design::colour (*this, Design::accentColourId));
    differencesOnly.onClick = [this] { refresh(); };
    addAndMakeVisible (differencesOnly);

    auto& header = table.getHeader();
    const int flags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable;
    // Column ids come from `Columns`, which starts at 1 because a table header does not take 0 as
    // a column id.
    header.addColumn ("Block", blockColumn, 100, 60, 200, flags);
    header.addColumn ("Parameter", parameterColumn, 170, 60, 300, flags);
    header.addColumn (left.title, leftColumn, 190, 60, 400, flags);
    header.addColumn (right.title, rightColumn, 190, 60, 400, flags);
    // With stretch-to-fit the four columns share out the table's width; the widths given are
    // starting sizes within their minimum and maximum.
    header.setStretchToFitActive (true);
    header.setPopupMenuActive (false);
    header.setColour (juce::TableHeaderComponent::backgroundColourId, Design::colour (*this, Design::panelColourId));
    header.setColour (juce::TableHeaderComponent::textColourId, Design::colour (*this, Design::captionColourId));
    header.setColour (juce::TableHeaderComponent::outlineColourId, Design::colour (*this, Design::mutedColourId).withAlpha (0.4f));

    // The component is its own model, so the destructor must detach it before the table outlives
    // it.
    table.setModel (this);
    table.setTitle ("Parameters");
    table.setRowHeight (rowHeight);
    table.setMultipleSelectionEnabled (true);
    table.setColour (juce::ListBox::backgroundColourId, Design::colour (*this, Design::windowColourId));
    table.setColour (juce::ListBox::outlineColourId, Design::colour (*this, Design::mutedColourId).withAlpha (0.4f));
    table.setOutlineThickness (1);
    addAndMakeVisible (table);

    takeValueButton.setTooltip ("Set the chosen values of the left side in the current sound (one undo step)");
    takeBlockButton.setTooltip ("Set every value of the chosen rows' blocks of the left side in the current sound (one undo step)");
    takeValueButton.onClick = [this] { takeSelectedValue(); };
    takeBlockButton.onClick = [this] { takeSelectedBlock(); };

    // The two take buttons are shown only when there is somewhere to take values to; `resized`
    // reserves their strip under the same condition.
    for (auto* b : { &takeValueButton, &takeBlockButton })
    {
        b->setVisible (take != nullptr);
        addChildComponent (*b);
    }

    setSize (720, 600);
    refresh();

    // The current sound moves while the user plays with it.
    if (left.live != nullptr || right.live != nullptr)
        startTimer (300);
}

CompareComponent::~CompareComponent()
{
    // Detaches the model first, so the table cannot call back into a component that is being
    // destroyed.
    table.setModel (nullptr);
}

namespace
{
// True only when both lists have the same length and every row matches in parameter, both texts
// and the `differs` flag; the four-iterator `std::equal` returns false on a length mismatch.
bool sameRows (const std::vector<PresetCompare::Row>& a, const std::vector<PresetCompare::Row>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const auto& x, const auto& y) {
        return x.parameter == y.parameter && x.left == y.left && x.right == y.right && x.differs == y.differs;
    });
}
} // namespace

// The parameter pointers held in rows point into the static list from
// `PresetCompare::parameters()`, so they stay valid and can identify a row across refreshes.
void CompareComponent::refresh()
{
    compared = PresetCompare::compare (left, right);
    differences = (int) std::count_if (compared.begin(), compared.end(), [] (const auto& r) { return r.differs; });

    // The rows chosen stay chosen, found again by their parameter.
    std::vector<const PresetCompare::Parameter*> chosen;
    // The selected indexes refer to the old `rows`, so they are read and turned into parameters
    // before `rows` is rebuilt.
    const auto selected = table.getSelectedRows();
    for (int i = 0; i < selected.size(); ++i)
        if (juce::isPositiveAndBelow (selected[i], (int) rows.size()))
            chosen.push_back (rows[(size_t) selected[i]].parameter);

    rows.clear();
    for (const auto& row : compared)
        if (! differencesOnly.getToggleState() || row.differs)
            rows.push_back (row);

    // Updates the table's row count before selecting rows, so indexes in the new list are in
    // range.
    table.updateContent();

    juce::SparseSet<int> keep;
    for (int i = 0; i < (int) rows.size(); ++i)
        if (std::find (chosen.begin(), chosen.end(), rows[(size_t) i].parameter) != chosen.end())
            keep.addRange ({ i, i + 1 });

    // Restores the selection without a notification, so `selectedRowsChanged` does not run here;
    // `updateButtons` at the end covers it.
    table.setSelectedRows (keep, juce::dontSendNotification);
    table.repaint();

    // `differences` counts over every parameter, even when "Differences only" hides rows. For
    // example, 3 gives "3 parameters differ" and 1 gives "1 parameter differs".
    summary.setText (differences == 0 ? juce::String ("The two are the same")
                                      : juce::String (differences) + (differences == 1 ? " parameter differs" : " parameters differ"),
                     juce::dontSendNotification);
    updateButtons();
}

void CompareComponent::timerCallback()
{
    // The current sound moves while the user plays: shown again only when it moved.
    if (! sameRows (PresetCompare::compare (left, right), compared))
        refresh();
}

//==============================================================================
void CompareComponent::takeSelectedValue()
{
    // Rows whose parameter has no control (`controlId` below 0, such as the tempo) are left out,
    // since they cannot be sent.
    std::vector<const PresetCompare::Parameter*> chosen;
    const auto selected = table.getSelectedRows();

    for (int i = 0; i < selected.size(); ++i)
        if (juce::isPositiveAndBelow (selected[i], (int) rows.size()) && rows[(size_t) selected[i]].parameter->controlId >= 0)
            chosen.push_back (rows[(size_t) selected[i]].parameter);

    // Nothing is sent for an empty choice; the refresh still runs so the table shows what the
    // current sound holds now.
    if (! chosen.empty() && take != nullptr)
        take (chosen);

    refresh();
}

void CompareComponent::takeSelectedBlock()
{
    // Each selected row adds its block name once. Selecting "Delay Level" and "Delay Time" gives
    // the single block "Delay".
    juce::StringArray blocks;
    const auto selected = table.getSelectedRows();

    for (int i = 0; i < selected.size(); ++i)
        if (juce::isPositiveAndBelow (selected[i], (int) rows.size()))
            blocks.addIfNotAlreadyThere (rows[(size_t) selected[i]].parameter->block);

    std::vector<const PresetCompare::Parameter*> chosen;
    // Takes every controllable parameter of the chosen blocks from the full list, including rows
    // that are equal or hidden by "Differences only".
    for (const auto& p : PresetCompare::parameters())
        if (blocks.contains (p.block) && p.controlId >= 0)
            chosen.push_back (&p);

    if (! chosen.empty() && take != nullptr)
        take (chosen);

    refresh();
}

void CompareComponent::updateButtons()
{
    // Both take buttons are enabled only while at least one row is selected.
    const bool any = table.getSelectedRows().size() > 0;
    takeValueButton.setEnabled (any);
    takeBlockButton.setEnabled (any);
}

//==============================================================================
int CompareComponent::getNumRows()
{
    return (int) rows.size();
}

void CompareComponent::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    // Differing rows get a faint warning tint; the index is checked because the table may ask for
    // rows past the end of the list.
    const bool differs = juce::isPositiveAndBelow (row, (int) rows.size()) && rows[(size_t) row].differs;
    Design::paintTableRow (g, *this, row, selected,
                           differs ? Design::colour (*this, Design::warningColourId).withAlpha (0.12f) : juce::Colours::transparentBlack);
}

void CompareComponent::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return;

    const auto& r = rows[(size_t) row];
    // Rows follow the block order of `parameters()`, so a block's name is printed only on its
    // first shown row. For example, "Delay On" shows "Delay" and the "Delay Type" row below it
    // shows nothing in that column.
    const bool firstOfBlock = row == 0 || juce::String (rows[(size_t) row - 1].parameter->block) != r.parameter->block;
    juce::String text;

    switch (column)
    {
        case blockColumn:
            text = firstOfBlock ? juce::String (r.parameter->block) : juce::String();
            break;
        case parameterColumn:
            text = r.parameter->name;
            break;
        case leftColumn:
            text = r.left;
            break;
        case rightColumn:
            text = r.right;
            break;
        default:
            break;
    }

    // Only the two value columns turn to the warning colour on a difference; the block and
    // parameter names keep the list colour.
    const bool value = column == leftColumn || column == rightColumn;
    g.setColour (value && r.differs ? Design::colour (*this, Design::warningColourId) : Design::colour (*this, Design::listTextColourId));
    g.setFont (juce::Font (Design::Type::caption - 1.0f, column == blockColumn ? juce::Font::bold : juce::Font::plain));
    // Inset 6 pixels on each side; the last argument shortens text that is too long with an
    // ellipsis.
    g.drawText (text, juce::Rectangle<int> (width, height).reduced (6, 0), juce::Justification::centredLeft, true);
}

void CompareComponent::selectedRowsChanged (int)
{
    updateButtons();
}

//==============================================================================
void CompareComponent::paint (juce::Graphics& g)
{
    g.fillAll (Design::colour (*this, Design::windowColourId));
}

void CompareComponent::resized()
{
    // From the top come the heading, then a line with the toggle on the right and the summary
    // beside it; the optional button strip comes from the bottom and the table takes the rest.
    auto area = getLocalBounds().reduced (8);
    heading.setBounds (area.removeFromTop (26));
    auto line = area.removeFromTop (26);
    differencesOnly.setBounds (line.removeFromRight (170));
    summary.setBounds (line);
    area.removeFromTop (6);

    if (take != nullptr)
    {
        auto buttons = area.removeFromBottom (28);
        takeBlockButton.setBounds (buttons.removeFromRight (140));
        buttons.removeFromRight (8);
        takeValueButton.setBounds (buttons.removeFromRight (140));
        area.removeFromBottom (8);
    }

    table.setBounds (area);
}

//==============================================================================
juce::Component* openCompareWindow (PresetCompare::Side left, PresetCompare::Side right,
                                    std::function<void (const std::vector<const PresetCompare::Parameter*>&)> take)
{
    // Any window already open is destroyed before the new one launches, so a new comparison
    // replaces the old one.
    if (openWindow != nullptr)
        DialogHost::get().destroyDialog (openWindow.getComponent());

    DialogHost::WindowOptions options;
    options.title = "Compare";
    options.resizable = true;
    options.modal = false;

    // The window owns the component; the returned pointer is the dialog host's window.
    auto* window = DialogHost::get().launchDialog (std::make_unique<CompareComponent> (std::move (left), std::move (right), std::move (take)), options, {});
    openWindow = window;
    return window;
}
