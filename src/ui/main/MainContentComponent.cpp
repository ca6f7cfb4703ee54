// The main panel: construction, layout and the header's buttons.
#include "MainContentComponent.h"
#include "ui/Design.h"
#include "MainPanelPictures.h"

#include "ir/IRData.h"
#include "ir/IRListFile.h"
#include "presets/PresetBackups.h"
#include "ui/DialogHost.h"
#include "ui/effects/BoxParameterEditComponent.h"
#include "ui/effects/DownBackGroundComponent.h"
#include "ui/effects/SubMenuComponent.h"
#include "ui/ir/IR_EditorComponent.h"
#include "ui/monitor/MidiMonitorComponent.h"
#include "ui/presets/ProcessDialog.h"
#include "ui/library/LibraryComponent.h"
#include "ui/settings/SettingsDialogs.h"
#include "ui/widgets/KivImageComponent.h"
#include "ui/widgets/Pictures.h"

#include <cmath>

namespace
{
using MainPanelPictures::setPictures;

// Text of the call-out that the I.R. info button opens; showInfoCallOut puts it in a 300 x 100
// label.
const juce::String infoText { "I.R. loader:\nSuports only wave(*.wav) file.\n44.1kHz Sampling Rate, 24-Bit\n"
                              "Automatic Resolution: 512 Samples\n" };
} // namespace

// The order of steps matters. The config path has to be set before the library is made. The
// typeface and the library both have to exist before createWidgets, which styles the widgets with
// the look-and-feel and enables the library button only when a library was made. All widgets have
// to exist before setSize, because setSize lays them out through resized. The timer starts last,
// so no tick finds half-built state.
MainContentComponent::MainContentComponent()
{
    setOpaque (true);
    setWantsKeyboardFocus (false);
    // The panel hears every change announced on the panel state; the destructor removes it again.
    panelState.addListener (this);

    // The shared transport finds the unit's ports by name; the protocol object
    // hears everything no request claims.
    auto* io = ostravel::KIV_MIDI_IO_Manager::getOrCreate();
    // The protocol object is given the transport before it is registered on it, so any traffic
    // that arrives already finds it wired.
    transmission.io = io;
    io->addListener (&transmission);
    io->addAutoConnectName ("Ostravel", &transmission);

    // This runs before the fullpath test below. The library file is placed next to the config
    // file, so an empty fullpath means no library.
    ostravel::ConfigLoader::initDefaultPath ("KIV", "com.kiv.ostravel.cfg");
    // This runs before keepNewFiles reads the backup folder below.
    PresetBackups::removeLeftovers();

    // Without a config path, library stays null. The library button is then disabled when the
    // widgets are made, and openLibrary returns at once.
    if (ostravel::ConfigLoader::fullpath.isNotEmpty())
    {
        library = std::make_unique<LibraryKeeper> (juce::File (ostravel::ConfigLoader::fullpath).getSiblingFile (PresetLibrary::fileName));

        // Backups written before the library was there (or by another copy of the
        // editor) join it, once each, on its own thread.
        library->keepNewFiles (PresetBackups::getFolder(), PresetLibrary::SourceKind::backup);
    }

    // The typeface is set before createWidgets, because styleTextButton and styleLabel attach this
    // same look-and-feel to each widget they style.
    lookAndFeel.setTypeface (Design::typeface());
    // From here on, the MIDI CC editor and the compare and take-back code reach the unit's values
    // through ccTable, which points at the protocol object.
    ccTable = &transmission;

    // Loading with an empty path is tried first. The defaults are filled in only when that load
    // fails and no built-in I.R. is present, so built-in entries that are already there survive a
    // failed load.
    if (! ::importIRList (irList, {}) && irList.builtInIRs.empty())
        irList.initAllDefaultIR();

    // The destructor removes this listener and then deletes the manager's instance.
    ostravel::KivMessageManager::addListener (this);

    // The lambda captures this; the destructor shuts deviceEvents down before anything else is
    // torn down, so the hook cannot run on a dying panel.
    deviceEvents.afterDrain = [this] { refreshAfterControlChanges(); };

    // The sync is given a factory rather than one callback, so each request it makes can take a
    // fresh makeCallback().
    presetSync = std::make_unique<PresetSync> (transmission, [this] { return makeCallback(); });
    presetSync->onFinished = [this] (const PresetSync::Outcome& outcome) { presetSyncFinished (outcome); };
    // Progress reaches the dialog only while the sync is in its verifying phase and a process
    // dialog is open; other phases and a closed dialog are ignored here.
    presetSync->onProgress = [this] {
        if (processDialog != nullptr && presetSync->getPhase() == PresetSync::Phase::verifying)
            processDialog->setVerifying (presetSync->getReadBack(), presetSync->getTotal());
    };

    // This must come after the library is made (the library button's enabled state depends on it)
    // and before setSize, whose resized dereferences lowerPanel, headerImage, frameImage,
    // paramEditor and subMenu.
    createWidgets();
    // The panel starts in the not-connected state until the transport reports otherwise.
    setConnectStatus (false);

    settings.inputListener = this;
    // midiIO is kept for the MIDI monitor, which opens only while it is set; the destructor clears
    // it.
    midiIO = io;
    // The panel listens on the same transport as the protocol object, so both hear what arrives.
    io->addListener (this);
    paramEditor->setVisible (false);

    // Clicks anywhere on the panel end the keyboard's focus ring.
    addMouseListener (this, true);
    // This is the matching registration for removeFocusChangeListener in the destructor.
    juce::Desktop::getInstance().addFocusChangeListener (this);

    setSize (Design::width, Design::height);
    // The timer ticks every 250 ms, four times a second.
    startTimer (250);
}

