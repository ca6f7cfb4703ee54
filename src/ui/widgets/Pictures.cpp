#include "Pictures.h"

#if OSTRAVEL_HAS_RESOURCES
#include <BinaryData.h>
#endif

namespace Pictures
{
juce::Image get (const juce::String& fileName)
{
#if OSTRAVEL_HAS_RESOURCES
    // Resource names are the file names with the dot made an underscore.
    const auto resourceName = fileName.replaceCharacter ('.', '_');
    int size = 0;

    if (const auto* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), size))
        return juce::ImageCache::getFromMemory (data, size);
#else
    juce::ignoreUnused (fileName);
#endif
    return {};
}
} // namespace Pictures
