// The main panel's side of the unit: connection, the read-out, reply callbacks,
// notifications and the watch on unanswered requests.
#include "MainContentComponent.h"
#include "ui/Design.h"
#include "MainPanelPictures.h"

#include "ir/IRListFile.h"
#include "protocol/MessageDescription.h"

#include "ui/DialogHost.h"
#include "ui/effects/BoxParameterEditComponent.h"
#include "ui/effects/EffectBlocks.h"
#include "ui/effects/DownBackGroundComponent.h"
#include "ui/effects/SubMenuComponent.h"
#include "ui/presets/ProcessDialog.h"
#include "ui/widgets/KivImageComponent.h"
#include "ui/widgets/Pictures.h"

#include <cstring>

namespace
{
// How long a request may go unanswered before the panel says so: as long as the
// transport waits before it tells a monitor.
constexpr double silenceWarningMs = ostravel::KIV_MIDI_IO::unansweredAfterMs;
} // namespace

ostravel::KIV_MIDI_IO::Callback MainContentComponent::makeCallback()
{
    // The transport is deleted before this panel (the window sees to that), so no
    // queued request can call into a panel that is gone.
    return [this] (const DeviceReply& reply) { afterMidiDataComing (reply); };
}

//==============================================================================
void MainContentComponent::deviceConnectChange (bool connected, bool, juce::String)
{
    // Judged now, acted on in turn behind every device event that came before it.
    const bool bothOpen = connected && midiIO != nullptr && midiIO->isInputOpen() && midiIO->isOutputOpen();

    deviceEvents.post ([this, bothOpen] {
        if (! bothOpen)
        {
            presetSync->connectionLost();

            if (unitTransfer != nullptr)
                unitTransfer->connectionLost();

            setHandshakeActive (false);
            setConnectStatus (false);
            return;
        }

        startReadOut();
    });
}

void MainContentComponent::startReadOut()
{
    panelState.allPresetsRead = false;
    panelState.announce (PanelState::Aspect::readOut);
    readBacksDue.fill (0);
    savedNoticeFor = -1;
    set_delay_reverb_line (0);

    const int before = midiIO != nullptr ? midiIO->getNumQueuedMessages() : 0;
    transmission.queueConnectionHandshake (makeCallback());
    handshakeQueued = (midiIO != nullptr ? midiIO->getNumQueuedMessages() : 0) - before;
    setHandshakeActive (true);
}

void MainContentComponent::cancelAllOutputMessages()
{
    // The queue has just been emptied; replies still waiting in deviceEvents must not
    // make the sync queue its next writes or read-backs behind that.
    presetSync->cancelRequested();

    // Acknowledgements already on their way still count for what reached the unit.
    deviceEvents.post ([this] { presetSync->cancelled(); });

    juce::Component::SafePointer<MainContentComponent> self (this);

    juce::Timer::callAfterDelay (1, [self] {
        if (self != nullptr)
            DialogHost::get().showMessage ("Synchronizing to device", "You pressed cancel!", "OK");
    });
}

void MainContentComponent::midiCCDataSaved()
{
    SDevCtrlCC record {};
    ccTable->getMidiCCData (record);
    transmission.setMidiccID (makeCallback(), record);
}

//==============================================================================
void MainContentComponent::afterMidiDataComing (const DeviceReply& reply)
{
    deviceEvents.post ([this, reply] { handleReply (reply); });
}

