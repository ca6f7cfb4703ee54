// The framework declares its X11 window system only for code that asks for the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "X11Quirks.h"

#if JUCE_LINUX
#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
// Our own connection: it keeps the atoms alive (a server with no clients left
// resets and forgets them) and carries the wake-up messages.
Display* ownDisplay = nullptr;

struct CloseOwnDisplay
{
    ~CloseOwnDisplay()
    {
        if (ownDisplay != nullptr)
            XCloseDisplay (ownDisplay);
    }
} closeOwnDisplay;

class EventQueueWatcher : public juce::Timer
{
public:
    explicit EventQueueWatcher (juce::Component& w) : window (w)
    {
        wakeAtom = XInternAtom (ownDisplay, "_OSTRAVEL_WAKE", False);
        startTimer (250);
    }

    void timerCallback() override
    {
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* peer = window.getPeer();

        if (system == nullptr || system->getDisplay() == nullptr || peer == nullptr)
            return;

        if (XEventsQueued (system->getDisplay(), QueuedAlready) == 0)
            return;

        XEvent wake {};
        wake.xclient.type = ClientMessage;
        wake.xclient.window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        wake.xclient.message_type = wakeAtom;
        wake.xclient.format = 32;
        XSendEvent (ownDisplay, wake.xclient.window, False, NoEventMask, &wake);
        XFlush (ownDisplay);
    }

private:
    juce::Component& window;
    Atom wakeAtom = 0;
};
} // namespace

X11Quirks::DisplayState X11Quirks::prepareDisplay()
{
    if (ownDisplay != nullptr)
        return DisplayState::ready;

    const char* name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == 0)
        return DisplayState::notSet;

    ownDisplay = XOpenDisplay (nullptr);

    if (ownDisplay == nullptr)
        return DisplayState::unreachable;

    // WM_STATE too: the framework asks windows for it, and asking for an atom the
    // server has never heard of is an X error that ends the process.
    for (auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE" })
        XInternAtom (ownDisplay, name, False);

    XSync (ownDisplay, False);
    return DisplayState::ready;
}

std::unique_ptr<juce::Timer> X11Quirks::createEventQueueWatcher (juce::Component& window)
{
    if (ownDisplay == nullptr)
        return nullptr;

    return std::make_unique<EventQueueWatcher> (window);
}

juce::String X11Quirks::resourceString()
{
    if (ownDisplay == nullptr)
        return {};

    const char* resources = XResourceManagerString (ownDisplay);
    return resources != nullptr ? juce::String::fromUTF8 (resources) : juce::String();
}

#else

X11Quirks::DisplayState X11Quirks::prepareDisplay()
{
    return DisplayState::ready;
}

std::unique_ptr<juce::Timer> X11Quirks::createEventQueueWatcher (juce::Component&)
{
    return nullptr;
}

juce::String X11Quirks::resourceString()
{
    return {};
}

#endif
