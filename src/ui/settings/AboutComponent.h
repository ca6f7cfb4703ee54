#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "transport/Transport.h"

/**
    The "About" page of the settings dialog: the logo, the editor's version and the
    firmware version of the connected unit, which it follows while open.

    "FirmwareVersionChange" is posted on the MIDI input thread while the transport's
    locks are held, so the handler only copies the byte and hands it to the message
    thread; waiting for the message thread there could deadlock against a knob turn.
*/
class AboutComponent : public juce::Component,
                       public ostravel::KivMessageManagerListener,
                       public juce::Button::Listener
{
public:
    AboutComponent();
    ~AboutComponent() override;

    /** Composes the version text for `firmwareVersion` and shows it. Message thread. */
    void setVersionLabel (unsigned char firmwareVersion);

    /** Any thread. */
    void handleNotification (const ostravel::KivNotification::Any& notification) override;

    /** The logo is decoration only. */
    void buttonClicked (juce::Button*) override {}

    void paint (juce::Graphics&) override;
    void resized() override;

    /** "(no device)" for 0, "d.d" below 100, "d.d.d" from 100 on. */
    static juce::String getFirmwareText (int firmwareVersion);

    /** The whole text of the version label for `firmwareVersion`. */
    static juce::String getVersionText (int firmwareVersion);

    juce::uint8 firmwareVersion = 0;
    std::unique_ptr<juce::ImageButton> logoButton;
    std::unique_ptr<juce::Label> versionLabel;

private:
    // Made here on the message thread, copied by the handler on the MIDI thread: a
    // version that arrives after the page is gone finds it null.
    const juce::Component::SafePointer<AboutComponent> self { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutComponent)
};
