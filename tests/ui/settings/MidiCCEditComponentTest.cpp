// The controller-assignment editor on a table of its own, without a window: what it
// shows, what its choosers offer, and what it hands back on each button.
#include "support/TestUtilities.h"
#include "ui/settings/MidiCCEditComponent.h"
#include "ui/settings/SettingsDialogs.h"
#include "ui/support/ScriptedDialogHost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
/** Return as the focused component receives it. */
bool pressReturn (juce::Component& focused)
{
    // Returns whether the component claimed the key; the keyboard test expects the OK button to
    // claim Return, so false here means Return went unhandled.
    return focused.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}

using Cell = MidiCCEditComponent::ComboBoxCell;

// Working rows (= table rows) of a few controls.
constexpr int remoteRow = 0, delayEnableRow = 1, reverbEnableRow = 2, delayLevelRow = 3, routingRow = 21,
              volumePedalRow = 32;

// Counts how often the editor reports a save; the tests expect one count after OK or Apply and
// none after Cancel.
struct CountingListener : MidiCCEditComponent::Listener
{
    void midiCCDataSaved() override { ++saved; }
    int saved = 0;
};

/** Runs the message loop until everything posted before this call has run. */
void flushMessages()
{
    // A marker posted now runs only after every message posted before it, so once it has run, the
    // earlier ones have run too.
    bool done = false;
    juce::MessageManager::callAsync ([&done] { done = true; });
    // An ASSERT inside a void helper returns from the helper only; the calling test goes on, with
    // the failure recorded.
    ASSERT_TRUE (testutil::pumpUntil ([&done] { return done; }, 2000));
}

// Each test gets a fresh table, listener and dialog host, so counts and table changes never carry
// over between tests.
class MidiCCEditTest : public ::testing::Test
{
protected:
    // Entry i gets the value i + 10, so the remote row holds 10; the live-value test checks for
    // exactly that number.
    void SetUp() override
    {
        // Some live values, as the unit would have left them.
        for (int i = 0; i < table.count; ++i)
            table.entries[i].value = (juce::uint8) (i + 10);
    }

    /** Opens the editor on `table` as the main panel does and waits until its
        choosers have settled. */
    MidiCCEditComponent& open()
    {
        openMidiCCEditor (table, &listener);
        // The editor is whatever content the scripted host holds open; the dynamic_cast yields
        // null if that content is of another type.
        auto* editor = dynamic_cast<MidiCCEditComponent*> (dialogs.openDialog()->content.get());
        editor->setSize (800, 900); // every row visible, so every row has its chooser
        // Rebuilds the rows after the resize, so choosers exist for every row that is now visible.
        editor->table->updateContent();
        // Lets the choosers finish the work they posted while being set up, before a test reads
        // them.
        flushMessages();
        return *editor;
    }

    Cell* cellOf (MidiCCEditComponent& editor, int row)
    {
        // Null where the column has no custom component, such as the name column, or where no
        // chooser exists for that row.
        return dynamic_cast<Cell*> (editor.table->getCellComponent (MidiCCEditComponent::assignedColumn, row));
    }

    void choose (MidiCCEditComponent& editor, int row, int number)
    {
        auto* cell = cellOf (editor, row);
        ASSERT_NE (cell, nullptr) << "row " << row;
        // Item IDs are the number plus one, because a JUCE ComboBox treats ID 0 as no selection;
        // number 28 becomes ID 29. The synchronous notification makes the editor react before this
        // returns.
        cell->setSelectedId (number + 1, juce::sendNotificationSync);
    }

    void click (juce::Button& button)
    {
        // triggerClick posts the click instead of running it at once, so the flush is what lets
        // the handler run before the test checks its effects.
        button.triggerClick();
        flushMessages();
    }

    // The editor counts as closed once the host holds no dialog.
    bool isOpen() { return dialogs.openDialog() != nullptr; }

    // The table the editor edits; the tests read it to see what was handed back and when.
    DynamicMidiCC table;
    CountingListener listener;
    ScriptedDialogHost dialogs; // last: it deletes the editors, which point at the two above
};

