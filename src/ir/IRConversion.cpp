#include "ir/IRConversion.h"
#include "ir/IRAudioReader.h"

#include <cstring>

namespace
{
bool storeSamples (const float* frames, _IR_data& record)
{
    for (int i = 0; i < irSampleCount; ++i)
        record.samples[i] = frames[irSampleCount - 1 - i];

    updateIRDigest (record);
    return true;
}
} // namespace

bool decodeIRSamples (const void* data, size_t size, _IR_data& record)
{
    float frames[irSampleCount];
    return IRAudioReader::readLeadingFrames (data, size, frames, irSampleCount) && storeSamples (frames, record);
}

bool decodeIRSamples (juce::InputStream& file, _IR_data& record)
{
    float frames[irSampleCount];
    return IRAudioReader::readLeadingFrames (file, frames, irSampleCount) && storeSamples (frames, record);
}

std::unique_ptr<_IR_data> makeUserRecord (const juce::String& name)
{
    auto record = std::make_unique<_IR_data>();
    std::memset (record.get(), 0, sizeof (_IR_data));
    setIRField (record->name, name);
    setIRField (record->displayName, name);
    record->isBuiltIn = 0;
    return record;
}

std::unique_ptr<_IR_data> makeUserIR (const void* data, size_t size, const juce::String& name)
{
    auto record = makeUserRecord (name);
    return decodeIRSamples (data, size, *record) ? std::move (record) : nullptr;
}
