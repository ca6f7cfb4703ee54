#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "ui/dialogs/DialogLook.h"

#include <functional>
#include <memory>

/**
    The editor's own file chooser, in its look, for desktops whose system offers no
    chooser of its own (the framework's stand-in would be light grey among the
    editor's dark windows). Choosing a folder confirms with "Choose", not "Open".
*/
class FileChooserWindow
{
public:
    enum class Mode
    {
        openFile,
        saveFile,
        chooseFolder
    };

    /** Builds the window; with a `parent` it lives inside that component instead of
        on the desktop. Nothing is shown before launch(). */
    FileChooserWindow (Mode mode, const juce::String& title, const juce::String& pattern, const juce::File& startFolder,
                       juce::Component* parent = nullptr);

    /** A chooser still open reports a cancel. */
    ~FileChooserWindow();

    /** Shows the window modally; `onChosen` hears the file or folder, or a default
        File when the user cancels or this object goes first. */
    void launch (std::function<void (const juce::File&)> onChosen);

    juce::FileChooserDialogBox& getWindow() noexcept { return box; }
    juce::FileBrowserComponent& getBrowser() noexcept { return browser; }

private:
    class Browser : public juce::FileBrowserComponent
    {
    public:
        Browser (Mode, const juce::File& start, const juce::FileFilter*);
        juce::String getActionVerb() const override;

    private:
        const Mode mode;
    };

    juce::SharedResourcePointer<DialogLook> look;
    juce::WildcardFileFilter filter;
    Browser browser;
    juce::FileChooserDialogBox box;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (FileChooserWindow)
};
