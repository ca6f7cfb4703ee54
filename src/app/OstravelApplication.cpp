#include "OstravelApplication.h"
#include "RepaintFallback.h"

#include "DesktopScale.h"
#include "RootComponent.h"
#include "WindowState.h"
#include "X11Quirks.h"
#include "sim/SimulatedUnit.h"
#include "ui/Design.h"
#include "ui/main/MainContentComponent.h"
#include "ui/settings/EditorSettingsComponent.h"
#include "ui/demo/DemoUnitWindow.h"

#include "transport/Transport.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t terminationRequested = 0;

void onTerminationSignal (int)
{
    terminationRequested = 1;
}

struct TerminationWatcher : public juce::Timer
{
    TerminationWatcher()
    {
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
        struct sigaction action
        {};
        action.sa_handler = onTerminationSignal;
        sigemptyset (&action.sa_mask);
        sigaction (SIGTERM, &action, nullptr);
#endif
        startTimer (100);
    }

    void timerCallback() override
    {
        if (terminationRequested != 0)
        {
            terminationRequested = 0;

            if (auto* app = juce::JUCEApplication::getInstance())
                app->systemRequestedQuit();
        }
    }
};
} // namespace

OstravelApplication::OstravelApplication() = default;
OstravelApplication::~OstravelApplication() = default;

const juce::String OstravelApplication::getApplicationName() { return "Ostravel"; }
const juce::String OstravelApplication::getApplicationVersion() { return "1.4.0.0"; }
bool OstravelApplication::moreThanOneInstanceAllowed() { return false; }

void OstravelApplication::anotherInstanceStarted (const juce::String&) {}

void OstravelApplication::systemRequestedQuit()
{
    quit();
}

juce::Rectangle<int> OstravelApplication::getMaximumWindowSize (int displayWidth)
{
    return { displayWidth, (int) ((double) displayWidth / RootComponent::designWidth * RootComponent::designHeight) };
}

bool OstravelApplication::wantsDemoMode (const juce::String& commandLine)
{
    return juce::StringArray::fromTokens (commandLine, true).contains (demoOption);
}

void OstravelApplication::initialise (const juce::String& commandLine)
{
    terminationWatcher = std::make_unique<TerminationWatcher>();

    // The framework takes a HiDPI desktop's scale from GNOME's settings and the
    // monitor's size only; GDK_SCALE and Xft.dpi, which other desktops set, would
    // leave the editor at half size on a 2x screen. A scale it found itself stands.
    const auto wantedScale = DesktopScale::current();
    const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    if (wantedScale > 1.0 && (primary == nullptr || primary->scale <= 1.0))
        juce::Desktop::getInstance().setGlobalScaleFactor ((float) wantedScale);

    // The transport takes its backend from the port layer when it is made, which the
    // main panel does as it is built: the unit's ports must be in place before.
    if (wantsDemoMode (commandLine))
        startDemoUnit();

    const auto title = getApplicationName();
    const auto background = juce::LookAndFeel::getDefaultLookAndFeel()
                                .findColour (juce::ResizableWindow::backgroundColourId)
                                .withAlpha (1.0f);

    auto window = std::make_unique<MainWindow> (title, background);
    window->setUsingNativeTitleBar (true);

    auto root = std::make_unique<RootComponent>();
    auto content = std::make_unique<MainContentComponent>();
    auto& panel = *content;
    root->setContent (std::move (content));
    window->setContentOwned (root.release(), true);

    // The main panel has found the configuration file's place as it was built; the
    // window's settings live beside it, and so do the user's preferences.
    if (ostravel::ConfigLoader::fullpath.isNotEmpty())
    {
        windowState = std::make_unique<WindowState::Keeper> (WindowState::settingsFileBeside (juce::File (ostravel::ConfigLoader::fullpath)));
        panel.settings.preferences = &windowState->getProperties();
    }

    EditorSettingsComponent::applyRememberedGesture (windowState != nullptr ? &windowState->getProperties() : nullptr);

    // The system window is created once everything that shapes it is set: switching
    // the title bar or the resizability of a window already on the desktop makes
    // the system window be created again, and it would flash away and back.
    // The limits too: set on a window already shown, they would put back its size
    // over a resize the window manager had asked for meanwhile.
    window->setResizable (true, false);
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getPrimaryDisplay();
    const int displayWidth = display != nullptr ? display->userArea.getWidth() : RootComponent::designWidth;
    const auto maximum = getMaximumWindowSize (displayWidth);
    window->setResizeLimits (minimumWindowWidth, minimumWindowHeight, maximum.getWidth(), maximum.getHeight());
    placeMainWindow (*window);

    window->addToDesktop();
    window->setVisible (true);

    if (windowState != nullptr)
        windowState->startTracking (*window);

    eventQueueWatcher = X11Quirks::createEventQueueWatcher (*window);
   #if JUCE_WINDOWS
    repaintFallback = std::make_unique<RepaintFallback> (*window);
   #endif
    mainWindow = std::move (window);

    if (demoWindow != nullptr)
    {
        demoWindow->addToDesktop();
        demoWindow->setVisible (true);
    }
}

