// The main panel's whole-unit files: the unit backed up into one file, and such a
// file written back into it, whole or in parts, with a backup first and a check of
// every part after.
#include "MainContentComponent.h"

#include "ir/IRData.h"
#include "presets/PresetBackups.h"
#include "ui/DialogHost.h"
#include "ui/backup/UnitRestoreComponent.h"

namespace
{
// Each title heads its own dialogs and is also passed to unitIsFreeFor, so the busy message names
// the action that was refused.
const char* const backupTitle = "Back up the whole unit";
const char* const restoreTitle = "Restore the whole unit";
} // namespace

bool MainContentComponent::isTransferringUnit() const
{
    // A finished transfer object can stay here until its deferred reset, so only a busy one
    // counts.
    return unitTransfer != nullptr && unitTransfer->isBusy();
}

void MainContentComponent::openUnitMenu()
{
    // Both items are greyed out until every preset has been read and while a transfer runs.
    // Dismissing the menu gives 0, which the callback ignores.
    const bool ready = panelState.allPresetsRead && ! isTransferringUnit();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addItem (1, juce::String::fromUTF8 ("Back up the whole unit\xe2\x80\xa6"), ready);
    menu.addItem (2, juce::String::fromUTF8 ("Restore the whole unit\xe2\x80\xa6"), ready);

    juce::Component::SafePointer<MainContentComponent> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&unitButton), [self] (int chosen) {
        if (self == nullptr)
            return;

        if (chosen == 1)
            self->backUpWholeUnit();
        else if (chosen == 2)
            self->chooseUnitFileToRestore();
    });
}

// Refuses without a message before the read-out is complete, and with a message while presets or a
// transfer are still being written. Each step calls it again, because the state can change while a
// file chooser or dialog is open.
bool MainContentComponent::unitIsFreeFor (const char* title)
{
    if (! panelState.allPresetsRead)
        return false;

    if (presetSync->isBusy() || isTransferringUnit())
    {
        DialogHost::get().showMessage (title, "The editor is still writing to the unit; try again when it has finished.", "OK");
        return false;
    }

    return true;
}

void MainContentComponent::backUpWholeUnit()
{
    if (! unitIsFreeFor (backupTitle))
        return;

    juce::Component::SafePointer<MainContentComponent> self (this);
    DialogHost::get().chooseFile (true, backupTitle, juce::String ("*") + UnitFile::unitExtension, [self] (const juce::File& chosen) {
        // An empty File means the chooser was cancelled. The chosen name is given the unit
        // extension if it lacks one.
        if (self != nullptr && chosen != juce::File())
            self->backUpWholeUnitTo (UnitFile::withExtension (chosen, UnitFile::unitExtension));
    });
}

void MainContentComponent::backUpWholeUnitTo (const juce::File& file)
{
    if (! unitIsFreeFor (backupTitle))
        return;

    // A path that cannot take the file fails before the unit is read.
    if (const auto problem = ostravel::ConfigLoader::checkReplaceable (file); problem.isNotEmpty())
    {
        DialogHost::get().showMessage (backupTitle, "\"" + file.getFileName() + "\" could not be written.\n" + problem, "OK");
        return;
    }

    juce::Component::SafePointer<MainContentComponent> self (this);

    // The start function returns a problem text, and an empty text means the read began. The file
    // is written only in the completion callback, after a successful read, so a failed read leaves
    // any existing file as it was.
    startUnitTransfer (
        backupTitle, [] (UnitTransfer& t) { return t.startReading(); },
        [self, file] (const UnitTransfer::Outcome& o) {
            if (self == nullptr)
                return;

            if (! o.ok())
            {
                DialogHost::get().showMessage (backupTitle, o.describe() + "\nNothing was saved.", "OK");
                return;
            }

            juce::String why;

            if (! UnitFile::write (file, o.unit, &why))
            {
                DialogHost::get().showMessage (backupTitle, "\"" + file.getFileName() + "\" could not be written.\n" + why, "OK");
                return;
            }

            // The new file is also listed in the library as a backup, if there is a library.
            if (self->library != nullptr)
                self->library->keepFile (file, PresetLibrary::SourceKind::backup);

            DialogHost::get().showMessage (backupTitle,
                                           "The whole unit is saved: its 128 presets, the impulse responses of its eight cabinets with their volumes, "
                                           "its settings and its controller table, in\n"
                                               + file.getFullPathName(),
                                           "OK");
        });
}

void MainContentComponent::chooseUnitFileToRestore()
{
    if (! unitIsFreeFor (restoreTitle))
        return;

    juce::Component::SafePointer<MainContentComponent> self (this);
    DialogHost::get().chooseFile (false, restoreTitle, juce::String ("*") + UnitFile::unitExtension, [self] (const juce::File& chosen) {
        if (self != nullptr && chosen != juce::File())
            self->restoreWholeUnitFrom (chosen);
    });
}