void MainContentComponent::handleReply (const DeviceReply& reply)
{
    if (const auto* ack = reply.as<Reply::PresetWriteAcknowledged>())
    {
        presetWriteAcknowledged (ack->index);
    }
    else if (reply.as<Reply::PresetWritesDone>() != nullptr)
    {
        presetSync->writesDone();
    }
    else if (const auto* readBack = reply.as<Reply::PresetReadBack>())
    {
        const int index = readBack->index;
        const auto& dump = readBack->dump;

        // A store, a rename or a sync's check reads back what the editor wrote; a
        // sync's reads before its backup is written read what the unit had.
        const bool afterAWrite = readBacksDue[(size_t) index] > 0 || (presetSync->isBusy() && presetSync->getBackupFile() != juce::File());
        presetSync->readBack (index, dump.data(), (int) dump.size());

        if (library != nullptr)
            library->keepSlot (index, dump, afterAWrite);

        // A store or a rename read back: the name shown is what the unit holds,
        // once the last of them is back (an earlier one predates a later rename).
        auto& due = readBacksDue[(size_t) index];
        due = juce::jmax (0, due - 1);

        if (due == 0 && index == panelState.curPreset && panelState.presetModeShown && ! presetNameLabel.isBeingEdited())
            presetNameLabel.setText (PresetData::decodeName (dump.data() + PresetData::nameOffset, PresetData::nameSize),
                                     juce::dontSendNotification);

        // The store and its rename are answered by now: the place as the unit holds it.
        if (due == 0 && index == savedNoticeFor)
        {
            savedNoticeFor = -1;
            showNotice ("Saved to " + transmission.getPresetName (index).trimEnd());
        }
    }
    else if (const auto* shortConnect = reply.as<Reply::ShortConnect>())
    {
        set_short_connect (shortConnect->state);
    }
    else if (const auto* current = reply.as<Reply::CurrentPreset>())
    {
        // The mode request comes after the 128 preset reads.
        allPresetsReadNow();
        switchPreset (current->index);
    }
    else if (reply.as<Reply::Connected>() != nullptr)
    {
        setConnectStatus (true);
    }
    else if (reply.as<Reply::ManualMode>() != nullptr)
    {
        allPresetsReadNow();
        setManualMode();
    }
    else if (const auto* settings = reply.as<Reply::CurrentSettings>())
    {
        setCurSet (settings->settings);
        updateCabInfo();
    }
    else if (const auto* table = reply.as<Reply::ControllerTable>())
    {
        ccTable->applyMidiCCData (table->table);
    }
    else if (const auto* system = reply.as<Reply::SystemSettings>())
    {
        panelState.systemSettings = system->value;
        applySystemSettings();
    }
    else if (const auto* pedal = reply.as<Reply::ExpressionPedalSettings>())
    {
        panelState.pedalSettings = pedal->value;
        panelState.announce (PanelState::Aspect::settings);
        updatePVB();
    }

    updatePresetWidgetsEnabled();
}

void MainContentComponent::applySystemSettings()
{
    const auto f = panelState.systemSettings;

    // The button mirrors the unit, so the next click flips what the unit really has.
    globalTapOn = (f & 0x01) != 0;
    globalTapButton.setColour (juce::TextButton::textColourOnId, Design::colour (*this, globalTapOn ? Design::accentColourId : Design::mutedColourId));

    const bool a = (f & 0x04) != 0, b = (f & 0x08) != 0;
    panelState.shimmerState = (! a && ! b) ? -1 : (a && ! b) ? 2
                                   : (! a && b)   ? 1
                                                  : 0;
    panelState.announce (PanelState::Aspect::settings);

    subMenu->updateSubMenu();
}

//==============================================================================
void MainContentComponent::handleNotification (const ostravel::KivNotification::Any& notification)
{
    namespace N = ostravel::KivNotification;

    // Only what this panel acts on is queued; the rest costs nothing.
    if (std::holds_alternative<N::FirmwareVersionChange> (notification) || std::holds_alternative<N::MidiDeviceChange> (notification))
        return;

    deviceEvents.post ([this, notification] { handleDeviceNotification (notification); });
}

void MainContentComponent::handleDeviceNotification (const ostravel::KivNotification::Any& notification)
{
    namespace N = ostravel::KivNotification;

    if (const auto* shortConnect = std::get_if<N::SetShortConnect> (&notification))
    {
        set_short_connect (shortConnect->state);
    }
    else if (const auto* preset = std::get_if<N::SwitchPreset> (&notification))
    {
        this->switchPreset (preset->index);
    }
    else if (const auto* status = std::get_if<N::SetConnectStatus> (&notification))
    {
        this->setConnectStatus (status->connected);
    }
    else if (const auto* curSet = std::get_if<N::SetCurSet> (&notification))
    {
        SDevCtrl record;
        static_assert (sizeof (record) == std::tuple_size<decltype (curSet->block)>::value, "the whole block travels");
        std::memcpy (&record, curSet->block.data(), sizeof (record));
        this->setCurSet (record);
    }
    else if (std::holds_alternative<N::SetManualMode> (notification))
    {
        this->setManualMode();
    }
    else if (const auto* cc = std::get_if<N::DealMidiCC> (&notification))
    {
        this->dealMidiCC (cc->payload);
    }
    else if (const auto* choose = std::get_if<N::ChoosePreset> (&notification))
    {
        this->choosePreset (choose->number);
    }
    else if (std::holds_alternative<N::ChoosePresetUpdate> (notification))
    {
        setHandshakeActive (false);
        this->choosePreset (panelState.curPreset + 1);
    }
    else if (const auto* dialog = std::get_if<N::ShowProcessDialog> (&notification))
    {
        showProcessDialog (dialog->map);
    }
    else if (std::holds_alternative<N::ManualUpdate> (notification))
    {
        setHandshakeActive (false);
        transmission.readCurrentSettings (makeCallback(), false);
    }

    updatePresetWidgetsEnabled();
}

