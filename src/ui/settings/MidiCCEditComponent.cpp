/*
 * Edits a private copy of a DynamicMidiCC table in a TableListBox whose "new Midi CC" column holds
 * one ComboBoxCell per visible row, with a channel box and OK, Cancel, Apply and Default buttons
 * below it. Choices in the cells and in the channel box change only workingTable. handBack copies
 * the controller numbers, the channel and remoteEnable to target, then tells the listeners; OK and
 * Apply call it. hasConflict is asked again on every paint and colours both the row and the cell
 * text, so any change to an assignment has to be followed by updateCellColours and a repaint. The
 * dialog ends through DialogHost when setDialog gave a window, and otherwise through the enclosing
 * DialogWindow.
 */
#include "MidiCCEditComponent.h"
#include "ui/Design.h"

#include "ui/DialogHost.h"

#include <algorithm>
#include <cstring>

namespace
{
// Channel box item ids: "Omni" first, then channel c (0-15, shown as c + 1) as c + 2.
// A channel byte the unit reported beyond omni gets an item of its own, id c + 2 too.
constexpr int omniItemId = 1;
// 16 lies just past the last real channel (0-15), so omni's item id 1 can never collide with a
// channel's id c + 2.
constexpr juce::uint8 omniChannel = 16;

// Example: channel 0 gets id 2 (shown "1"), channel 15 gets id 17 (shown "16"), and omni (16) gets
// id 1.
int channelItemId (int channel)
{
    return channel == omniChannel ? omniItemId : channel + 2;
}

// True when `number` appears in buildInIndex; listNumbers adds "(reserved)" to such a number only
// when it is a row's extra number.
bool isReserved (int number)
{
    return std::find (buildInIndex.begin(), buildInIndex.end(), number) != buildInIndex.end();
}

// Entries with these control ids are counted into hiddenCount by the constructor, and getNumRows
// subtracts that count.
bool isHiddenControl (int controlId)
{
    return controlId == 6 || controlId == 98 || controlId == 38;
}

std::unique_ptr<juce::TextButton> makeButton (const juce::String& text)
{
    auto b = std::make_unique<juce::TextButton> (text);
    b->setButtonText (text);
    return b;
}
} // namespace

// With a null table, the working copy keeps its default-constructed state and handBack writes
// nowhere.
MidiCCEditComponent::MidiCCEditComponent (DynamicMidiCC* tableToEdit)
    : target (tableToEdit)
{
    if (target != nullptr)
        workingTable = *target;

    // hiddenCount is counted once from the copy as it arrives; later edits to the copy do not
    // change it.
    for (int i = 0; i < workingTable.count; ++i)
        if (isHiddenControl (workingTable.entries[i].controlId))
            ++hiddenCount;

    setLookAndFeel (&lookAndFeel);

    table = std::make_unique<juce::TableListBox> ("MIDI CC table", this);
    table->setColour (juce::ListBox::outlineColourId, Design::colour (*this, Design::highlightColourId));
    table->setOutlineThickness (1);
    table->setRowHeight (22);
    table->setTitle ("Controller assignments");
    table->setExplicitFocusOrder (1);

    auto& header = table->getHeader();
    const char* const titles[] = { "id", "name", "original Midi CC", "new Midi CC", "Enable", "info" };

    // Column ids run from 1 to 6, so titles[id - 1] pairs each id with its heading; every column
    // starts 100 wide with a minimum of 50 and a maximum of 400, or 800 for "info".
    for (int id = idColumn; id <= infoColumn; ++id)
        header.addColumn (titles[id - 1], id, 100, 50, id == infoColumn ? 800 : 400,
                          juce::TableHeaderComponent::defaultFlags);

    // The columns start at 100 pixels and share out whatever width the window has, so
    // the names are readable and no bare strip is left at the right.
    header.setStretchToFitActive (true);
    addAndMakeVisible (*table);

    okButton = makeButton ("OK");
    cancelButton = makeButton ("Cancel");
    applyButton = makeButton ("Apply");
    defaultButton = makeButton ("Default");

    // The confirming button stands out from the others.
    okButton->setColour (juce::TextButton::buttonColourId, Design::colour (*this, Design::highlightColourId));

    channelLabel = std::make_unique<juce::Label> ("channel", "MIDI Channel");
    channelLabel->setFont (juce::Font (Design::Type::caption, juce::Font::plain));
    channelLabel->setColour (juce::Label::textColourId, juce::Colour (0xfffeffff));
    channelLabel->setJustificationType (juce::Justification::centredLeft);
    channelLabel->setEditable (false, false, false);
    addAndMakeVisible (*channelLabel);

    channelBox = std::make_unique<juce::ComboBox> ("channel");
    channelBox->setTitle ("MIDI Channel");
    channelBox->addItem ("Omni", omniItemId);

    // Channel 0 is listed as "1" with id 2, and channel 15 as "16" with id 17.
    for (int c = 0; c < 16; ++c)
        channelBox->addItem (juce::String (c + 1), channelItemId (c));

    channelBox->addListener (this);
    channelBox->setExplicitFocusOrder (2);
    addAndMakeVisible (*channelBox);

    // Keyboard order runs table 1, channel box 2, then OK 3, Cancel 4, Apply 5 and Default 6.
    int order = 3;
    for (auto* b : { okButton.get(), cancelButton.get(), applyButton.get(), defaultButton.get() })
    {
        b->addListener (this);
        b->setExplicitFocusOrder (order++);
        addAndMakeVisible (*b);
    }

    // resized widens anything narrower than 650, so the editor actually starts at 650 by 400.
    // selectChannel must come after channelBox exists.
    setSize (600, 400);
    selectChannel();
}