// Teardown runs in an order that keeps callbacks away from freed members. Timers and drained
// events stop first, then listeners come off, then sync and dialogs go, then the message manager,
// and finally the children.
MainContentComponent::~MainContentComponent()
{
    // Stopping the timer first means no tick can run while members are being released below.
    stopTimer();
    // The device events go before anything their afterDrain hook reaches through this.
    deviceEvents.shutDown();
    panelState.removeListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    if (keyTarget != nullptr)
        keyTarget->removeKeyListener (&shortcutKeys);

    // The sync's window and worker go first; the sync refers to the protocol object.
    processDialog.reset();
    presetSync.reset();

    // Dialogs still open refer to this panel's table and settings: they go now, not
    // on a later turn of the message loop.
    for (auto* dialog : { openDialog.getComponent(), settingsDialog.getComponent(), libraryWindow.getComponent(), compareWindow.getComponent() })
        if (dialog != nullptr)
            DialogHost::get().destroyDialog (dialog);

    // midiIO is cleared so nothing that checks it, such as openMonitor, uses the transport from
    // here on.
    midiIO = nullptr;
    ostravel::KivMessageManager::removeListener (this);
    // The listener is removed before the instance is deleted.
    ostravel::KivMessageManager::deleteInstance();

    // Children first: they may point at the look-and-feel, which goes with this object.
    for (auto* c : getChildren())
        c->setLookAndFeel (nullptr);

    // The children are removed only after their look-and-feel pointers were cleared above.
    removeAllChildren();
}

// Each text button styled here shares the panel's look-and-feel and reports to buttonClicked.
// Passing {} for a colour gives JUCE's default Colour, which is transparent black, so that state
// draws no fill or no text unless a later setColour overrides it.
void MainContentComponent::styleTextButton (juce::TextButton& b, juce::Colour offBackground, juce::Colour onBackground,
                                            juce::Colour offText, juce::Colour onText)
{
    b.setLookAndFeel (&lookAndFeel);
    b.setColour (juce::TextButton::buttonColourId, offBackground);
    b.setColour (juce::TextButton::buttonOnColourId, onBackground);
    b.setColour (juce::TextButton::textColourOffId, offText);
    b.setColour (juce::TextButton::textColourOnId, onText);
    // Every button styled this way, including the monitor, library, unit and modified buttons,
    // reaches buttonClicked through this one registration.
    b.addListener (this);
}

// Labels styled here are static captions. They are not editable and let clicks fall through to
// what lies beneath; a caller that wants clicks, like the preset name label, has to turn that back
// on.
void MainContentComponent::styleLabel (juce::Label& l, const juce::String& text, float points,
                                       juce::Justification justification, juce::Colour colour)
{
    l.setLookAndFeel (&lookAndFeel);
    l.setText (text, juce::dontSendNotification);
    l.setFont (juce::Font (points));
    l.setJustificationType (justification);
    l.setColour (juce::Label::textColourId, colour);
    l.setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    l.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    l.setEditable (false);
    l.setInterceptsMouseClicks (false, false);
}

// This is a shorthand for Design::colour on this panel, used for the palette's named roles.
juce::Colour MainContentComponent::role (int colourId) const
{
    return Design::colour (*this, colourId);
}

// The areas are made back to front: what is made later is drawn over what came
// before, so the backdrop goes first and the overlays last.
void MainContentComponent::createWidgets()
{
    createBackdrop();
    createPresetRow();
    createSignalChain();
    createButtonRow();
    createImpulseResponseArea();
    createOverlays();
}

void MainContentComponent::createBackdrop()
{
    // The lower panel is made first, so it draws beneath everything added later.
    lowerPanel = std::make_unique<DownBackGroundComponent> (*this);
    addAndMakeVisible (*lowerPanel);

    headerImage = std::make_unique<KivImageComponent> ("Header");
    // The header artwork is stretched over the full header area that resized gives it, without
    // keeping proportions.
    headerImage->image = Pictures::get ("header_artwork.png");
    headerImage->placement = juce::RectanglePlacement::stretchToFit;
    headerImage->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*headerImage);
}

