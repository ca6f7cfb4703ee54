// The main window's keyboard: every action has a key, and a key does what the mouse
// does, through the same calls, so the unit receives exactly the same messages.
#include "MainContentComponent.h"
#include "ui/FocusOrder.h"
#include "ui/Design.h"

#include "ui/DialogHost.h"
#include "ui/effects/BoxParameterEditComponent.h"
#include "ui/effects/DownBackGroundComponent.h"
#include "ui/effects/SubMenuComponent.h"

namespace
{
struct Shortcut
{
    const char* keys;
    const char* action;
};

const Shortcut shortcuts[] = {
    { "Up / Down", "Previous / next preset" },
    { "Page Up / Page Down", "Same letter, previous / next bank" },
    { "T", "Tap tempo" },
    { "Ctrl+S", "Save the sound into a preset" },
    { "1 - 6", "Edit Delay, Reverb, Chorus, Modulation, Overdrive, Distortion" },
    { "Escape", "Close the open editor or page" },
    { "Tab / Shift+Tab", "Move between controls" },
    { "Arrow keys", "Turn the knob that has the focus" },
    { "Space / Return", "Press the button that has the focus" },
    { "Ctrl+Z", "Undo the last change of a control" },
    { "Ctrl+Shift+Z / Ctrl+Y", "Redo" },
    { "Ctrl+M", "MIDI monitor" },
    { "Ctrl+L", "preset library" },
    { "Ctrl+D", "Compare the sound with its stored preset" },
    { "F1", "This list" },
};

/** The list of shortcuts, two columns on the dialog's colour. */
class ShortcutList : public juce::Component
{
public:
    ShortcutList()
    {
        setSize (640, 34 + rowHeight * (int) std::size (shortcuts));
        setTitle ("Keyboard shortcuts");
        setWantsKeyboardFocus (true);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (Design::colour (*this, Design::windowColourId));
        auto area = getLocalBounds().reduced (16, 16);

        for (auto& s : shortcuts)
        {
            auto row = area.removeFromTop (rowHeight);
            g.setColour (Design::colour (*this, Design::accentColourId));
            g.setFont (juce::Font (Design::Type::caption, juce::Font::bold));
            g.drawText (s.keys, row.removeFromLeft (190), juce::Justification::centredLeft);
            g.setColour (Design::colour (*this, Design::listTextColourId));
            g.setFont (juce::Font (Design::Type::caption));
            g.drawText (s.action, row, juce::Justification::centredLeft);
        }
    }

private:
    static constexpr int rowHeight = 24;
};

using Block = EffectBlocks::Block;
const Block blocksByDigit[] = { Block::delay, Block::reverb, Block::chorus, Block::modulation, Block::overdrive, Block::distortion };
} // namespace

//==============================================================================
bool MainContentComponent::ShortcutKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return panel.handleShortcut (key);
}

void MainContentComponent::parentHierarchyChanged()
{
    // Keys nobody else takes reach the window's top-level component, wherever the
    // focus is; that is where the shortcuts listen.
    auto* top = getTopLevelComponent();

    if (top == keyTarget.getComponent())
        return;

    if (keyTarget != nullptr)
        keyTarget->removeKeyListener (&shortcutKeys);

    keyTarget = top;

    if (top != nullptr)
        top->addKeyListener (&shortcutKeys);
}

bool MainContentComponent::handleShortcut (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code);

    if (code == juce::KeyPress::tabKey)
    {
        // Tab itself moves the focus (the framework does that); from now on the
        // control that has it is ringed.
        keyboardFocusShown = true;
        repaint();

        // The framework only moves a focus there is: from none, Tab starts at the
        // first control of the window and shift-Tab at the last.
        auto* focused = juce::Component::getCurrentlyFocusedComponent();

        if (focused == nullptr || focused == this || ! isParentOf (focused))
            return focusFirstControl (mods.isShiftDown());

        return false;
    }

    if (code == juce::KeyPress::F1Key)
    {
        showShortcuts();
        return true;
    }

    if (mods.isCommandDown())
    {
        if (letter == 'S' && ! mods.isShiftDown())
        {
            if (saveButton.isVisible() && saveButton.isEnabled())
                buttonClicked (&saveButton);
            return true;
        }

        if ((letter == 'Z' && mods.isShiftDown()) || (letter == 'Y' && ! mods.isShiftDown()))
        {
            undoManager.redo();
            return true;
        }

        if (letter == 'Z')
        {
            undoManager.undo();
            return true;
        }

        if (letter == 'M')
        {
            openMonitor();
            return true;
        }

        if (letter == 'L')
        {
            openLibrary();
            return true;
        }

        if (letter == 'D')
        {
            openCompareWithStored();
            return true;
        }

        return false;
    }

    if (mods.isAltDown() || mods.isCtrlDown())
        return false;

    if (code == juce::KeyPress::upKey)
        return stepPreset (-1);
    if (code == juce::KeyPress::downKey)
        return stepPreset (1);
    if (code == juce::KeyPress::pageUpKey)
        return stepPreset (-4);
    if (code == juce::KeyPress::pageDownKey)
        return stepPreset (4);

    if (letter == 'T')
    {
        if (tapButton.isVisible() && tapButton.isEnabled())
            buttonClicked (&tapButton);
        return true;
    }

    if (code >= '1' && code <= '6')
        return openBlockEditor ((int) blocksByDigit[code - '1']);

    return false;
}

