#include "ir/IRConversion.h"
#include "ir/IRAudioReader.h"
#include "ir/IRListFile.h"

#include <juce_myModule/juce_myModule.h>

#include <cstring>
#include <limits>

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

namespace
{
std::unique_ptr<_IR_data> makeUserRecord (const juce::String& name)
{
    auto record = std::make_unique<_IR_data>();
    std::memset (record.get(), 0, sizeof (_IR_data));
    setIRField (record->name, name);
    setIRField (record->displayName, name);
    record->isBuiltIn = 0;
    return record;
}
} // namespace

std::unique_ptr<_IR_data> makeUserIR (const void* data, size_t size, const juce::String& name)
{
    auto record = makeUserRecord (name);
    return decodeIRSamples (data, size, *record) ? std::move (record) : nullptr;
}

bool importIRFile (IR_DataList& list, int slot, const juce::File& file, const IRUploader& upload)
{
    if (slot < 0 || slot >= irSlotCount)
        return false;

    // Read through a stream rather than loaded whole: only the headers and the first
    // frames are needed, and a huge file must not cost its size in memory. Opening a
    // pipe would wait for its writer for ever, so only a regular file is opened.
    if (! file.existsAsFile() || juce::ConfigLoader::checkReadable (file, std::numeric_limits<juce::int64>::max()).isNotEmpty())
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    auto record = makeUserRecord (file.getFileName());

    if (! decodeIRSamples (in, *record))
        return false;

    list.setUserIR (slot, std::move (record));

    // The upload is queued before the configuration file is saved: the save waits for
    // the disk (it syncs), and the unit need not wait for that.
    if (upload)
        upload (*list.getUserIR (slot), slot);

    exportIRList (list, {});

    return true;
}
