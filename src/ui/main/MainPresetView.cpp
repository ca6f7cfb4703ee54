// The main panel's view of the current preset: choosing, showing, renaming and
// storing presets, and the unit's manual mode.
#include "MainContentComponent.h"
#include "ui/Design.h"

#include "ir/IRData.h"
#include "ui/DialogHost.h"
#include "ui/effects/BoxParameterEditComponent.h"
#include "ui/effects/DownBackGroundComponent.h"
#include "ui/effects/EffectBlocks.h"
#include "ui/effects/SubMenuComponent.h"
#include "ui/presets/PresetListComponent.h"
#include "ui/presets/PresetPlaceChooser.h"

namespace
{
juce::String storedName (const PresetData& presets, int index)
{
    juce::uint8 dump[PresetData::dumpSize];

    if (! presets.copyDump (index, dump))
        return {};

    return PresetData::decodeName (dump + PresetData::nameOffset, PresetData::nameSize);
}

} // namespace

//==============================================================================
void MainContentComponent::openPresetChooser (bool forSaving)
{
    if (! panelState.allPresetsRead)
        return;

    saveMode = forSaving;

    auto list = std::make_unique<PresetListComponent> (getPresetEntries(), panelState.curPreset);
    auto* listComponent = list.get();

    DialogHost::WindowOptions options;
    options.title = "Select a preset";

    juce::Component::SafePointer<MainContentComponent> self (this);
    auto* window = DialogHost::get().launchDialog (std::move (list), options, [self] (int result) {
        choosePreset (result, self.getComponent());
    });

    openDialog = window;
    listComponent->onChoice = [dialog = juce::Component::SafePointer<juce::Component> (window)] (int number) {
        if (dialog != nullptr)
            DialogHost::get().closeDialog (dialog.getComponent(), number);
    };
}

void MainContentComponent::openSaveDialog()
{
    if (! panelState.allPresetsRead || ! panelState.presetModeShown || ! saveButton.isEnabled())
        return;

    // This dialog stores by itself; the chooser's store stays disarmed.
    saveMode = false;

    PresetPlaceChooser::Options chooserOptions;
    chooserOptions.heading = juce::String::fromUTF8 ("Save the current sound into\xe2\x80\xa6");
    chooserOptions.actionText = "Save";
    chooserOptions.initialPlace = chooserOptions.ownPlace = panelState.curPreset;
    chooserOptions.withName = true;
    chooserOptions.initialName = storedName (transmission, panelState.curPreset);

    auto content = std::make_unique<PresetPlaceChooser> (getPresetEntries(), chooserOptions);
    auto* chooser = content.get();

    DialogHost::WindowOptions options;
    options.title = "Save";
    auto* window = DialogHost::get().launchDialog (std::move (content), options, {});
    openDialog = window;

    juce::Component::SafePointer<MainContentComponent> self (this);
    const juce::Component::SafePointer<juce::Component> dialog (window);

    chooser->onChosen = [self, dialog] (int place, const juce::String& name) {
        // Copies: closing the window deletes this function while it runs.
        auto panel = self;
        auto toClose = dialog;
        const auto newName = name;

        if (panel != nullptr)
            panel->storeCurrentSound (place, newName);

        if (toClose != nullptr)
            DialogHost::get().closeDialog (toClose.getComponent(), place + 1);
    };

    chooser->onCancelled = DialogHost::closerOf (window);

    chooser->nameField.grabKeyboardFocus();
}

void MainContentComponent::storeCurrentSound (int index, const juce::String& name)
{
    if (! juce::isPositiveAndBelow (index, PresetData::numPresets) || ! panelState.allPresetsRead)
        return;

    transmission.savePresetToUnit (makeCallback(), index);

    // The store keeps the place's own name: a different one is given after it.
    const auto wanted = name.trim().substring (0, PresetData::nameSize);

    if (wanted.isNotEmpty() && wanted != storedName (transmission, index))
        transmission.renamePreset (makeCallback(), index, wanted);

    // The unit now holds the current sound there, not the copy the editor read:
    // read it back so that the list, the view, exports and backups hold it too, and
    // the user hears where it went once the unit has answered.
    ++readBacksDue[(size_t) index];
    transmission.readPresetBack (makeCallback(), index);
    savedNoticeFor = index;
}