void MainContentComponent::createPresetRow()
{
    // The second picture is the pressed state of the drop-down arrow.
    setPictures (presetSelectButton, Pictures::get ("arrow_down.png"), Pictures::get ("arrow_down_pressed.png"));
    presetSelectButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    presetSelectButton.setTitle ("Select a preset");
    presetSelectButton.setTooltip ("Select a preset");
    presetSelectButton.addListener (this);
    addAndMakeVisible (presetSelectButton);

    // This is placeholder text until tapTempo writes a measured tempo.
    styleLabel (tempoLabel, "- - Bpm", Design::Type::caption, juce::Justification::centred, role (Design::captionColourId));
    addAndMakeVisible (tempoLabel);

    const auto editing = role (Design::editingColourId);
    // These are placeholder texts; both labels get the editing colour as their background while
    // being edited.
    styleLabel (presetNumberLabel, "32 A.", Design::Type::title, juce::Justification::centredRight, role (Design::highlightColourId));
    presetNumberLabel.setColour (juce::Label::backgroundWhenEditingColourId, editing);
    addAndMakeVisible (presetNumberLabel);
    styleLabel (presetNameLabel, "Manual Mode", Design::Type::title, juce::Justification::centredLeft, role (Design::accentColourId));
    presetNameLabel.setColour (juce::Label::backgroundWhenEditingColourId, editing);
    // styleLabel turned clicks off; the name label takes them back and gets a text cursor and a
    // listener, so the name can be edited in place.
    presetNameLabel.setInterceptsMouseClicks (true, true);
    presetNameLabel.setMouseCursor (juce::MouseCursor::IBeamCursor);
    presetNameLabel.setTitle ("Preset name");
    presetNameLabel.addListener (this);
    addAndMakeVisible (presetNameLabel);

    setPictures (settingsButton, Pictures::get ("gear.png"));
    settingsButton.setTitle ("Settings");
    settingsButton.addListener (this);
    addAndMakeVisible (settingsButton);

    // The off state has a fully transparent background. The on colours were passed as {}, so they
    // are then taken from the look-and-feel's own defaults.
    styleTextButton (tapButton, juce::Colour (0x00ffffff), {}, juce::Colour (0xff7be11c), {});
    tapButton.setColour (juce::TextButton::buttonOnColourId,
                         lookAndFeel.findColour (juce::TextButton::buttonOnColourId));
    tapButton.setColour (juce::TextButton::textColourOnId, lookAndFeel.findColour (juce::TextButton::textColourOnId));
    tapButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    tapButton.setTooltip ("Tap the tempo");
    addAndMakeVisible (tapButton);
}

void MainContentComponent::createSignalChain()
{
    const auto centred = juce::Justification::centred;
    const auto caption = role (Design::captionColourId);

    setPictures (baseLineImage, Pictures::get ("path_straight.png"));
    addAndMakeVisible (baseLineImage);
    setPictures (fxLineImage, Pictures::get ("path_two_branch.png"));
    addAndMakeVisible (fxLineImage);
    setPictures (driveLineImage, Pictures::get ("path_straight.png"));
    addAndMakeVisible (driveLineImage);
    setPictures (shortConnectImage, Pictures::get ("junction_straight.png"));
    addAndMakeVisible (shortConnectImage);

    styleLabel (fxInputLabel, "Input\n(MOD/Delay/Reverb)", Design::Type::small, centred, caption);
    // The two FX labels are added hidden and need an explicit setVisible to appear; the drive
    // labels beside them show at once.
    addChildComponent (fxInputLabel);
    styleLabel (fxOutputLabel, "Output\n(Drive/Dist)", Design::Type::small, centred, caption);
    addChildComponent (fxOutputLabel);
    styleLabel (driveInputLabel, "Input\n(Drive/Dist)", Design::Type::small, centred, caption);
    addAndMakeVisible (driveInputLabel);
    styleLabel (driveOutputLabel, "Output", Design::Type::small, centred, caption);
    addAndMakeVisible (driveOutputLabel);

    // The path button starts toggled on but hidden, like the FX labels.
    styleTextButton (pathButton, {}, {}, role (Design::mutedColourId), role (Design::accentColourId));
    pathButton.setToggleState (true, juce::dontSendNotification);
    addChildComponent (pathButton);

    // The "looking for the unit" text shows from the start; the unplugged advice is added hidden
    // beneath it.
    styleLabel (noDeviceLabel, lookingForUnitText, Design::Type::caption, centred, juce::Colour (0xfffdffff));
    addAndMakeVisible (noDeviceLabel);
    styleLabel (unpluggedLabel, unpluggedAdvice(), Design::Type::small, centred, role (Design::mutedColourId));
    addChildComponent (unpluggedLabel);

    setPictures (delayPedal, Pictures::get ("chain_delay_0.png"));
    setPictures (chorusPedal, Pictures::get ("chain_chorus_0.png"));
    setPictures (modPedal, Pictures::get ("chain_mod_0.png"));
    setPictures (odPedal, Pictures::get ("chain_overdrive.png"));
    setPictures (distPedal, Pictures::get ("chain_distortion.png"));

    // The five chain pedals share one listener registration; the reverb pedal is registered
    // separately below, after its frame.
    for (auto* pedal : { &delayPedal, &chorusPedal, &modPedal, &odPedal, &distPedal })
    {
        pedal->addListener (this);
        addAndMakeVisible (pedal);
    }

    delayPedal.setTitle ("Delay");
    chorusPedal.setTitle ("Chorus");
    modPedal.setTitle ("Modulation");
    odPedal.setTitle ("Overdrive");
    distPedal.setTitle ("Distortion");

    // The frame marks the reverb, which sits on it.
    frameImage = std::make_unique<KivImageComponent> ("Frame");
    frameImage->image = Pictures::get ("frame_rounded.png");
    frameImage->placement = juce::RectanglePlacement::stretchToFit;
    frameImage->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*frameImage);

    setPictures (reverbPedal, Pictures::get ("chain_reverb_0.png"));
    reverbPedal.setTitle ("Reverb");
    reverbPedal.addListener (this);
    addAndMakeVisible (reverbPedal);
}

