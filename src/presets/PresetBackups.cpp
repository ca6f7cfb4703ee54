#include "PresetBackups.h"

#include "PresetFile.h"

#include "transport/Transport.h"

#include <algorithm>
#include <vector>

namespace PresetBackups
{
namespace
{
    bool isBackupName (const juce::String& name, Series series)
    {
        return name.startsWith (series.prefix) && name.endsWith (series.extension);
    }

    // "Presets <date time>" sorts by time; a second backup within the same second is
    // "Presets <date time> (2)", which must sort after the first.
    juce::String sortKey (const juce::File& f)
    {
        auto stem = f.getFileNameWithoutExtension();
        int n = 1;

        if (stem.endsWithChar (')') && stem.containsChar ('('))
        {
            n = stem.fromLastOccurrenceOf ("(", false, false).getIntValue();
            stem = stem.upToLastOccurrenceOf (" (", false, false);
        }

        return stem + "~" + juce::String (n).paddedLeft ('0', 6);
    }
} // namespace

juce::File getFolder()
{
    const juce::File config (ostravel::ConfigLoader::fullpath);
    const auto base = ostravel::ConfigLoader::fullpath.isNotEmpty() ? config.getParentDirectory()
                                                                : ostravel::ConfigLoader::getConfigRoot().getChildFile ("Ostravel");
    return base.getChildFile ("Backups");
}

void removeLeftovers (const juce::File& folder)
{
    ostravel::ConfigLoader::removeLeftoverTemporaries (folder, { presetSeries.extension, unitSeries.extension });
}

juce::Array<juce::File> list (const juce::File& folder, Series series)
{
    struct Entry
    {
        juce::File file;
        juce::int64 modified;
        juce::String key;
    };

    std::vector<Entry> found;

    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, juce::String (series.prefix) + "*" + series.extension))
        if (isBackupName (f.getFileName(), series))
            found.push_back ({ f, f.getLastModificationTime().toMilliseconds(), sortKey (f) });

    // The time in a name is the local time of the clock that made it: another time
    // zone, or a clock that was once wrong, puts it out of order. When each file was
    // written is what counts; the name only settles files written in the same moment.
    std::sort (found.begin(), found.end(), [] (const Entry& a, const Entry& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.key > b.key;
    });

    juce::Array<juce::File> files;

    for (const auto& e : found)
        files.add (e.file);

    return files;
}

Result save (const PresetData& presets, const juce::File& folder, juce::Time now)
{
    return save (
        presetSeries, [&presets] (const juce::File& file, juce::String&) { return PresetFile::writeWholeSet (file, presets); }, folder, now);
}

Result save (Series series, const Writer& write, const juce::File& folder, juce::Time now)
{
    Result r;
    const auto stem = juce::String (series.prefix) + now.formatted ("%Y-%m-%d %H-%M-%S");
    r.file = folder.getChildFile (stem + series.extension);

    for (int n = 2; r.file.exists(); ++n)
        r.file = folder.getChildFile (stem + " (" + juce::String (n) + ")" + series.extension);

    if (! folder.createDirectory())
    {
        r.problem = "The folder " + folder.getFullPathName() + " could not be made.";
        return r;
    }

    if (juce::String why; ! write (r.file, why))
    {
        r.problem = "The file " + r.file.getFullPathName() + " could not be written" + (why.isNotEmpty() ? ": " + why.trimCharactersAtEnd (".") : juce::String()) + ".";
        return r;
    }

    // The backup just made is kept whatever the others' times say: it is the one
    // this write depends on, and the one the caller is about to name.
    auto older = list (folder, series);
    older.removeAllInstancesOf (r.file);

    for (int i = keepNewest - 1; i < older.size(); ++i)
        older[i].deleteFile();

    return r;
}
} // namespace PresetBackups
