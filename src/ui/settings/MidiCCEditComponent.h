#pragma once

#include "protocol/DynamicMidiCC.h"
#include "ui/settings/SettingsLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include "transport/Transport.h"

/**
    The controller-assignment editor: which MIDI controller number each of the
    unit's controls answers to, and the unit's MIDI channel.

    It edits a private copy of the table and hands back only the assignments (the
    controller numbers, the channel and the remote byte) when the user confirms. The
    table's value column is the live state of the unit, which keeps changing while
    the dialog is open, so it is never written back from the copy.

    Two controls on one number are marked, not refused.
*/
class MidiCCEditComponent : public juce::Component,
                            public juce::TableListBoxModel,
                            public juce::Button::Listener,
                            public juce::ComboBox::Listener
{
public:
    /** Told after "OK" or "Apply" has handed the assignments back. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void midiCCDataSaved() {}
    };

    /** The assignment chooser of one row. */
    class ComboBoxCell : public juce::ComboBox
    {
    public:
        ComboBoxCell() : juce::ComboBox ("ComboBoxCell") {}

        int row = -1;
        int column = 0;

        /** The number this cell lists besides the assignable ones (a number the unit
            reported that may not be assigned here), or -1. */
        int extraNumber = -1;
    };

    enum ColumnIds
    {
        idColumn = 1,
        nameColumn,
        originalColumn,
        assignedColumn,
        enableColumn,
        infoColumn
    };

    explicit MidiCCEditComponent (DynamicMidiCC* table);
    ~MidiCCEditComponent() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.removeAll (listener); }

    /** The window this editor was launched in; "OK" and "Cancel" end it. */
    void setDialog (juce::Component* window);

    // TableListBoxModel
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    /** Dark on the marked rows (chosen, or in conflict), light on the table's ground. */
    juce::Colour getCellTextColour (int row, bool selected) const;
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The text a cell shows. */
    juce::String getCellText (int rowNumber, int columnId) const;

    /** True when working entry `index` shares its controller number with any other entry. */
    bool hasConflict (int index) const;

    /** The text of the chooser item for controller `number`. */
    static juce::String getControllerItemText (int number);

    /** Shows the working table's channel in the channel box. */
    void selectChannel();

    juce::int16 hiddenCount = 0;
    DynamicMidiCC workingTable;
    DynamicMidiCC* target = nullptr;
    ostravel::ListenerManager<Listener> listeners;

    SettingsLookAndFeel lookAndFeel;

    std::unique_ptr<juce::TableListBox> table;
    std::unique_ptr<juce::TextButton> okButton, cancelButton, applyButton;
    std::unique_ptr<juce::Label> channelLabel;
    std::unique_ptr<juce::ComboBox> channelBox;
    std::unique_ptr<juce::TextButton> defaultButton;

private:
    void handBack();
    void endDialog (int result);
    void resetToDefaults();
    void listNumbers (ComboBoxCell& cell, int extraNumber) const;
    void updateCellColours();
    bool isAssignable (int number) const;

    juce::Component::SafePointer<juce::Component> dialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiCCEditComponent)
};
