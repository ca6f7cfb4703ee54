/*
 * Builds an in-app file chooser from a framework file browser wrapped in a dialog box, and runs it
 * modally with an asynchronous callback. The mode sets the browser flags; choosing a folder also
 * drops the wildcard pattern and relabels the confirm button. The destructor clears a shared flag,
 * so a modal answer that arrives late sees the owner is gone and reports a default File without
 * touching its members.
 */
#include "FileChooserWindow.h"

namespace
{
// Saving adds an overwrite warning; any mode not listed falls back to opening a file.
int browserFlags (FileChooserWindow::Mode mode)
{
    using B = juce::FileBrowserComponent;

    switch (mode)
    {
        case FileChooserWindow::Mode::saveFile:
            return B::saveMode | B::canSelectFiles | B::warnAboutOverwriting;
        case FileChooserWindow::Mode::chooseFolder:
            return B::openMode | B::canSelectDirectories;
        case FileChooserWindow::Mode::openFile:
        default:
            return B::openMode | B::canSelectFiles;
    }
}
} // namespace

FileChooserWindow::Browser::Browser (Mode m, const juce::File& start, const juce::FileFilter* fileFilter)
    : juce::FileBrowserComponent (browserFlags (m), start, fileFilter, nullptr),
      mode (m)
{
}

juce::String FileChooserWindow::Browser::getActionVerb() const
{
    // The framework says "Open" for a folder that is only picked, not opened.
    return mode == Mode::chooseFolder ? juce::String ("Choose") : juce::FileBrowserComponent::getActionVerb();
}

// Members are built in declaration order: the filter exists before the browser takes its address,
// and the browser exists before the box wraps it. A folder chooser passes an empty file pattern.
FileChooserWindow::FileChooserWindow (Mode mode, const juce::String& title, const juce::String& pattern,
                                      const juce::File& startFolder, juce::Component* parent)
    : filter (mode == Mode::chooseFolder ? juce::String() : pattern, "*", title),
      browser (mode, startFolder, &filter),
      box (title, {}, browser, mode == Mode::saveFile, look->findColour (juce::ResizableWindow::backgroundColourId),
           parent)
{
    box.setLookAndFeel (&look.get());
}

FileChooserWindow::~FileChooserWindow()
{
    *alive = false;

    // The callback of a box that is still modal then finds the flag cleared and reports a cancel.
    if (box.isCurrentlyModal (false))
        box.exitModalState (0);

    // The box stops pointing at the shared look before the members are destroyed.
    box.setLookAndFeel (nullptr);
}

void FileChooserWindow::launch (std::function<void (const juce::File&)> onChosen)
{
    box.centreWithDefaultSize (nullptr);

    // The result may arrive after this object is gone: then it is a cancel.
    std::weak_ptr<bool> stillHere (alive);
    // The raw pointer is dereferenced only after the weak flag confirms the object is still alive.
    auto* self = this;

    box.enterModalState (true, juce::ModalCallbackFunction::create ([stillHere, self, onChosen] (int result) {
                             juce::File chosen;

                             if (auto here = stillHere.lock(); here != nullptr && *here)
                             {
                                 // Ending the modal state leaves the window up: the answer takes it away.
                                 self->box.setVisible (false);

                                 // A result of 0 is the cancel path; any other result reads the
                                 // browser's first selected file.
                                 if (result != 0)
                                     chosen = self->browser.getSelectedFile (0);
                             }

                             if (onChosen != nullptr)
                                 onChosen (chosen);
                         }),
                         false);
}
