// The controller-table editor in a real window, closed while one of its cells has the
// keyboard focus. A focused cell needs a window on a display, and the fault guarded
// against kills the process ("pure virtual method called"), so each closing runs in a
// child process on a private X server.
#include "app/X11Quirks.h"
#include "support/TestUtilities.h"
#include "ui/DialogHost.h"
#include "ui/settings/MidiCCEditComponent.h"
#include "ui/settings/SettingsDialogs.h"

// Last: X11's macros must not meet the framework's names.
#include "support/PrivateXServer.h"

#include <string>

// The child's side, started by main() with --close-table-editor HOW.
int closeTableEditorWithAFocusedCell (const std::string& how)
{
    X11Quirks::prepareDisplay(); // as the editor does: a server no window manager has touched
    const juce::ScopedJuceInitialiser_GUI gui;
    DynamicMidiCC table;

    auto* window = dynamic_cast<juce::ResizableWindow*> (openMidiCCEditor (table, nullptr));
    auto* editor = window != nullptr ? dynamic_cast<MidiCCEditComponent*> (window->getContentComponent()) : nullptr;

    if (editor == nullptr || ! testutil::pumpUntil ([editor] { return editor->isShowing(); }, 10000))
        return 10;

    editor->table->updateContent();
    testutil::pumpFor (50);
    auto* cell = editor->table->getCellComponent (MidiCCEditComponent::assignedColumn, 0);

    if (cell == nullptr)
        return 11;

    cell->grabKeyboardFocus();

    if (! testutil::pumpUntil ([cell] { return cell->hasKeyboardFocus (false); }, 10000))
        return 12;

    if (how == "destroy")
        DialogHost::get().destroyDialog (window); // as the main panel does when it goes
    else
        delete window; // as the framework deletes a dismissed modal window

    testutil::pumpFor (100);
    return 0;
}

namespace
{
class TableEditorWindow : public testutil::PrivateXServerTest
{
protected:
    TableEditorWindow() : PrivateXServerTest (1400, 400) {}
};
} // namespace

TEST_F (TableEditorWindow, ClosesWhileACellHasTheKeyboardFocus)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();

    for (const char* how : { "destroy", "delete" })
    {
        const auto child = startOnDisplay ({ self, "--close-table-editor", how });
        ASSERT_GT (child, 0);
        EXPECT_EQ (testutil::waitForExit (child, 30000), 0) << how << " (10-12: the cell never had the focus; 134: aborted)";
    }
}
