// The floor for the editor's idle CPU: a bare JUCE window of the editor's size with
// one empty component, built from the same framework code. The framework's Linux
// window repaints on a display-rate timer, so even this costs something.
#include <juce_gui_basics/juce_gui_basics.h>

class BareWindowApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "BareWindow"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> ("BareWindow", juce::Colours::darkgrey,
                                                         juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);
        auto content = std::make_unique<juce::Component>();
        content->setSize (1140, 680);
        window->setContentOwned (content.release(), true);
        window->centreWithSize (1140, 680);
        window->setVisible (true);
    }

    void shutdown() override { window = nullptr; }
    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};

START_JUCE_APPLICATION (BareWindowApplication)
