#pragma once

#include "ir/IRRecord.h"

#include <juce_core/juce_core.h>

#include <memory>

/** The rate the unit plays its impulse responses at. */
constexpr double irSampleRate = 44100.0;

/** Which of a file's channels become the response. */
enum class IRChannels
{
    first, // the first channel (the left of a stereo file)
    mix    // every channel, averaged
};

/** What an import took from a file, for the user. */
struct IRImportReport
{
    double sampleRate = 0;
    int channels = 0;
    /** Frames of the file in the response; silence fills the rest of the 512. */
    int samples = 0;
    /** In words, e.g. "48 kHz stereo → 44.1 kHz, left channel, 512 samples". */
    juce::String text;
};

/**
    Decodes audio file bytes (WAV, AIFF, FLAC, Ogg Vorbis) into the record's
    samples and digest: the first 512 frames at 44.1 kHz of the first channel or of
    all channels mixed, zeros past the end, stored in reverse order, with no gain or
    clipping. A file at 44.1 kHz is taken as it is; one at any other rate is first
    resampled to 44.1 kHz (libsamplerate's best sinc converter), so a cabinet keeps
    its length and its pitch. Returns false, leaving the record untouched, when the
    bytes cannot be decoded or cannot be read safely (see IRAudioReader).
*/
bool decodeIRSamples (const void* data, size_t size, IRRecord& record, IRChannels = IRChannels::first,
                      IRImportReport* report = nullptr);

/** The same, reading an audio file through a stream that knows its length. */
bool decodeIRSamples (juce::InputStream& file, IRRecord& record, IRChannels = IRChannels::first,
                      IRImportReport* report = nullptr);

/** A user record named `name` (shortened to fit) with silent samples, to fill in. */
std::unique_ptr<IRRecord> makeUserRecord (const juce::String& name);

/** A new user record named `name` (shortened to fit) from audio file bytes, or
    nullptr when they cannot be decoded. */
std::unique_ptr<IRRecord> makeUserIR (const void* data, size_t size, const juce::String& name,
                                      IRChannels = IRChannels::first);