void MainContentComponent::dealMidiCC (int payload)
{
    const int controller = (payload >> 8) & 0xff;
    const int value = payload & 0x7f;

    if (controller < 128)
    {
        if (auto* entry = ccTable->findEntryForController (controller))
        {
            entry->value = (juce::uint8) value;

            switch (entry->controlId)
            {
                case 34:
                    set_delay_reverb_line (value);
                    break;
                case 37:
                    set_reverb_type (value);
                    break;
                case 58:
                    set_mod_type (value);
                    break;
                case 61:
                    set_chorus_type (value);
                    break;
                case 88:
                    set_delay_type (value);
                    break;
                case 38:
                    updateTempoFromTable();
                    break;
                case 11:
                case 84:
                case 111:
                    applyRoutingRuleFromTable();
                    break;
                default:
                    break;
            }
        }
    }

    // A pedal sweep sends hundreds of these a second: the views are refreshed once
    // per burst, after the queue has been worked off.
    lowerPanelRefreshPending = true;

    if (const auto* entry = controller < 128 ? ccTable->findEntryForController (controller) : nullptr;
        entry != nullptr && entry->controlId == EffectBlocks::Control::boostPvb)
        pvbRefreshPending = true;
}

void MainContentComponent::refreshAfterControlChanges()
{
    if (lowerPanelRefreshPending)
    {
        lowerPanelRefreshPending = false;
        lowerPanel->updateInfo();

        if (paramEditor->isVisible())
        {
            paramEditor->updateLight();
            paramEditor->updateSliderValue();
        }
    }

    if (pvbRefreshPending)
    {
        pvbRefreshPending = false;
        updatePVB();
    }
}

void MainContentComponent::updateTempoFromTable()
{
    const int t = (EffectBlocks::valueOf (*ccTable, 6) & 0x7f) * 128 + EffectBlocks::valueOf (*ccTable, 38);
    const float bpm = (float) t * 440.0f / 16383.0f + 40.0f;
    tempoLabel.setText (juce::String::formatted ("%.0f Bpm", (double) bpm), juce::dontSendNotification);
}

//==============================================================================
void MainContentComponent::setConnectStatus (bool connected)
{
    panelState.connected = connected;
    panelState.announce (PanelState::Aspect::connection);

    noDeviceLabel.setVisible (! connected);

    if (connected)
    {
        lookingForUnit = false;
        unpluggedLabel.setVisible (false);
    }

    for (auto* c : getDeviceWidgets())
        c->setVisible (connected);

    lowerPanel->setDeviceWidgetsVisible (connected);

    if (connected)
    {
        // The drive pedals follow the drive routing, not just the connection.
        odPedal.setVisible (panelState.driveLine == 1 || panelState.driveLine == 2 || panelState.driveLine == 3 || panelState.driveLine == 5);
        distPedal.setVisible (panelState.driveLine == 1 || panelState.driveLine == 2 || panelState.driveLine == 3 || panelState.driveLine == 6);
        updatePresetWidgetsEnabled();
        return;
    }

    for (auto* c : std::initializer_list<juce::Component*> { &presetSelectButton, &presetNumberLabel, &presetNameLabel,
                                                             &fxInputLabel, &fxOutputLabel, subMenu.get(),
                                                             paramEditor.get(), &statusLabel })
        c->setVisible (false);

    if (! panelState.readingUnit)
    {
        noDeviceLabel.setText (idleDeviceText(), juce::dontSendNotification);
        unpluggedLabel.setVisible (! lookingForUnit);
    }

    KivMidiTransmission::firmwareVersion = 0;
    ostravel::KivMessageManager::postNotification (ostravel::KivNotification::FirmwareVersionChange { 0 });

    closeOpenDialogLater();
}

void MainContentComponent::set_short_connect (int state)
{
    const bool split = (state & 0x02) != 0;
    MainPanelPictures::showPicture (shortConnectImage, split ? "junction_two_step.png" : "junction_straight.png");
    fxInputLabel.setVisible (split);
    fxOutputLabel.setVisible (split);
}

void MainContentComponent::closeOpenDialogLater()
{
    if (openDialog == nullptr)
        return;

    // Never inside the dialog's own call (a file chooser, a message box): the
    // window is asked to close on a later turn of the message loop.
    juce::MessageManager::callAsync ([dialog = openDialog] {
        if (dialog != nullptr)
            DialogHost::get().closeDialog (dialog.getComponent(), 0);
    });
}

//==============================================================================
void MainContentComponent::setHandshakeActive (bool active)
{
    panelState.readingUnit = active;
    panelState.announce (PanelState::Aspect::readOut);
}

