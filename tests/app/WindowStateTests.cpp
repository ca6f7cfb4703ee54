// Where the main window comes back: the choice between its saved place and the
// default one for the displays attached now, and the settings file that carries the
// place from one run to the next.
#include "app/WindowState.h"
#include "support/TestUtilities.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include <sys/stat.h>

using juce::Rectangle;

namespace
{
// Turns an empty optional into a fixed phrase, so expected and chosen results compare and print as
// plain strings.
std::string describe (const std::optional<Rectangle<int>>& r)
{
    return r.has_value() ? r->toString().toStdString() : std::string ("(default placement)");
}

// Holds the width in x and the height in y; the chooser grows any saved size below it, as the 200
// by 100 case shows.
const juce::Point<int> minimumSize { 760, 183 };

// A 1920 x 1080 display with a 32-pixel panel along its top, and a larger one to
// its right.
const Rectangle<int> primary { 0, 32, 1920, 1048 };
// The primary spans y 32 to 1080; the secondary spans x 1920 to 4480 and y 0 to 1440, so the two
// meet at x 1920.
const Rectangle<int> secondary { 1920, 0, 2560, 1440 };
} // namespace

TEST (WindowState, ReadsOnlyWellFormedBounds)
{
    struct Case
    {
        const char* text;
        std::optional<Rectangle<int>> expected;
    };

    // Only four whitespace-separated decimal integers pass, with surrounding spaces and negative
    // positions allowed and width and height above zero. Exponents, trailing letters, commas, a
    // lone minus or a value beyond int give no bounds.
    const Case cases[] = {
        { "100 60 1140 680", Rectangle<int> (100, 60, 1140, 680) },
        { "  -1500   20 800 600 ", Rectangle<int> (-1500, 20, 800, 600) }, // a display left of the primary one
        { "", std::nullopt },
        { "100 60 1140", std::nullopt },
        { "100 60 1140 680 5", std::nullopt },
        { "100 60 0 680", std::nullopt },
        { "100 60 1140 -680", std::nullopt },
        { "x y w h", std::nullopt },
        { "1e3 60 1140 680", std::nullopt },
        { "100 60 1140abc 680", std::nullopt },
        { "100,60,1140,680", std::nullopt },
        { "- 60 1140 680", std::nullopt },
        { "99999999999 60 1140 680", std::nullopt }, // would overflow
    };

    for (const auto& c : cases)
        EXPECT_EQ (describe (WindowState::parseBounds (c.text)), describe (c.expected)) << '"' << c.text << '"';

    // Whatever formatBounds writes, a negative corner included, parseBounds reads back unchanged.
    const Rectangle<int> bounds (-20, 35, 1234, 567);
    EXPECT_EQ (WindowState::parseBounds (WindowState::formatBounds (bounds)), bounds);
}

