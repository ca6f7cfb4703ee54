/*
 * Turns GDK_SCALE, or failing that the Xft.dpi line of the X resources, into a desktop scale
 * factor rounded to quarter steps and held between 1 and 4, with 1 when neither gives a usable
 * value.
 */
#include "DesktopScale.h"

#include "X11Quirks.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr double largest = 4.0;

// A quarter step keeps 1.25, 1.5 and 1.75 and drops the noise of odd dpi values.
double clean (double factor)
{
    return juce::jlimit (1.0, largest, std::round (factor * 4.0) / 4.0);
}
} // namespace

double DesktopScale::fromSettings (const char* gdkScale, const juce::String& xResources)
{
    if (gdkScale != nullptr)
    {
        const auto text = juce::String (gdkScale).trim();

        // A value such as "1.5" or "-2" fails here and falls through to Xft.dpi.
        if (text.containsOnly ("0123456789") && text.isNotEmpty())
            if (const int factor = text.getIntValue(); factor >= 1)
                return clean ((double) factor);
    }

    for (const auto& line : juce::StringArray::fromLines (xResources))
    {
        const auto name = line.upToFirstOccurrenceOf (":", false, false).trim();

        if (name != "Xft.dpi")
            continue;

        const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();

        // Only the first Xft.dpi line counts: a malformed value gives 1 without looking further.
        if (value.isEmpty() || ! value.containsOnly ("0123456789."))
            return 1.0;

        const auto dpi = value.getDoubleValue();
        // 144 dpi gives 1.5, 120 gives 1.25, and 100 gives about 1.04, rounded to 1.
        return dpi > 0 ? clean (dpi / 96.0) : 1.0;
    }

    return 1.0;
}

double DesktopScale::current()
{
    return fromSettings (std::getenv ("GDK_SCALE"), X11Quirks::resourceString());
}