void MainContentComponent::createButtonRow()
{
    const auto wash = role (Design::washColourId), muted = role (Design::mutedColourId), accent = role (Design::accentColourId);

    styleTextButton (midiButton, {}, wash, muted, accent);
    addAndMakeVisible (midiButton);

    styleTextButton (presetExportButton, {}, wash, muted, accent);
    addAndMakeVisible (presetExportButton);
    styleTextButton (presetImportButton, {}, wash, muted, accent);
    addAndMakeVisible (presetImportButton);

    styleTextButton (cfspButton, {}, wash, muted, accent);
    addAndMakeVisible (cfspButton);
    styleTextButton (pvbButton, {}, wash, muted, accent);
    addAndMakeVisible (pvbButton);
    styleTextButton (globalTapButton, {}, wash, muted, accent);
    globalTapButton.setTooltip ("Global tap tempo on or off");
    addAndMakeVisible (globalTapButton);
    styleTextButton (expButton, {}, wash, muted, accent);
    addAndMakeVisible (expButton);
    styleTextButton (saveButton, {}, wash, muted, accent);
    saveButton.setTooltip ("Store the current sound into a preset");
    addAndMakeVisible (saveButton);

    // All eight header toggles are switched on, so they draw with their on colours: the wash
    // background and accent text. globalTapButton's on-text colour is then swapped between accent
    // and muted by toggleGlobalTap.
    for (auto* b : { &presetExportButton, &presetImportButton, &midiButton, &cfspButton, &pvbButton, &expButton,
                     &saveButton, &globalTapButton })
        b->setToggleState (true, juce::dontSendNotification);
}