void MainContentComponent::showNotice (const juce::String& text)
{
    noticeLabel.setText (text, juce::dontSendNotification);
    noticeLabel.setVisible (true);
    noticeLabel.toFront (false);
    noticeUntilMs = juce::Time::getMillisecondCounterHiRes() + noticeShownMs;
}

juce::StringArray MainContentComponent::getPresetEntries() const
{
    juce::StringArray entries;

    for (int i = 0; i < PresetData::numPresets; ++i)
        entries.add (transmission.getPresetName (i));

    return entries;
}

void MainContentComponent::choosePreset (int number, MainContentComponent* panel)
{
    if (panel == nullptr)
        return;

    // Only the chooser that "Save" opened stores, and only once: a chooser closed
    // without a choice must not leave a store armed for the next preset change.
    if (panel->saveMode)
    {
        panel->saveMode = false;

        if (number >= 1 && panel->panelState.allPresetsRead)
        {
            const int index = (number - 1) % 128;
            panel->transmission.savePresetToUnit (panel->makeCallback(), index);

            // The unit now holds the current sound there, not the copy the editor read:
            // read it back so that the list, the view, exports and backups hold it too.
            ++panel->readBacksDue[(size_t) index];
            panel->transmission.readPresetBack (panel->makeCallback(), index);
        }

        return;
    }

    panel->choosePreset (number);
}

void MainContentComponent::choosePreset (int number)
{
    if (number < 1)
        return;

    const int index = (number - 1) % 128;
    const auto copy = transmission.getParameterBlock (index);

    // Loading a preset, even the one that was up, replaces the edited sound.
    undoManager.clearUndoHistory();

    panelState.curPreset = index;
    presetNameLabel.setText (storedName (transmission, index), juce::dontSendNotification);
    presetNumberLabel.setText (PresetData::getPresetNumberText (index), juce::dontSendNotification);

    transmission.sendProgramChange (index);

    switchPreset (index);
    setCurSet (copy);
}

void MainContentComponent::switchPreset (int index)
{
    if (! juce::isPositiveAndBelow (index, PresetData::numPresets))
        return;

    // Edits of another preset must not be undone into this one.
    if (index != panelState.curPreset)
        undoManager.clearUndoHistory();

    panelState.curPreset = index;
    panelState.presetModeShown = true;
    presetSelectButton.setVisible (true);
    presetNumberLabel.setVisible (true);

    presetNameLabel.setColour (juce::Label::textColourId, Design::colour (*this, Design::highlightColourId));
    presetNameLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    presetNameLabel.setColour (juce::Label::backgroundWhenEditingColourId, Design::colour (*this, Design::editingColourId));
    presetNameLabel.setText (storedName (transmission, index), juce::dontSendNotification);
    presetNameLabel.setEditable (true, true, false);
    presetNameLabel.setTooltip ("Click to rename the preset");
    presetNameLabel.setVisible (true);

    presetNumberLabel.setText (PresetData::getPresetNumberText (index), juce::dontSendNotification);
    panelState.announce (PanelState::Aspect::preset);

    const auto block = transmission.getParameterBlock (panelState.curPreset & 0x7f);
    applyRoutingRule (block.routing, block.distEnable, block.odEnable);
    showBlockTypes (block);
    tempoLabel.setText (getTempoText (block), juce::dontSendNotification);

    updatePVB();
    updateCabInfo();
    lowerPanel->updateInfo();
    hideOverlays();
}

void MainContentComponent::setCurSet (const SDevCtrl& record)
{
    applyParameterBlock (record, *ccTable);

    applyRoutingRuleFromTable();
    showBlockTypes (record);
    tempoLabel.setText (getTempoText (record), juce::dontSendNotification);

    updatePVB();
    updateCabInfo();
    lowerPanel->updateInfo();
    hideOverlays();
}

void MainContentComponent::setManualMode()
{
    // Leaving a preset for the live sound starts a new history too.
    if (panelState.presetModeShown)
        undoManager.clearUndoHistory();

    panelState.presetModeShown = false;
    presetSelectButton.setVisible (false);
    presetNumberLabel.setVisible (false);

    presetNameLabel.setColour (juce::Label::textColourId, Design::colour (*this, Design::accentColourId));
    presetNameLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    presetNameLabel.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    presetNameLabel.hideEditor (true);
    presetNameLabel.setText ("Manual Mode", juce::dontSendNotification);
    presetNameLabel.setEditable (false, false, false);
    presetNameLabel.setTooltip ({});
    presetNameLabel.setVisible (true);

    panelState.announce (PanelState::Aspect::preset);

    set_dist_od_line (1);
    set_reverb_type (panelState.reverbType);
    set_delay_type (panelState.delayType);
    set_mod_type (panelState.modType);
    set_chorus_type (panelState.chorusType);
    lowerPanel->updateInfo();
}

