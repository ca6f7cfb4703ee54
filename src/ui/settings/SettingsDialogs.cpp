/*
 * Builds the two settings windows. Each function makes its content component, sizes it and hands
 * it to the shared dialog host to launch. It then gives the content the window it ended up in
 * through setDialog, so a raw pointer to the content is kept before ownership moves.
 */
#include "SettingsDialogs.h"

#include "ui/DialogHost.h"
#include "ui/settings/SettingComponent.h"

juce::Component* openSettingsDialog (SettingData& settings)
{
    auto content = std::make_unique<SettingComponent> (settings);
    content->setSize (400, 300);
    // Kept before the move below, because content is empty once ownership passes to the host.
    auto* dialogContent = content.get();

    DialogHost::WindowOptions options;
    options.title = "Settings";
    options.resizable = false;

    auto* window = DialogHost::get().launchDialog (std::move (content), options, {});
    dialogContent->setDialog (window);
    return window;
}

juce::Component* openMidiCCEditor (DynamicMidiCC& table, MidiCCEditComponent::Listener* listener)
{
    auto editor = std::make_unique<MidiCCEditComponent> (&table);

    if (listener != nullptr)
        editor->addListener (listener);

    // The height fits every row that is not hidden, each at the table's row height.
    int height = (defaultMidiCCCount - editor->hiddenCount) * editor->table->getRowHeight();

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getPrimaryDisplay();

    // Without a primary display the first listed display is used; with no display at all the full
    // row height stays uncapped.
    if (display == nullptr && ! displays.displays.isEmpty())
        display = &displays.displays.getReference (0);

    if (display != nullptr)
        height = juce::jmin (height, (int) (0.9 * display->totalArea.getHeight()));

    editor->setSize (800, height);
    auto* dialogContent = editor.get();

    DialogHost::WindowOptions options;
    options.title = "MIDI CC Assignment";

    auto* window = DialogHost::get().launchDialog (std::move (editor), options, {});
    dialogContent->setDialog (window);

    // The editor keeps itself at least 650 x 200; a window that knows it never
    // shows less than that.
    if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (window))
    {
        const auto border = resizable->getContentComponentBorder();
        resizable->setResizeLimits (650 + border.getLeftAndRight(), 200 + border.getTopAndBottom(), 16384, 16384);
    }

    return window;
}