TEST (WindowState, ReadsAFrameOrNone)
{
    struct Case
    {
        const char* text;
        juce::BorderSize<int> expected;
    };

    // Any malformed, short, negative or implausibly large frame reads as an all-zero border, the
    // same as having no frame.
    const Case cases[] = {
        { "30 4 4 4", { 30, 4, 4, 4 } },
        { "0 0 0 0", {} },
        { "", {} },
        { "30 4 4", {} },
        { "-30 4 4 4", {} },
        { "30 4 4 900", {} }, // no title bar is that large
        { "30 4 4 4x", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WindowState::parseFrame (c.text), c.expected) << '"' << c.text << '"';

    const juce::BorderSize<int> frame (28, 1, 3, 2);
    EXPECT_EQ (WindowState::parseFrame (WindowState::formatFrame (frame)), frame);
}

// Saved bounds are kept when they fit, pushed inside the display that shows most of them, clipped
// to it when larger, or dropped for the default place when too little of them is on any display.
TEST (WindowState, ComesBackOnlyWhereADisplayStillShowsIt)
{
    struct Case
    {
        const char* what;
        const char* saved;
        const char* frame;
        juce::Array<Rectangle<int>> displays;
        std::optional<Rectangle<int>> expected;
    };

    const juce::Array<Rectangle<int>> both { primary, secondary };
    const juce::Array<Rectangle<int>> primaryOnly { primary };

    // Take 3800 + 1140 = 4940, which passes the secondary's right edge at 4480, so x becomes 4480
    // - 1140 = 3340. The span 1500 to 2640 overlaps the primary by 420 and the secondary by 720,
    // so it moves to x 1920. From y 900 only 180 of 680 rows lie above 1080, so that place is
    // dropped. With a frame of top 30 and left 4, saved 104 92 gives the frame corner 100 62.
    const Case cases[] = {
        { "on the primary display", "100 60 1140 680", "", both, Rectangle<int> (100, 60, 1140, 680) },
        { "on the second display", "2000 200 1140 680", "", both, Rectangle<int> (2000, 200, 1140, 680) },
        { "a little off the right edge", "3800 100 1140 680", "", both, Rectangle<int> (3340, 100, 1140, 680) },
        { "under the top panel", "100 0 1140 680", "", both, Rectangle<int> (100, 32, 1140, 680) },
        { "across both, mostly the second", "1500 100 1140 680", "", both, Rectangle<int> (1920, 100, 1140, 680) },
        { "mostly below the bottom edge", "100 900 1140 680", "", both, std::nullopt },
        { "on a display since unplugged", "2000 200 1140 680", "", primaryOnly, std::nullopt },
        { "left of every display", "-3000 100 1140 680", "", both, std::nullopt },
        { "larger than its display", "-50 -50 3000 2000", "", both, Rectangle<int> (0, 32, 1920, 1048) },
        { "larger than a smaller display now", "1900 0 2500 1400", "", primaryOnly, std::nullopt },
        { "smaller than the window can be", "100 60 200 100", "", both, Rectangle<int> (100, 60, 760, 183) },
        { "with its frame: the frame's corner comes back", "104 92 1140 680", "30 4 4 4", both, Rectangle<int> (100, 62, 1140, 680) },
        { "with its frame, larger than the display", "4 62 3000 2000", "30 4 4 4", both, Rectangle<int> (0, 32, 1912, 1014) },
        { "with its frame, title bar above the display", "104 40 1140 680", "30 4 4 4", both, Rectangle<int> (100, 32, 1140, 680) },
        { "never saved", "", "", both, std::nullopt },
        { "damaged", "100 sixty 1140 680", "", both, std::nullopt },
        { "empty", "100 60 0 0", "", both, std::nullopt },
        { "no display at all", "100 60 1140 680", "", {}, std::nullopt },
    };

    // A frame that cannot fit shrinks the inside instead: 1920 - 4 - 4 = 1912 wide and 1048 - 30 -
    // 4 = 1014 high, placed at the primary's corner 0 32.
    for (const auto& c : cases)
    {
        // Each case goes through both parsers first, so damaged or empty text reaches the chooser
        // as no bounds or no frame.
        const auto chosen = WindowState::chooseRestoredBounds (WindowState::parseBounds (c.saved), WindowState::parseFrame (c.frame),
                                                               c.displays, minimumSize);
        EXPECT_EQ (describe (chosen), describe (c.expected)) << c.what;
    }
}

TEST (WindowState, TheSettingsFileLivesBesideTheConfigurationFile)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto config = home.getChildFile (".config/KIV/com.kiv.ostravel.cfg");
    EXPECT_EQ (WindowState::settingsFileBeside (config), home.getChildFile (".config/KIV/com.kiv.ostravel.settings"));

    const auto oddlyNamed = home.getChildFile ("KIV/editor.settings");
    const auto settings = WindowState::settingsFileBeside (oddlyNamed);
    EXPECT_NE (settings, oddlyNamed);
    EXPECT_EQ (settings.getParentDirectory(), oddlyNamed.getParentDirectory());
}

class WindowStateFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh, not yet existing folder for each test keeps runs from reading each other's
        // settings.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ostravel-window-state", "");
        ASSERT_TRUE (folder.createDirectory());
        config = folder.getChildFile ("com.kiv.ostravel.cfg");
        settings = WindowState::settingsFileBeside (config);

        // The configuration container must come out of all this untouched.
        ASSERT_TRUE (config.replaceWithText ("not to be touched"));
    }

    // Removes the folder together with both files, whatever the test left there.
    void TearDown() override { folder.deleteRecursively(); }

    // Reads the file anew through a separate PropertiesFile with the keeper's options. It sees
    // only what reached the disk, not values the keeper still holds in memory.
    juce::String storedBounds() const
    {
        juce::PropertiesFile reread (settings, WindowState::settingsOptions());
        return reread.getValue (WindowState::Keeper::boundsKey);
    }

    juce::File folder, config, settings;
};

TEST_F (WindowStateFile, MovesAreWrittenOnceTheWindowRestsAndReadBackNextTime)
{
    // A real window, not added to the desktop, whose moves and resizes the keeper follows once
    // tracking starts.
    juce::DocumentWindow window ("Ostravel", juce::Colours::black, 0, false);
    window.setBounds (200, 100, 1140, 680);

    {
        WindowState::Keeper keeper (settings);
        EXPECT_EQ (keeper.restoredBounds ({ primary }, minimumSize), std::nullopt) << "nothing saved yet";

        keeper.startTracking (window);

        // A drag: many moves, each noted, none written at once.
        for (int x = 210; x <= 400; x += 10)
            window.setTopLeftPosition (x, 140);

        EXPECT_FALSE (settings.existsAsFile()) << "written during the drag";
        // needsToBeSaved shows the moves were taken in, even though the file does not exist yet.
        EXPECT_TRUE (keeper.getProperties().needsToBeSaved());

        // Once the window rests the last place is written without anybody asking.
        ASSERT_TRUE (testutil::pumpUntil ([this] { return settings.existsAsFile(); }, 10000));
        // The stored text is the formatBounds form: x, y, width and height separated by single
        // spaces.
        EXPECT_EQ (storedBounds(), "400 140 1140 680");

        // A resize just before the program ends is written as it goes.
        window.setSize (1300, 776);
    }

    // Leaving the scope destroyed the keeper, and the resize made just before that is on disk, so
    // destruction writes what is pending.
    EXPECT_EQ (storedBounds(), "400 140 1300 776");
    // The keeper writes only its own settings file, never the configuration file beside it.
    EXPECT_EQ (config.loadFileAsString(), "not to be touched");

    // The keeper has let go of the window: moving it now must reach nobody.
    window.setTopLeftPosition (10, 10);

    // A second keeper on the same file stands for the next run and reads the place back.
    WindowState::Keeper nextRun (settings);
    EXPECT_EQ (nextRun.restoredBounds ({ primary }, minimumSize), Rectangle<int> (400, 140, 1300, 776));

    // The displays of this run decide: here a smaller one that cannot hold it all.
    EXPECT_EQ (nextRun.restoredBounds ({ Rectangle<int> (0, 0, 1280, 720) }, minimumSize), Rectangle<int> (0, 0, 1280, 720));
    // At 0 0 the 1300 by 776 window is clipped to the whole 1280 by 720 display. The saved span
    // from 400 to 1700 lies wholly right of a display from -1280 to 0, so nothing of it shows and
    // the default place is chosen.
    EXPECT_EQ (nextRun.restoredBounds ({ Rectangle<int> (-1280, 0, 1280, 720) }, minimumSize), std::nullopt);
}

