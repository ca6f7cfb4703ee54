// The desktop's HiDPI scale, from what desktops other than GNOME set.
#include "app/DesktopScale.h"

#include <gtest/gtest.h>

TEST (DesktopScale, GdkScaleWinsThenXftDpiInQuarterStepsElseOne)
{
    struct Case
    {
        const char* gdkScale;
        const char* resources;
        double expected;
    };
    const Case cases[] = {
        { "2", "", 2.0 },
        { "2", "Xft.dpi:\t144\n", 2.0 },                                   // the environment is the more specific
        { nullptr, "Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5 }, // among other resources
        { nullptr, "Xft.dpi: 192", 2.0 },
        { nullptr, "Xft.dpi:\t120", 1.25 },
        { nullptr, "Xft.dpi:\t97", 1.0 },                                 // noise, not a scale
        { nullptr, "Xft.dpi:\t72", 1.0 },                                 // never smaller than the design
        { nullptr, "Xft.dpi:\t9600", 4.0 },                               // nor absurdly large
        { "", "Xft.dpi:\t144", 1.5 },                                      // an empty GDK_SCALE says nothing
        { "1.5", "Xft.dpi:\t192", 2.0 },                                   // GTK takes whole factors only
        { "-2", "", 1.0 },
        { nullptr, "Xft.dpi:\tlarge", 1.0 },
        { nullptr, "Xft.dpix:\t192\nXXft.dpi:\t192", 1.0 },               // other names
        { nullptr, "", 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (DesktopScale::fromSettings (c.gdkScale, c.resources), c.expected)
            << (c.gdkScale != nullptr ? c.gdkScale : "(unset)") << " / " << c.resources;
}
