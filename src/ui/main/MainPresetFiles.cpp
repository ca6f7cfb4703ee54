// The main panel's preset files: export, import (of preset bundles too), and the sync
// that writes imported presets into the unit with a backup first and a check of what
// the unit holds after.
#include "MainContentComponent.h"

#include "backup/PresetBundle.h"
#include "ir/IRListFile.h"
#include "presets/PresetBackups.h"

#include <map>
#include <memory>
#include <set>
#include <utility>
#include "ui/DialogHost.h"
#include "ui/backup/BundleImportComponent.h"
#include "ui/compare/BulkChangeComponent.h"
#include "ui/ir/IR_EditorComponent.h"
#include "ui/presets/ArrangeComponent.h"
#include "ui/presets/ExportPresetListComponent.h"
#include "ui/presets/PresetPlaceChooser.h"
#include "ui/presets/ProcessDialog.h"

namespace
{
const char* const syncTitle = "Synchronizing to device";
const char* const importTitle = "Import the Preset data.";

void post (const ostravel::KivNotification::Any& notification)
{
    ostravel::KivMessageManager::postNotification (notification);
}

using SlotChoices = std::map<int, PresetBundle::SlotChoice>;

/** The bundle's presets in their order from place `first` on, each with its cabinet
    moved to where its response landed; empty when they do not all fit. */
std::vector<PresetFile::Preset> placedFrom (int first, const UnitFile::Contents& bundle, const SlotChoices& choices)
{
    if (first < 0 || first + (int) bundle.presets.size() > PresetData::numPresets)
        return {};

    std::vector<PresetFile::Dump> dumps;

    for (const auto& p : PresetBundle::withSlots (bundle.presets, choices))
        dumps.push_back (p.dump);

    return PresetFile::placedFrom (first, dumps);
}
} // namespace

//==============================================================================
void MainContentComponent::openPresetExport()
{
    if (! panelState.allPresetsRead)
        return;

    saveMode = false;

    auto content = std::make_unique<ExportPresetListComponent> (getPresetEntries(), &transmission);
    auto* exporter = content.get();

    DialogHost::WindowOptions options;
    options.title = "Export preset";
    auto* window = DialogHost::get().launchDialog (std::move (content), options, {});
    openDialog = window;

    exporter->onExported = [dialog = juce::Component::SafePointer<juce::Component> (window)] {
        if (dialog != nullptr)
            DialogHost::get().closeDialog (dialog.getComponent(), 0);
    };
}

void MainContentComponent::choosePresetFileToImport()
{
    if (! panelState.allPresetsRead)
        return;

    if (presetSync->isBusy())
    {
        DialogHost::get().showMessage (syncTitle, "A sync to the unit is still running.", "OK");
        return;
    }

    juce::Component::SafePointer<MainContentComponent> self (this);
    const auto pattern = juce::String (PresetFile::pattern) + ";*" + UnitFile::bundleExtension;
    DialogHost::get().chooseFile (false, importTitle, pattern, [self] (const juce::File& file) {
        if (self != nullptr && file != juce::File())
            self->importPresetFile (file);
    });
}