bool MainContentComponent::focusFirstControl (bool last)
{
    // Not into an overlay's controls unless it is open: they are walked by their own keys.
    std::vector<juce::Component*> reachable;

    for (auto* c : createKeyboardFocusTraverser()->getAllComponents (this))
    {
        bool shown = c->getWantsKeyboardFocus() && c->isEnabled();

        for (auto* p = c; shown && p != this && p != nullptr; p = p->getParentComponent())
            shown = p->isVisible();

        if (shown)
            reachable.push_back (c);
    }

    if (reachable.empty())
        return false;

    (last ? reachable.back() : reachable.front())->grabKeyboardFocus();
    return true;
}

void MainContentComponent::orderKeyboardFocus()
{
    // Pictures that only show something are not stops for Tab; the small arrow is
    // drawn under the cabinet button, which takes its clicks.
    for (auto* c : std::initializer_list<juce::Component*> { &baseLineImage, &fxLineImage, &driveLineImage, &shortConnectImage,
                                                             &logoButton, &spareButton })
        c->setWantsKeyboardFocus (false);

    // The header's top line, its row of buttons, the chain as it reads, the impulse
    // response area; then the pedalboard and the overlays, in their own orders.
    int order = FocusOrder::asListed ({ &presetSelectButton, &presetNumberLabel, &presetNameLabel, &tapButton, &settingsButton,
                                        &saveButton, &presetExportButton, &presetImportButton, &cfspButton, &pvbButton,
                                        &expButton, &globalTapButton, &midiButton, &pathButton },
                                      1);
    order = FocusOrder::leftToRight ({ &reverbPedal, &delayPedal, &chorusPedal, &modPedal, &odPedal, &distPedal }, order);
    order = FocusOrder::asListed ({ &cabButton, &editButton, &irInfoButton, &irImportButton, &irExportButton, &monitorButton, &libraryButton, &unitButton }, order);
    FocusOrder::asListed ({ lowerPanel.get(), paramEditor.get(), subMenu.get() }, order);
}

bool MainContentComponent::stepPreset (int delta)
{
    // As the chooser: only in preset mode, once every preset is known.
    if (! panelState.allPresetsRead || ! panelState.presetModeShown || ! presetSelectButton.isVisible() || ! presetSelectButton.isEnabled())
        return false;

    const int index = ((panelState.curPreset + delta) % PresetData::numPresets + PresetData::numPresets) % PresetData::numPresets;
    choosePreset (index + 1);
    return true;
}

bool MainContentComponent::openBlockEditor (int block)
{
    auto& miniature = lowerPanel->getMiniature ((Block) block);

    // The same click the miniature pedal takes; a block that is not shown has none.
    if (miniature.pedal == nullptr || ! miniature.pedal->isVisible())
        return false;

    lowerPanel->buttonClicked (miniature.pedal.get());
    return true;
}

void MainContentComponent::showShortcuts()
{
    DialogHost::WindowOptions options;
    options.title = "Keyboard shortcuts";
    options.resizable = false;
    DialogHost::get().launchDialog (std::make_unique<ShortcutList>(), options, {});
}

//==============================================================================
void MainContentComponent::globalFocusChanged (juce::Component*)
{
    if (keyboardFocusShown)
        repaint();
}

void MainContentComponent::mouseDown (const juce::MouseEvent&)
{
    if (keyboardFocusShown)
    {
        keyboardFocusShown = false;
        repaint();
    }
}

void MainContentComponent::paintOverChildren (juce::Graphics& g)
{
    if (! keyboardFocusShown)
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    // The overlays ring their own controls.
    if (focused == nullptr || ! isParentOf (focused) || paramEditor->isParentOf (focused) || subMenu->isParentOf (focused))
        return;

    const auto area = getLocalArea (focused, focused->getLocalBounds()).toFloat().expanded (2.0f);
    g.setColour (Design::colour (*this, Design::accentColourId));
    g.drawRoundedRectangle (area, 4.0f, 2.0f);
}
