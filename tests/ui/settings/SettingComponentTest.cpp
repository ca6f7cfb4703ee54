// The settings dialog without a window: the port pages against ports on the virtual
// backend (as in demo mode), and the About page following the firmware version.
#include "protocol/KivMidiTransmission.h"
#include "support/FakeMidiDevice.h"
#include "support/TestUtilities.h"
#include "ui/main/MainContentComponent.h"
#include "ui/settings/AboutComponent.h"
#include "ui/settings/EditorSettingsComponent.h"
#include "ui/widgets/KivImageRotarySlider.h"
#include "ui/settings/MidiSettingsComponent.h"
#include "ui/settings/SettingComponent.h"
#include "ui/settings/SettingsDialogs.h"
#include "ui/support/ScriptedDialogHost.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** Return as the focused component receives it. */
bool pressReturn (juce::Component& focused)
{
    // Calls keyPressed on the component directly rather than going through focus dispatch, so the
    // result says only whether that component itself consumed Return.
    return focused.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}

// Posts a marker callback and pumps the message loop until it has run; anything queued before the
// marker has then been delivered too. The ASSERT inside this void helper only leaves the helper,
// so the calling test carries on after a timeout but is marked failed.
void flushMessages()
{
    bool done = false;
    juce::MessageManager::callAsync ([&done] { done = true; });
    ASSERT_TRUE (testutil::pumpUntil ([&done] { return done; }, 2000));
}

/** Posts a notification from a thread of its own, as the MIDI input thread does. */
void postFromOtherThread (const ostravel::KivNotification::Any& notification)
{
    // The lambda holds the notification by reference; joining before returning keeps that
    // reference valid while the thread runs.
    std::thread poster ([&] { ostravel::KivMessageManager::postNotification (notification); });
    poster.join();
}

/** The transport listener a hand-opened input is bound to; counts what reaches it. */
struct InputListener : ostravel::KIV_MIDI_IO::Listener
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override { ++messages; }
    std::atomic<int> messages { 0 };
};

/** Connection events as the notification centre carries them: (connected, isInput). */
struct EventRecorder : ostravel::KivMessageManagerListener
{
    void handleNotification (const ostravel::KivNotification::Any& notification) override
    {
        // Only device-change notifications are recorded; firmware, preset and controller
        // notifications pass through unseen.
        if (const auto* change = std::get_if<ostravel::KivNotification::MidiDeviceChange> (&notification))
        {
            // Appends under the same lock that get() takes, so the test thread copies a consistent
            // list even while another thread is delivering.
            const juce::ScopedLock sl (lock);
            events.push_back ({ change->connected, change->isInput });
        }
    }

    std::vector<std::pair<bool, bool>> get() const
    {
        const juce::ScopedLock sl (lock);
        return events;
    }

    juce::CriticalSection lock;
    std::vector<std::pair<bool, bool>> events;
};

juce::StringArray itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));
    return items;
}

void chooseItem (juce::ComboBox& box, const juce::String& text)
{
    const auto index = itemsOf (box).indexOf (text);
    ASSERT_GE (index, 0) << text;
    box.setSelectedItemIndex (index, juce::sendNotificationSync);
}

class SettingsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The virtual backend is installed before the shared manager is created, and
        // settings.inputListener is pointed at inputListener, so any input the page opens is bound
        // to a listener the tests can count.
        ostravel::MidiPortLayer::setBackend (backend);
        io = ostravel::KIV_MIDI_IO_Manager::getOrCreate();
        settings.inputListener = &inputListener;
        ostravel::KivMessageManager::addListener (&recorder);
    }

    void TearDown() override
    {
        // Unwinds in roughly reverse order: the recorder stops listening first, then the open
        // dialogs go, then the manager, then the fake devices, and the backend is reset to nullptr
        // so the next test starts on the default port layer.
        ostravel::KivMessageManager::removeListener (&recorder);
        dialogs.dialogs.clear();
        ostravel::KIV_MIDI_IO_Manager::deleteShared();
        devices.clear();
        ostravel::MidiPortLayer::setBackend (nullptr);
        // firmwareVersion is static on the class and would otherwise carry a value from one test
        // into the next.
        KivMidiTransmission::firmwareVersion = 0;
    }

    testutil::FakeMidiDevice& plug (const juce::String& name)
    {
        // Each device lives in its own heap object, so the returned reference stays valid when the
        // vector later grows.
        devices.push_back (std::make_unique<testutil::FakeMidiDevice> (backend, name));
        return *devices.back();
    }

    SettingComponent& open()
    {
        openSettingsDialog (settings);
        // openSettingsDialog hands the dialog to the scripted host; the reference form of
        // dynamic_cast throws if the content is not a SettingComponent.
        return dynamic_cast<SettingComponent&> (*dialogs.openDialog()->content);
    }

    std::shared_ptr<ostravel::VirtualMidiBackend> backend = std::make_shared<ostravel::VirtualMidiBackend>();
    std::vector<std::unique_ptr<testutil::FakeMidiDevice>> devices;
    ostravel::KIV_MIDI_IO* io = nullptr;
    InputListener inputListener;
    EventRecorder recorder;
    SettingData settings;
    ScriptedDialogHost dialogs;
};
} // namespace

//==============================================================================
TEST_F (SettingsDialogTest, OpensAsASmallFixedWindowWithMidiInFrontAndCloseEndsItWithOne)
{
    open();
    auto* dialog = dialogs.openDialog();
    ASSERT_NE (dialog, nullptr);

    EXPECT_EQ (dialog->options.title, "Settings");
    EXPECT_FALSE (dialog->options.resizable);
    EXPECT_TRUE (dialog->options.escapeCloses);
    EXPECT_TRUE (dialog->options.nativeTitleBar);
    EXPECT_EQ (dialog->options.background, juce::Colour (0xff0e345a));

    auto& content = dynamic_cast<SettingComponent&> (*dialog->content);
    EXPECT_EQ (content.getBounds().getWidth(), 400);
    EXPECT_EQ (content.getBounds().getHeight(), 300);
    EXPECT_EQ (content.tabs->getTabNames(), (juce::StringArray { "MIDI", "About", "Editor" }));
    EXPECT_EQ (content.tabs->getCurrentTabIndex(), 0);
    EXPECT_EQ (content.tabs->getTabBarDepth(), 30);
    EXPECT_EQ (content.closeButton->getButtonText(), "Close");
    // The button is centred and sits near the bottom edge: (400 − 150) / 2 = 125 across, and 300 −
    // 24 − 8 = 268 down.
    EXPECT_EQ (content.closeButton->getBounds(), juce::Rectangle<int> (125, 268, 150, 24));

    content.closeButton->triggerClick();
    // The click closes the dialog through the message loop, so the queue is flushed before closed
    // and result are checked.
    flushMessages();

    EXPECT_TRUE (dialog->closed);
    EXPECT_EQ (dialog->result, 1);
}

TEST_F (SettingsDialogTest, ListsThePortsOfThePortLayerAndShowsTheOpenOnes)
{
    plug ("Alpha");
    plug ("Ostravel");
    plug ("Bravo");

    // Nothing open: nothing chosen.
    {
        auto* page = open().getMidiPage();
        ASSERT_NE (page, nullptr);
        // Both lists are compared with the backend's names, in the backend's order, which is the
        // order the devices were plugged in.
        EXPECT_EQ (itemsOf (*page->inputBox), backend->getInputNames());
        EXPECT_EQ (itemsOf (*page->outputBox), backend->getOutputNames());
        EXPECT_EQ (itemsOf (*page->inputBox), (juce::StringArray { "Alpha", "Ostravel", "Bravo" }));
        // A selected id of 0 means the combo box shows no choice.
        EXPECT_EQ (page->inputBox->getSelectedId(), 0);
        EXPECT_EQ (page->outputBox->getSelectedId(), 0);
        EXPECT_EQ (page->inputLabel->getText(), "input");
        EXPECT_EQ (page->outputLabel->getText(), "output");
        // Closing this first dialog before opening the next one makes the second page read the
        // ports again, after they have been opened by index.
        dialogs.dialogs.clear();
    }

    // Index 1 is "Ostravel" and index 2 is "Bravo", following the plug order Alpha, Ostravel,
    // Bravo.
    io->setMidiInput (1, &inputListener);
    io->setMidiOutput (2);

    auto* page = open().getMidiPage();
    EXPECT_EQ (page->inputBox->getText(), "Ostravel");
    EXPECT_EQ (page->outputBox->getText(), "Bravo");
}

