/*
 * Supplies the framework-backed DialogHost and the hook that lets another host replace it. Modal
 * dialogs go through the framework's asynchronous launch, with the result callback attached to the
 * modal manager. Modeless ones are ModelessWindow instances that report their result and delete
 * themselves. Progress is shown in an alert window made modal without running a modal loop. File
 * and folder requests share one held chooser.
 */
#include "DialogHost.h"

namespace
{
// The framework's progress window, shown modally without a modal loop.
class AlertProgressWindow : public DialogHost::ProgressWindow
{
public:
    // Builds a one-button alert with a progress bar bound to the progress field, which starts at
    // -1. It then enters modal state without asking to be deleted on dismissal, so this object
    // keeps ownership and the button's answer arrives only through the modal callback.
    AlertProgressWindow (const juce::String& title, const juce::String& buttonText, std::function<void()> onButton)
        : pressed (std::make_shared<std::function<void()>> (std::move (onButton)))
    {
        window.reset (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
            title, {}, buttonText, {}, {}, juce::MessageBoxIconType::NoIcon, 1, nullptr));
        window->addProgressBarComponent (progress);

        // The answer may be delivered after this object is gone; it then finds the
        // shared callback emptied.
        auto callback = pressed;
        window->enterModalState (true, juce::ModalCallbackFunction::create ([callback] (int) {
                                     if (auto fn = *callback)
                                         fn();
                                 }),
                                 false);
    }

    // The shared callback is emptied before leaving modal state, so the answer that exitModalState
    // delivers, now or later, calls nothing and onButton never fires from this teardown.
    ~AlertProgressWindow() override
    {
        *pressed = nullptr;
        window->exitModalState (0);
    }

    // The progress bar reads this field by reference, so assigning it is all that is needed.
    void setProgress (double p) override { progress = p; }
    void setStatus (const juce::String& status) override { window->setMessage (status); }

    // Repeating the shown note does nothing. The first non-empty note adds a text block. A later,
    // different note only updates shownNote, so the window keeps showing the first one.
    void setNote (const juce::String& note) override
    {
        if (note == shownNote)
            return;

        // An alert window cannot change a text block it holds, so a note is set once.
        if (shownNote.isEmpty())
            window->addTextBlock (note);

        shownNote = note;
    }

private:
    std::shared_ptr<std::function<void()>> pressed;
    std::unique_ptr<juce::AlertWindow> window;
    double progress = -1.0;
    juce::String shownNote;
};

// A dialog window that does not block the rest: closing it reports 0 and deletes it.
class ModelessWindow : public juce::DialogWindow
{
public:
    // The true flag adds the window to the desktop. Without a native title bar, resizing uses the
    // framework's corner resizer.
    ModelessWindow (const DialogHost::WindowOptions& options, std::function<void (int)> resultCallback)
        : juce::DialogWindow (options.title, options.background, options.escapeCloses, true),
          onResult (std::move (resultCallback))
    {
        setUsingNativeTitleBar (options.nativeTitleBar);
        setResizable (options.resizable, ! options.nativeTitleBar);
    }

    /** Hides the window now and deletes it on the next turn, never inside its own call. */
    void finish (int result)
    {
        // A second call, such as the close button after closeDialog, returns here, so the callback
        // runs once and the window is deleted once.
        if (finished)
            return;

        finished = true;
        setVisible (false);

        if (auto callback = onResult)
            callback (result);

        // If something else deletes the window before the async call runs, the SafePointer yields
        // null, and deleting null does nothing.
        juce::Component::SafePointer<juce::Component> self (this);
        juce::MessageManager::callAsync ([self] { delete self.getComponent(); });
    }

    void closeButtonPressed() override { finish (0); }

private:
    std::function<void (int)> onResult;
    bool finished = false;
};