juce::Colour rowColour (MidiCCEditComponent& editor, int row)
{
    // A point in the "Enable" cell right of its short text, where only the row's
    // background shows.
    const auto cell = editor.table->getCellPosition (MidiCCEditComponent::enableColumn, row, true);
    // getCellPosition gave table coordinates; they are converted to the editor's own because the
    // snapshot is taken of the editor.
    const auto p = editor.getLocalPoint (editor.table.get(), cell.getTopRight() + juce::Point<int> (-12, cell.getHeight() / 2));
    // A new snapshot on every call, so the colour reflects the most recent choice.
    const auto snapshot = editor.createComponentSnapshot (editor.getLocalBounds());
    return snapshot.getPixelAt (p.x, p.y);
}
} // namespace

//==============================================================================
TEST_F (MidiCCEditTest, ShowsTheThirtyThreeAssignableControlsWithTheirNumbers)
{
    auto& editor = open();

    // Three of the table's controls are hidden, and 33 rows are shown.
    EXPECT_EQ (editor.hiddenCount, 3);
    EXPECT_EQ (editor.getNumRows(), 33);

    // Expected texts for column IDs 1 to 6; JUCE column IDs start at 1, hence the index column -
    // 1.
    struct Row
    {
        int row;
        const char* cells[6];
    };

    // The id column is the row plus one, so row 32 shows 33; original and new numbers are equal
    // because nothing has been chosen yet.
    const Row rows[] = {
        { remoteRow, { "1", "Remote", "112", "112", "  YES", "" } },
        { delayLevelRow, { "4", "Delay Level", "82", "82", "  YES", "" } },
        { volumePedalRow, { "33", "Volume Pedal", "7", "7", "  YES", "" } },
    };

    for (const auto& r : rows)
        for (int column = 1; column <= 6; ++column)
            EXPECT_EQ (editor.getCellText (r.row, column), r.cells[column - 1]) << "row " << r.row << " column " << column;

    auto& header = editor.table->getHeader();
    const juce::StringArray titles { "id", "name", "original Midi CC", "new Midi CC", "Enable", "info" };
    // getNumColumns (true) counts only visible columns.
    ASSERT_EQ (header.getNumColumns (true), 6);

    for (int id = 1; id <= 6; ++id)
        EXPECT_EQ (header.getColumnName (id), titles[id - 1]);

    // Each chooser sits in its own row and shows that row's number.
    for (int row = 0; row < editor.getNumRows(); ++row)
    {
        auto* cell = cellOf (editor, row);
        ASSERT_NE (cell, nullptr) << "row " << row;
        EXPECT_EQ (cell->row, row);
        EXPECT_EQ (cell->getName(), "ComboBoxCell");
        // Each chooser shows its entry's controller as ID controller + 1.
        EXPECT_EQ (cell->getSelectedId(), table.entries[row].controller + 1) << "row " << row;
    }

    EXPECT_EQ (dynamic_cast<Cell*> (editor.table->getCellComponent (MidiCCEditComponent::nameColumn, 0)), nullptr);
}

TEST_F (MidiCCEditTest, ChoosersOfferEveryAssignableNumberAndNoReservedOne)
{
    auto& editor = open();
    auto* cell = cellOf (editor, delayEnableRow);
    ASSERT_NE (cell, nullptr);

    // The full range of 128 numbers, minus those listed in buildInIndex.
    EXPECT_EQ (cell->getNumItems(), 123);

    for (int i = 0; i < cell->getNumItems(); ++i)
    {
        const int number = cell->getItemId (i) - 1;
        EXPECT_EQ (std::count (buildInIndex.begin(), buildInIndex.end(), number), 0) << number;
        // The %3d pads the decimal to three places, so number 7 reads "0x07 -   7".
        EXPECT_EQ (cell->getItemText (i), juce::String::formatted ("0x%02x - %3d", number, number));
    }

    // ID 8 is number 7 and ID 113 is number 112, the plus-one offset again.
    EXPECT_EQ (cell->getItemText (cell->indexOfItemId (8)), "0x07 -   7");
    EXPECT_EQ (cell->getItemText (cell->indexOfItemId (113)), "0x70 - 112");
}