TEST_F (SettingsDialogTest, ChoosingAnInputBindsItToTheSettingsListenerAndReportsAConnection)
{
    plug ("Alpha");
    auto& unit = plug ("Ostravel");
    // The listener is already registered before the choice is made, so the count checks below show
    // that the choice does not register it a second time.
    io->addListener (&inputListener);

    auto* page = open().getMidiPage();
    chooseItem (*page->inputBox, "Ostravel");

    EXPECT_EQ (io->getInputInfo().name, "Ostravel");
    EXPECT_EQ (recorder.get(), (std::vector<std::pair<bool, bool>> { { true, true } }));

    // Bound once, at the end of the list: what the port delivers reaches it once.
    ASSERT_GT (io->listeners.size(), 0);
    EXPECT_EQ (io->listeners.get (io->listeners.size() - 1), &inputListener);
    unit.send (juce::MidiMessage::controllerEvent (1, 7, 100));
    ASSERT_TRUE (testutil::pumpUntil ([this] { return inputListener.messages == 1; }, 2000));
    // Once the message has been counted, the test waits until the backend has delivered everything
    // and then checks that the count is still 1, which would catch a second copy arriving late.
    ASSERT_TRUE (backend->waitUntilDelivered (2000));
    EXPECT_EQ (inputListener.messages, 1);

    chooseItem (*page->outputBox, "Alpha");
    EXPECT_EQ (io->getOutputInfo().name, "Alpha");
    // (true, false) is a connected output, recorded after the earlier (true, true) for the input.
    EXPECT_EQ (recorder.get().back(), std::make_pair (true, false));
}

// The lists are read when the page opens; ports that come and go afterwards must not
// make a choice open another port than the one whose name was chosen.
TEST_F (SettingsDialogTest, AChoiceOpensThePortOfThatNameAfterThePortsHaveMoved)
{
    auto& alpha = plug ("Alpha");
    plug ("Bravo");

    // The transport opened Bravo when it was second in the list.
    io->setMidiInput (1, &inputListener);
    // At this point index 1 is "Bravo" in both the input and the output list.
    io->setMidiOutput (1);

    // Alpha is unplugged and comes back: the lists now read Bravo, Alpha.
    alpha.unplug();
    alpha.plug();
    ASSERT_EQ (backend->getInputNames(), (juce::StringArray { "Bravo", "Alpha" }));

    auto* page = open().getMidiPage();

    for (auto* box : { page->inputBox.get(), page->outputBox.get() })
        EXPECT_EQ (box->getText(), "Bravo") << "the open port is found by its name, not by its old place";

    // Then Charlie arrives ahead of Alpha: the page's second item, Alpha, is third now.
    alpha.unplug();
    plug ("Charlie");
    alpha.plug();
    ASSERT_EQ (backend->getInputNames(), (juce::StringArray { "Bravo", "Charlie", "Alpha" }));
    ASSERT_EQ (itemsOf (*page->inputBox), (juce::StringArray { "Bravo", "Alpha" }));

    // The same choose-and-check steps run once for the input box and once for the output box.
    const struct
    {
        juce::ComboBox* box;
        bool isInput;
    } directions[] = { { page->inputBox.get(), true }, { page->outputBox.get(), false } };

    for (const auto& d : directions)
    {
        chooseItem (*d.box, "Alpha");
        const auto info = d.isInput ? io->getInputInfo() : io->getOutputInfo();
        EXPECT_TRUE (info.isOpen);
        EXPECT_EQ (info.name, "Alpha") << (d.isInput ? "input" : "output");
    }

    // No error message was shown for either choice.
    EXPECT_TRUE (dialogs.messages.empty());
}