void MainContentComponent::restoreWholeUnitFrom (const juce::File& file)
{
    if (! unitIsFreeFor (restoreTitle))
        return;

    // Judged whole before anything is offered: a damaged file never reaches the unit.
    const auto read = UnitFile::read (file);

    if (! read.ok())
    {
        DialogHost::get().showMessage (restoreTitle, "\"" + file.getFileName() + "\" cannot be restored. Nothing was written.\n" + read.problem, "OK");
        return;
    }

    // A readable file that holds only presets is refused here, before the restore dialog is built.
    if (read.contents.kind != UnitFile::Kind::wholeUnit)
    {
        DialogHost::get().showMessage (restoreTitle, "\"" + file.getFileName() + "\" is a preset bundle, not a backup of a whole unit: import it with the presets' \"Import\".", "OK");
        return;
    }

    auto content = std::make_unique<UnitRestoreComponent> (file, read);
    auto* chooser = content.get();

    DialogHost::WindowOptions options;
    options.title = restoreTitle;
    options.resizable = false;
    auto* window = DialogHost::get().launchDialog (std::move (content), options, {});
    openDialog = window;

    juce::Component::SafePointer<MainContentComponent> self (this);
    chooser->onCancelled = DialogHost::closerOf (window);
    // The parsed contents are captured by value, so the restore does not depend on the dialog that
    // is about to be deleted. The closer passes 1 as the dialog's result.
    chooser->onRestore = [self, contents = read.contents, close = DialogHost::closerOf (window, 1)] (UnitTransfer::Parts parts) {
        // Copies: closing the window deletes this function while it runs.
        const auto panel = self;
        const auto file = contents;
        const auto closeWindow = close;
        closeWindow();

        if (panel != nullptr)
            panel->restoreWholeUnit (file, parts);
    };
}

void MainContentComponent::restoreWholeUnit (const UnitFile::Contents& contents, UnitTransfer::Parts parts)
{
    if (! unitIsFreeFor (restoreTitle))
        return;

    juce::Component::SafePointer<MainContentComponent> self (this);

    // The unit's current state is backed up first, into the chosen backup folder or else the
    // default one. The outcome names that file, and it is listed in the library.
    startUnitTransfer (
        restoreTitle, [contents, parts, folder = backupFolder != juce::File() ? backupFolder : PresetBackups::getFolder()] (UnitTransfer& t) { return t.startRestore (contents, parts, folder); },
        [self] (const UnitTransfer::Outcome& o) {
            if (self == nullptr)
                return;

            if (self->library != nullptr && o.backup != juce::File())
                self->library->keepFile (o.backup, PresetLibrary::SourceKind::backup);

            // What was written shows once the unit is read again, as when it connects:
            // presets, table, settings and cabinet come from the unit itself.
            if (o.wroteAnything && self->midiIO != nullptr && self->midiIO->isInputOpen() && self->midiIO->isOutputOpen())
                self->startReadOut();

            self->updateCabInfo();
            DialogHost::get().showMessage (restoreTitle, o.describe(), "OK");
        });
}

void MainContentComponent::startUnitTransfer (const juce::String& title, const std::function<juce::String (UnitTransfer&)>& start,
                                              const std::function<void (const UnitTransfer::Outcome&)>& whenDone)
{
    // Each call replaces the previous transfer, which unitIsFreeFor has confirmed is idle. The
    // transfer hands its device work to the deviceEvents queue.
    unitTransfer = std::make_unique<UnitTransfer> (transmission, irList, [this] (std::function<void()> work) { deviceEvents.post (std::move (work)); });

    juce::Component::SafePointer<MainContentComponent> self (this);

    unitTransfer->onProgress = [self] (const juce::String& step, int done, int total) {
        if (self == nullptr || self->unitProgress == nullptr)
            return;

        self->unitProgress->setStatus (step);
        // A total of 0 gives -1.0, an indefinite bar. With 32 of 128 done, the bar is at 0.25 and
        // the detail reads "32 / 128".
        self->unitProgress->setProgress (total > 0 ? (double) done / total : -1.0);
        self->unitProgress->setDetail (juce::String (done) + " / " + juce::String (total));
    };

    unitTransfer->onBackedUp = [self] (const juce::File& backup) {
        if (self != nullptr && self->unitProgress != nullptr)
            self->unitProgress->setNote ("The unit as it was is saved in " + backup.getFileName());
    };

    unitTransfer->onFinished = [self, whenDone] (const UnitTransfer::Outcome& outcome) {
        if (self == nullptr)
            return;

        // The transfer goes once this call is over; what it found stays here.
        const auto o = outcome;
        // The progress window closes before whenDone shows its message, which is why the outcome
        // was copied first.
        self->unitProgress.reset();

        // The transfer is deleted later, not inside its own callback, and it is kept if a busy
        // transfer is present by then.
        juce::MessageManager::callAsync ([self] {
            if (self != nullptr && self->unitTransfer != nullptr && ! self->unitTransfer->isBusy())
                self->unitTransfer.reset();
        });

        whenDone (o);
    };

    unitProgress = DialogHost::get().showProgress (title, "Cancel", [self] {
        // Not from inside the window's own button: the outcome closes the window.
        juce::MessageManager::callAsync ([self] {
            // A press after the transfer finished, or with none running, does nothing.
            if (self == nullptr || self->unitTransfer == nullptr || ! self->unitTransfer->isBusy())
                return;

            // Nothing more goes out; what the unit confirmed until now is reported.
            if (self->midiIO != nullptr)
                self->midiIO->removeAllMsgInList();

            self->unitTransfer->cancel();
        });
    });
    unitProgress->setStatus ("Reading the unit");
    unitProgress->setProgress (0.0);

    // If the transfer cannot start, both the progress window and the transfer are dropped at once
    // and the problem is shown.
    if (const auto problem = start (*unitTransfer); problem.isNotEmpty())
    {
        unitProgress.reset();
        unitTransfer.reset();
        DialogHost::get().showMessage (title, problem, "OK");
    }
}