TEST_F (MidiCCEditTest, TwoControlsOnOneNumberAreMarkedAndStillAccepted)
{
    auto& editor = open();

    // The orange is the conflict marking; the row must not be orange before the clash is made.
    EXPECT_NE (rowColour (editor, reverbEnableRow), juce::Colour (0xffffa03f));
    choose (editor, reverbEnableRow, 28); // Delay Enable's number

    for (int row : { delayEnableRow, reverbEnableRow })
    {
        // Both rows sharing number 28 are marked, not only the one just changed.
        EXPECT_EQ (editor.getCellText (row, MidiCCEditComponent::infoColumn), "conflict") << row;
        EXPECT_EQ (rowColour (editor, row), juce::Colour (0xffffa03f)) << row;
    }

    // A row with a number of its own is left unmarked.
    EXPECT_EQ (editor.getCellText (delayLevelRow, MidiCCEditComponent::infoColumn), "");
    EXPECT_NE (rowColour (editor, delayLevelRow), juce::Colour (0xffffa03f));

    // A duplicate does not block OK: both entries take 28, the listener hears once and the dialog
    // closes.
    click (*editor.okButton);

    EXPECT_EQ (table.entries[delayEnableRow].controller, 28);
    EXPECT_EQ (table.entries[reverbEnableRow].controller, 28);
    EXPECT_EQ (listener.saved, 1);
    EXPECT_FALSE (isOpen());
}

TEST_F (MidiCCEditTest, TheChannelBoxStoresOmniAsSixteenAndChannelNAsNMinusOne)
{
    const struct
    {
        const char* item;
        int channel;
    } cases[] = { { "Omni", 16 }, { "1", 0 }, { "10", 9 }, { "16", 15 } };

    for (const auto& c : cases)
    {
        // Reset on each pass, because the previous pass's OK stored that case's channel; the box
        // shows channel + 1, so 3 reads "4".
        table.channel = 3;
        auto& editor = open();
        EXPECT_EQ (editor.channelBox->getText(), "4");

        // The item is found by its text, so the test does not depend on the order of the box's
        // items.
        for (int i = 0; i < editor.channelBox->getNumItems(); ++i)
            if (editor.channelBox->getItemText (i) == c.item)
                editor.channelBox->setSelectedItemIndex (i, juce::sendNotificationSync);

        click (*editor.okButton);
        EXPECT_EQ (table.channel, c.channel) << c.item;
    }

    table.channel = 16;
    // Channel 16 is shown as "Omni", the reverse of what the cases store.
    EXPECT_EQ (open().channelBox->getText(), "Omni");
}

TEST_F (MidiCCEditTest, CancelAndDefaultThenCancelLeaveTheTableAlone)
{
    // Copied before channel and remoteEnable change, so the entries still hold the values set in
    // SetUp.
    const DynamicMidiCC before (table);
    table.channel = 4;
    table.remoteEnable = 1;

    for (bool useDefault : { false, true })
    {
        auto& editor = open();
        choose (editor, delayLevelRow, 40);
        // Changes the channel in the box only; the table's channel of 4 must survive the Cancel.
        editor.channelBox->setSelectedId (1, juce::sendNotificationSync);

        if (useDefault)
        {
            // Default resets what is shown, the channel box to Omni, without touching the table.
            click (*editor.defaultButton);
            EXPECT_EQ (editor.channelBox->getText(), "Omni");
        }

        click (*editor.cancelButton);

        EXPECT_FALSE (isOpen());
        EXPECT_EQ (listener.saved, 0);
        EXPECT_EQ (table.channel, 4);
        EXPECT_EQ (table.remoteEnable, 1);

        for (int i = 0; i < table.count; ++i)
            EXPECT_EQ (std::memcmp (&table.entries[i], &before.entries[i], sizeof (MidiCCEntry)), 0) << "entry " << i;
    }
}

TEST_F (MidiCCEditTest, DefaultShowsTheFactoryTableAndApplyHandsItBackWithoutClosing)
{
    table.applyMidiCCData ([] {
        // Zero-initialised, so every controller the lambda does not set is 0.
        SDevCtrlCC moved {};
        moved.channel = 2;
        moved.remoteEnable = 1;
        moved.controllers[2] = 20; // Delay Level
        return moved;
    }());

    auto& editor = open();
    // Shows number 20 as ID 21.
    EXPECT_EQ (cellOf (editor, delayLevelRow)->getSelectedId(), 21);

    click (*editor.defaultButton);
    // The factory number for Delay Level is 82, shown as ID 83.
    EXPECT_EQ (cellOf (editor, delayLevelRow)->getSelectedId(), 83);
    EXPECT_EQ (table.entries[delayLevelRow].controller, 20) << "nothing is handed back before OK or Apply";

    // Apply hands the table back but keeps the dialog open, unlike OK.
    click (*editor.applyButton);

    EXPECT_TRUE (isOpen());
    EXPECT_EQ (listener.saved, 1);
    // The factory table stores the channel as 16, which is omni, and remoteEnable as 0.
    EXPECT_EQ (table.channel, 16);
    EXPECT_EQ (table.remoteEnable, 0);

    for (int i = 0; i < table.count; ++i)
        EXPECT_EQ (table.entries[i].controller, defaultMidiCCTable[(size_t) i].controller) << "entry " << i;
}