class FrameworkDialogHost : public DialogHost
{
public:
    juce::Component* launchDialog (std::unique_ptr<juce::Component> content, const WindowOptions& options,
                                   std::function<void (int)> onResult) override
    {
        // A modeless window owns itself, so the returned pointer is only valid until finish or
        // destroyDialog deletes it.
        if (! options.modal)
        {
            auto* window = new ModelessWindow (options, std::move (onResult));
            window->setContentOwned (content.release(), true);
            // Passing nullptr centres the window on the screen.
            window->centreAroundComponent (nullptr, window->getWidth(), window->getHeight());
            window->setVisible (true);
            return window;
        }

        juce::DialogWindow::LaunchOptions launch;
        launch.dialogTitle = options.title;
        launch.dialogBackgroundColour = options.background;
        launch.escapeKeyTriggersCloseButton = options.escapeCloses;
        launch.useNativeTitleBar = options.nativeTitleBar;
        launch.resizable = options.resizable;
        launch.content.setOwned (content.release());

        // The framework deletes a window launched this way once it leaves modal state.
        auto* window = launch.launchAsync();

        // The attached callback receives the value given to exitModalState, or 0 when the window
        // is deleted. A null window or callback skips attaching it.
        if (window != nullptr && onResult != nullptr)
            juce::ModalComponentManager::getInstance()->attachCallback (
                window, juce::ModalCallbackFunction::create ([onResult] (int result) { onResult (result); }));

        return window;
    }

    // A modeless window goes through finish, so it reports and deletes itself. A modal one exits
    // with the result, which reaches its attached callback and ends its modal state.
    void closeDialog (juce::Component* dialog, int result) override
    {
        if (auto* modeless = dynamic_cast<ModelessWindow*> (dialog))
            modeless->finish (result);
        else if (dialog != nullptr)
            dialog->exitModalState (result);
    }

    void destroyDialog (juce::Component* dialog) override
    {
        // Whatever has the focus inside must lose it while the window is whole:
        // handed on during the teardown, it would land on half-deleted parents.
        if (dialog != nullptr && dialog->hasKeyboardFocus (true))
            dialog->giveAwayKeyboardFocus();

        // The modal manager sees the window go and calls its callback with 0.
        delete dialog;
    }

    void chooseFile (bool forSaving, const juce::String& title, const juce::String& pattern,
                     std::function<void (const juce::File&)> onChosen) override
    {
        // The chooser must outlive its own asynchronous run; a new request replaces
        // one still open, which then reports a cancel.
        chooser = std::make_unique<juce::FileChooser> (title, juce::File(), pattern);
        // Saving asks before overwriting an existing file. Both modes select files, not folders.
        auto flags = forSaving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                               : juce::FileBrowserComponent::openMode;
        flags |= juce::FileBrowserComponent::canSelectFiles;

        chooser->launchAsync (flags, [onChosen] (const juce::FileChooser& fc) {
            // The callback runs on a cancel too, with an empty File as the result.
            if (onChosen != nullptr)
                onChosen (fc.getResult());
        });
    }

    void chooseFolder (const juce::String& title, const juce::String& pattern,
                       std::function<void (const juce::File&)> onChosen) override
    {
        // This replaces any chooser still open, exactly as chooseFile does.
        chooser = std::make_unique<juce::FileChooser> (title, juce::File(), pattern);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [onChosen] (const juce::FileChooser& fc) {
            if (onChosen != nullptr)
                onChosen (fc.getResult());
        });
    }

    // The caller owns the window; destroying it closes the alert and silences onButton.
    std::unique_ptr<ProgressWindow> showProgress (const juce::String& title, const juce::String& buttonText,
                                                  std::function<void()> onButton) override
    {
        return std::make_unique<AlertProgressWindow> (title, buttonText, std::move (onButton));
    }

    void showMessage (const juce::String& title, const juce::String& text, const juce::String& buttonText,
                      std::function<void()> onClosed) override
    {
        auto options = juce::MessageBoxOptions()
                           .withIconType (juce::MessageBoxIconType::NoIcon)
                           .withTitle (title)
                           .withMessage (text)
                           .withButton (buttonText);

        // showAsync returns at once. onClosed runs whichever way the box is dismissed, and the
        // button index is ignored.
        juce::AlertWindow::showAsync (options, [onClosed] (int) {
            if (onClosed != nullptr)
                onClosed();
        });
    }

private:
    // Holds the running chooser so it stays alive until its asynchronous callback.
    std::unique_ptr<juce::FileChooser> chooser;
};

// Not owned: an installed host must outlive its installation, and installing nullptr brings back
// the framework host.
DialogHost* installedHost = nullptr;
} // namespace

DialogHost& DialogHost::get()
{
    // Built on the first call and kept for the process's lifetime, whether or not another host is
    // installed.
    static FrameworkDialogHost frameworkHost;
    return installedHost != nullptr ? *installedHost : frameworkHost;
}

void DialogHost::install (DialogHost* host)
{
    installedHost = host;
}
