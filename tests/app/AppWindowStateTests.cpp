// Starts the real editor on a private virtual X server, moves and resizes its window
// as a window manager would, and checks that the place is written beside the
// configuration file and that the next start opens the window there, unless that
// place is off every screen.
#include "app/WindowState.h"
#include "support/PrivateXServer.h"
#include "support/TestUtilities.h"

#include <juce_data_structures/juce_data_structures.h>

#include <sys/stat.h>

using namespace testutil;

namespace
{
struct Place
{
    int x = 0, y = 0, width = 0, height = 0;

    std::string text() const { return std::to_string (width) + "x" + std::to_string (height) + " at " + std::to_string (x) + "," + std::to_string (y); }
};

class AppWindowState : public PrivateXServerTest
{
protected:
    AppWindowState() : PrivateXServerTest (1000, 400) {}

    // The test program points XDG_CONFIG_HOME at a private folder, and the editor
    // started from it inherits that.
    static juce::File configFolder()
    {
        return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})).getChildFile ("KIV");
    }

    static juce::File settingsFile() { return configFolder().getChildFile ("com.kiv.ostravel.settings"); }

    static juce::String storedBounds()
    {
        juce::PropertiesFile settings (settingsFile(), WindowState::settingsOptions());
        return settings.getValue (WindowState::Keeper::boundsKey);
    }

    Place placeOf (Window window) const
    {
        XWindowAttributes a {};
        XGetWindowAttributes (display, window, &a);
        Place place { 0, 0, a.width, a.height };
        Window child;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &place.x, &place.y, &child);
        return place;
    }

    /** Starts the editor and returns its window, or 0. */
    Window start()
    {
        editor = startOnDisplay ({ OSTRAVEL_APP_BINARY });
        return editor > 0 ? waitForWindow (display, "Ostravel") : 0;
    }

    bool closeAndWait (Window window)
    {
        requestClose (display, window);
        return waitForExit (editor, 15000) == 0;
    }

    pid_t editor = -1;
};
} // namespace

TEST_F (AppWindowState, TheWindowComesBackWhereItWasLeft)
{
    settingsFile().deleteFile();

    auto window = start();
    ASSERT_NE (window, 0u) << "no window titled Ostravel appeared";

    // Nothing saved yet: centred on the 1600 x 1000 screen at the design size.
    const auto first = placeOf (window);
    EXPECT_EQ (first.x, (1600 - 1140) / 2) << first.text();
    EXPECT_EQ (first.y, (1000 - 680) / 2) << first.text();

    // Moved and resized, the place is written once the window rests, without a quit.
    // Asked again when the first request went by unseen: on a loaded machine it can
    // reach the window while the editor is still starting, and the editor's own
    // first placement wins.
    bool written = false;

    for (int attempt = 0; attempt < 3 && ! written; ++attempt)
    {
        XMoveResizeWindow (display, window, 40, 70, 1200, 716);
        XFlush (display);
        written = pumpUntil ([] { return storedBounds() == "40 70 1200 716"; }, 4000);
    }

    EXPECT_TRUE (written) << "written: " << storedBounds();

    // Moved again and closed at once: the quit writes the last place.
    XMoveWindow (display, window, 300, 210);
    XFlush (display);
    ASSERT_TRUE (pumpUntil ([&] { return placeOf (window).x == 300; }, 5000));
    ASSERT_TRUE (closeAndWait (window));
    EXPECT_EQ (storedBounds(), "300 210 1200 716");

    window = start();
    ASSERT_NE (window, 0u);
    const auto second = placeOf (window);
    EXPECT_EQ (second.x, 300) << second.text();
    EXPECT_EQ (second.y, 210) << second.text();
    EXPECT_EQ (second.width, 1200) << second.text();
    EXPECT_EQ (second.height, 716) << second.text();
    ASSERT_TRUE (closeAndWait (window));

    // A place that no display shows any more (as after unplugging a second display)
    // is ignored: the default place again.
    {
        juce::PropertiesFile settings (settingsFile(), WindowState::settingsOptions());
        settings.setValue (WindowState::Keeper::boundsKey, "2400 100 1200 716");
        ASSERT_TRUE (settings.saveIfNeeded());
    }

    window = start();
    ASSERT_NE (window, 0u);
    const auto third = placeOf (window);
    EXPECT_EQ (third.x, (1600 - 1140) / 2) << third.text();
    EXPECT_EQ (third.y, (1000 - 680) / 2) << third.text();
    EXPECT_EQ (third.width, 1140) << third.text();
    ASSERT_TRUE (closeAndWait (window));
}

// A pipe at the configuration file's or the settings file's place: opening either to
// read would wait for a writer, and the window would never open. The editor reads
// neither, opens as usual and leaves the pipes where they are.
TEST_F (AppWindowState, APipeAtTheConfigurationOrSettingsPathDoesNotKeepTheWindowAway)
{
    ASSERT_TRUE (configFolder().createDirectory());

    for (const auto& path : { configFolder().getChildFile ("com.kiv.ostravel.cfg"), settingsFile() })
    {
        SCOPED_TRACE (path.getFileName());
        path.deleteFile();
        ASSERT_TRUE (makeNamedPipe (path));

        const auto window = start();
        EXPECT_NE (window, 0u) << "no window titled Ostravel appeared";

        if (window != 0)
        {
            EXPECT_TRUE (closeAndWait (window));
        }

        killIfRunning (editor);

        struct stat info {};
        EXPECT_TRUE (::lstat (path.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode));
        path.deleteFile();
    }
}