void MainContentComponent::panelStateChanged (PanelState::Aspect aspect)
{
    if (aspect == PanelState::Aspect::preset)
        updatePresetWidgetsEnabled();
    else if (aspect == PanelState::Aspect::readOut)
        updateStatus();
}

void MainContentComponent::timerCallback()
{
    // The time to look for the unit counts from here, not from the panel's making: the
    // ports are scanned by timers too, and a slow start must not use up the time first.
    if (lookingSinceMs == 0)
        lookingSinceMs = juce::Time::getMillisecondCounterHiRes();

    updateStatus();
    updateModifiedMarker();

    // Whichever save kept a configuration file aside (the start's, the impulse-response
    // editor's), the user hears of it here, once, with the window on the screen.
    for (const auto& text : takeConfigurationNotices())
        DialogHost::get().showMessage ("Configuration file", text, "Close");
}

void MainContentComponent::allPresetsReadNow()
{
    const bool first = ! panelState.allPresetsRead;
    panelState.allPresetsRead = true;
    panelState.announce (PanelState::Aspect::readOut);

    // The library keeps every slot as read; a slot that holds something new since
    // the last read-out goes into its history.
    if (first && library != nullptr)
    {
        for (int i = 0; i < PresetData::numPresets; ++i)
        {
            PresetFile::Dump dump {};

            if (transmission.copyDump (i, dump.data()))
                library->keepSlot (i, dump, false);
        }
    }
}

juce::String MainContentComponent::idleDeviceText()
{
    // The first scan of the ports comes a second after the start: an attached unit
    // is found then, and would otherwise be greeted with "No Device" first.
    if (lookingForUnit && lookingSinceMs > 0 && juce::Time::getMillisecondCounterHiRes() - lookingSinceMs >= lookingForUnitMs)
        lookingForUnit = false;

    return lookingForUnit ? juce::String (lookingForUnitText) : juce::String ("No Device");
}

juce::String MainContentComponent::getStatusText() const
{
    return noDeviceLabel.isVisible() ? noDeviceLabel.getText() : statusLabel.getText();
}

void MainContentComponent::updateStatus()
{
    if (midiIO == nullptr)
        return;

    // The head of the queue: while it stays the same request for 3 s, the unit is
    // not answering it (the transport keeps repeating it every second regardless).
    const auto queue = midiIO->getQueueHead();
    const auto& head = queue.message;
    const bool headWaitsForReply = queue.waitsForReply;
    const int queued = queue.queued;

    const auto now = juce::Time::getMillisecondCounterHiRes();
    const bool sameHead = queued > 0 && watchedCount > 0 && head.getRawDataSize() == watchedHead.getRawDataSize() && std::memcmp (head.getRawData(), watchedHead.getRawData(), (size_t) head.getRawDataSize()) == 0;

    if (! sameHead)
    {
        watchedHead = head;
        headSince = now;
    }

    watchedCount = queued;

    const bool portsOpen = midiIO->isInputOpen() && midiIO->isOutputOpen();
    waitingFor = (portsOpen && queued > 0 && headWaitsForReply && now - headSince >= silenceWarningMs)
                     ? describeRequest (head)
                     : juce::String();

    // Says what to try too: the usual causes are a loose cable and a unit that hangs.
    const auto silence = waitingFor.isEmpty() ? juce::String()
                                              : "The unit is not answering (" + waitingFor + ")\n" + silenceAdvice;

    if (noDeviceLabel.isVisible())
    {
        juce::String text = idleDeviceText();

        if (panelState.readingUnit && portsOpen)
        {
            const int done = juce::jlimit (0, KivMidiTransmission::handshakeLength, handshakeQueued - queued);

            if (done < 2)
                text = "Connecting to the unit";
            else if (done < 2 + PresetData::numPresets)
                text = juce::String::formatted ("Reading presets %d / 128", done - 2);
            else
                text = "Reading the unit's settings";
        }

        if (silence.isNotEmpty())
            text = silence;

        noDeviceLabel.setText (text, juce::dontSendNotification);
        unpluggedLabel.setVisible (text == "No Device");
        statusLabel.setVisible (false);
        noticeLabel.setVisible (false);
        return;
    }

    statusLabel.setText (silence, juce::dontSendNotification);
    statusLabel.setVisible (silence.isNotEmpty());

    if (noticeLabel.isVisible() && (silence.isNotEmpty() || now >= noticeUntilMs))
        noticeLabel.setVisible (false);
}

juce::String MainContentComponent::describeRequest (const juce::MidiMessage& request)
{
    return describeAwaitedRequest (request.getRawData(), request.getRawDataSize());
}