void MainContentComponent::importPresetFile (const juce::File& file)
{
    if (! panelState.allPresetsRead)
        return;

    if (file.hasFileExtension (UnitFile::bundleExtension))
        return importBundle (file);

    const auto contents = PresetFile::read (file);

    if (contents.kind == PresetFile::Contents::Kind::refused)
    {
        DialogHost::get().showMessage (importTitle, "\"" + file.getFileName() + "\" was not imported.\n" + contents.problem, "OK");
        return;
    }

    // Whatever becomes of the import, the library has the file's presets.
    if (library != nullptr)
        library->keepFile (file, PresetLibrary::SourceKind::file);

    if (contents.kind == PresetFile::Contents::Kind::wholeSet)
    {
        startPresetSync (contents.presets, contents.presets.front().index);
        return;
    }

    saveMode = false;

    // Every place holds a preset: whichever is chosen, the user is asked before it is replaced.
    PresetPlaceChooser::Options chooserOptions;
    const auto& imported = contents.presets.front();
    const auto importedName = PresetData::decodeName (imported.dump.data() + PresetData::nameOffset, PresetData::nameSize).trim();
    chooserOptions.heading = "Import " + Design::quoted (importedName.isNotEmpty() ? importedName : file.getFileNameWithoutExtension())
                             + juce::String::fromUTF8 (" into\xe2\x80\xa6");
    chooserOptions.actionText = "Import";

    auto content = std::make_unique<PresetPlaceChooser> (getPresetEntries(), chooserOptions);
    auto* chooser = content.get();

    DialogHost::WindowOptions options;
    options.title = "Replace preset";
    auto* window = DialogHost::get().launchDialog (std::move (content), options, {});
    openDialog = window;

    juce::Component::SafePointer<MainContentComponent> self (this);
    const juce::Component::SafePointer<juce::Component> dialog (window);

    chooser->onChosen = [self, file, dialog] (int index, const juce::String&) {
        // Copies: closing the window deletes this function while it runs.
        auto panel = self;
        auto toClose = dialog;
        const auto path = file;

        if (panel != nullptr)
            panel->replacePreset (path, index);

        if (toClose != nullptr)
            DialogHost::get().closeDialog (toClose.getComponent(), index + 1);
    };

    chooser->onCancelled = DialogHost::closerOf (window);
}

void MainContentComponent::replacePreset (const juce::File& file, int index)
{
    if (! juce::isPositiveAndBelow (index, PresetData::numPresets) || ! panelState.allPresetsRead)
        return;

    // The file may have changed while the dialog was open.
    const auto contents = PresetFile::read (file);

    if (contents.kind != PresetFile::Contents::Kind::singlePreset)
    {
        const auto why = contents.problem.isNotEmpty() ? contents.problem : juce::String ("It no longer holds a single preset.");
        DialogHost::get().showMessage (importTitle, "\"" + file.getFileName() + "\" was not imported.\n" + why, "OK");
        return;
    }

    auto preset = contents.presets.front();
    preset.index = index; // the dump keeps the index byte it was exported with
    startPresetSync ({ preset }, index);
}