MidiCCEditComponent::~MidiCCEditComponent()
{
    // A cell that still has the keyboard focus would hand it to its row while the
    // table deletes that row: the focus leaves before anything is torn down.
    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();

    // The cells and the buttons go before the look they are drawn with.
    table.reset();
    removeAllChildren();
    setLookAndFeel (nullptr);
}

void MidiCCEditComponent::setDialog (juce::Component* window)
{
    dialog = window;
}

//==============================================================================
int MidiCCEditComponent::getNumRows()
{
    // Example: 40 entries, 2 hidden and 5 in buildInIndex give 35 - 2 = 33 rows; jmax keeps the
    // count at 0 when the subtraction goes negative.
    return juce::jmax (0, workingTable.count - hiddenCount - (int) buildInIndex.size());
}

bool MidiCCEditComponent::hasConflict (int index) const
{
    // Out-of-range rows never count as conflicts. The loop below compares with every entry,
    // including those beyond getNumRows. Example: if entries 0 and 3 both hold controller 7, both
    // report a conflict.
    if (! juce::isPositiveAndBelow (index, workingTable.count))
        return false;

    const auto number = workingTable.entries[index].controller;

    for (int i = 0; i < workingTable.count; ++i)
        if (i != index && workingTable.entries[i].controller == number)
            return true;

    return false;
}

juce::String MidiCCEditComponent::getCellText (int row, int columnId) const
{
    // An index outside the table gives an empty cell rather than reading past the entries.
    if (! juce::isPositiveAndBelow (row, workingTable.count))
        return {};

    const auto& entry = workingTable.entries[row];

    switch (columnId)
    {
        case idColumn:
            return juce::String (row + 1);
        case nameColumn:
            // strnlen bounds the read by the array, so a name that fills the array with no
            // terminator is still read safely.
            return juce::String (entry.name, strnlen (entry.name, sizeof (entry.name)));
        case originalColumn:
            return juce::String (entry.controlId);
        case assignedColumn:
            return juce::String (entry.controller);
        case enableColumn:
            return "  YES";
        case infoColumn:
            return hasConflict (row) ? "conflict" : "";
        default:
            return {};
    }
}

juce::String MidiCCEditComponent::getControllerItemText (int number)
{
    // %3d pads the decimal part to three places. Example: 10 gives "0x0a -  10".
    return juce::String::formatted ("0x%02x - %3d", number, number);
}

void MidiCCEditComponent::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    // The selected row wins over a conflict, and a conflict wins over the striping; even rows that
    // are neither keep the table's own background.
    if (selected)
    {
        g.fillAll (juce::Colours::lightblue);
    }
    else if (hasConflict (row))
    {
        g.fillAll (Design::colour (*this, Design::warningColourId));
    }
    else if (row % 2 == 1)
    {
        const auto& lf = getLookAndFeel();
        // Odd rows are tinted 3% of the way from the background toward the text colour.
        g.fillAll (lf.findColour (juce::ListBox::backgroundColourId)
                       .interpolatedWith (lf.findColour (juce::ListBox::textColourId), 0.03f));
    }
}

juce::Colour MidiCCEditComponent::getCellTextColour (int row, bool selected) const
{
    // The orange of a conflict and the light blue of the chosen row need dark text;
    // every other row lies on the table's dark ground.
    if (selected || hasConflict (row))
        return juce::Colours::black;

    return lookAndFeel.findColour (juce::ListBox::textColourId);
}