// The value column is the unit's live state: it changes while the dialog is open and
// must not be put back to what it was when the dialog opened, nor zeroed by "Default".
TEST_F (MidiCCEditTest, OkHandsBackAssignmentsOnlyAndLeavesTheLiveValuesAlone)
{
    for (bool useDefault : { false, true })
    {
        // Each pass opens a fresh editor; the previous pass's OK closed the last one.
        auto& editor = open();
        choose (editor, delayLevelRow, 40);

        if (useDefault)
            click (*editor.defaultButton);

        // The unit moves two controls while the dialog is open.
        table.entries[delayLevelRow].value = 99;
        // Written after the dialog opened, as the unit would while it is open; OK must not put
        // back the values seen at opening.
        table.entries[volumePedalRow].value = 5;

        click (*editor.okButton);

        // With Default the factory 82 is handed back, otherwise the chosen 40.
        EXPECT_EQ (table.entries[delayLevelRow].controller, useDefault ? 82 : 40);
        EXPECT_EQ (table.entries[delayLevelRow].value, 99);
        EXPECT_EQ (table.entries[volumePedalRow].value, 5);
        // Still the 10 from SetUp, so untouched values are not zeroed either.
        EXPECT_EQ (table.entries[remoteRow].value, 10);
    }
}

// A table read from the unit may hold numbers this editor does not offer: a reserved
// number, or a channel byte beyond omni. They are shown as they are and kept; nothing
// turns them into "no choice" (which would be handed back as FF).
TEST_F (MidiCCEditTest, NumbersTheChoosersDoNotOfferAreShownAndKept)
{
    SDevCtrlCC fromUnit {};
    // Starts from the table's current bytes, so only the three fields set below differ.
    table.getMidiCCData (fromUnit);
    // 0x20 is beyond 16, the omni value.
    fromUnit.channel = 0x20;
    fromUnit.controllers[2] = 6;   // Delay Level on a reserved number
    fromUnit.controllers[20] = 98; // Routing likewise
    table.applyMidiCCData (fromUnit);

    auto& editor = open();

    // A reserved number is shown with a suffix and offered only in the row that holds it.
    EXPECT_EQ (cellOf (editor, delayLevelRow)->getText(), "0x06 -   6  (reserved)");
    EXPECT_EQ (cellOf (editor, routingRow)->getText(), "0x62 -  98  (reserved)");
    EXPECT_EQ (cellOf (editor, delayEnableRow)->getNumItems(), 123) << "other rows offer no reserved number";
    EXPECT_EQ (editor.channelBox->getText(), "0x20");

    click (*editor.okButton);

    EXPECT_EQ ((int) table.entries[delayLevelRow].controller, 6);
    EXPECT_EQ ((int) table.entries[routingRow].controller, 98);
    EXPECT_EQ ((int) table.channel, 0x20);

    SDevCtrlCC sent {};
    table.getMidiCCData (sent);

    // Every byte handed back is at most 0x7f, so no field became FF and the kept values stay
    // within MIDI data range.
    for (int i = 0; i < (int) sizeof (sent); ++i)
        EXPECT_LE ((int) sent.bytes()[i], 0x7f) << "byte " << i;
}

TEST_F (MidiCCEditTest, NeverSmallerThan650By200)
{
    auto& editor = open();

    const struct
    {
        int w, h, expectedW, expectedH;
    } sizes[] = { { 300, 100, 650, 200 }, { 700, 150, 700, 200 }, { 640, 500, 650, 500 }, { 900, 600, 900, 600 } };

    for (const auto& s : sizes)
    {
        // The position (5, 7) is kept; only the width and height are raised.
        editor.setBounds (5, 7, s.w, s.h);
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (5, 7, s.expectedW, s.expectedH)) << s.w << " x " << s.h;
        EXPECT_EQ (editor.okButton->getBounds(), juce::Rectangle<int> (s.expectedW / 2 - 136, s.expectedH - 31, 80, 24));
        EXPECT_EQ (editor.table->getBounds(), juce::Rectangle<int> (8, 8, s.expectedW - 16, s.expectedH - 48));
    }
}