//==============================================================================
void MainContentComponent::importBundle (const juce::File& file)
{
    if (! panelState.allPresetsRead)
        return;

    const auto read = UnitFile::read (file);
    const auto notImported = "\"" + file.getFileName() + "\" was not imported.\n";

    if (! read.ok())
    {
        DialogHost::get().showMessage (importTitle, notImported + read.problem, "OK");
        return;
    }

    if (read.contents.kind == UnitFile::Kind::wholeUnit)
    {
        DialogHost::get().showMessage (importTitle,
                                       notImported + "It is a backup of the whole unit, not a preset bundle. It is restored with "
                                           + Design::quoted ("Whole unit") + juce::String::fromUTF8 (" \xe2\x86\x92 ")
                                           + Design::quoted (juce::String::fromUTF8 ("Restore the whole unit\xe2\x80\xa6")) + ".",
                                       "OK");
        return;
    }

    // Whatever becomes of the import, the library has the file's presets.
    if (library != nullptr)
        library->keepFile (file, PresetLibrary::SourceKind::file);

    saveMode = false;

    // The bundle as read now is what is written, whatever happens to the file meanwhile.
    const auto bundle = std::make_shared<const UnitFile::Contents> (read.contents);
    const juce::Component::SafePointer<MainContentComponent> self (this);

    // Last: the responses to their slots, then the presets from place `first` on.
    const auto write = [self, bundle] (const SlotChoices& choices, int first) {
        if (self == nullptr || ! self->panelState.allPresetsRead)
            return;

        auto& panel = *self;
        const auto presets = placedFrom (first, *bundle, choices);

        if (presets.empty())
            return;

        // Checked before a response is sent: presets that cannot follow would leave
        // the slots changed for nothing.
        if (panel.presetSync->isBusy() || panel.isTransferringUnit())
        {
            DialogHost::get().showMessage (syncTitle, "A sync to the unit is still running.", "OK");
            return;
        }

        if (panel.midiIO == nullptr || ! panel.midiIO->isInputOpen() || ! panel.midiIO->isOutputOpen())
        {
            DialogHost::get().showMessage (importTitle, "The unit is not connected, so nothing was written.", "OK");
            return;
        }

        std::set<int> sent;

        for (const auto& [slot, choice] : choices)
        {
            const auto carried = bundle->irs.find (slot);

            // The same response twice shares one slot and goes there once.
            if (! choice.upload || carried == bundle->irs.end() || ! sent.insert (choice.target).second)
                continue;

            auto record = std::make_unique<IRRecord> (carried->second);
            record->isBuiltIn = 0;
            updateIRDigest (*record); // a file's digest is not taken on trust
            irList.setUserIR (choice.target, std::move (record));

            // Queued ahead of the sync's reads and writes, so the unit has every
            // response before a preset that uses it.
            panel.transmission.chooseIR (&IR_EditorComponent::afterIRDataComing, irList.getUserIR (choice.target), choice.target);
        }

        if (! sent.empty())
            exportIRList (irList, {});

        panel.updateCabInfo();
        panel.startPresetSync (presets, first);
    };

    // Then: where the presets go, all of them one after the other.
    const auto choosePlace = [self, bundle, write, name = file.getFileName()] (const SlotChoices& choices) {
        if (self == nullptr || ! self->panelState.allPresetsRead)
            return;

        const auto count = (int) bundle->presets.size();
        const auto& front = bundle->presets.front().dump;
        const auto frontName = PresetData::decodeName (front.data() + PresetData::nameOffset, PresetData::nameSize).trim();

        PresetPlaceChooser::Options chooserOptions;
        chooserOptions.heading = count == 1 ? "Import " + Design::quoted (frontName.isNotEmpty() ? frontName : name) + juce::String::fromUTF8 (" into\xe2\x80\xa6")
                                            : "Import " + juce::String (count) + " presets from " + Design::quoted (name) + juce::String::fromUTF8 (" into\xe2\x80\xa6");
        chooserOptions.actionText = "Import";
        chooserOptions.span = count;
        chooserOptions.initialPlace = juce::jlimit (0, PresetData::numPresets - count, bundle->presets.front().index);

        auto content = std::make_unique<PresetPlaceChooser> (self->getPresetEntries(), chooserOptions);
        auto* chooser = content.get();

        DialogHost::WindowOptions options;
        options.title = count == 1 ? "Replace preset" : "Replace presets";
        auto* window = DialogHost::get().launchDialog (std::move (content), options, {});
        self->openDialog = window;

        chooser->onChosen = [write, choices, dialog = juce::Component::SafePointer<juce::Component> (window)] (int first, const juce::String&) {
            // Copies: closing the window deletes this function while it runs.
            const auto toClose = dialog;
            const auto writeNow = write;
            const auto chosen = choices;

            if (toClose != nullptr)
                DialogHost::get().closeDialog (toClose.getComponent(), first + 1);

            writeNow (chosen, first);
        };

        chooser->onCancelled = DialogHost::closerOf (window);
    };

    if (bundle->irs.empty())
    {
        if (read.notes.isEmpty())
            choosePlace ({});
        else
            DialogHost::get().showMessage (importTitle, Design::quoted (file.getFileName()) + ":\n" + read.notes.joinIntoString ("\n"), "OK",
                                           [choosePlace] { choosePlace ({}); });
        return;
    }

    std::vector<PresetFile::Dump> unitPresets;

    for (int i = 0; i < PresetData::numPresets; ++i)
        unitPresets.push_back (PresetFile::copyDump (transmission, i));

    auto content = std::make_unique<BundleImportComponent> (file.getFileName(), read, irList, unitPresets);
    auto* slots = content.get();

    DialogHost::WindowOptions options;
    options.title = "Import bundle";
    auto* window = DialogHost::get().launchDialog (std::move (content), options, {});
    openDialog = window;

    slots->onNext = [choosePlace, dialog = juce::Component::SafePointer<juce::Component> (window)] (const SlotChoices& choices) {
        // Copies: closing the window deletes this function and the choices with it.
        const auto toClose = dialog;
        const auto next = choosePlace;
        const auto chosen = choices;

        if (toClose != nullptr)
            DialogHost::get().closeDialog (toClose.getComponent(), 1);

        next (chosen);
    };

    slots->onCancelled = DialogHost::closerOf (window);
}

