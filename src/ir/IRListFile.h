#pragma once

#include "ir/IRConversion.h"
#include "ir/IRData.h"

#include <functional>

#include <juce_core/juce_core.h>

/** The header text of IR list files and of the configuration file. */
extern const char* const irListHeaderText;

constexpr int irListVersion = 1;

/** version (4) + one presence byte per slot + one record per slot. */
constexpr int irListPayloadSize = 4 + irSlotCount + irSlotCount * (int) sizeof (IRRecord);
static_assert (irListPayloadSize == 17556, "IR list payload is a file format");

/** The payload of an IR list file for the library's user records. */
juce::MemoryBlock buildIRListPayload (const IR_DataList& list);

/** Writes the library's user records to `path`; an empty path means the default
    IR list file (the configuration file). Returns false if nothing could be written.

    The configuration file is rewritten as a whole, so before it is, one this program
    cannot read as its own list (another version's, a damaged one, anything else put
    there) is renamed to "<name>.unreadable-<date>-<time>" beside it, and a notice for
    the user says so. When it cannot be renamed it is left alone and nothing is
    written. */
bool exportIRList (const IR_DataList& list, const juce::String& path);

/** The notices about configuration files kept aside since the last call, one text
    each, for the window to show; each is handed out once. */
juce::StringArray takeConfigurationNotices();

/**
    Replaces the library's contents with the built-ins and the user records of the
    list file at `path` (empty: the default file). Returns true on success.

    A file that cannot be read as a container with the right header changes nothing.
    Once its payload length could be read, the default file is rewritten from the
    library afterwards, whether the payload was accepted or not.
*/
bool importIRList (IR_DataList& list, const juce::String& path);

/** Sends a record to the unit's cabinet slot. */
using IRUploader = std::function<void (const IRRecord& record, int slot)>;

/**
    Replaces the slot's user impulse response with the audio file: decodes it (the
    channels `which` says, at 44.1 kHz; see decodeIRSamples), names the record after
    the file (extension included), stores it, saves the default IR list file and
    hands the record to `upload`. What was taken from the file goes into `report`.

    The file is decoded before anything is removed, so a file that cannot be read or
    decoded leaves the slot as it was (and nothing is saved or uploaded); the result
    is then false.
*/
bool importIRFile (IR_DataList& list, int slot, const juce::File& file, const IRUploader& upload,
                   IRChannels which = IRChannels::first, IRImportReport* report = nullptr);
