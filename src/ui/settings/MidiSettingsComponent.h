#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "transport/Transport.h"

struct SettingData;

/**
    The "MIDI" page of the settings dialog: the user picks the input and the output
    port by hand, overriding the transport's automatic connection.

    A choice is applied by the port's name, looked up again in the system's list at
    the moment of opening: ports may have come and gone since the page listed them,
    and an index from the old list would open whichever port now sits there.
*/
class MidiSettingsComponent : public juce::Component, public juce::ComboBox::Listener
{
public:
    explicit MidiSettingsComponent (SettingData* settings);
    ~MidiSettingsComponent() override;

    void comboBoxChanged (juce::ComboBox*) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** What became of a choice. */
    enum class Outcome
    {
        opened,   // the chosen port is open, or could not be opened and the direction is closed
        vanished, // no port of that name is listed any more; nothing was changed
        unsteady  // the list kept changing while the port was opened; the direction was closed
    };

    /** Opens the port called `name` in one direction, by its place in the current list. */
    static Outcome openPortByName (ostravel::KIV_MIDI_IO& io, bool isInput, const juce::String& name,
                                   ostravel::KIV_MIDI_IO::Listener* listener);

    ostravel::KIV_MIDI_IO* midiIO = nullptr;
    SettingData* settings = nullptr;
    std::unique_ptr<juce::ComboBox> inputBox, outputBox;
    std::unique_ptr<juce::Label> inputLabel, outputLabel;

private:
    /** Lists the current ports of one direction and shows the open one, by name. */
    void fillBox (juce::ComboBox& box, bool isInput);
    void choose (bool isInput, const juce::String& name);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSettingsComponent)
};
