/*
 * Keeps the monitor's rows. add turns tap events into numbered Rows with their time, bytes, kind
 * and description, and store puts them either in `rows`, capped at maxRows, or in `held` while
 * paused. With Filter::all, `rows` is the visible list; any other filter keeps the numbers of
 * passing rows in `visible`. Rows removed from the front are counted in droppedVisible so the
 * component can shift its selection and view. IR upload steps are given their slot once a later
 * step names it.
 */
#include "MidiMonitorModel.h"

#include "protocol/IRMessages.h"

#include <cmath>

namespace
{
using Event = ostravel::KIV_MIDI_IO::Monitor::Event;

// An upload is repeated message by message when replies go missing; its rows are
// bounded all the same.
constexpr size_t maxUploadRows = 8 * irUploadMessageCount;
} // namespace

// originMs is on the hi-res millisecond counter used for event times; originClock is wall-clock
// ms, giving clockMs for the time column.
MidiMonitorModel::MidiMonitorModel (const KivMidiTransmission* s, double origin, juce::int64 originClock)
    : state (s),
      originMs (origin),
      originClockMs ((double) originClock),
      describer (s)
{
}

void MidiMonitorModel::add (const std::vector<MidiTrafficTap::Event>& events, int lost)
{
    for (const auto& e : events)
    {
        Row row;
        row.timeMs = e.timeMs - originMs;
        row.what = e.what;
        row.size = e.size;
        // Only the stored part of the bytes is kept; `size` keeps the full length, and the bytes
        // column adds " ..." when the two differ.
        row.bytes.assign (e.bytes.begin(), e.bytes.begin() + e.storedSize());

        const auto* data = row.bytes.data();
        const int size = (int) row.bytes.size();
        const auto direction = e.what == Event::received ? MidiDirection::fromUnit : MidiDirection::toUnit;
        row.kind = kindOfMessage (data, size);

        if (e.size > size)
        {
            // A message cut short is described only from its first byte and its full length.
            row.meaning = describeUncataloguedLength (data[0], e.size);
        }
        else if (e.what == Event::unanswered)
        {
            // Whole seconds, truncated: 2500 ms would read "2 s".
            row.meaning = "no reply for " + juce::String ((int) (ostravel::KIV_MIDI_IO::unansweredAfterMs / 1000.0)) + " s: " + describeMidiMessage (data, size, direction, state);
        }
        else
        {
            // The describer keeps state between messages, which clear() resets.
            row.meaning = describer.describe (data, size, direction);
            row.upload = irUploadStepOf (data, size, direction);
        }

        append (std::move (row));
    }

    if (lost > 0)
    {
        Row notice;
        notice.isNotice = true;
        // A notice takes the time of the last event in the batch, or the current time if the batch
        // is empty.
        notice.timeMs = (events.empty() ? juce::Time::getMillisecondCounterHiRes() : events.back().timeMs) - originMs;
        notice.meaning = juce::String (lost) + (lost == 1 ? " message" : " messages") + " not listed: they came faster than the monitor could take them";
        append (std::move (notice));
    }
}

void MidiMonitorModel::append (Row row)
{
    // nextNumber is never reset, not even by clear(), so row numbers keep rising without a gap;
    // findRow relies on this.
    row.number = nextNumber++;
    row.clockMs = originClockMs + row.timeMs;
    noteUploadStep (row);
    store (std::move (row));
}

void MidiMonitorModel::noteUploadStep (Row& row)
{
    auto& step = row.upload;

    if (! step.isUpload())
        return;

    // Step 1 of a request starts a new upload, so pending rows and any slot from before are
    // dropped.
    if (step.step == 1 && ! step.acknowledgement)
    {
        uploadRows.clear();
        uploadSlot = -1;
    }

    // The data end names the slot: the rows before it learn it now, the rest as they come.
    if (step.slot >= 0)
    {
        uploadSlot = step.slot;

        for (auto number : uploadRows)
        {
            // Rows already pushed out of storage are not found and are skipped.
            if (auto* earlier = findRow (number))
            {
                earlier->upload.slot = uploadSlot;
                earlier->meaning = earlier->upload.describe();
            }
        }

        uploadRows.clear();
        return;
    }

    // Later steps of the same upload take the slot that is already known.
    if (uploadSlot >= 0)
    {
        step.slot = uploadSlot;
        row.meaning = step.describe();
        return;
    }

    // Oldest pending number first: at most 8 times irUploadMessageCount rows wait for a slot.
    if (uploadRows.size() >= maxUploadRows)
        uploadRows.erase (uploadRows.begin());

    uploadRows.push_back (row.number);
}

void MidiMonitorModel::store (Row row)
{
    if (paused)
    {
        held.push_back (std::move (row));

        // While paused, held rows beyond maxRows drop the oldest, and those are never shown.
        if (held.size() > (size_t) maxRows)
            held.pop_front();

        return;
    }

    // With Filter::all, `visible` stays empty, since `rows` itself is the view.
    if (filter != Filter::all && passes (row, filter))
        visible.push_back (row.number);

    rows.push_back (std::move (row));

    if (rows.size() > (size_t) maxRows)
    {
        // passes(all) is always true, so with no filter every trimmed row counts as a dropped
        // visible row.
        if (passes (rows.front(), filter))
        {
            ++droppedVisible;

            if (filter != Filter::all)
                visible.pop_front();
        }

        rows.pop_front();
    }
}