void MainContentComponent::createImpulseResponseArea()
{
    const auto wash = role (Design::washColourId), muted = role (Design::mutedColourId), accent = role (Design::accentColourId);
    const juce::Colour white (juce::Colours::white);

    // The edit, import and export buttons share radio group 99, so in JUCE turning one of them on
    // turns the others off.
    styleTextButton (editButton, wash, wash, white, accent);
    editButton.setRadioGroupId (99);
    addAndMakeVisible (editButton);

    styleLabel (cabNameLabel, "JZ120", Design::Type::caption, juce::Justification::centredLeft, muted);
    addAndMakeVisible (cabNameLabel);

    styleLabel (irLabel, "I.R.", Design::Type::caption, juce::Justification::centred, role (Design::captionColourId));
    addAndMakeVisible (irLabel);
    styleLabel (irTitleLabel, "Impulse Response", Design::Type::caption, juce::Justification::centredLeft, accent);
    addAndMakeVisible (irTitleLabel);

    setPictures (logoButton, Pictures::get ("logo_header.png"));
    logoButton.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (logoButton);

    setPictures (spareButton, Pictures::get ("arrow_small_grey.png"), Pictures::get ("arrow_small_grey_pressed.png"));
    spareButton.addListener (this);
    addAndMakeVisible (spareButton);

    setPictures (cabButton, {});
    cabButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    cabButton.setTitle ("Cabinet");
    cabButton.addListener (this);
    addAndMakeVisible (cabButton);

    styleTextButton (irImportButton, wash, wash, white, accent);
    irImportButton.setRadioGroupId (99);
    irImportButton.setTooltip ("Import an I.R. list file");
    addAndMakeVisible (irImportButton);
    styleTextButton (irExportButton, wash, wash, white, accent);
    irExportButton.setRadioGroupId (99);
    irExportButton.setTooltip ("Export the I.R. list to a file");
    addAndMakeVisible (irExportButton);

    setPictures (irInfoButton, Pictures::get ("question_sign.png"));
    irInfoButton.setTitle ("About I.R. files");
    irInfoButton.addListener (this);
    addAndMakeVisible (irInfoButton);

    // Not one of the unit's widgets: the traffic to and from it, for those who want to see.
    styleTextButton (monitorButton, {}, wash, muted, accent);
    monitorButton.setTooltip ("MIDI monitor (Ctrl+M)");
    addAndMakeVisible (monitorButton);

    styleTextButton (libraryButton, {}, wash, muted, accent);
    libraryButton.setTooltip ("Every preset the editor has seen (Ctrl+L)");
    // The button stays disabled when no config path gave a library; openLibrary checks for the
    // library again anyway.
    libraryButton.setEnabled (library != nullptr);
    addAndMakeVisible (libraryButton);

    styleTextButton (unitButton, {}, wash, muted, accent);
    unitButton.setTooltip ("Back up the whole unit to one file, or restore it");
    addAndMakeVisible (unitButton);

    // The modified marker starts hidden. Whenever its visibility changes, updateModifiedMarker
    // calls resized, which narrows the preset name label to make room for it.
    styleTextButton (modifiedButton, Design::colour (*this, Design::warningColourId).withAlpha (0.2f), {},
                     Design::colour (*this, Design::warningColourId), {});
    modifiedButton.setTooltip ("The sound differs from its stored preset: compare with stored (Ctrl+D)");
    modifiedButton.setTitle ("Compare with stored");
    addChildComponent (modifiedButton);
}

void MainContentComponent::createOverlays()
{
    // Over the top of the pedalboard while there is something to say.
    statusLabel.setLookAndFeel (&lookAndFeel);
    // The status and notice overlays are added hidden and share one rectangle, so they lie over
    // the same strip of the pedalboard.
    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffc857));
    statusLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xd0101417));
    statusLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (statusLabel);

    noticeLabel.setJustificationType (juce::Justification::centred);
    noticeLabel.setFont (juce::Font (Design::Type::caption, juce::Font::bold));
    noticeLabel.setColour (juce::Label::textColourId, role (Design::accentColourId));
    noticeLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xd0101417));
    noticeLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (noticeLabel);

    // The editor and sub-menu overlays are made last, so they draw over every other widget.
    // resized gives both of them the whole panel.
    paramEditor = std::make_unique<BoxParameterEditComponent> (*this);
    addChildComponent (*paramEditor);

    subMenu = std::make_unique<SubMenuComponent> (*this);
    addChildComponent (*subMenu);
}

void MainContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (Design::colour (*this, Design::panelColourId));
}