void MainContentComponent::updateCabInfo()
{
    const int slot = EffectBlocks::valueOf (*ccTable, EffectBlocks::Control::cabMode);

    if (const auto* record = irList.getEffectiveIR (slot); record != nullptr && juce::isPositiveAndBelow (slot, irSlotCount))
        cabNameLabel.setText (irFieldText (record->displayName), juce::dontSendNotification);
    else
        cabNameLabel.setText ("- -", juce::dontSendNotification);
}

void MainContentComponent::updatePVB()
{
    subMenu->updateSubMenu();
    const bool on = EffectBlocks::valueOf (*ccTable, EffectBlocks::Control::boostPvb) != 0;
    showBoostState (on);
}

void MainContentComponent::showBoostState (bool on)
{
    pvbButton.setColour (juce::TextButton::textColourOnId, Design::colour (*this, on ? Design::accentColourId : Design::mutedColourId));
}

void MainContentComponent::showCurrentValues()
{
    lowerPanel->updateInfo();

    if (paramEditor->isVisible())
    {
        paramEditor->updateLight();
        paramEditor->updateSliderValue();
    }

    // The sub-menu also colours the header's PVB button, reading the boost by identity.
    subMenu->updateSubMenu();
    subMenu->updateCabinets();

    updateCabInfo();
}

void MainContentComponent::refreshLowerPanel()
{
    lowerPanel->updateInfo();
}

void MainContentComponent::editBlock (EffectBlocks::Block block)
{
    if (block == EffectBlocks::Block::none)
        return;

    auto& editor = *paramEditor;
    editor.show (block, EffectBlocks::typeIn (panelState, block));
    editor.updateSliderValue();
    editor.updateLight();
}

void MainContentComponent::sendSettingsByte (SettingsByte which, juce::uint8 value)
{
    subMenu->sendSettingsByte (which, value);
}

void MainContentComponent::labelTextChanged (juce::Label* label)
{
    if (label != &presetNameLabel || ! juce::isPositiveAndBelow (panelState.curPreset, PresetData::numPresets) || ! panelState.presetModeShown)
        return;

    const auto text = label->getText().substring (0, PresetData::nameSize);
    transmission.renamePreset (makeCallback(), panelState.curPreset, text);
    ++readBacksDue[(size_t) panelState.curPreset];
    transmission.readPresetBack (makeCallback(), panelState.curPreset);

    // Shows what the unit now holds: characters it cannot store come back as '?'.
    label->setText (storedName (transmission, panelState.curPreset), juce::dontSendNotification);
}

//==============================================================================
void MainContentComponent::applyRoutingRule (int r, int d, int o)
{
    if (r >= 1 && r <= 3)
        set_dist_od_line (r);
    else if (r == 0)
    {
        if (d == 0 && o == 0)
            set_dist_od_line (4);
        else if (d == 0)
            set_dist_od_line (5);
        else if (o == 0)
            set_dist_od_line (6);
    }
}

void MainContentComponent::applyRoutingRuleFromTable()
{
    // Read by identity: the user may have moved these controls to other numbers.
    applyRoutingRule (EffectBlocks::valueOf (*ccTable, 11), EffectBlocks::valueOf (*ccTable, 84),
                      EffectBlocks::valueOf (*ccTable, 111));
}

void MainContentComponent::showBlockTypes (const SDevCtrl& block)
{
    set_delay_reverb_line (block.reverbRouting);
    set_mod_type (block.modMode);
    set_chorus_type (block.chorusMode);
    set_reverb_type (block.reverbMode);
    set_delay_type (block.delayMode);
}

void MainContentComponent::hideOverlays()
{
    subMenu->setVisible (false);
    paramEditor->setVisible (false);
}

void MainContentComponent::updatePresetWidgetsEnabled()
{
    // These act on all 128 presets: nothing may be stored, chosen or exported before
    // the read-out has read every one of them.
    presetSelectButton.setEnabled (panelState.allPresetsRead);
    presetExportButton.setEnabled (panelState.allPresetsRead);
    presetImportButton.setEnabled (panelState.allPresetsRead);
    saveButton.setEnabled (panelState.allPresetsRead && panelState.presetModeShown);
}