// The index is the number minus the front's number: front 100 and number 103 give index 3.
MidiMonitorModel::Row* MidiMonitorModel::findRow (juce::uint64 number)
{
    // Numbers run without a gap through `rows` and on through `held`.
    for (auto* list : { &rows, &held })
        if (! list->empty() && number >= list->front().number && number <= list->back().number)
            return &(*list)[(size_t) (number - list->front().number)];

    return nullptr;
}

void MidiMonitorModel::setPaused (bool shouldPause)
{
    if (paused == shouldPause)
        return;

    paused = shouldPause;

    if (! paused)
    {
        // `paused` is already false, so each held row goes through store as if it arrived now,
        // with filtering and trimming applied.
        auto waiting = std::move (held);
        held.clear();

        for (auto& row : waiting)
            store (std::move (row));
    }
}

void MidiMonitorModel::clear()
{
    rows.clear();
    held.clear();
    visible.clear();
    uploadRows.clear();
    uploadSlot = -1;
    droppedVisible = 0;
    describer.reset();
}

void MidiMonitorModel::setFilter (Filter newFilter)
{
    filter = newFilter;
    visible.clear();
    // visible is rebuilt from scratch, so earlier drops no longer apply.
    droppedVisible = 0;

    if (filter == Filter::all)
        return;

    for (const auto& row : rows)
        if (passes (row, filter))
            visible.push_back (row.number);
}

bool MidiMonitorModel::passes (const Row& row, Filter f)
{
    switch (f)
    {
        case Filter::all:
            return true;
        case Filter::sysEx:
            // Notices and unanswered rows never count as SysEx or channel messages; the Unanswered
            // filter shows only the latter.
            return ! row.isNotice && row.what != Event::unanswered && row.kind == MidiMessageKind::sysEx;
        case Filter::channel:
            return ! row.isNotice && row.what != Event::unanswered && row.kind == MidiMessageKind::channel;
        case Filter::unanswered:
            return ! row.isNotice && row.what == Event::unanswered;
    }

    return false;
}

int MidiMonitorModel::getNumVisibleRows() const
{
    return (int) (filter == Filter::all ? rows.size() : visible.size());
}

const MidiMonitorModel::Row* MidiMonitorModel::getVisibleRow (int index) const
{
    if (! juce::isPositiveAndBelow (index, getNumVisibleRows()))
        return nullptr;

    if (filter == Filter::all)
        return &rows[(size_t) index];

    const auto number = visible[(size_t) index];
    // visible holds row numbers, turned into a `rows` index as number minus the front's number.
    return &rows[(size_t) (number - rows.front().number)];
}

int MidiMonitorModel::takeVisibleRowsDropped()
{
    const auto dropped = droppedVisible;
    droppedVisible = 0;
    return dropped;
}

juce::String MidiMonitorModel::cellText (const Row& row, Column column)
{
    switch (column)
    {
        case Column::time:
        {
            const auto ms = (juce::int64) std::floor (row.clockMs);
            // Positive remainder even for a negative time: -250 gives -250 + 1000 = 750.
            const auto millis = (int) (((ms % 1000) + 1000) % 1000);
            return juce::Time (ms).formatted ("%H:%M:%S") + "." + juce::String (millis).paddedLeft ('0', 3);
        }
        case Column::direction:
            if (row.isNotice)
                return {};

            return row.what == Event::received ? "from unit" : "to unit";
        case Column::bytes:
        {
            // JUCE's toHexString puts a space between bytes by default, so 0x90 0x3C reads "90
            // 3C".
            auto text = juce::String::toHexString (row.bytes.data(), (int) row.bytes.size()).toUpperCase();
            return row.size > (int) row.bytes.size() ? text + " ..." : text;
        }
        case Column::meaning:
            return row.meaning;
    }

    return {};
}

juce::String MidiMonitorModel::sinceOpenedText (const Row& row)
{
    // For example, 1500 ms reads "1.500 s after the monitor opened".
    return juce::String (row.timeMs / 1000.0, 3) + " s after the monitor opened";
}

juce::String MidiMonitorModel::getCellText (int visibleIndex, Column column) const
{
    const auto* row = getVisibleRow (visibleIndex);
    return row != nullptr ? cellText (*row, column) : juce::String();
}

// Walks the selected ranges in order, one tab-separated line per row; indices outside the visible
// rows are skipped.
juce::String MidiMonitorModel::copyText (const juce::SparseSet<int>& selection) const
{
    juce::String text;

    for (int r = 0; r < selection.getNumRanges(); ++r)
    {
        const auto range = selection.getRange (r);

        for (int i = range.getStart(); i < range.getEnd(); ++i)
        {
            if (const auto* row = getVisibleRow (i))
            {
                text << cellText (*row, Column::time) << '\t' << cellText (*row, Column::direction) << '\t'
                     << cellText (*row, Column::bytes) << '\t' << cellText (*row, Column::meaning) << '\n';
            }
        }
    }

    return text;
}
