// Any bytes as an impulse-response file: refused untouched, or decoded into a record
// whose digest matches its samples; at the unit's rate the samples are the decoded
// frames reversed (at any other rate they are resampled first).
#include "FuzzSupport.h"

#include "ir/IRAudioReader.h"
#include "ir/IRConversion.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    float frames[irSampleCount];
    std::fill (std::begin (frames), std::end (frames), 1.5f);

    const bool decoded = IRAudioReader::readLeadingFrames (data, size, frames, irSampleCount);

    if (! decoded)
        FUZZ_CHECK (std::all_of (std::begin (frames), std::end (frames), [] (float f) { return f == 1.5f; }));

    const auto record = makeUserIR (data, size, "fuzz input.wav");
    FUZZ_CHECK ((record != nullptr) == decoded);

    IRAudioReader::Audio audio;
    juce::MemoryInputStream probe (data, size, false);
    const bool atUnitRate = IRAudioReader::readLeading (probe, 1, IRAudioReader::Channels::first, audio) && audio.sampleRate == irSampleRate;

    if (record != nullptr)
    {
        for (int i = 0; atUnitRate && i < irSampleCount; ++i)
            FUZZ_CHECK (std::memcmp (&record->samples[i], &frames[irSampleCount - 1 - i], sizeof (float)) == 0);

        FUZZ_CHECK (irFieldText (record->md5) == computeIRDigest (*record));
        FUZZ_CHECK (irFieldText (record->name) == "fuzz input.wav");
        FUZZ_CHECK (record->isBuiltIn == 0);
    }

    // The same bytes read from a stream, as the import reads a user's file.
    juce::MemoryInputStream stream (data, size, false);
    float again[irSampleCount];
    FUZZ_CHECK (IRAudioReader::readLeadingFrames (stream, again, irSampleCount) == decoded);

    if (decoded)
        FUZZ_CHECK (std::memcmp (frames, again, sizeof (frames)) == 0);

    return 0;
}