// Every rectangle is given in design pixels and goes through the scale. For example, the lower
// panel starts at 241 and is 439 high, and 241 + 439 = 680, the design height, so the header and
// lower panel tile the panel with no gap.
void MainContentComponent::resized()
{
    // In the design's pixels (1140 x 680; the header is the top 241), scaled to the
    // panel's size.
    const Design::Scale s (*this);

    // place scales x, y, width and height one by one. centre scales the size first and then
    // subtracts half of it from the scaled centre. At design scale, centre(delayPedal, 178, 152,
    // 64, 72) gives x 146, y 116.
    auto place = [&] (juce::Component& c, int x, int y, int w, int hh) {
        c.setBounds (s.x (x), s.y (y), s.x (w), s.y (hh));
    };
    auto centre = [&] (juce::Component& c, int cx, int cy, int w, int hh) {
        const int width = s.x (w), height = s.y (hh);
        c.setBounds (s.x (cx) - width / 2, s.y (cy) - height / 2, width, height);
    };

    lowerPanel->setBounds (0, s.y (241), getWidth(), s.y (439));
    headerImage->setBounds (0, 0, getWidth(), s.y (241));
    centre (baseLineImage, 270, 153, 156, 104);
    place (editButton, 1020, 58, 75, 38);
    place (presetSelectButton, 9, 6, 40, 27);
    place (tempoLabel, 432, 2, 111, 32);
    place (cabNameLabel, 735, 58, 233, 38);
    centre (fxLineImage, 131, 153, 156, 104);
    centre (driveLineImage, 463, 153, 156, 104);
    centre (shortConnectImage, 367, 153, 39, 104);
    centre (fxInputLabel, 355, 92, 171, 48);
    centre (fxOutputLabel, 372, 209, 103, 48);
    centre (driveInputLabel, 543, 129, 103, 48);
    centre (driveOutputLabel, 52, 133, 88, 24);
    place (pathButton, 522, 80, 60, 24);
    place (midiButton, 522, 48, 60, 24);
    place (irLabel, 656, 58, 76, 38);
    place (irTitleLabel, 624, 8, 512, 41);
    centre (logoButton, 865, 195, 200, 25);
    place (presetNumberLabel, 52, 5, 64, 32);
    // With the marker shown, the name spans 112 to 282, and the marker starts at 284. Hidden, the
    // name spans 112 to 348, over the marker's empty slot.
    place (presetNameLabel, 112, 5, modifiedButton.isVisible() ? 170 : 236, 32);
    place (modifiedButton, 284, 11, 64, 20);
    place (spareButton, 983, 60, 30, 38);
    place (cabButton, 739, 57, 274, 38);
    place (irImportButton, 720, 108, 96, 38);
    place (irExportButton, 824, 108, 96, 38);
    {
        const int height = s.y (32);
        // The settings button is centred vertically on design y 21; at design scale its top is 21
        // - 16 = 5.
        settingsButton.setBounds (s.x (548), s.y (21) - height / 2, s.x (32), height);
    }
    place (noDeviceLabel, 32, 112, 576, 32);
    place (unpluggedLabel, 32, 144, 576, 24);
    place (presetExportButton, 74, 48, 64, 24);
    place (presetImportButton, 143, 48, 64, 24);
    {
        const int width = s.x (75);
        // The tap button is centred horizontally on 394 and starts at the panel's top edge. At
        // design scale, with 75 / 2 = 37 in integer division, it runs from x 357.
        tapButton.setBounds (s.x (394) - width / 2, 0, width, s.y (41));
    }
    place (irInfoButton, 1100, 61, 32, 32);
    centre (delayPedal, 178, 152, 64, 72);
    centre (chorusPedal, 248, 152, 64, 72);
    centre (modPedal, 321, 152, 62, 72);
    centre (odPedal, 415, 152, 64, 72);
    centre (distPedal, 481, 152, 64, 72);
    place (cfspButton, 212, 48, 64, 24);
    place (pvbButton, 281, 48, 64, 24);
    {
        const int width = s.x (86);
        // The global tap button is centred on 462; at design scale, 462 - 43 puts it at x 419.
        globalTapButton.setBounds (s.x (462) - width / 2, s.y (48), width, s.y (24));
    }
    place (expButton, 350, 48, 64, 24);
    place (saveButton, 6, 48, 64, 24);
    place (monitorButton, 983, 183, 108, 24);
    place (libraryButton, 983, 211, 108, 24);
    place (unitButton, 617, 197, 108, 24);
    // The frame (74 x 78) and the reverb pedal (64 x 72) share one centre, so at design scale the
    // frame shows 5 pixels beyond the pedal on each side and 3 pixels above and below.
    centre (*frameImage, 107, 152, 74, 78);
    centre (reverbPedal, 107, 152, 64, 72);

    // Over the top of the pedalboard, clear of the chain and the header's buttons.
    statusLabel.setBounds (s.x (32), s.y (241) + s.y (7), s.x (576), s.y (34));
    // The notice takes exactly the status label's rectangle.
    noticeLabel.setBounds (statusLabel.getBounds());

    set_panel_pos();

    // The two overlays always cover the whole panel, whatever its size.
    paramEditor->setBounds (getLocalBounds());
    subMenu->setBounds (getLocalBounds());
}

// This returns 32 pointers: the chain, the chain's lines and labels, the tempo and I.R. widgets,
// and the row of header buttons. The preset selector, preset number and name, settings, monitor,
// library, unit and modified buttons, the overlays and the backdrop are not in it.
juce::Array<juce::Component*> MainContentComponent::getDeviceWidgets()
{
    return { &delayPedal, &reverbPedal, &chorusPedal, &modPedal, &odPedal,
             &distPedal, &baseLineImage, &driveLineImage, &fxLineImage, &shortConnectImage,
             frameImage.get(), &driveInputLabel, &driveOutputLabel, &midiButton, &tapButton,
             &tempoLabel, &irTitleLabel, &irLabel, &editButton, &cabButton,
             &irImportButton, &irExportButton, &cabNameLabel, &presetExportButton, &presetImportButton,
             &irInfoButton, &cfspButton, &pvbButton, &expButton, &globalTapButton,
             &saveButton, &spareButton };
}

