// The framework's windows behind DialogHost, in the editor's dialog look.
#include "ui/DialogHost.h"

#include "ui/dialogs/DialogLook.h"
#include "ui/dialogs/FileChooserWindow.h"

namespace
{
// The look goes last: the window lets go of it in its own destructor.
struct WithDialogLook
{
    juce::SharedResourcePointer<DialogLook> look;
};

/** The widest a message box's text may run: a path gets a line of its own when the
    screen allows. */
float widestText()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto screen = display != nullptr ? display->userArea.getWidth() : 1024;
    // The framework's alert box is at most 70 % of the screen and sets extra
    // components in 80 % of its own width.
    return juce::jmax (300.0f, (float) screen * 0.7f * 0.8f - 4.0f);
}

// A message box in the editor's look; its text is laid out so that a path never
// breaks inside a name.
class MessageBox : private WithDialogLook, public juce::AlertWindow
{
public:
    MessageBox (const juce::String& title, const juce::String& text, const juce::String& buttonText)
        : juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon, nullptr),
          body (text, look->getAlertWindowMessageFont(), widestText())
    {
        setLookAndFeel (&look.get());
        addCustomComponent (&body);
        addButton (buttonText, 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    }

    ~MessageBox() override { setLookAndFeel (nullptr); }

private:
    DialogText::Block body;
};

// The progress window, shown modally without a modal loop.
class AlertProgressWindow : public DialogHost::ProgressWindow
{
public:
    AlertProgressWindow (const juce::String& title, const juce::String& buttonText, std::function<void()> onButton)
        : pressed (std::make_shared<std::function<void()>> (std::move (onButton))),
          window (std::make_unique<Window> (title, buttonText))
    {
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

    ~AlertProgressWindow() override
    {
        *pressed = nullptr;
        window->exitModalState (0);
    }

    void setProgress (double p) override { progress = p; }

    void setStatus (const juce::String& newStatus) override
    {
        status = newStatus;
        showMessage();
    }

    void setDetail (const juce::String& newDetail) override
    {
        detail = newDetail;
        showMessage();
    }

    void setNote (const juce::String& note) override
    {
        if (note == shownNote)
            return;

        // The window lays out its extra parts when they are added, so a note is set once.
        if (shownNote.isEmpty())
            window->showNote (note);

        shownNote = note;
    }

private:
    class Window : private WithDialogLook, public juce::AlertWindow
    {
    public:
        Window (const juce::String& title, const juce::String& buttonText)
            : juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon, nullptr),
              note ({}, look->getAlertWindowMessageFont(), widestText())
        {
            setLookAndFeel (&look.get());
            addButton (buttonText, 0, juce::KeyPress (juce::KeyPress::escapeKey));
        }

        ~Window() override { setLookAndFeel (nullptr); }

        void showNote (const juce::String& text)
        {
            note.setText (text, widestText());
            addCustomComponent (&note);
        }

    private:
        DialogText::Block note;
    };

    void showMessage()
    {
        window->setMessage (detail.isEmpty() ? status : status + "\n" + detail);
    }

    std::shared_ptr<std::function<void()>> pressed;
    double progress = -1.0; // the window's bar reads it, so it outlives the window
    std::unique_ptr<Window> window;
    juce::String status, detail, shownNote;
};

// A dialog window that does not block the rest: closing it reports 0 and deletes it.
class ModelessWindow : public juce::DialogWindow
{
public:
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
        if (finished)
            return;

        finished = true;
        setVisible (false);

        if (auto callback = onResult)
            callback (result);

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
        if (! options.modal)
        {
            auto* window = new ModelessWindow (options, std::move (onResult));
            window->setContentOwned (content.release(), true);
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

        auto* window = launch.launchAsync();

        if (window != nullptr && onResult != nullptr)
            juce::ModalComponentManager::getInstance()->attachCallback (
                window, juce::ModalCallbackFunction::create ([onResult] (int result) { onResult (result); }));

        return window;
    }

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
        choose (forSaving ? FileChooserWindow::Mode::saveFile : FileChooserWindow::Mode::openFile, title, pattern,
                std::move (onChosen));
    }

    void chooseFolder (const juce::String& title, const juce::String& pattern,
                       std::function<void (const juce::File&)> onChosen) override
    {
        choose (FileChooserWindow::Mode::chooseFolder, title, pattern, std::move (onChosen));
    }

    std::unique_ptr<ProgressWindow> showProgress (const juce::String& title, const juce::String& buttonText,
                                                  std::function<void()> onButton) override
    {
        return std::make_unique<AlertProgressWindow> (title, buttonText, std::move (onButton));
    }

    void showMessage (const juce::String& title, const juce::String& text, const juce::String& buttonText,
                      std::function<void()> onClosed) override
    {
        auto* box = new MessageBox (title, text, buttonText);
        box->enterModalState (true, juce::ModalCallbackFunction::create ([onClosed] (int) {
                                  if (onClosed != nullptr)
                                      onClosed();
                              }),
                              true);
    }

private:
    void choose (FileChooserWindow::Mode mode, const juce::String& title, const juce::String& pattern,
                 std::function<void (const juce::File&)> onChosen)
    {
        // The chooser must outlive its own asynchronous run; a new request replaces
        // one still open, which then reports a cancel. The next one starts where the
        // user found the last file, else in the home folder.
        auto remember = [this, mode, onChosen] (const juce::File& f) {
            if (f != juce::File())
                lastFolder = mode == FileChooserWindow::Mode::chooseFolder ? f : f.getParentDirectory();

            if (onChosen != nullptr)
                onChosen (f);
        };

        const auto start = lastFolder.isDirectory() ? lastFolder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

        if (juce::FileChooser::isPlatformDialogAvailable())
        {
            // The system's own chooser where the desktop has one.
            inApp.reset();
            const int flags = mode == FileChooserWindow::Mode::chooseFolder
                                  ? juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories
                              : mode == FileChooserWindow::Mode::saveFile
                                  ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                        | juce::FileBrowserComponent::warnAboutOverwriting
                                  : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

            chooser = std::make_unique<juce::FileChooser> (title, start, pattern);
            chooser->launchAsync (flags, [remember] (const juce::FileChooser& fc) { remember (fc.getResult()); });
            return;
        }

        chooser.reset();
        inApp = std::make_unique<FileChooserWindow> (mode, title, pattern, start);
        inApp->launch (remember);
    }

    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<FileChooserWindow> inApp;
    juce::File lastFolder;
};

DialogHost* installedHost = nullptr;
} // namespace

DialogHost& DialogHost::get()
{
    static FrameworkDialogHost frameworkHost;
    return installedHost != nullptr ? *installedHost : frameworkHost;
}

void DialogHost::install (DialogHost* host)
{
    installedHost = host;
}
