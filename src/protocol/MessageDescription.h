#pragma once

#include <juce_core/juce_core.h>

class KivMidiTransmission;

/**
    Messages to and from the unit in words, for the MIDI monitor and the status line.

    Everything here takes any bytes at all (empty, cut short, far too long, with
    stray top bits) and never reads outside them: a message the unit's catalogue
    does not hold in exactly that form is described as "SysEx, N bytes" or
    "unknown", never guessed at. Presets are named as the editor numbers them
    ("05 B."), impulse-response slots 1 to 8.
*/
enum class MidiDirection
{
    toUnit,
    fromUnit
};

/** What the monitor's filters tell apart. */
enum class MidiMessageKind
{
    sysEx,   // F0 ...
    channel, // 80-EF with its data bytes
    other
};

MidiMessageKind kindOfMessage (const juce::uint8* data, int size);

/**
    One message in words: "read preset 12 (04 A.)", "preset dump 01 A. Clean",
    "CC 31 = 64 (Delay Time)", "IR upload 7 / 24".

    Preset names come from the message when it carries one, otherwise from
    `state`'s stored presets; controller names come from `state`'s table. Without a
    state (null) the factory controller names are used and no stored names.
    Call it on the message thread: the table is the message thread's.
*/
juce::String describeMidiMessage (const juce::uint8* data, int size, MidiDirection direction,
                                  const KivMidiTransmission* state = nullptr);

/** A message longer than any of the catalogue's, of which only the start (beginning
    with `firstByte`) was kept: "SysEx, N bytes" or "unknown", as describeMidiMessage
    would say of the whole. */
juce::String describeUncataloguedLength (juce::uint8 firstByte, int size);

/** The request the transport is waiting on, as the status line words it
    ("reading preset 05 A.", "the controller table"); "a reply" for anything that is
    none of the editor's requests. */
juce::String describeAwaitedRequest (const juce::uint8* data, int size);

/**
    Where a message stands in an impulse-response upload (24 messages: start,
    21 data messages, data end, finish; each acknowledged by the unit). Only the
    data end carries the slot; the others learn it from there (see withSlot).
*/
struct IrUploadStep
{
    int step = 0;  // 1-24; 0 when the message is no upload message
    int slot = -1; // 0-7, -1 while unknown
    bool acknowledgement = false;
    juce::String name; // the name the start and finish messages carry

    bool isUpload() const noexcept { return step > 0; }

    /** "IR upload 7 / 24, slot 3", "IR upload 1 / 24 (Cab 4x12)", "... acknowledged". */
    juce::String describe() const;
};

IrUploadStep irUploadStepOf (const juce::uint8* data, int size, MidiDirection direction);

/**
    Describes a stream of messages in the order they passed, adding what only a
    sequence shows: the tempo that the controller messages 98 = 6, 99 = 38, 6 and
    38 carry together, named at the last of them.
*/
class MidiStreamDescriber
{
public:
    explicit MidiStreamDescriber (const KivMidiTransmission* state = nullptr) : state (state) {}

    juce::String describe (const juce::uint8* data, int size, MidiDirection direction);

    /** Forgets a tempo half sent. */
    void reset();

private:
    struct TempoWord
    {
        int parameterLow = -1, parameterHigh = -1, valueHigh = -1;
    };

    const KivMidiTransmission* state = nullptr;
    TempoWord tempo[2];
};