//==============================================================================
void MainContentComponent::buttonClicked (juce::Button* b)
{
    // Opens the sub-menu overlay on one of its pages.
    auto openPage = [this] (SubMenuComponent::SubMenuType page) {
        // The overlay is shown before its page is chosen; for the cabinet and reverb pages the
        // caller then refreshes that page's contents.
        subMenu->setVisible (true);
        subMenu->setSubMenuType (page);
    };

    // The dialog pointers kept in openDialog and settingsDialog are what the destructor destroys
    // if those windows are still open.
    if (b == &editButton)
        openDialog = openIREditor (*this);
    else if (b == &presetSelectButton)
        openPresetChooser (false);
    else if (b == &midiButton)
        openDialog = openMidiCCEditor (*ccTable, this);
    else if (b == &cabButton)
    {
        openPage (SubMenuComponent::cabinet);
        subMenu->updateCabinets();
    }
    else if (b == &irImportButton)
        importIRListFromFile();
    else if (b == &irExportButton)
        exportIRListToFile();
    else if (b == &settingsButton)
        settingsDialog = openSettingsDialog (settings);
    else if (b == &tapButton)
        tapTempo (juce::Time::getMillisecondCounter() / 1000.0);
    else if (b == &irInfoButton)
        showInfoCallOut();
    else if (b == &cfspButton)
        openPage (SubMenuComponent::globalSettings);
    else if (b == &pvbButton)
        openPage (SubMenuComponent::boost);
    else if (b == &globalTapButton)
        toggleGlobalTap();
    else if (b == &expButton)
        openPage (SubMenuComponent::expressionPedal);
    else if (b == &saveButton)
        openSaveDialog();
    else if (b == &libraryButton)
        openLibrary();
    else if (b == &unitButton)
        openUnitMenu();
    else if (b == &modifiedButton)
        openCompareWithStored();
    else if (b == &monitorButton)
        openMonitor();
    else if (b == &presetExportButton)
        openPresetExport();
    else if (b == &presetImportButton)
        choosePresetFileToImport();
    else if (b == &reverbPedal)
    {
        openPage (SubMenuComponent::reverb);
        // The reverb page is filled from the panel state's current reverb type.
        subMenu->updateReverb (panelState.reverbType);
    }
}

// Every callback handed to the library window holds only a SafePointer. If the panel is gone
// before the window calls back, each one returns without doing anything.
void MainContentComponent::openLibrary()
{
    if (library == nullptr)
        return;

    juce::Component::SafePointer<MainContentComponent> self (this);

    // Writing is offered once the unit's presets are known: the grid names its places.
    auto places = [self] {
        // Until all the unit's presets are read, the window gets no place names, which leaves it
        // nothing to write to.
        return self != nullptr && self->panelState.allPresetsRead ? self->getPresetEntries() : juce::StringArray();
    };

    auto write = [self] (const std::vector<PresetFile::Preset>& presets) {
        // A write with nothing chosen, or before the presets are read, is ignored. Otherwise the
        // sync starts at the first chosen preset's index.
        if (self != nullptr && self->panelState.allPresetsRead && ! presets.empty())
            self->startPresetSync (presets, presets.front().index);
    };

    // Two presets side by side; one against a place, or against the current sound
    // (whose values it can then give).
    auto compare = [self] (const std::vector<PresetLibrary::Entry>& entries, const std::vector<int>& places) {
        // The cases are tried in order. With two or more entries, the first two are compared. With
        // one entry and a chosen place, it is compared with that place's stored preset. With one
        // entry and preset mode shown, it is compared with the current sound, which can then take
        // values. With no entries and exactly two places, those two are compared. Any other mix,
        // such as three places, opens nothing.
        if (self == nullptr)
            return;

        // Trailing spaces are trimmed from the name, the same way storedSide trims the names read
        // from the unit.
        const auto sideOf = [] (const PresetLibrary::Entry& e) { return PresetCompare::sideOfDump (e.dump, e.name.trimEnd()); };
        const bool read = self->panelState.allPresetsRead;

        if (entries.size() > 1)
            self->openCompare (sideOf (entries[0]), sideOf (entries[1]));
        else if (entries.size() == 1 && read && ! places.empty())
            self->openCompare (sideOf (entries[0]), self->storedSide (places.front()));
        else if (entries.size() == 1 && read && self->panelState.presetModeShown)
            self->openCompare (sideOf (entries[0]), self->currentSoundSide());
        else if (entries.empty() && read && places.size() == 2)
            self->openCompare (self->storedSide (places[0]), self->storedSide (places[1]));
    };

    auto arrange = [self] {
        if (self != nullptr)
            self->openArrangeWindow();
    };

    auto changeInBulk = [self] (const std::vector<PresetLibrary::Entry>& chosen) {
        std::vector<PresetFile::Dump> presets;
        for (const auto& e : chosen)
            presets.push_back (e.dump);

        if (self != nullptr)
            self->openBulkChangeWindow (presets);
    };

    // The three library actions go over as one braced group after the places and write callbacks.
    libraryWindow = openLibraryWindow (*library, places, write, { compare, arrange, changeInBulk });
}