// The chooser cells paint themselves, so paintCell's colour never reaches them. getCellComponent
// returns null for rows that are off screen; those rows get their colour in
// refreshComponentForCell instead.
void MidiCCEditComponent::updateCellColours()
{
    for (int row = 0; row < getNumRows(); ++row)
        if (auto* cell = dynamic_cast<ComboBoxCell*> (table->getCellComponent (assignedColumn, row)))
            cell->setColour (juce::ComboBox::textColourId, getCellTextColour (row, table->isRowSelected (row)));
}

void MidiCCEditComponent::selectedRowsChanged (int)
{
    // Selecting a row turns its chooser text dark, and leaving a row turns it light again.
    updateCellColours();
}

void MidiCCEditComponent::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool selected)
{
    g.setColour (getCellTextColour (row, selected));
    g.setFont (lookAndFeel.fontOfSize (15.0f));
    g.drawText (getCellText (row, columnId), 2, 0, width - 4, height, juce::Justification::centredLeft, true);

    // A one-pixel stripe in the background colour at the right edge separates neighbouring
    // columns.
    g.setColour (getLookAndFeel().findColour (juce::ListBox::backgroundColourId));
    g.fillRect (width - 1, 0, 1, height);
}

bool MidiCCEditComponent::isAssignable (int number) const
{
    const auto& numbers = workingTable.assignableControllers;
    return std::find (numbers.begin(), numbers.end(), number) != numbers.end();
}

// Item ids are number + 1 because a ComboBox treats id 0 as "nothing selected". Example:
// controller 0 has id 1.
void MidiCCEditComponent::listNumbers (ComboBoxCell& cell, int extraNumber) const
{
    cell.clear (juce::dontSendNotification);

    auto numbers = workingTable.assignableControllers;
    // upper_bound keeps an ascending list ascending. Example: assignable [1, 7, 10] with extra 9
    // becomes [1, 7, 9, 10].
    if (extraNumber >= 0)
        numbers.insert (std::upper_bound (numbers.begin(), numbers.end(), extraNumber), (juce::uint8) extraNumber);

    for (auto n : numbers)
    {
        auto text = getControllerItemText (n);

        if (n == extraNumber && isReserved (n))
            text << "  (reserved)";

        cell.addItem (text, n + 1);
    }

    // Remembering the extra number lets refreshComponentForCell rebuild the item list only when a
    // row needs a different one.
    cell.extraNumber = extraNumber;
}

// The table owns what this returns and hands back a previous component for reuse. Every column
// except the assigned one is drawn by paintCell, so any component passed in for those columns is
// deleted.
juce::Component* MidiCCEditComponent::refreshComponentForCell (int row, int columnId, bool selected,
                                                               juce::Component* existing)
{
    if (columnId != assignedColumn)
    {
        delete existing;
        return nullptr;
    }

    auto* cell = dynamic_cast<ComboBoxCell*> (existing);

    if (cell == nullptr)
    {
        delete existing;
        cell = new ComboBoxCell();
        cell->setTitle ("new Midi CC");
        cell->setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
        cell->setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
        cell->setColour (juce::ComboBox::arrowColourId, Design::colour (*this, Design::mutedColourId));
        cell->setColour (juce::ComboBox::focusedOutlineColourId, Design::colour (*this, Design::highlightColourId));
        listNumbers (*cell, -1);
        cell->addListener (this);
    }

    // The table moves one cell from row to row as it scrolls, so the row is set on every refresh;
    // comboBoxChanged uses it to find which entry to write.
    cell->row = row;
    cell->column = columnId;
    cell->setColour (juce::ComboBox::textColourId, getCellTextColour (row, selected));

    if (juce::isPositiveAndBelow (row, workingTable.count))
    {
        // A number the unit reported that is not offered for assignment is listed in
        // this row as it is, so that it is shown and kept rather than lost.
        const int number = workingTable.entries[row].controller;
        const int extra = isAssignable (number) ? -1 : number;

        // Rebuilding only when the extra number changes avoids clearing and refilling the list on
        // every refresh.
        if (cell->extraNumber != extra)
            listNumbers (*cell, extra);

        // The asynchronous notification reaches comboBoxChanged later, which stores the same
        // number again and recolours the cells.
        cell->setSelectedId (number + 1, juce::sendNotificationAsync);
    }

    return cell;
}