TEST_F (WindowStateFile, ADamagedSettingsFileMeansTheDefaultPlace)
{
    const char* contents[] = {
        "",
        "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"mainWindowBounds\" val=\"400 140",
        "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"mainWindowBounds\" val=\"a b c d\"/></PROPERTIES>",
        "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"somethingElse\" val=\"400 140 1140 680\"/></PROPERTIES>",
        "\x01\x02\x03 binary",
    };

    // A fresh keeper for each text, so none carries what an earlier one read; a file holding only
    // another key also gives the default place.
    for (const auto* text : contents)
    {
        ASSERT_TRUE (settings.replaceWithText (text));
        WindowState::Keeper keeper (settings);
        EXPECT_EQ (keeper.restoredBounds ({ primary }, minimumSize), std::nullopt) << text;
    }

    // The same file, sound, does bring the window back.
    ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"mainWindowBounds\" val=\"400 140 1140 680\"/></PROPERTIES>"));
    // The only difference from the damaged cases is a complete, well-formed value under
    // mainWindowBounds.
    WindowState::Keeper keeper (settings);
    EXPECT_EQ (keeper.restoredBounds ({ primary }, minimumSize), Rectangle<int> (400, 140, 1140, 680));
}

// The framework reads the settings file whole: a pipe there would keep the window from
// ever opening, and a huge file would be read into memory. Neither is read, and
// neither is written over.
TEST_F (WindowStateFile, ASettingsFileThatIsNotASmallRegularFileIsLeftAlone)
{
    // A sound file that would otherwise restore 400 140 1140 680. A default result in the huge
    // case therefore shows the file was skipped, not misread.
    const juce::String saved ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"mainWindowBounds\" val=\"400 140 1140 680\"/></PROPERTIES>");

    struct Case
    {
        const char* what;
        std::function<bool()> make;
        std::function<bool()> unchanged;
    };

    std::vector<Case> cases {
        { "a sound file made huge", [&] {
             // The place is there, followed by 64 MB of nothing.
             if (! settings.replaceWithText (saved))
                 return false;
             // 64u << 20 is 67,108,864 bytes; resize_file fills the new length after the XML with
             // zero bytes.
             std::filesystem::resize_file (settings.getFullPathName().toStdString(), 64u << 20);
             return true; },
          [this] { return settings.getSize() == (64 << 20) && settings.loadFileAsString().startsWith ("<?xml"); } },
    };

#if ! JUCE_WINDOWS
    // lstat looks at the path itself, so this holds only while the pipe is still there and has not
    // been replaced by a regular file.
    auto isPipe = [this] {
        struct stat info {};
        return ::lstat (settings.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
    };

    cases.push_back ({ "a named pipe", [this] { return testutil::makeNamedPipe (settings); }, isPipe });
#endif

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears what the previous case left, the huge file or the pipe, before making this one.
        settings.deleteFile();
        ASSERT_TRUE (c.make());

        // Held by pointer so it can be made inside the helper's callback and used after it; the
        // ASSERT_NE catches a callback that never ran.
        std::unique_ptr<WindowState::Keeper> keeper;
        EXPECT_TRUE (testutil::finishesWithoutWaitingOn (settings, [&] { keeper = std::make_unique<WindowState::Keeper> (settings); }))
            << "the settings file was waited on";
        ASSERT_NE (keeper, nullptr);
        EXPECT_EQ (keeper->restoredBounds ({ primary }, minimumSize), std::nullopt);

        // A pending value gives flush something to write, and flush must report failure because
        // the file is left as it is.
        keeper->getProperties().setValue (WindowState::Keeper::boundsKey, "10 20 1140 680");
        EXPECT_FALSE (keeper->flush());
        // Destroying the keeper with a value still pending must not write either, which the check
        // below confirms.
        keeper.reset();

        // Each case's own check shows the file kept its kind, and for the huge one its size and
        // its XML start.
        EXPECT_TRUE (c.unchanged());
    }
}
