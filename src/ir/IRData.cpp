/*
 * Keeps the built-in impulse responses, one per slot, and the user records that replace them. The
 * defaultIR table names each slot's cabinet; resolveDefaultIR fills in embedded file bytes by
 * original file name, once at static initialisation and again before initAllDefaultIR builds the
 * records. getEffectiveIR gives a slot's user record when one is set and the built-in otherwise.
 */
#include "ir/IRData.h"
#include "ir/IRConversion.h"

#include <cstring>

#if OSTRAVEL_HAS_RESOURCES
#include "BinaryData.h"
#endif

IR_DataList irList;

DefaultIREntry defaultIR[irSlotCount] = {
    { nullptr, 0, "JZ120" },
    { nullptr, 0, "DR112" },
    { nullptr, 0, "BS410" },
    { nullptr, 0, "A212" },
    { nullptr, 0, "TR212" },
    { nullptr, 0, "1960" },
    { nullptr, 0, "GB412" },
    { nullptr, 0, "V412" },
};

namespace
{
// The embedded files are named after their cabinet ("1960.wav"); the binary-data
// compiler changes names that start with a digit, so they are found by their original
// file name rather than by symbol.
bool resolveDefaultIR()
{
#if OSTRAVEL_HAS_RESOURCES
    for (auto& entry : defaultIR)
    {
        // Entries already found are skipped, so calling this again only looks up what is still
        // missing.
        if (entry.data != nullptr)
            continue;

        const juce::String wanted = juce::String (entry.name) + ".wav";

        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            const char* resource = BinaryData::namedResourceList[i];

            if (wanted == BinaryData::getNamedResourceOriginalFilename (resource))
            {
                int size = 0;
                entry.data = BinaryData::getNamedResource (resource, size);
                entry.size = size;
                break;
            }
        }
    }
#endif
    return true;
}

// Runs the lookup during static initialisation; the value itself is never read.
const bool defaultIRResolved = resolveDefaultIR();
} // namespace

//==============================================================================
IR_DataList::~IR_DataList()
{
    clear();
}

void IR_DataList::initAllDefaultIR()
{
    // Resolved again here in case this runs before the static initialiser above; found entries are
    // left alone.
    resolveDefaultIR();
    // Built-ins are expected to be made once; the records are pushed in table order, so index
    // equals slot.
    jassert (builtInIRs.empty());

    for (const auto& entry : defaultIR)
    {
        auto record = std::make_unique<IRRecord>();
        std::memset (record.get(), 0, sizeof (IRRecord));
        setIRField (record->name, entry.name);
        setIRField (record->displayName, entry.name);
        record->isBuiltIn = 1;

        // A missing resource leaves a silent record rather than a hole: every slot
        // must have a built-in.
        if (entry.data != nullptr)
            decodeIRSamples (entry.data, (size_t) entry.size, *record);
        else
            updateIRDigest (*record);

        builtInIRs.push_back (std::move (record));
    }
}

void IR_DataList::clear()
{
    builtInIRs.clear();
    userIRs.clear();
}

IRRecord* IR_DataList::getUserIR (int slot) const
{
    const auto it = userIRs.find (slot);
    return it != userIRs.end() ? it->second.get() : nullptr;
}

void IR_DataList::removeUserIR (int slot)
{
    userIRs.erase (slot);
}

void IR_DataList::setUserIR (int slot, std::unique_ptr<IRRecord> record)
{
    jassert (slot >= 0 && slot < irSlotCount);

    if (record == nullptr || slot < 0 || slot >= irSlotCount)
        return;

    // emplace does not replace an existing key, so the old record is erased first and destroyed.
    userIRs.erase (slot);
    userIRs.emplace (slot, std::move (record));
}

IRRecord* IR_DataList::getEffectiveIR (int slot) const
{
    if (auto* user = getUserIR (slot))
        return user;

    // An unset slot past the built-ins, or a negative one, gives nullptr.
    if (slot >= 0 && (size_t) slot < builtInIRs.size())
        return builtInIRs[(size_t) slot].get();

    return nullptr;
}