void MainContentComponent::openMonitor()
{
    // The monitor opens only while the transport pointer is set; the destructor clears it.
    if (midiIO != nullptr)
        openMidiMonitor (*midiIO, transmission);
}

// If two seconds or more have passed since the last tap, both times reset and it returns 0 without
// sending anything. With taps at 0, 0.5 and 1.0 s, the second tap gives 60 / 0.5 = 120. The third
// measures across two intervals, 60 / 1.0 = 60, and doubles it to 120. A result outside 40 to 480
// is clamped; a 1.9 s gap gives 31.6, which is sent as 40.
float MainContentComponent::tapTempo (double now)
{
    if (now - lastTapTime >= 2.0)
    {
        prevTapTime = lastTapTime = now;
        return 0.0f;
    }

    const auto beat = (float) (60.0 / (now - prevTapTime));
    auto tempo = lastTapTime == prevTapTime ? beat : 2.0f * beat;
    prevTapTime = lastTapTime;
    lastTapTime = now;
    tempo = juce::jlimit (40.0f, 480.0f, tempo);

    tempoLabel.setText (juce::String::formatted ("%.0f Bpm", (double) tempo), juce::dontSendNotification);
    transmission.sendTempo (tempo);
    return tempo;
}

void MainContentComponent::toggleGlobalTap()
{
    globalTapOn = ! globalTapOn;
    // The on-text colour shows the state, because the button is always drawn in its on state.
    globalTapButton.setColour (juce::TextButton::textColourOnId, Design::colour (*this, globalTapOn ? Design::accentColourId : Design::mutedColourId));

    // Only bit 0 of the settings byte carries global tap; the other bits are kept. For example,
    // 0x26 becomes 0x27 when it turns on and goes back to 0x26 when it turns off.
    const auto byte = (juce::uint8) ((panelState.systemSettings & 0xfe) | (globalTapOn ? 1 : 0));
    panelState.systemSettings = byte;
    panelState.announce (PanelState::Aspect::settings);
    // The panel state is updated and announced before the byte is sent, so listeners see the new
    // value even while the unit's reply is pending.
    transmission.sendSysCtrl (makeCallback(), 1, byte);
}

void MainContentComponent::showInfoCallOut()
{
    auto label = std::make_unique<juce::Label> ("I.R. loader", infoText);
    label->setColour (juce::Label::textColourId, juce::Colour (0xfffeffff));
    label->setFont (juce::Font (Design::Type::caption));
    label->setJustificationType (juce::Justification::centredLeft);

    // 300 x 100, shrunk into 300 x 400 keeping its proportions should it ever be larger.
    auto size = juce::Rectangle<int> (300, 100);
    if (size.getWidth() > 300 || size.getHeight() > 400)
        size = juce::RectanglePlacement (juce::RectanglePlacement::centred).appliedTo (size, { 300, 400 });
    label->setSize (size.getWidth(), size.getHeight());

    // The call-out takes ownership of the label and points at the info button's bounds inside this
    // panel.
    juce::CallOutBox::launchAsynchronously (std::move (label), irInfoButton.getBounds(), this);
}

void MainContentComponent::importIRListFromFile()
{
    juce::Component::SafePointer<MainContentComponent> self (this);

    // The chooser calls back with an empty File when the user cancels, and that case is ignored
    // below.
    DialogHost::get().chooseFile (false, "Import the I.R. data.", "*.kivcfg", [self] (const juce::File& file) {
        if (self == nullptr || file == juce::File())
            return;

        const bool ok = ::importIRList (irList, file.getFullPathName());
        // The cabinet display is refreshed whether or not the import succeeded; only the message
        // tells the two apart.
        self->updateCabInfo();
        DialogHost::get().showMessage ("Load I.R. List", ok ? "Succeed" : "Failour", "Close");
    });
}

void MainContentComponent::exportIRListToFile()
{
    // Export never touches the panel, so it needs no SafePointer.
    DialogHost::get().chooseFile (true, "Export the I.R. data.", "*.kivcfg", [] (const juce::File& chosen) {
        if (chosen == juce::File())
            return;

        // A missing or different extension is replaced, so "mylist" and "mylist.txt" both become
        // "mylist.kivcfg".
        const auto file = chosen.hasFileExtension ("kivcfg") ? chosen : chosen.withFileExtension ("kivcfg");

        // Only failure is reported; a successful export shows nothing.
        if (! ::exportIRList (irList, file.getFullPathName()))
            DialogHost::get().showMessage ("Export the I.R. data.",
                                           "The I.R. list could not be written to " + file.getFullPathName() + ".",
                                           "Close");
    });
}