//==============================================================================
PlaceGridWindow::Unit MainContentComponent::unitDumps() const
{
    PlaceGridWindow::Unit unit {};
    for (int i = 0; i < PresetData::numPresets; ++i)
        transmission.copyDump (i, unit[(size_t) i].data());
    return unit;
}

PlaceGridWindow::Writer MainContentComponent::batchWriter()
{
    // Every change of many places goes out through the sync, like every other write:
    // a backup first, each place read back. The playing preset stays the one selected.
    return [self = juce::Component::SafePointer<MainContentComponent> (this)] (const std::vector<PresetFile::Preset>& presets) {
        if (self != nullptr)
            self->startBatch (presets);
    };
}

void MainContentComponent::launchPlaceGridWindow (std::unique_ptr<PlaceGridWindow> content, const juce::String& title)
{
    auto* grid = content.get();

    if (canUndoLastBatch())
        grid->onUndoLast = [self = juce::Component::SafePointer<MainContentComponent> (this)] {
            if (self != nullptr)
                self->undoLastBatch();
        };
    grid->resized();

    DialogHost::WindowOptions options;
    options.title = title;
    auto* window = DialogHost::get().launchDialog (std::move (content), options, {});
    openDialog = window;

    grid->onFinished = DialogHost::closerOf (window);
    grid->grabKeyboardFocus();
}

void MainContentComponent::openArrangeWindow()
{
    if (panelState.allPresetsRead)
        launchPlaceGridWindow (std::make_unique<ArrangeComponent> (unitDumps(), batchWriter()), "Arrange the unit");
}

void MainContentComponent::openBulkChangeWindow (const std::vector<PresetFile::Dump>& presets)
{
    if (! panelState.allPresetsRead)
        return;

    const auto unit = unitDumps();
    auto content = std::make_unique<BulkChangeComponent> (unit, batchWriter());

    // The places that hold a preset chosen in the library.
    for (int place = 0; place < PresetData::numPresets; ++place)
        for (const auto& dump : presets)
            if (PresetFile::samePreset (dump, unit[(size_t) place]))
                content->choose (place, true);

    launchPlaceGridWindow (std::move (content), "Change many presets");
}

void MainContentComponent::startBatch (const std::vector<PresetFile::Preset>& presets)
{
    if (! panelState.allPresetsRead || presets.empty() || presetSync->isBusy())
        return startPresetSync (presets, -1);

    // Remembered once it has gone out, so that it can be taken back.
    syncIsBatch = true;
    startPresetSync (presets, -1);
}

bool MainContentComponent::canUndoLastBatch() const
{
    return lastBatch.has_value() && lastBatch->backup.existsAsFile();
}

void MainContentComponent::undoLastBatch()
{
    if (! canUndoLastBatch() || ! panelState.allPresetsRead)
        return;

    const auto contents = PresetFile::read (lastBatch->backup);
    std::vector<PresetFile::Preset> back;

    for (const auto& preset : contents.presets)
        if (std::find (lastBatch->places.begin(), lastBatch->places.end(), preset.index) != lastBatch->places.end())
            back.push_back (preset);

    if (contents.kind != PresetFile::Contents::Kind::wholeSet || back.empty())
    {
        DialogHost::get().showMessage (syncTitle, "The backup taken before the last change cannot be read: " + lastBatch->backup.getFullPathName()
                                                      + (contents.problem.isNotEmpty() ? " (" + contents.problem + ")" : juce::String()), "OK");
        return;
    }

    // Taken back as it was made: a fresh backup, each place read back.
    lastBatch.reset();
    startPresetSync (back, -1);
}

