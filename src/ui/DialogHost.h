#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "ui/Design.h"

#include <functional>
#include <memory>

/**
    Where the panels' dialog windows, file choosers and message boxes come from.
    Everything is asynchronous: results come back through callbacks on the message
    thread, and a callback may arrive after the panel that asked is gone, so callers
    bind them through a SafePointer. The default host uses the framework's windows;
    tests and scripted runs install their own.
*/
class DialogHost
{
public:
    struct WindowOptions
    {
        juce::String title;
        juce::Colour background { Design::defaultColour (Design::windowColourId) };
        bool resizable = true;
        bool escapeCloses = true;
        bool nativeTitleBar = true;
        /** A modeless window leaves the main window usable while it is open (a monitor). */
        bool modal = true;
    };

    virtual ~DialogHost() = default;

    /** Shows `content` in a dialog window; `onResult` hears the result the window
        was closed with (0 when closed without a choice). Returns the window. */
    virtual juce::Component* launchDialog (std::unique_ptr<juce::Component> content, const WindowOptions& options,
                                           std::function<void (int)> onResult) = 0;

    /** Ends a window launched here with `result`; the window goes away afterwards. */
    virtual void closeDialog (juce::Component* dialog, int result) = 0;

    /** A function that ends `dialog` with `result` while it is still open, fit to be
        called from the dialog's own content, which the closing deletes with it. */
    static std::function<void()> closerOf (juce::Component* dialog, int result = 0)
    {
        return [window = juce::Component::SafePointer<juce::Component> (dialog), result] {
            // Copies: closing the window may delete this function while it runs.
            const auto toClose = window;
            const auto withResult = result;

            if (toClose != nullptr)
                get().closeDialog (toClose.getComponent(), withResult);
        };
    }

    /** Deletes a window launched here at once (its result callback hears 0), for an
        owner that is going away and whose data the window's content refers to. */
    virtual void destroyDialog (juce::Component* dialog) = 0;

    /** Asks for a file; `onChosen` hears the file, or a default File when cancelled. */
    virtual void chooseFile (bool forSaving, const juce::String& title, const juce::String& pattern,
                             std::function<void (const juce::File&)> onChosen) = 0;

    /** Asks for a folder; `onChosen` hears it, or a default File when cancelled. The
        chooser's confirming button says "Choose". */
    virtual void chooseFolder (const juce::String& title, const juce::String& pattern,
                               std::function<void (const juce::File&)> onChosen) = 0;

    /** A window with a progress bar, a status line, an optional note and one button.
        Deleting it closes the window; after that its button is never reported. */
    class ProgressWindow
    {
    public:
        virtual ~ProgressWindow() = default;
        /** 0-1, or -1 for a bar that only shows something is going on. */
        virtual void setProgress (double progress) = 0;
        virtual void setStatus (const juce::String& status) = 0;
        /** A line under the status: how far the work has got, in numbers. */
        virtual void setDetail (const juce::String& detail) = 0;
        virtual void setNote (const juce::String& note) = 0;
    };

    /** Shows a progress window at once; `onButton` hears the button (or Escape). */
    virtual std::unique_ptr<ProgressWindow> showProgress (const juce::String& title, const juce::String& buttonText,
                                                          std::function<void()> onButton) = 0;

    /** A message box without icon and with one button. */
    virtual void showMessage (const juce::String& title, const juce::String& text, const juce::String& buttonText,
                              std::function<void()> onClosed = {}) = 0;

    /** The host in use: the framework's windows unless another one was installed. */
    static DialogHost& get();

    /** Installs a host (null: back to the framework's); the caller keeps it alive. */
    static void install (DialogHost* host);
};
