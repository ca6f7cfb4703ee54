#pragma once

#include "ir/IRData.h"
#include "ui/effects/PanelHost.h"
#include "ui/ir/DrawWaveformComponent.h"
#include "ui/widgets/KivImageRotarySlider.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include "transport/Transport.h"

#include <array>


/**
    The "I.R. Select" panel: the eight cabinet slots with their names and volumes,
    the waveform and name of the selected slot, and "replace" / "reset".

    Everything runs on the message thread. The unit's answers arrive on the MIDI
    thread; they are copied there and applied later through a SafePointer, so an
    answer for an editor that has been closed meanwhile is dropped. The main panel
    is held the same way: the editor's window may outlive it.
*/
class IR_EditorComponent : public juce::Component,
                           public juce::ChangeListener,
                           public juce::Button::Listener,
                           public KivImageRotarySlider::Listener,
                           public juce::Label::Listener
{
public:
    using Volumes = std::array<juce::uint8, irSlotCount>;

    IR_EditorComponent();
    ~IR_EditorComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void buttonClicked (juce::Button*) override;
    void imageRotarySliderValueChanged (KivImageRotarySlider*) override;
    void labelTextChanged (juce::Label*) override;
    /** A double-click on a slot's button renames its response, as the name field does. */
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** Ties the editor to the main panel; the table and the protocol object are asked
        of it each time, so nothing is left pointing at them once the panel is gone. */
    void attachTo (PanelHost& panel);

    /** Asks the unit for its eight slot volumes; the knobs wait for the answer. */
    void requestVolumes();

    /** The completion callback for volume requests: copies the unit's eight volumes
        (bytes 9..16 of its 18-byte answer) and applies them on the message thread,
        if the editor still exists then. Any thread. */
    static void afterMidiDataComing (juce::Component::SafePointer<IR_EditorComponent> editor, bool isWrite,
                                      const DeviceReply& reply);

    /** The completion callback of uploads: their checks never call it. */
    static void afterIRDataComing (const DeviceReply&) {}

    /** The unit's volumes, applied to knobs and labels without telling the knobs' listeners. */
    void applyVolumes (const Volumes& volumes);

    /** Whether the unit's volumes have arrived (until then the knobs take no input). */
    bool hasUnitVolumes() const noexcept { return volumesKnown; }

    /** Imports an audio file into `slot`, as "replace" does with the chosen file. A
        default File means the user cancelled. */
    void importFile (int slot, const juce::File& file);

    /** The text a volume byte is shown with, e.g. "-1.5dB". */
    static juce::String gainText (float volume);

    int selectedSlot = 0;
    std::array<juce::Label, irSlotCount> gainLabels;
    std::array<KivImageRotarySlider, irSlotCount> volumeKnobs;
    std::array<juce::TextButton, irSlotCount> cabButtons;
    juce::WeakReference<PanelHost> host;
    juce::TextButton resetButton;
    juce::TextButton replaceButton;
    DrawWaveformComponent waveform;
    juce::Label nameLabel;
    /** Off: a stereo file gives its left channel; on: its channels mixed. */
    juce::ToggleButton mixChannels { TRANS ("Mix the channels") };
    /** What the last import took from its file, e.g. "48 kHz stereo → 44.1 kHz, left channel, 512 samples". */
    juce::Label importReport;

private:
    void selectSlot (int slot);
    void chooseFileToReplace();
    void resetSlot();
    void writeVolumes (KivImageRotarySlider* moved);
    ostravel::KIV_MIDI_IO::Callback volumeCallback (bool isWrite);

    bool volumesKnown = false;
    int pendingVolumeWrites = 0;
    Volumes lastSentVolumes {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IR_EditorComponent)
};

/**
    Opens the editor for the main panel in the "I.R. Select" window: the unit is asked
    for its volumes, the slot the controller table names for the cabinet is selected
    and every button shows its slot's name. Returns the window.
*/
juce::Component* openIREditor (PanelHost& panel);