void MainContentComponent::startPresetSync (const std::vector<PresetFile::Preset>& presets, int selectIndex)
{
    if (presetSync->isBusy())
    {
        DialogHost::get().showMessage (syncTitle, "A sync to the unit is still running.", "OK");
        return;
    }

    // The preset is selected once the unit has acknowledged its write: a program
    // change sent at once would reach the unit before the write it selects.
    selectWhenWritten = transmission.manualMode.load() == 0 ? selectIndex : -1;

    const auto folder = backupFolder != juce::File() ? backupFolder : PresetBackups::getFolder();
    const auto problem = presetSync->start (presets, folder, [this] {
        // The dialog is made (in turn, through the event queue) before any
        // acknowledgement can reach this panel.
        const auto map = presetSync->getPresenceMap();
        post (ostravel::KivNotification::ShowProcessDialog { { map.begin(), map.end() } });
    });

    if (problem.isNotEmpty())
    {
        selectWhenWritten = -1;
        DialogHost::get().showMessage (syncTitle, problem, "OK");
    }

}

void MainContentComponent::showProcessDialog (const std::vector<juce::uint8>& map)
{
    if (map.size() != (size_t) PresetData::numPresets || processDialog != nullptr)
        return;

    // A dialog whose writes this panel's sync made waits for the sync's outcome;
    // any other counts its acknowledgements and finishes by itself.
    const auto syncMap = presetSync->getPresenceMap();
    const bool driven = presetSync->isBusy() && std::equal (map.begin(), map.end(), syncMap.begin());

    processDialog = std::make_unique<ProcessDialog> (map.data(), midiIO, this,
                                                     driven ? presetSync->getBackupFile() : juce::File(), ! driven);

    juce::Component::SafePointer<MainContentComponent> self (this);
    processDialog->onEnded = [self] (ProcessDialog* dialog) {
        // Not inside the dialog's own call: it goes on the next turn.
        juce::MessageManager::callAsync ([self, dialog] {
            if (self != nullptr)
                self->endProcessDialog (dialog);
        });
    };

    processDialog->launchThread();
}

void MainContentComponent::endProcessDialog (ProcessDialog* dialog)
{
    if (processDialog.get() == dialog)
        processDialog.reset();
}

void MainContentComponent::presetWriteAcknowledged (int index)
{
    presetSync->acknowledged (index);

    if (processDialog != nullptr)
        processDialog->acknowledge();

    if (index == selectWhenWritten)
    {
        selectWhenWritten = -1;

        if (transmission.manualMode.load() == 0)
        {
            post (ostravel::KivNotification::SwitchPreset { index });
            post (ostravel::KivNotification::ChoosePreset { index + 1 });
        }
    }
}

void MainContentComponent::presetSyncFinished (const PresetSync::Outcome& outcome)
{
    using R = PresetSync::Outcome::Result;
    selectWhenWritten = -1;

    // An arrangement or a change of many presets can be taken back: every place it
    // wrote or tried to, from the backup read before it.
    if (std::exchange (syncIsBatch, false) && outcome.backup.existsAsFile())
    {
        AppliedBatch batch { outcome.backup, {} };
        for (const auto* list : { &outcome.confirmed, &outcome.differing, &outcome.unconfirmed, &outcome.unverified })
            batch.places.insert (batch.places.end(), list->begin(), list->end());

        if (! batch.places.empty())
            lastBatch = std::move (batch);
    }

    // The backup the sync wrote first is a set of presets like any other.
    if (library != nullptr && presetSync->getBackupFile().existsAsFile())
        library->keepFile (presetSync->getBackupFile(), PresetLibrary::SourceKind::backup);

    // A cancel has been answered already ("You pressed cancel!").
    if (outcome.result != R::cancelled)
    {
        const auto text = outcome.describe (transmission);
        const bool now = outcome.result == R::disconnected || outcome.result == R::stalled;

        if (processDialog != nullptr && ! processDialog->hasEnded())
            processDialog->finish (text, now);
        else
            DialogHost::get().showMessage (syncTitle, text, "OK");
    }

    // The view shows what the unit holds now: a preset it never confirmed is back
    // to what it was, one read back is what the unit has.
    if (outcome.result != R::disconnected && panelState.presetModeShown)
        switchPreset (panelState.curPreset);
}
