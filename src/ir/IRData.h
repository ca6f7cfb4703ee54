#pragma once

#include "ir/IRRecord.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

/** One embedded built-in impulse response: the WAV bytes, their size and its name. */
struct DefaultIREntry
{
    const void* data;
    int size;
    char name[128];
};

/** The eight embedded impulse responses; the position in the table is the slot. */
extern DefaultIREntry defaultIR[irSlotCount];

/**
    The library of impulse responses: a built-in record for every slot and, for some
    slots, a user record that replaces it. The library owns every record it holds.
    Message thread only.
*/
class IR_DataList
{
public:
    IR_DataList() = default;
    ~IR_DataList();

    /** Decodes the embedded WAV files into eight built-in records (call when empty). */
    void initAllDefaultIR();

    /** Deletes every built-in and user record. */
    void clear();

    /** The slot's user record, or nullptr. */
    IRRecord* getUserIR (int slot) const;

    /** Deletes the slot's user record, if any; the built-in applies again. */
    void removeUserIR (int slot);

    /** Stores a record as the slot's user record, replacing (deleting) any there. */
    void setUserIR (int slot, std::unique_ptr<IRRecord> record);

    /** The user record of the slot if there is one, otherwise its built-in (nullptr
        only for a slot out of range or before the built-ins exist). */
    IRRecord* getEffectiveIR (int slot) const;

    std::vector<std::unique_ptr<IRRecord>> builtInIRs;
    std::map<int, std::unique_ptr<IRRecord>> userIRs;

private:
    JUCE_DECLARE_NON_COPYABLE (IR_DataList)
};

/** The program's one library. */
extern IR_DataList irList;
