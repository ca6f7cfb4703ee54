#include "PresetBackups.h"

#include "PresetFile.h"

#include <juce_myModule/juce_myModule.h>

namespace PresetBackups
{
namespace
{
    const char* const prefix = "Presets ";

    bool isBackupName (const juce::String& name)
    {
        return name.startsWith (prefix) && name.endsWith (PresetFile::extension);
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
    const juce::File config (juce::ConfigLoader::fullpath);
    const auto base = juce::ConfigLoader::fullpath.isNotEmpty() ? config.getParentDirectory()
                                                                : juce::ConfigLoader::getConfigRoot().getChildFile ("Ostravel");
    return base.getChildFile ("Backups");
}

juce::Array<juce::File> list (const juce::File& folder)
{
    juce::Array<juce::File> found;

    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, juce::String (prefix) + "*" + PresetFile::extension))
        if (isBackupName (f.getFileName()))
            found.add (f);

    // The names carry the time in sortable form, which survives copying the folder
    // where modification times might not.
    std::sort (found.begin(), found.end(), [] (const juce::File& a, const juce::File& b) {
        return sortKey (a) > sortKey (b);
    });

    return found;
}

Result save (const PresetData& presets, const juce::File& folder, juce::Time now)
{
    Result r;
    const auto stem = juce::String (prefix) + now.formatted ("%Y-%m-%d %H-%M-%S");
    r.file = folder.getChildFile (stem + PresetFile::extension);

    for (int n = 2; r.file.exists(); ++n)
        r.file = folder.getChildFile (stem + " (" + juce::String (n) + ")" + PresetFile::extension);

    if (! folder.createDirectory())
    {
        r.problem = "The folder " + folder.getFullPathName() + " could not be made.";
        return r;
    }

    if (! PresetFile::writeWholeSet (r.file, presets))
    {
        r.problem = "The file " + r.file.getFullPathName() + " could not be written.";
        return r;
    }

    auto all = list (folder);

    for (int i = keepNewest; i < all.size(); ++i)
        all[i].deleteFile();

    return r;
}
} // namespace PresetBackups
