#pragma once

#include "ui/monitor/MidiMonitorModel.h"
#include "ui/monitor/MidiTrafficTap.h"
#include "ui/settings/SettingsLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class KivMidiTransmission;

/**
    The "MIDI monitor": every message between the editor and the unit as it passes,
    with its time (ms since the monitor opened), direction, bytes and meaning.

    It listens on the transport from construction to destruction. New messages are
    taken 25 times a second and added in one go, so a burst (a whole read-out, a
    whole-set write) costs one update of the list per turn, and only the rows on
    screen are ever drawn. The list keeps following the newest message while it is
    scrolled to the end.

    Pause stands the list still (messages that arrive meanwhile are added on
    resuming), Clear empties it, the filter shows all messages, SysEx only, channel
    messages only or only the requests that went unanswered, and Copy (or Ctrl+C)
    puts the selected rows on the clipboard as tab-separated text. Tab moves between
    the controls, Space or Return presses a button.

    `state` names presets and controls; it and `io` must outlive the monitor unless
    the transport goes first, which the monitor notices.
*/
class MidiMonitorComponent : public juce::Component,
                             private juce::TableListBoxModel,
                             private juce::Timer
{
public:
    static constexpr int updateHz = 25;

    MidiMonitorComponent (ostravel::KIV_MIDI_IO& io, const KivMidiTransmission& state);
    ~MidiMonitorComponent() override;

    /** Adds what the transport reported since the last update; the timer calls it. */
    void update();

    /** Puts the selected rows on the clipboard; returns the text (empty when none is selected). */
    juce::String copySelection();

    void setFilter (MidiMonitorModel::Filter filter);

    /** True while this monitor listens on `io`. */
    bool isWatching (const ostravel::KIV_MIDI_IO& io) const;

    MidiMonitorModel& getModel() noexcept { return model; }
    juce::TableListBox& getTable() noexcept { return table; }
    juce::TextButton& getPauseButton() noexcept { return pauseButton; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }
    juce::TextButton& getCopyButton() noexcept { return copyButton; }
    juce::ComboBox& getFilterBox() noexcept { return filterBox; }
    juce::String getSummaryText() const { return summaryLabel.getText(); }

    /** Where Copy puts its text: the system clipboard unless replaced. */
    std::function<void (const juce::String&)> toClipboard;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    class Look : public SettingsLookAndFeel
    {
    public:
        Look();
    };

    // TableListBoxModel
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    juce::String getCellTooltip (int row, int columnId) override;

    void timerCallback() override { update(); }

    void showChanges (bool followNewest);
    bool isShowingNewest() const;
    void togglePause();
    void clearRows();
    void refreshSummary();
    void fitColumns();

    const ostravel::KIV_MIDI_IO* watched;
    Look look;
    MidiMonitorModel model;
    MidiTrafficTap tap;
    std::vector<MidiTrafficTap::Event> taken;

    juce::TextButton pauseButton { "Pause" }, clearButton { "Clear" }, copyButton { "Copy" };
    juce::ComboBox filterBox;
    juce::Label summaryLabel;
    juce::TableListBox table { "MIDI messages", this };

    juce::Rectangle<int> toolbarArea;

    bool hintShown = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMonitorComponent)
};

/**
    Opens the MIDI monitor on `io` in a window of its own, through the dialog host
    (a test's host keeps it off screen). A monitor already open on `io` is brought to
    the front instead. Returns the window; closing it removes the monitor from the
    transport.
*/
juce::Component* openMidiMonitor (ostravel::KIV_MIDI_IO& io, const KivMidiTransmission& state);
