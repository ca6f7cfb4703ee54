#include "ir/IRListFile.h"
#include "ir/IRConversion.h"

#include "transport/Transport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

const char* const irListHeaderText = "Ostravel I.R. Data";

namespace
{
constexpr int presenceOffset = 4;
constexpr int recordsOffset = presenceOffset + irSlotCount;

size_t recordOffset (int slot)
{
    return (size_t) recordsOffset + (size_t) slot * sizeof (IRRecord);
}

struct ListRead
{
    int length = -1;       // the stored payload length, -1 when not even the container could be read
    bool accepted = false; // the one payload size and version this program reads
};

ListRead readList (const juce::String& path, juce::uint8* bytes)
{
    ListRead r;
    r.length = ostravel::ConfigLoader::loadConfigFromFile (irListHeaderText, nullptr, 0, path);

    // Only one payload size is ever valid: a larger declared length is refused before
    // anything is allocated for it, so a huge file costs no memory.
    r.accepted = r.length == irListPayloadSize
                 && ostravel::ConfigLoader::loadConfigFromFile (irListHeaderText, bytes, irListPayloadSize, path) == irListPayloadSize
                 && (int) juce::ByteOrder::littleEndianInt (bytes) == irListVersion;
    return r;
}

juce::CriticalSection noticeLock;
juce::StringArray notices, told;

// `once`: only the first time in the program's life, for a file that cannot be moved
// aside and is met again at every save.
void tellUser (const juce::String& text, bool once)
{
    const juce::ScopedLock sl (noticeLock);

    if (once && told.contains (text))
        return;

    told.add (text);
    notices.add (text);
}

bool writesConfigurationFile (const juce::String& path)
{
    return path.isEmpty() || (ostravel::ConfigLoader::fullpath.isNotEmpty() && juce::File (path) == juce::File (ostravel::ConfigLoader::fullpath));
}

// Returns false when the file that is there must not be written over.
bool keepUnreadableConfigurationFile()
{
    const auto file = ostravel::ConfigLoader::writeTarget (juce::File (ostravel::ConfigLoader::fullpath));

    // Nothing there to lose; links in a loop are the write's own failure to report.
    if (file == juce::File() || ! file.exists())
        return true;

    std::vector<juce::uint8> bytes ((size_t) irListPayloadSize);
    const auto stored = readList (file.getFullPathName(), bytes.data());

    if (stored.accepted)
        return true;

    auto why = ostravel::ConfigLoader::checkReadable (file);

    if (why.isEmpty())
        why = stored.length > 0 ? "It is a list of impulse responses of another version or size."
                                : "It is damaged, or not a list of impulse responses.";

    const auto stem = file.getFileName() + ".unreadable-" + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    auto kept = file.getSiblingFile (stem);

    for (int n = 2; kept.exists() || kept.isSymbolicLink(); ++n)
        kept = file.getSiblingFile (stem + "-" + juce::String (n));

    const auto opening = "The configuration file " + file.getFullPathName() + " could not be read as this editor's own. " + why;

    // A rename, not a copy: whatever it is (a pipe, a folder), it stays as it was.
    if (std::rename (file.getFullPathName().toRawUTF8(), kept.getFullPathName().toRawUTF8()) != 0)
    {
        tellUser (opening + " It could not be kept aside (" + juce::String (std::strerror (errno)).toLowerCase()
                  + "), so it was left as it is and the editor's impulse responses are not being saved.",
                  true);
        return false;
    }

    tellUser (opening + " It has been kept as \"" + kept.getFileName() + "\" beside it, and the editor keeps its impulse responses in a new one.",
              false);
    return true;
}
} // namespace

juce::StringArray takeConfigurationNotices()
{
    const juce::ScopedLock sl (noticeLock);
    juce::StringArray taken;
    taken.swapWith (notices);
    return taken;
}

juce::MemoryBlock buildIRListPayload (const IR_DataList& list)
{
    juce::MemoryBlock payload ((size_t) irListPayloadSize, true);
    auto* bytes = static_cast<juce::uint8*> (payload.getData());

    const auto version = juce::ByteOrder::swapIfBigEndian ((juce::uint32) irListVersion);
    std::memcpy (bytes, &version, sizeof (version));

    for (int slot = 0; slot < irSlotCount; ++slot)
    {
        if (const auto* record = list.getUserIR (slot))
        {
            bytes[presenceOffset + slot] = 1;
            std::memcpy (bytes + recordOffset (slot), record, sizeof (IRRecord));
        }
    }

    return payload;
}

bool exportIRList (const IR_DataList& list, const juce::String& path)
{
    if (writesConfigurationFile (path) && ! keepUnreadableConfigurationFile())
        return false;

    const auto payload = buildIRListPayload (list);
    return ostravel::ConfigLoader::saveConfigToFile (irListHeaderText, payload.getData(),
                                                 (int) payload.getSize(), path);
}

bool importIRList (IR_DataList& list, const juce::String& path)
{
    juce::uint8 bytes[irListPayloadSize] = {};
    const auto stored = readList (path, bytes);

    if (stored.length <= 0)
        return false;

    if (stored.accepted)
    {
        list.clear();
        list.initAllDefaultIR();

        for (int slot = 0; slot < irSlotCount; ++slot)
        {
            if (bytes[presenceOffset + slot] != 1)
                continue;

            // Copied exactly as stored; text fields without a terminator are safe
            // because every reader stops at the end of the field.
            auto record = std::make_unique<IRRecord>();
            std::memcpy (record.get(), bytes + recordOffset (slot), sizeof (IRRecord));
            list.setUserIR (slot, std::move (record));
        }
    }

    exportIRList (list, {});
    return stored.accepted;
}

bool importIRFile (IR_DataList& list, int slot, const juce::File& file, const IRUploader& upload, IRChannels which,
                   IRImportReport* report)
{
    if (slot < 0 || slot >= irSlotCount)
        return false;

    // Read through a stream rather than loaded whole: only the headers and the first
    // frames are needed, and a huge file must not cost its size in memory. Opening a
    // pipe would wait for its writer for ever, so only a regular file is opened.
    if (! file.existsAsFile() || ostravel::ConfigLoader::checkReadable (file, std::numeric_limits<juce::int64>::max()).isNotEmpty())
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    auto record = makeUserRecord (file.getFileName());

    if (! decodeIRSamples (in, *record, which, report))
        return false;

    list.setUserIR (slot, std::move (record));

    // The upload is queued before the configuration file is saved: the save waits for
    // the disk (it syncs), and the unit need not wait for that.
    if (upload)
        upload (*list.getUserIR (slot), slot);

    exportIRList (list, {});

    return true;
}
