// Dialogs without windows: what a panel launches is kept here, off-screen, for the
// test to act on; file choosers and message boxes answer from a script.
#pragma once

#include "ui/DialogHost.h"

#include <deque>
#include <vector>

// Stands in for the dialog host while a test runs: the constructor installs the object as the host
// and the destructor uninstalls it, so the scripted behaviour is active only while the object
// lives. Launched dialogs are kept in `dialogs` with their content, options and result callback.
// Closing or destroying one marks it closed, records the result and deletes the content, but the
// record stays for the test to inspect. File and folder choosers answer from `fileAnswers` in
// order and log every request in `fileRequests`. Progress windows and messages are recorded in
// `progressWindows` and `messages`, so a test can check them after they are gone.
class ScriptedDialogHost : public DialogHost
{
public:
    struct Dialog
    {
        std::unique_ptr<juce::Component> content;
        WindowOptions options;
        std::function<void (int)> onResult;
        bool closed = false;
        int result = -1;
    };

    struct Message
    {
        juce::String title, text, button;
    };

    ScriptedDialogHost() { DialogHost::install (this); }
    ~ScriptedDialogHost() override { DialogHost::install (nullptr); }

    juce::Component* launchDialog (std::unique_ptr<juce::Component> content, const WindowOptions& options,
                                   std::function<void (int)> onResult) override
    {
        auto d = std::make_unique<Dialog>();
        d->content = std::move (content);
        d->options = options;
        d->onResult = std::move (onResult);
        dialogs.push_back (std::move (d));
        // The returned content pointer is the key that closeDialog and destroyDialog match on. The
        // Dialog record outlives the content, so indexes into `dialogs` stay stable.
        return dialogs.back()->content.get();
    }

    void closeDialog (juce::Component* dialog, int result) override
    {
        for (auto& d : dialogs)
        {
            // The closed flag stops a second close of the same component from queuing onResult
            // twice. Because content is null after a close, a null argument can only match a
            // record that is already closed, and the flag skips those.
            if (d->content.get() == dialog && ! d->closed)
            {
                d->closed = true;
                d->result = result;

                // Like a real window, the result arrives after the call that closed it.
                auto onResult = d->onResult;
                juce::MessageManager::callAsync ([onResult, result] {
                    if (onResult != nullptr)
                        onResult (result);
                });

                // The content is deleted here, synchronously, before the queued onResult runs on a
                // later message.
                d->content.reset();
            }
        }
    }

    void destroyDialog (juce::Component* dialog) override
    {
        for (auto& d : dialogs)
        {
            if (d->content.get() == dialog && ! d->closed)
            {
                d->closed = true;
                d->result = 0;
                d->content.reset();

                // Unlike closeDialog, the result 0 is delivered synchronously, inside this call
                // and after the content has been deleted.
                if (d->onResult != nullptr)
                    d->onResult (0);
            }
        }
    }

    void chooseFile (bool forSaving, const juce::String& title, const juce::String& pattern,
                     std::function<void (const juce::File&)> onChosen) override
    {
        fileRequests.push_back ({ forSaving, title, pattern });
        // Once the queue is empty, every request is answered with a default-constructed
        // juce::File.
        const auto answer = fileAnswers.empty() ? juce::File() : fileAnswers.front();

        if (! fileAnswers.empty())
            fileAnswers.pop_front();

        // The answer arrives on a later message, so the caller's chooseFile returns before
        // onChosen runs.
        juce::MessageManager::callAsync ([onChosen, answer] { onChosen (answer); });
    }

    void chooseFolder (const juce::String& title, const juce::String& pattern,
                       std::function<void (const juce::File&)> onChosen) override
    {
        // Folder requests are logged with forSaving false and the folder flag set, so a test can
        // tell them apart from file requests.
        fileRequests.push_back ({ false, title, pattern, true });
        const auto answer = fileAnswers.empty() ? juce::File() : fileAnswers.front();

        if (! fileAnswers.empty())
            fileAnswers.pop_front();

        juce::MessageManager::callAsync ([onChosen, answer] { onChosen (answer); });
    }

    /** What a progress window showed; outlives the window so a test can look afterwards. */
    struct Progress
    {
        juce::String title, buttonText, note;
        juce::StringArray statuses; // each distinct status in the order shown
        juce::StringArray details;  // each distinct detail line in the order shown
        std::vector<double> progressSteps; // each distinct bar position in the order shown
        double progress = 0.0;
        // Set to false by the Window's destructor, after which press() does nothing.
        bool open = true;
        std::function<void()> onButton;

        /** The user presses the button. */
        void press()
        {
            if (open && onButton != nullptr)
                onButton();
        }
    };

    std::unique_ptr<ProgressWindow> showProgress (const juce::String& title, const juce::String& buttonText,
                                                  std::function<void()> onButton) override
    {
        // The record is shared between `progressWindows` and the returned Window, so it survives
        // the window's deletion.
        auto record = std::make_shared<Progress>();
        record->title = title;
        record->buttonText = buttonText;
        record->onButton = std::move (onButton);
        progressWindows.push_back (record);

        struct Window : ProgressWindow
        {
            explicit Window (std::shared_ptr<Progress> r) : record (std::move (r)) {}
            ~Window() override { record->open = false; }
            void setProgress (double p) override
            {
                record->progress = p;

                // Only consecutive repeats are dropped. For example, 0.5, 0.5, 0.7, 0.5 is
                // recorded as 0.5, 0.7, 0.5.
                if (record->progressSteps.empty() || record->progressSteps.back() != p)
                    record->progressSteps.push_back (p);
            }

            void setDetail (const juce::String& d) override
            {
                if (record->details.isEmpty() || record->details[record->details.size() - 1] != d)
                    record->details.add (d);
            }

            void setNote (const juce::String& n) override { record->note = n; }

            void setStatus (const juce::String& s) override
            {
                if (record->statuses.isEmpty() || record->statuses[record->statuses.size() - 1] != s)
                    record->statuses.add (s);
            }

            std::shared_ptr<Progress> record;
        };

        return std::make_unique<Window> (record);
    }

    void showMessage (const juce::String& title, const juce::String& text, const juce::String& buttonText,
                      std::function<void()> onClosed) override
    {
        messages.push_back ({ title, text, buttonText });

        // onClosed is queued at once, as if the box were dismissed as soon as it was shown.
        if (onClosed != nullptr)
            juce::MessageManager::callAsync (onClosed);
    }

    /** The last dialog still open, or null. */
    Dialog* openDialog()
    {
        // The search runs from the back, so the most recently launched dialog that is still open
        // wins.
        for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
            if (! (*it)->closed)
                return it->get();

        return nullptr;
    }

    struct FileRequest
    {
        bool forSaving;
        juce::String title, pattern;
        bool folder = false;
    };

    std::vector<std::shared_ptr<Progress>> progressWindows;

    std::vector<std::unique_ptr<Dialog>> dialogs;
    std::deque<juce::File> fileAnswers;
    std::vector<FileRequest> fileRequests;
    std::vector<Message> messages;
};
