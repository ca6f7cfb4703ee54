#pragma once

#include "ir/IRRecord.h"

#include <juce_core/juce_core.h>

#include <memory>

/**
    Decodes audio file bytes (WAV, AIFF, FLAC, Ogg Vorbis) into the record's
    samples and digest: frames 0..511 of the first channel, zeros past the end, stored
    in reverse order, with no gain, resampling or clipping.
    Returns false, leaving the record untouched, when the bytes cannot be decoded or
    cannot be read safely (see IRAudioReader).
*/
bool decodeIRSamples (const void* data, size_t size, IRRecord& record);

/** The same, reading an audio file through a stream that knows its length. */
bool decodeIRSamples (juce::InputStream& file, IRRecord& record);

/** A user record named `name` (shortened to fit) with silent samples, to fill in. */
std::unique_ptr<IRRecord> makeUserRecord (const juce::String& name);

/** A new user record named `name` (shortened to fit) from audio file bytes, or
    nullptr when they cannot be decoded. */
std::unique_ptr<IRRecord> makeUserIR (const void* data, size_t size, const juce::String& name);