TEST_F (SettingsDialogTest, APortThatVanishedIsReportedAndNothingElseIsOpened)
{
    plug ("Alpha");
    auto& bravo = plug ("Bravo");
    plug ("Charlie");
    io->setMidiInput (0, &inputListener);

    auto* page = open().getMidiPage();
    // Bravo disappears after the page has read its list, so the box still offers it.
    bravo.unplug();

    chooseItem (*page->inputBox, "Bravo");

    EXPECT_EQ (io->getInputInfo().name, "Alpha") << "the open input stays as it was";
    EXPECT_TRUE (recorder.get().empty()) << "no connection is reported";
    ASSERT_EQ (dialogs.messages.size(), 1u);
    EXPECT_TRUE (dialogs.messages[0].text.contains ("\"Bravo\"")) << dialogs.messages[0].text;
    // After the failed choice the page reads its list again, and the box goes back to showing the
    // input that is still open.
    EXPECT_EQ (itemsOf (*page->inputBox), (juce::StringArray { "Alpha", "Charlie" }));
    EXPECT_EQ (page->inputBox->getText(), "Alpha");

    chooseItem (*page->outputBox, "Bravo");
    EXPECT_FALSE (io->getOutputInfo().isOpen);
    EXPECT_EQ (dialogs.messages.size(), 2u);
    // No output had been open, so the box returns to having no selection.
    EXPECT_EQ (page->outputBox->getSelectedId(), 0);
}

TEST_F (SettingsDialogTest, KeyboardReachesTheTabsPortsAndCloseAndReturnPresses)
{
    plug ("Ostravel");
    auto& content = open();
    // The content gets its dialog size before the focus order is read.
    content.setSize (400, 300);
    auto* page = content.getMidiPage();
    auto& bar = content.tabs->getTabbedButtonBar();

    // The expected order runs through the three tab buttons, the input box, the output box, and
    // finally Close.
    const auto order = juce::KeyboardFocusTraverser().getAllComponents (&content);
    const std::vector<juce::Component*> expected { bar.getTabButton (0), bar.getTabButton (1), bar.getTabButton (2), page->inputBox.get(),
                                                   page->outputBox.get(), content.closeButton.get() };
    EXPECT_EQ (order, expected);

    EXPECT_TRUE (pressReturn (*bar.getTabButton (1)));
    flushMessages();
    EXPECT_EQ (content.tabs->getCurrentTabIndex(), 1);

    auto* dialog = dialogs.openDialog();
    EXPECT_TRUE (pressReturn (*content.closeButton));
    flushMessages();
    EXPECT_TRUE (dialog->closed);
}

//==============================================================================
TEST_F (SettingsDialogTest, TheVersionTextNamesTheEditorAndTheFirmware)
{
    const struct
    {
        int version;
        const char* firmware;
    } cases[] = { { 0, "(no device)" }, { 9, "0.9" }, { 12, "1.2" }, { 99, "9.9" }, { 100, "1.0.0" }, { 123, "1.2.3" }, { 255, "2.5.5" } };

    AboutComponent about;

    for (const auto& c : cases)
    {
        about.setVersionLabel ((unsigned char) c.version);
        const auto text = about.versionLabel->getText();
        const auto lines = juce::StringArray::fromLines (text);

        EXPECT_TRUE (text.startsWith (juce::String ("Ostravel : V 1.4.0.0 \nFirmware : ") + c.firmware + " \n\n")) << text;
        // Six lines in all: the editor line, the firmware line, a blank line, and three lines that
        // each mention KIV.
        ASSERT_EQ (lines.size(), 6) << text;
        for (int i = 3; i < 6; ++i)
            EXPECT_TRUE (lines[i].contains ("KIV")) << lines[i];
    }
}

TEST_F (SettingsDialogTest, AboutShowsTheVersionReadAtConnection)
{
    // The page reads this static value when it is built, so it is set before open().
    KivMidiTransmission::firmwareVersion = 23;
    auto* about = open().getAboutPage();
    ASSERT_NE (about, nullptr);

    EXPECT_EQ (about->firmwareVersion, 23);
    EXPECT_TRUE (about->versionLabel->getText().contains ("Firmware : 2.3 ")) << about->versionLabel->getText();
    EXPECT_EQ (about->logoButton->getBounds(), juce::Rectangle<int> (24, 24, 80, 80));
    EXPECT_TRUE (about->logoButton->getNormalImage().isValid());
}

