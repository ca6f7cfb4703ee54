#pragma once

#include "protocol/MessageDescription.h"
#include "ui/monitor/MidiTrafficTap.h"

#include <deque>
#include <vector>

class KivMidiTransmission;

/**
    What the MIDI monitor lists: the last maxRows messages to and from the unit, each
    with its time, direction, bytes and meaning, and the view of them the filter
    leaves. Message thread only.

    Meanings are worked out as messages arrive, in their order, so that what a
    sequence shows (a tempo, an upload's slot) is named where it becomes known; the
    rest of a row's text is made only for rows on screen or copied.
*/
class MidiMonitorModel
{
public:
    static constexpr int maxRows = 10000;

    enum class Filter
    {
        all,
        sysEx,
        channel,
        unanswered
    };

    enum class Column
    {
        time,
        direction,
        bytes,
        meaning
    };

    struct Row
    {
        juce::uint64 number = 0; // counts every row ever added
        double timeMs = 0.0;     // since the monitor opened
        double clockMs = 0.0;    // the clock time, in ms since 1970
        ostravel::KIV_MIDI_IO::Monitor::Event what = ostravel::KIV_MIDI_IO::Monitor::Event::sent;
        bool isNotice = false; // a line of the monitor's own, not a message
        MidiMessageKind kind = MidiMessageKind::other;
        int size = 0;
        std::vector<juce::uint8> bytes; // the first MidiTrafficTap::maxBytes of them
        juce::String meaning;
        IrUploadStep upload;
    };

    /** `state` names presets and controls (may be null); times count from `originMs`
        (Time::getMillisecondCounterHiRes), which the clock showed as `originClockMs`
        (Time::currentTimeMillis; now when left out). */
    MidiMonitorModel (const KivMidiTransmission* state, double originMs, juce::int64 originClockMs = juce::Time::currentTimeMillis());

    /** Adds what the tap took, and a notice of `lost` messages that did not fit it. */
    void add (const std::vector<MidiTrafficTap::Event>& events, int lost);

    /** While paused the list stands still; what arrives meanwhile is added on
        resuming (the newest maxRows of it). */
    void setPaused (bool shouldPause);
    bool isPaused() const noexcept { return paused; }

    /** Forgets every row, those held while paused included. */
    void clear();

    void setFilter (Filter newFilter);
    Filter getFilter() const noexcept { return filter; }

    /** Rows the filter leaves, oldest first. */
    int getNumVisibleRows() const;
    const Row* getVisibleRow (int index) const;

    /** Every row kept, whatever the filter. */
    int getNumRows() const noexcept { return (int) rows.size(); }

    /** Rows that arrived while paused, not yet in the list. */
    int getNumHeld() const noexcept { return (int) held.size(); }

    /** Visible rows that dropped off the front (the oldest, over maxRows) since the
        last call: the list's selection moves up by as many. */
    int takeVisibleRowsDropped();

    juce::String getCellText (int visibleIndex, Column column) const;

    /** The time column shows the clock ("14:05:09.262", local time), which the user can
        set beside a log of their own; the time since the monitor opened is its tooltip. */
    static juce::String cellText (const Row& row, Column column);
    static juce::String sinceOpenedText (const Row& row);

    /** The visible rows of `selection`, one line each, columns separated by tabs. */
    juce::String copyText (const juce::SparseSet<int>& selection) const;

    static bool passes (const Row& row, Filter filter);

private:
    void append (Row row);
    void store (Row row);
    void noteUploadStep (Row& row);
    Row* findRow (juce::uint64 number);

    const KivMidiTransmission* state;
    const double originMs;
    const double originClockMs;
    MidiStreamDescriber describer;

    std::deque<Row> rows, held;
    std::deque<juce::uint64> visible; // numbers of the rows the filter leaves (not kept for `all`)
    Filter filter = Filter::all;
    bool paused = false;
    juce::uint64 nextNumber = 1;
    int droppedVisible = 0;

    // The rows of the upload under way, which learn its slot from its data end.
    std::vector<juce::uint64> uploadRows;
    int uploadSlot = -1;

    JUCE_DECLARE_NON_COPYABLE (MidiMonitorModel)
};
