#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/**
    The main window's place between runs.

    It is kept in a small settings file beside the configuration file (never inside the
    configuration container, which holds the user's impulse responses and is rewritten
    as a whole): the window's own area, without the system's title bar and border, and
    that frame's size as last seen, so the window does not creep down by the height of
    its title bar from one run to the next.
*/
namespace WindowState
{
/** "x y width height" with a positive size, or nothing for anything else. */
std::optional<juce::Rectangle<int>> parseBounds (const juce::String& text);
juce::String formatBounds (juce::Rectangle<int> bounds);

/** "top left bottom right", each 0 to 200 pixels; anything else is no frame at all. */
juce::BorderSize<int> parseFrame (const juce::String& text);
juce::String formatFrame (juce::BorderSize<int> frame);

/**
    Where the window goes this time, given where it was last time and the displays'
    user areas now; nothing means the default, centred placement.

    The saved place is used only if its outer area (the window with its frame) lies,
    in each direction, at least half on one display, as far as that display can hold
    it; otherwise that part of the desktop has gone (a display unplugged, a smaller
    one in its place) and the window would open where nobody can see or grab it. On the
    display it mostly covers, its size is clamped to the display, never below
    `minimumSize`, and it is moved just enough to lie whole inside the display.

    The result is what the window must be given before it is on the desktop: the
    system puts the outer area's top-left corner there and the window's own area
    inside the frame, which is where it was.
*/
std::optional<juce::Rectangle<int>> chooseRestoredBounds (std::optional<juce::Rectangle<int>> saved,
                                                          juce::BorderSize<int> frame,
                                                          const juce::Array<juce::Rectangle<int>>& userAreas,
                                                          juce::Point<int> minimumSize);

/** The user areas of the displays attached now. */
juce::Array<juce::Rectangle<int>> currentUserAreas();

/** The settings file's place: in the configuration file's folder. */
juce::File settingsFileBeside (const juce::File& configFile);

juce::PropertiesFile::Options settingsOptions();

/**
    Keeps a window's place in a settings file: every move or resize is noted at once
    and written when the window has been still for a moment (a drag sends a stream of
    moves), and whatever is still unwritten is written by flush() or when this goes.
*/
class Keeper : private juce::ComponentListener
{
public:
    static constexpr const char* boundsKey = "mainWindowBounds";
    static constexpr const char* frameKey = "mainWindowFrame";

    /** A settings file that is not a regular file of a sane size (a pipe, a huge
        file) is neither read nor written: the window opens in its default place. */
    explicit Keeper (const juce::File& settingsFile);
    ~Keeper() override;

    /** Where the window was last time, placed on the displays as they are now. */
    std::optional<juce::Rectangle<int>> restoredBounds (const juce::Array<juce::Rectangle<int>>& userAreas,
                                                        juce::Point<int> minimumSize) const;

    /** Notes the window's place after every move or resize until stopTracking() or
        until the window goes. */
    void startTracking (juce::ResizableWindow& window);
    void stopTracking();

    /** Notes the tracked window's place and writes the file if anything is unwritten. */
    bool flush();

    juce::PropertiesFile& getProperties() noexcept { return properties; }

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void note (juce::ResizableWindow&);

    juce::PropertiesFile properties;
    juce::Component::SafePointer<juce::ResizableWindow> tracked;

    JUCE_DECLARE_NON_COPYABLE (Keeper)
};
} // namespace WindowState