TEST_F (MidiCCEditTest, OpensSizedForItsRowsAndTellsTheListenerOnConfirm)
{
    // openMidiCCEditor returns the same component the host shows as content.
    auto* window = openMidiCCEditor (table, &listener);
    auto* dialog = dialogs.openDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_EQ (window, dialog->content.get());

    EXPECT_EQ (dialog->options.title, "MIDI CC Assignment");
    EXPECT_TRUE (dialog->options.resizable);
    EXPECT_TRUE (dialog->options.escapeCloses);
    EXPECT_TRUE (dialog->options.nativeTitleBar);
    EXPECT_EQ (dialog->options.background, juce::Colour (0xff0e345a));

    auto& editor = dynamic_cast<MidiCCEditComponent&> (*dialog->content);
    // Room for 38 rows, capped at 90% of the primary display's height where one is present, and
    // never below 200.
    int expectedHeight = 38 * editor.table->getRowHeight();

    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        expectedHeight = juce::jmin (expectedHeight, (int) (0.9 * display->totalArea.getHeight()));

    EXPECT_EQ (editor.getWidth(), 800);
    EXPECT_EQ (editor.getHeight(), juce::jmax (200, expectedHeight));

    click (*editor.applyButton);
    EXPECT_EQ (listener.saved, 1);
}

TEST_F (MidiCCEditTest, KeyboardReachesTheChoosersAndButtonsInOrderAndReturnPresses)
{
    auto& editor = open();

    // The traverser lists the components in the order keyboard focus visits them; indexOf returns
    // order.size() for a component that is absent.
    const auto order = juce::KeyboardFocusTraverser().getAllComponents (&editor);
    auto indexOf = [&order] (const juce::Component* c) {
        return (int) (std::find (order.begin(), order.end(), c) - order.begin());
    };

    const int cell = indexOf (cellOf (editor, remoteRow));
    ASSERT_LT (cell, (int) order.size()) << "the table's choosers are reachable";

    const juce::Component* expected[] = { editor.channelBox.get(), editor.okButton.get(), editor.cancelButton.get(),
                                          editor.applyButton.get(), editor.defaultButton.get() };
    // Each later component must come after the one before it, starting from the first row's
    // chooser.
    int previous = cell;

    for (auto* c : expected)
    {
        const int at = indexOf (c);
        ASSERT_LT (at, (int) order.size()) << c->getName();
        EXPECT_GT (at, previous) << c->getName();
        previous = at;
    }

    choose (editor, delayLevelRow, 40);
    EXPECT_TRUE (pressReturn (*editor.okButton));
    // Return on OK posts its click, so the flush must run before the result is checked.
    flushMessages();

    EXPECT_FALSE (isOpen());
    EXPECT_EQ (table.entries[delayLevelRow].controller, 40);
}

TEST_F (MidiCCEditTest, RowsLieOnTheDarkGroundAndTheirTextReadsOnEveryMarking)
{
    auto& editor = open();
    // Reads the text colour the editor has given the chooser, not a rendered pixel.
    auto textOf = [&] (int row) { return cellOf (editor, row)->findColour (juce::ComboBox::textColourId); };

    // Plain rows, even and odd: a dark ground and light text on it.
    for (int row : { delayLevelRow, routingRow, volumePedalRow })
    {
        EXPECT_LT (rowColour (editor, row).getPerceivedBrightness(), 0.35f) << row;
        EXPECT_GT (textOf (row).getPerceivedBrightness(), 0.7f) << row;
    }

    // A conflict turns the row orange; its chooser's text turns dark with it, and back.
    choose (editor, reverbEnableRow, 28);
    EXPECT_EQ (rowColour (editor, reverbEnableRow), juce::Colour (0xffffa03f));
    EXPECT_LT (textOf (delayEnableRow).getPerceivedBrightness(), 0.2f);
    EXPECT_LT (textOf (reverbEnableRow).getPerceivedBrightness(), 0.2f);

    // 36 is not Delay Enable's number, so the conflict ends and both rows return to light text.
    choose (editor, reverbEnableRow, 36);
    EXPECT_GT (textOf (delayEnableRow).getPerceivedBrightness(), 0.7f);

    // The chosen row is light blue with dark text.
    editor.table->selectRow (delayLevelRow);
    EXPECT_LT (textOf (delayLevelRow).getPerceivedBrightness(), 0.2f);
    EXPECT_GT (rowColour (editor, delayLevelRow).getPerceivedBrightness(), 0.7f);
}
