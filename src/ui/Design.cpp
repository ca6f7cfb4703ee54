/*
 * Loads the editor's embedded Play typeface from the binary resources, or gives nullptr without
 * them.
 */
#include "ui/Design.h"

#if OSTRAVEL_HAS_RESOURCES
#include <BinaryData.h>
#endif

namespace Design
{
juce::Typeface::Ptr typeface()
{
#if OSTRAVEL_HAS_RESOURCES
    return juce::Typeface::createSystemTypefaceFor (BinaryData::PlayRegular_ttf, (size_t) BinaryData::PlayRegular_ttfSize);
#else
    return nullptr;
#endif
}
} // namespace Design
