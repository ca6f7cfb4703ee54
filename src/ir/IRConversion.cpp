#include "ir/IRConversion.h"
#include "ir/IRAudioReader.h"

#include <cstring>

namespace
{
bool storeSamples (const float* frames, IRRecord& record)
{
    for (int i = 0; i < irSampleCount; ++i)
        record.samples[i] = frames[irSampleCount - 1 - i];

    updateIRDigest (record);
    return true;
}
} // namespace

bool decodeIRSamples (const void* data, size_t size, IRRecord& record)
{
    float frames[irSampleCount];
    return IRAudioReader::readLeadingFrames (data, size, frames, irSampleCount) && storeSamples (frames, record);
}

bool decodeIRSamples (juce::InputStream& file, IRRecord& record)
{
    float frames[irSampleCount];
    return IRAudioReader::readLeadingFrames (file, frames, irSampleCount) && storeSamples (frames, record);
}

std::unique_ptr<IRRecord> makeUserRecord (const juce::String& name)
{
    auto record = std::make_unique<IRRecord>();
    std::memset (record.get(), 0, sizeof (IRRecord));
    setIRField (record->name, name);
    setIRField (record->displayName, name);
    record->isBuiltIn = 0;
    return record;
}

std::unique_ptr<IRRecord> makeUserIR (const void* data, size_t size, const juce::String& name)
{
    auto record = makeUserRecord (name);
    return decodeIRSamples (data, size, *record) ? std::move (record) : nullptr;
}
