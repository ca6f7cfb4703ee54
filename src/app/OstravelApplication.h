#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DemoUnitWindow;
class RepaintFallback;
class SimulatedUnit;

namespace WindowState
{
class Keeper;
}

namespace ostravel
{
class VirtualMidiBackend;
}

class OstravelApplication : public juce::JUCEApplication
{
public:
    OstravelApplication();
    ~OstravelApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    class MainWindow : public juce::DocumentWindow
    {
    public:
        MainWindow (const juce::String& name, juce::Colour backgroundColour);
        ~MainWindow() override;

        void closeButtonPressed() override;

    private:
        juce::LookAndFeel_V3 lookAndFeel;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }

    /** The option that runs the editor against a simulated unit instead of the system's ports. */
    static constexpr const char* demoOption = "--demo";

    static bool wantsDemoMode (const juce::String& commandLine);

    /** The resize limits for a display area of the given width: 760 x 183 up to the
        display's width and the height that keeps the design proportion at that width. */
    static juce::Rectangle<int> getMaximumWindowSize (int displayWidth);

    /** The smallest the main window can be made. */
    static constexpr int minimumWindowWidth = 760;
    static constexpr int minimumWindowHeight = 183;

private:
    void startDemoUnit();
    void placeDemoWindowBeside (MainWindow& window);
    void placeMainWindow (MainWindow& window);

    // In demo mode the unit sits on a backend of its own, which the port layer hands to
    // the transport; the main window (and with it the transport) must go before them.
    std::shared_ptr<ostravel::VirtualMidiBackend> demoBackend;
    std::unique_ptr<SimulatedUnit> demoUnit;
    std::unique_ptr<DemoUnitWindow> demoWindow;

    std::unique_ptr<MainWindow> mainWindow;

    // Where the main window was last time; it notes every move of the window.
    std::unique_ptr<WindowState::Keeper> windowState;

    // Turns a termination request (log-out, service manager) into an orderly quit.
    std::unique_ptr<juce::Timer> terminationWatcher;
    std::unique_ptr<juce::Timer> eventQueueWatcher;
    std::unique_ptr<RepaintFallback> repaintFallback;
};