//==============================================================================
void MidiCCEditComponent::comboBoxChanged (juce::ComboBox* box)
{
    // Example: id 1 sets omni (16), id 5 sets channel 3, and an extra item added by selectChannel,
    // such as id 22, maps back to channel 20. Id 0 leaves the channel unchanged.
    if (box == channelBox.get())
    {
        const int id = channelBox->getSelectedId();

        if (id == omniItemId)
            workingTable.channel = omniChannel;
        else if (id >= 2)
            workingTable.channel = (juce::uint8) (id - 2);

        return;
    }

    if (auto* cell = dynamic_cast<ComboBoxCell*> (box))
    {
        // No item selected means no choice: an assignment of "id - 1" would be -1.
        const int id = cell->getSelectedId();

        if (id < 1 || ! juce::isPositiveAndBelow (cell->row, getNumRows()))
            return;

        // The inverse of listNumbers' id = number + 1. Example: id 8 assigns controller 7.
        workingTable.entries[cell->row].controller = (juce::uint8) (id - 1);
        // A new number can start or end a conflict in other rows, so every cell's colour and the
        // whole table are refreshed.
        updateCellColours();
        table->repaint();
    }
}

void MidiCCEditComponent::selectChannel()
{
    const int channel = workingTable.channel;
    const int id = channelItemId (channel);

    // A channel byte beyond omni has no item yet. Example: 20 gets id 22, shown as "0x14", so the
    // value the unit reported is shown and kept.
    if (channelBox->indexOfItemId (id) < 0)
        channelBox->addItem (juce::String::formatted ("0x%02x", channel), id);

    channelBox->setSelectedId (id, juce::sendNotificationAsync);
}

//==============================================================================
void MidiCCEditComponent::handBack()
{
    if (target != nullptr)
    {
        // Only indexes that both tables have are copied, so tables of different sizes never index
        // past either one.
        const auto n = juce::jmin (target->count, workingTable.count);

        for (int i = 0; i < n; ++i)
            target->entries[i].controller = workingTable.entries[i].controller;

        target->channel = workingTable.channel;
        target->remoteEnable = workingTable.remoteEnable;
    }

    // Listeners are told even when there is no target to write to.
    listeners.call ([] (Listener& l) { l.midiCCDataSaved(); });
}

void MidiCCEditComponent::endDialog (int result)
{
    // A window set through setDialog is closed by DialogHost; otherwise the DialogWindow around
    // this editor leaves its modal state.
    if (dialog != nullptr)
        DialogHost::get().closeDialog (dialog.getComponent(), result);
    else if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}

void MidiCCEditComponent::resetToDefaults()
{
    // Only the working copy is reset, and nothing reaches target until OK or Apply. updateContent
    // makes the table ask again for its rows and cells.
    workingTable.resetToDefaults();
    selectChannel();
    table->updateContent();
    updateCellColours();
    table->repaint();
}

void MidiCCEditComponent::buttonClicked (juce::Button* b)
{
    // handBack calls listeners that may delete this editor; the SafePointer turns null in that
    // case, and OK then skips endDialog.
    const juce::Component::SafePointer<MidiCCEditComponent> self (this);

    if (b == okButton.get())
    {
        handBack();

        if (self != nullptr)
            endDialog (0);
    }
    else if (b == applyButton.get())
    {
        handBack();
    }
    else if (b == cancelButton.get())
    {
        // Cancel hands nothing back, so edits that were never applied are dropped along with the
        // working copy.
        endDialog (0);
    }
    else if (b == defaultButton.get())
    {
        resetToDefaults();
    }
}

//==============================================================================
void MidiCCEditComponent::paint (juce::Graphics& g)
{
    g.fillAll (Design::colour (*this, Design::panelColourId));
}

void MidiCCEditComponent::resized()
{
    // setSize calls resized again with the enlarged size, and that call does the layout; returning
    // here keeps the layout from running twice.
    if (getWidth() < 650 || getHeight() < 200)
    {
        setSize (juce::jmax (650, getWidth()), juce::jmax (200, getHeight()));
        return;
    }

    const int w = getWidth(), h = getHeight();

    // The table leaves a 40-pixel strip at the bottom for the channel box and the buttons.
    table->setBounds (8, 8, w - 16, h - 48);
    // The buttons are 80 wide with 16-pixel gaps. At a width of 650: OK at 189, Cancel 285, Apply
    // 381, Default 477.
    okButton->setBounds (w / 2 - 136, h - 31, 80, 24);
    cancelButton->setBounds (w / 2 - 40, h - 32, 80, 24);
    applyButton->setBounds (w / 2 + 56, h - 31, 80, 24);
    channelLabel->setBounds (16, h - 32, 96, 24);
    channelBox->setBounds (120, h - 32, 64, 24);
    defaultButton->setBounds (w / 2 + 152, h - 31, 80, 24);
}
