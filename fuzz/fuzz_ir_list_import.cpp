// Any file as an impulse-response list: refused with the library exactly as it was,
// or accepted with the built-ins rebuilt and exactly the marked records stored.
#include "FuzzSupport.h"

#include "ir/IRListFile.h"

#include <cstring>

namespace
{
std::unique_ptr<IRRecord> mine()
{
    auto r = std::make_unique<IRRecord>();
    std::memset (r.get(), 0, sizeof (IRRecord));
    setIRField (r->name, "mine.wav");
    setIRField (r->displayName, "Mine");

    for (int i = 0; i < irSampleCount; ++i)
        r->samples[i] = (float) (i % 17) / 17.0f;

    updateIRDigest (*r);
    return r;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::prepareEnvironment();
    const auto file = fuzz::writeScratchFile (data, size);

    IR_DataList list;
    list.initAllDefaultIR();
    list.setUserIR (3, mine());
    const auto before = *list.getUserIR (3);

    if (! importIRList (list, file.getFullPathName()))
    {
        FUZZ_CHECK (list.userIRs.size() == 1 && list.getUserIR (3) != nullptr);
        FUZZ_CHECK (std::memcmp (list.getUserIR (3), &before, sizeof (IRRecord)) == 0);
        FUZZ_CHECK (list.builtInIRs.size() == (size_t) irSlotCount);
        return 0;
    }

    // Accepted: a container of the one payload size, records copied as stored.
    const size_t payloadStart = size - (size_t) irListPayloadSize;
    FUZZ_CHECK (size > (size_t) irListPayloadSize);
    FUZZ_CHECK (list.builtInIRs.size() == (size_t) irSlotCount);

    for (int slot = 0; slot < irSlotCount; ++slot)
    {
        const bool marked = data[payloadStart + 4 + (size_t) slot] == 1;
        const auto* record = list.getUserIR (slot);
        FUZZ_CHECK (marked == (record != nullptr));

        if (record != nullptr)
            FUZZ_CHECK (std::memcmp (record, data + payloadStart + 4 + irSlotCount + (size_t) slot * sizeof (IRRecord),
                                     sizeof (IRRecord)) == 0);

        // Text fields without a terminator still read within their 48 bytes.
        if (record != nullptr)
            FUZZ_CHECK (irFieldLength (record->displayName) <= (size_t) irTextFieldSize);
    }

    return 0;
}