// The version arrives on the MIDI input thread: the page is updated later, on the
// message thread, and a version that arrives after the dialog closed does nothing.
TEST_F (SettingsDialogTest, AboutFollowsFirmwareChangesOnTheMessageThreadOnly)
{
    auto* about = open().getAboutPage();
    const auto before = about->versionLabel->getText();

    postFromOtherThread (ostravel::KivNotification::FirmwareVersionChange { 23 });
    // Because the posting thread has already been joined, an unchanged label here shows that the
    // update was only queued for the message thread and not applied on the posting thread.
    EXPECT_EQ (about->versionLabel->getText(), before) << "the label was touched on the posting thread";

    ASSERT_TRUE (testutil::pumpUntil ([about] { return about->versionLabel->getText().contains ("Firmware : 2.3 "); }, 2000));
    EXPECT_EQ (about->firmwareVersion, 23);

    // Other notifications are not versions, whatever they carry.
    postFromOtherThread (ostravel::KivNotification::SwitchPreset { 45 });
    postFromOtherThread (ostravel::KivNotification::DealMidiCC { 45 });
    flushMessages();
    // SwitchPreset and DealMidiCC carry a number too, 45 here, but the page's version stays at 23.
    EXPECT_EQ (about->firmwareVersion, 23);

    // The disconnection's zero shows "(no device)".
    ostravel::KivMessageManager::postNotification (ostravel::KivNotification::FirmwareVersionChange { 0 });
    flushMessages();
    EXPECT_TRUE (about->versionLabel->getText().contains ("Firmware : (no device)"));

    // A late one, after the dialog has gone.
    const int listenersOpen = ostravel::KivMessageManager::getInstance()->getNumListeners();
    // Version 31 is still queued when the dialog is destroyed; the flush then delivers it after
    // the page has gone, and the listener count drops by one, the page's own registration.
    postFromOtherThread (ostravel::KivNotification::FirmwareVersionChange { 31 });
    dialogs.dialogs.clear();
    flushMessages();
    EXPECT_EQ (ostravel::KivMessageManager::getInstance()->getNumListeners(), listenersOpen - 1);
}

//==============================================================================
TEST_F (SettingsDialogTest, TheKnobsChoiceHoldsAtOnceAndIsRememberedForTheNextRun)
{
    // A temporary file named with the ".settings" suffix stands in for the user's preferences
    // file.
    const juce::TemporaryFile file (".settings");
    juce::PropertiesFile preferences (file.getFile(), juce::PropertiesFile::Options());
    settings.preferences = &preferences;

    auto& content = open();
    auto* page = content.getEditorPage();
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->knobsBox.getText(), "Turn around the centre") << "the turn by angle stays the default";

    chooseItem (page->knobsBox, "Drag up and down");
    EXPECT_EQ (KivImageRotarySlider::getGesture(), KivImageRotarySlider::Gesture::vertical);
    // The choice is saved to disk so that the second PropertiesFile, reading the same path, sees
    // it.
    ASSERT_TRUE (preferences.save());

    // The next run: a fresh process starts with the default until it reads the file.
    KivImageRotarySlider::setGesture (KivImageRotarySlider::Gesture::rotary);
    const juce::PropertiesFile reread (file.getFile(), juce::PropertiesFile::Options());
    EditorSettingsComponent::applyRememberedGesture (&reread);
    EXPECT_EQ (KivImageRotarySlider::getGesture(), KivImageRotarySlider::Gesture::vertical);

    // Without a preferences file, or with a value it does not know, the default.
    EditorSettingsComponent::applyRememberedGesture (nullptr);
    EXPECT_EQ (KivImageRotarySlider::getGesture(), KivImageRotarySlider::Gesture::rotary);
    preferences.setValue (EditorSettingsComponent::knobGestureKey, "sideways");
    KivImageRotarySlider::setGesture (KivImageRotarySlider::Gesture::vertical);
    // The unknown stored value "sideways" falls back to rotary, even though the gesture was
    // vertical before the call.
    EditorSettingsComponent::applyRememberedGesture (&preferences);
    EXPECT_EQ (KivImageRotarySlider::getGesture(), KivImageRotarySlider::Gesture::rotary);
}