void OstravelApplication::placeMainWindow (MainWindow& window)
{
    const auto restored = windowState != nullptr
                              ? windowState->restoredBounds (WindowState::currentUserAreas(), { minimumWindowWidth, minimumWindowHeight })
                              : std::nullopt;

    // In demo mode the editor and the unit stand side by side wherever they fit, so
    // only the size comes back.
    if (restored.has_value() && demoUnit == nullptr)
    {
        window.setBounds (*restored);
        return;
    }

    if (restored.has_value())
        window.setSize (restored->getWidth(), restored->getHeight());

    window.centreWithSize (window.getWidth(), window.getHeight());

    if (demoUnit != nullptr)
        placeDemoWindowBeside (window);
}

void OstravelApplication::startDemoUnit()
{
    demoBackend = std::make_shared<ostravel::VirtualMidiBackend>();
    ostravel::MidiPortLayer::setBackend (demoBackend);
    demoUnit = std::make_unique<SimulatedUnit> (demoBackend);
}

void OstravelApplication::placeDemoWindowBeside (MainWindow& window)
{
    demoWindow = std::make_unique<DemoUnitWindow> (*demoUnit);

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        const auto placement = DemoUnitWindow::placeBeside (display->userArea,
                                                            { window.getWidth(), window.getHeight() },
                                                            { demoWindow->getWidth(), demoWindow->getHeight() });
        window.setTopLeftPosition (placement.main.getPosition());
        demoWindow->setTopLeftPosition (placement.demo.getPosition());
    }
}

void OstravelApplication::shutdown()
{
    terminationWatcher = nullptr;
    eventQueueWatcher = nullptr;
    repaintFallback = nullptr; // it watches the main window

    // The window's last place is written before the window goes.
    if (windowState != nullptr)
        windowState->flush();

    // The main window deletes the transport, which holds the unit's ports open; the
    // unit and its backend go after it. Its dialogs (the settings write the user's
    // preferences into the window's settings file) go with it, before that file.
    mainWindow = nullptr;
    windowState = nullptr;
    demoWindow = nullptr;
    demoUnit = nullptr;

    if (demoBackend != nullptr)
    {
        ostravel::MidiPortLayer::setBackend (nullptr);
        demoBackend = nullptr;
    }
}

OstravelApplication::MainWindow::MainWindow (const juce::String& name, juce::Colour backgroundColour)
    : DocumentWindow (name, backgroundColour, DocumentWindow::allButtons, false)
{
    Design::applyPalette (lookAndFeel);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

OstravelApplication::MainWindow::~MainWindow()
{
    // The transport goes first: its timer, send thread and ports must be gone
    // before the editor panel that listens to them is destroyed.
    delete ostravel::KIV_MIDI_IO_Manager::sharedMidiIO;
    ostravel::KIV_MIDI_IO_Manager::sharedMidiIO = nullptr;

    clearContentComponent();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void OstravelApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}
