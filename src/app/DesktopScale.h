#pragma once

#include <juce_core/juce_core.h>

/**
    How much larger than at 96 dpi the user's desktop draws its windows. Desktops
    say it in more ways than the framework reads: GDK_SCALE in the environment (a
    whole factor, as GTK takes it) or the X resource Xft.dpi (any factor: 144 dpi is
    1.5). Without either the framework's own finding stands (1).
*/
namespace DesktopScale
{
/** The factor `gdkScale` (GDK_SCALE, may be null) or `xResources` (the X server's
    resource string) ask for: 1 to 4, in steps of a quarter; 1 when neither says. */
double fromSettings (const char* gdkScale, const juce::String& xResources);

/** The factor this desktop asks for (reads the environment and the X resources). */
double current();
} // namespace DesktopScale
