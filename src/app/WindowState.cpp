#include "WindowState.h"

#include "transport/Transport.h"

namespace WindowState
{
namespace
{
    /** Whole numbers only, and short enough that no sum of them can overflow; the file
        is the user's to edit, and a "1e9" or "12abc" must not turn into some place. */
    std::optional<juce::Array<int>> parseNumbers (const juce::String& text, int count, bool allowNegative)
    {
        auto tokens = juce::StringArray::fromTokens (text, " ", "");
        tokens.removeEmptyStrings();

        if (tokens.size() != count)
            return std::nullopt;

        juce::Array<int> numbers;

        for (const auto& token : tokens)
        {
            const auto digits = allowNegative && token.startsWithChar ('-') ? token.substring (1) : token;

            if (digits.isEmpty() || digits.length() > 7 || ! digits.containsOnly ("0123456789"))
                return std::nullopt;

            numbers.add (token.getIntValue());
        }

        return numbers;
    }

    constexpr int largestFrameEdge = 200;

    // The framework reads the settings file whole, and opening a pipe there would wait
    // for ever before the window ever showed: what is not a small regular file is
    // neither read nor written over, and the window opens in its default place.
    juce::File usableSettingsFile (const juce::File& file)
    {
        return ostravel::ConfigLoader::checkReadable (file).isEmpty() ? file : juce::File();
    }
} // namespace

std::optional<juce::Rectangle<int>> parseBounds (const juce::String& text)
{
    const auto numbers = parseNumbers (text, 4, true);

    if (! numbers.has_value() || (*numbers)[2] <= 0 || (*numbers)[3] <= 0)
        return std::nullopt;

    return juce::Rectangle<int> ((*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]);
}

juce::String formatBounds (juce::Rectangle<int> bounds)
{
    return bounds.toString();
}

juce::BorderSize<int> parseFrame (const juce::String& text)
{
    const auto numbers = parseNumbers (text, 4, false);

    if (! numbers.has_value())
        return {};

    for (auto edge : *numbers)
        if (edge > largestFrameEdge)
            return {};

    return { (*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3] };
}

juce::String formatFrame (juce::BorderSize<int> frame)
{
    return juce::String (frame.getTop()) + " " + juce::String (frame.getLeft()) + " " + juce::String (frame.getBottom()) + " " + juce::String (frame.getRight());
}

std::optional<juce::Rectangle<int>> chooseRestoredBounds (std::optional<juce::Rectangle<int>> saved,
                                                          juce::BorderSize<int> frame,
                                                          const juce::Array<juce::Rectangle<int>>& userAreas,
                                                          juce::Point<int> minimumSize)
{
    if (! saved.has_value() || saved->isEmpty())
        return std::nullopt;

    const auto outer = frame.addedTo (*saved);

    // The display the window mostly covers is the one it goes back to.
    std::optional<juce::Rectangle<int>> home;
    juce::int64 largestShare = 0;

    for (const auto& area : userAreas)
    {
        const auto common = area.getIntersection (outer);
        const auto share = (juce::int64) common.getWidth() * common.getHeight();

        if (share > largestShare)
        {
            largestShare = share;
            home = area;
        }
    }

    if (! home.has_value())
        return std::nullopt;

    // A window larger than its display can at most cover the display, which must count
    // as wholly on it: the size is clamped below, not held against it.
    const auto common = home->getIntersection (outer);

    if (common.getWidth() * 2 < juce::jmin (outer.getWidth(), home->getWidth()) || common.getHeight() * 2 < juce::jmin (outer.getHeight(), home->getHeight()))
        return std::nullopt;

    const int width = juce::jmax (minimumSize.x, juce::jmin (saved->getWidth(), home->getWidth() - frame.getLeftAndRight()));
    const int height = juce::jmax (minimumSize.y, juce::jmin (saved->getHeight(), home->getHeight() - frame.getTopAndBottom()));
    const int outerWidth = width + frame.getLeftAndRight();
    const int outerHeight = height + frame.getTopAndBottom();

    // Whole inside the display, so the title bar can always be reached; a window that
    // cannot be made small enough keeps its top-left corner on the display.
    const int x = juce::jlimit (home->getX(), juce::jmax (home->getX(), home->getRight() - outerWidth), outer.getX());
    const int y = juce::jlimit (home->getY(), juce::jmax (home->getY(), home->getBottom() - outerHeight), outer.getY());

    return juce::Rectangle<int> (x, y, width, height);
}

juce::Array<juce::Rectangle<int>> currentUserAreas()
{
    juce::Array<juce::Rectangle<int>> areas;

    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        areas.add (display.userArea);

    return areas;
}

juce::File settingsFileBeside (const juce::File& configFile)
{
    const auto settings = configFile.withFileExtension (".settings");
    return settings != configFile ? settings : configFile.getSiblingFile (configFile.getFileName() + ".window");
}

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    // A drag moves the window many times a second; the file is written once it rests.
    options.millisecondsBeforeSaving = 1000;
    return options;
}

Keeper::Keeper (const juce::File& settingsFile)
    : properties (usableSettingsFile (settingsFile), settingsOptions())
{
}

Keeper::~Keeper()
{
    flush();
    stopTracking();
}

std::optional<juce::Rectangle<int>> Keeper::restoredBounds (const juce::Array<juce::Rectangle<int>>& userAreas,
                                                            juce::Point<int> minimumSize) const
{
    return chooseRestoredBounds (parseBounds (properties.getValue (boundsKey)),
                                 parseFrame (properties.getValue (frameKey)),
                                 userAreas, minimumSize);
}

void Keeper::startTracking (juce::ResizableWindow& window)
{
    stopTracking();
    tracked = &window;
    window.addComponentListener (this);
}

void Keeper::stopTracking()
{
    if (auto* window = tracked.getComponent())
        window->removeComponentListener (this);

    tracked = nullptr;
}

bool Keeper::flush()
{
    if (auto* window = tracked.getComponent())
        note (*window);

    return properties.saveIfNeeded();
}

void Keeper::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (&component == tracked.getComponent())
        note (*tracked);
}

void Keeper::note (juce::ResizableWindow& window)
{
    // A minimised or full-screen window's area is not the place it should come back to.
    if (window.isMinimised() || window.isFullScreen() || window.getBounds().isEmpty())
        return;

    properties.setValue (boundsKey, formatBounds (window.getBounds()));

    // The frame is known only once the system has framed the window; until then the
    // last one seen stands.
    if (auto* peer = window.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            properties.setValue (frameKey, formatFrame (*frame));
}
} // namespace WindowState
