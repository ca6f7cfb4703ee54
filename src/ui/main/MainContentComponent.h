#pragma once

#include "backup/UnitTransfer.h"
#include "presets/PresetSync.h"
#include "protocol/KivMidiTransmission.h"
#include "transport/utilities/DeviceEventQueue.h"
#include "ui/DialogHost.h"
#include "ui/compare/PresetCompare.h"
#include "ui/effects/PanelHost.h"
#include "ui/presets/PlaceGridWindow.h"
#include "ui/lookandfeel/CustomLookAndFeel_V1.h"
#include "ui/settings/MidiCCEditComponent.h"
#include "library/LibraryKeeper.h"
#include "ui/settings/SettingData.h"
#include "ui/state/PanelState.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include "transport/Transport.h"

#include <array>
#include <memory>
#include <optional>

class DownBackGroundComponent;
class BoxParameterEditComponent;
class SubMenuComponent;
class KivImageComponent;
class ProcessDialog;

/**
    The editor's main panel and the controller behind it: follows the unit's
    connection, runs the read-out when it appears, shows the current preset and the
    signal chain, and dispatches the header's buttons.

    Device events (reply callbacks and the protocol object's notifications) arrive on
    the MIDI input thread with the transport's locks held. They are copied into a
    queue and acted on in arrival order on the message thread; nothing here waits for
    the message thread from another thread.

    The code is split by concern: MainContentComponent.cpp (construction, layout,
    buttons), MainDeviceEvents.cpp, MainPresetView.cpp, MainSignalChain.cpp.
*/
class MainContentComponent : public juce::Component,
                             public ostravel::KIV_MIDI_IO::Listener,
                             public MidiCCEditComponent::Listener,
                             public ostravel::KivMessageManagerListener,
                             public juce::Button::Listener,
                             public juce::Label::Listener,
                             public PanelHost,
                             private PanelState::Listener,
                             private juce::Timer,
                             private juce::FocusChangeListener
{
public:
    MainContentComponent();
    ~MainContentComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Device events (MainDeviceEvents.cpp) -----------------------------------------------
    void deviceConnectChange (bool connected, bool isInput, juce::String registeredName) override;
    void cancelAllOutputMessages() override;
    void midiCCDataSaved() override;
    void handleNotification (const ostravel::KivNotification::Any& notification) override;

    /** The completion callback of every request the panel queues; any thread. */
    void afterMidiDataComing (const DeviceReply& reply);

    void setConnectStatus (bool connected);
    void set_short_connect (int state);

    // Preset view (MainPresetView.cpp) ----------------------------------------------------
    void switchPreset (int index);
    void choosePreset (int number);
    static void choosePreset (int number, MainContentComponent* panel);
    void setCurSet (const SDevCtrl& record);
    void setManualMode();
    void updateCabInfo() override;
    void updatePVB();
    void labelTextChanged (juce::Label*) override;

    /** Opens the preset chooser; with `forSaving`, a choice stores the current sound there. */
    void openPresetChooser (bool forSaving);

    /** The preset library's window (Ctrl+L, "Library"). */
    void openLibrary();

    /** The current sound: the stored preset playing, its controls as the table holds
        them now. Only meaningful while a stored preset plays. */
    PresetCompare::Side currentSoundSide() const;
    /** A place of the unit as the editor last read it. */
    PresetCompare::Side storedSide (int place) const;
    /** Whether the current sound differs from the stored preset it came from. */
    bool currentSoundIsModified() const;
    /** Opens the arrangement of the unit's presets (once they are read). */
    void openArrangeWindow();
    /** Opens the change of many of the unit's presets at once (once they are read),
        the places that hold any of `presets` (a library's choice) chosen already. */
    void openBulkChangeWindow (const std::vector<PresetFile::Dump>& presets = {});
    /** Writes the places the last arrangement or change of many presets wrote back to
        what they held before it, from the backup read before it, through the sync. */
    void undoLastBatch();
    bool canUndoLastBatch() const;
    /** Opens the compare window on the current sound and its stored preset. */
    void openCompareWithStored();
    /** Opens the compare window; where the right side is the current sound, the left
        side's values can be taken into it. */
    void openCompare (PresetCompare::Side left, PresetCompare::Side right);
    /** Sets the parameters of the current sound to their values in `from`, sent as the
        controls send them, as one undo step. */
    void takeIntoCurrentSound (const PresetCompare::Side& from, const std::vector<const PresetCompare::Parameter*>& parameters);

    /** "Save": where the current sound goes and under which name, asked in a dialog. */
    void openSaveDialog();

    /** Stores the current sound into `index` and names it `name` (when that differs
        from the name the place has); "Saved to …" follows once the unit has it. */
    void storeCurrentSound (int index, const juce::String& name);

    /** A short line over the pedalboard that goes by itself ("Saved to 02 B. My Lead"). */
    void showNotice (const juce::String& text);
    static constexpr int noticeShownMs = 4000;

    /** The 128 list entries ("01 A. Clean"), as the preset dialogs show them. */
    juce::StringArray getPresetEntries() const;

    // Preset files and writing them into the unit (MainPresetFiles.cpp) ----------------------
    /** "Export preset": choose presets and a folder to write them to. */
    void openPresetExport();
    /** Asks for a preset file and imports it. */
    void choosePresetFileToImport();
    /** A whole set is written at once; a single preset asks for its place first. */
    void importPresetFile (const juce::File& file);
    /** A preset bundle: where its impulse responses go (when it carries any), then
        where its presets go; the responses are sent before the presets are written. */
    void importBundle (const juce::File& file);
    /** Writes the single preset of `file` into place `index` (0-127). */
    void replacePreset (const juce::File& file, int index);

    // Whole-unit files (MainUnitBackup.cpp) --------------------------------------------------
    /** "Whole unit": back it up, or restore it. */
    void openUnitMenu();
    /** Asks for a file and saves the whole unit to it. */
    void backUpWholeUnit();
    void backUpWholeUnitTo (const juce::File& file);
    /** Asks for a whole-unit file, then for the parts of it to restore. */
    void chooseUnitFileToRestore();
    void restoreWholeUnitFrom (const juce::File& file);
    /** Backs the unit up into backupFolder, writes the parts of `contents`, checks them. */
    void restoreWholeUnit (const UnitFile::Contents& contents, UnitTransfer::Parts parts);
    bool isTransferringUnit() const;
    /** Reads the unit's whole state again, as when it connects. */
    void startReadOut();

    // What the panels inside this one ask of it --------------------------------------------
    PanelState& getPanelState() override { return panelState; }
    KivMidiTransmission& getProtocol() override { return transmission; }
    DynamicMidiCC& getTable() override { return *ccTable; }
    juce::UndoManager& getUndoManager() override { return undoManager; }
    juce::LookAndFeel& getPanelLookAndFeel() override { return lookAndFeel; }
    void showCurrentValues() override;
    void refreshLowerPanel() override;
    void editBlock (EffectBlocks::Block block) override;
    void showBoostState (bool on) override;
    void sendSettingsByte (SettingsByte which, juce::uint8 value) override;
    KivMidiTransmission::Callback replyCallback() override { return makeCallback(); }

    /** What the panel shows of the unit; the panels inside it read it there. */
    PanelState panelState;

    /** Parameter edits of the current preset; a preset switch starts a new history. */
    juce::UndoManager undoManager;

    /** Where the unit's presets are backed up before a write (tests point it elsewhere). */
    juce::File backupFolder;

    // Signal chain (MainSignalChain.cpp) --------------------------------------------------
    void set_delay_type (int type);
    void set_reverb_type (int type);
    void set_chorus_type (int type);
    void set_mod_type (int type);
    void set_delay_reverb_line (int routing);
    void set_dist_od_line (int routing);
    void set_panel_pos();

    // Buttons -----------------------------------------------------------------------------
    void buttonClicked (juce::Button*) override;

    // Keyboard (MainKeyboard.cpp) -----------------------------------------------------------
    /** The main window's shortcuts; true when the key was one. Each does what its
        mouse path does, through the same calls. */
    bool handleShortcut (const juce::KeyPress& key);
    /** "Keyboard shortcuts": the list of keys, in a dialog (F1). */
    void showShortcuts();
    /** Opens the MIDI monitor, or brings it to the front (Ctrl+M). */
    void openMonitor();

    void parentHierarchyChanged() override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** One tap of "TAP" at `nowSeconds`; returns the tempo shown, or 0 for the first tap of a series. */
    float tapTempo (double nowSeconds);

    /** The controller table shared with the panels. */
    DynamicMidiCC* getControllerTable() noexcept { return ccTable; }
    KivMidiTransmission& getTransmission() noexcept { return transmission; }

    /** True once the read-out after connecting has read every preset. */
    bool hasReadAllPresets() const noexcept { return panelState.allPresetsRead; }

    /** True from the moment both ports are open until the read-out's final refresh. */
    bool isReadingUnit() const noexcept { return panelState.readingUnit; }

    /** The text of the status line ("Reading presets 37 / 128", "The unit is not answering…"). */
    juce::String getStatusText() const;

    /** The second line of the "not answering" banner: what the user can try. */
    static constexpr const char* silenceAdvice = "Check the USB cable, or switch the unit off and on again.";

    /** Without a unit, said under "No Device": nothing is to be done in the editor. */
    static juce::String unpluggedAdvice() { return juce::String::fromUTF8 ("Unit unplugged \xe2\x80\x94 plug it in and the editor reconnects by itself"); }

    /** What the status says at the start while the ports are first looked at, so an
        attached unit is not greeted with "No Device"; for lookingForUnitMs at most. */
    static constexpr const char* lookingForUnitText = "Looking for the unit";
    static constexpr int lookingForUnitMs = 3000;

    /** Runs every device event queued so far (tests; the message loop does it too). */
    void applyPendingDeviceEvents() { deviceEvents.drain(); }

    double lastTapTime = 0.0;
    double prevTapTime = -1.0;

    juce::LookAndFeel_V3 lookAndFeelV3;
    juce::LookAndFeel_V4 lookAndFeelV4;

    KivMidiTransmission transmission;
    ostravel::KIV_MIDI_IO* midiIO = nullptr;
    SettingData settings;
    ostravel::CustomLookAndFeel_V1 lookAndFeel;
    juce::Component::SafePointer<juce::Component> openDialog;
    /** The settings dialog, kept apart from openDialog: a disconnection leaves it open. */
    juce::Component::SafePointer<juce::Component> settingsDialog;
    /** The running sync's progress window; null whenever none is showing. */
    std::unique_ptr<ProcessDialog> processDialog;
    /** Writes presets into the unit with a backup first and a check after. */
    std::unique_ptr<PresetSync> presetSync;
    /** Every preset seen, kept on a thread of its own; null without a configuration folder. */
    std::unique_ptr<LibraryKeeper> library;
    juce::Component::SafePointer<juce::Component> libraryWindow;
    juce::Component::SafePointer<juce::Component> compareWindow;
    /** The last arrangement or change of many presets that reached the unit: the
        places it wrote (or tried to) and the backup read before it. */
    struct AppliedBatch
    {
        juce::File backup;
        std::vector<int> places;
    };
    std::optional<AppliedBatch> lastBatch;
    /** A whole-unit backup or restore under way, and its progress window. */
    std::unique_ptr<UnitTransfer> unitTransfer;
    std::unique_ptr<DialogHost::ProgressWindow> unitProgress;
    bool unitIsFreeFor (const char* title);
    void startUnitTransfer (const juce::String& title, const std::function<juce::String (UnitTransfer&)>& start,
                            const std::function<void (const UnitTransfer::Outcome&)>& whenDone);
    bool syncIsBatch = false;
    void startBatch (const std::vector<PresetFile::Preset>& presets);
    PlaceGridWindow::Unit unitDumps() const;
    PlaceGridWindow::Writer batchWriter();
    void launchPlaceGridWindow (std::unique_ptr<PlaceGridWindow> content, const juce::String& title);
    // Read-backs of stored or renamed presets still on their way, per preset.
    std::array<int, PresetData::numPresets> readBacksDue {};

    DynamicMidiCC* ccTable = nullptr;
    bool globalTapOn = true;
    bool saveMode = false;

    // Widgets, in creation order.
    std::unique_ptr<DownBackGroundComponent> lowerPanel;
    std::unique_ptr<KivImageComponent> headerImage;
    juce::ImageButton baseLineImage;
    juce::TextButton editButton { "Edit" };
    juce::ImageButton presetSelectButton;
    juce::Label tempoLabel;
    juce::Label cabNameLabel;
    juce::ImageButton fxLineImage;
    juce::ImageButton driveLineImage;
    juce::ImageButton shortConnectImage;
    juce::Label fxInputLabel;
    juce::Label fxOutputLabel;
    juce::Label driveInputLabel;
    juce::Label driveOutputLabel;
    juce::TextButton pathButton { "PATH" };
    juce::TextButton midiButton { "MIDI" };
    juce::Label irLabel;
    juce::Label irTitleLabel;
    juce::ImageButton logoButton;
    juce::Label presetNumberLabel;
    juce::Label presetNameLabel;
    juce::ImageButton spareButton;
    juce::ImageButton cabButton;
    juce::TextButton irImportButton { "Import" };
    juce::TextButton irExportButton { "Export" };
    juce::ImageButton settingsButton;
    juce::Label noDeviceLabel;
    juce::Label unpluggedLabel;
    juce::TextButton presetExportButton { "Export" };
    juce::TextButton presetImportButton { "Import" };
    juce::TextButton tapButton { "TAP" };
    juce::ImageButton irInfoButton;
    juce::ImageButton delayPedal, chorusPedal, modPedal, odPedal, distPedal;
    juce::TextButton cfspButton { "CFSP" };
    juce::TextButton pvbButton { "PVB" };
    juce::TextButton globalTapButton { "Global TAP" };
    juce::TextButton expButton { "EXP" };
    juce::TextButton saveButton { "Save" };
    juce::TextButton monitorButton { "MIDI monitor" };
    juce::TextButton libraryButton { "Library" };
    juce::TextButton unitButton { "Whole unit" };
    /** Shown while the current sound differs from its stored preset; opens the comparison. */
    juce::TextButton modifiedButton { "Modified" };
    void updateModifiedMarker();
    std::unique_ptr<KivImageComponent> frameImage;
    juce::ImageButton reverbPedal;
    std::unique_ptr<BoxParameterEditComponent> paramEditor;
    std::unique_ptr<SubMenuComponent> subMenu;

    /** Progress of the read-out and "not answering" warnings; not one of the unit's widgets. */
    juce::Label statusLabel;
    juce::Label noticeLabel;

private:
    int savedNoticeFor = -1; // the place a store's "Saved to …" waits for
    double noticeUntilMs = 0;
    /** "No Device", or lookingForUnitText at the start until a unit is found or the
        time for it is up. */
    juce::String idleDeviceText();

    /** The read-out is complete (the mode answer follows the 128 reads). */
    void allPresetsReadNow();
    bool lookingForUnit = true;
    double lookingSinceMs = 0; // the first tick of the status timer: the message loop runs, the ports are being scanned

    // Construction and layout (MainContentComponent.cpp).
    /** The panel's widgets, area by area, back to front. */
    void createWidgets();
    void createBackdrop();
    void createPresetRow();
    void createSignalChain();
    void createButtonRow();
    void createImpulseResponseArea();
    void createOverlays();
    /** A role of the palette as this panel is drawn. */
    juce::Colour role (int colourId) const;
    void styleTextButton (juce::TextButton&, juce::Colour offBackground, juce::Colour onBackground, juce::Colour offText,
                          juce::Colour onText);
    void styleLabel (juce::Label&, const juce::String& text, float points, juce::Justification, juce::Colour colour);
    juce::Array<juce::Component*> getDeviceWidgets();
    void showInfoCallOut();
    void importIRListFromFile();
    void exportIRListToFile();
    void toggleGlobalTap();
    void timerCallback() override;
    void panelStateChanged (PanelState::Aspect) override;

    // Device events, on the message thread (MainDeviceEvents.cpp).
    ostravel::KIV_MIDI_IO::Callback makeCallback();
    void handleReply (const DeviceReply& reply);
    void handleDeviceNotification (const ostravel::KivNotification::Any& notification);
    void dealMidiCC (int payload);
    void applySystemSettings();
    void refreshAfterControlChanges();
    void updateTempoFromTable();
    void closeOpenDialogLater();
    void updateStatus();
    void setHandshakeActive (bool active);
    static juce::String describeRequest (const juce::MidiMessage& request);

    // Preset view helpers (MainPresetView.cpp).
    void applyRoutingRule (int routing, int distEnable, int odEnable);
    void applyRoutingRuleFromTable();
    void showBlockTypes (const SDevCtrl& block);
    void hideOverlays();
    void updatePresetWidgetsEnabled();

    // Preset files helpers (MainPresetFiles.cpp).
    void startPresetSync (const std::vector<PresetFile::Preset>& presets, int selectWhenWritten);
    void showProcessDialog (const std::vector<juce::uint8>& map);
    void presetSyncFinished (const PresetSync::Outcome& outcome);
    void presetWriteAcknowledged (int index);
    void endProcessDialog (ProcessDialog* dialog);
    int selectWhenWritten = -1;

    // Keyboard helpers (MainKeyboard.cpp).
    bool stepPreset (int delta);
    bool openBlockEditor (int block);
    void globalFocusChanged (juce::Component*) override;

    /** Tab from no focus: the window's first control (or its last). */
    bool focusFirstControl (bool last);

    /** Gives the panel's controls their Tab order as the screen reads. */
    void orderKeyboardFocus();

    struct ShortcutKeys : juce::KeyListener
    {
        explicit ShortcutKeys (MainContentComponent& p) : panel (p) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
        MainContentComponent& panel;
    };

    ShortcutKeys shortcutKeys { *this };
    juce::Component::SafePointer<juce::Component> keyTarget;
    bool keyboardFocusShown = false;

    // Signal chain helpers (MainSignalChain.cpp).
    void showBlockType (juce::ImageButton& pedal, const char* pictureStem, int type, int pictures, int& member,
                        void (BoxParameterEditComponent::*showInEditor) (int));
    juce::Rectangle<int> pedalBounds (float centreX, float row) const;

    DeviceEventQueue deviceEvents;
    bool lowerPanelRefreshPending = false;
    bool pvbRefreshPending = false;

    // Read-out progress and the watch on unanswered requests.
    int handshakeQueued = 0;
    juce::String waitingFor;
    double headSince = 0;
    juce::MidiMessage watchedHead;
    int watchedCount = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
