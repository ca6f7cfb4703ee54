/*
 * Builds the About page: a decorative logo button and a label holding the application's name and
 * version, the connected unit's firmware version and a fixed notice. The firmware version is read
 * once from the transmission's shared value when the page is made. Later changes arrive through
 * the message-manager listener, registered in the constructor and removed in the destructor. The
 * handler runs off the message thread, so it posts the new version through a safe pointer that
 * turns null once the page has gone.
 */
#include "AboutComponent.h"
#include "ui/Design.h"

#include "protocol/KivMidiTransmission.h"
#include "ui/settings/SettingsLookAndFeel.h"
#include "ui/widgets/Pictures.h"

namespace
{
const char* const noticeLines = "Made by KIV for the Ostravel floor unit.\n"
                                "Copyright (c) KIV. All rights reserved.\n"
                                "Ostravel and KIV are trademarks of KIV.";
} // namespace

AboutComponent::AboutComponent()
{
    const auto logo = Pictures::get ("logo_about.png");
    logoButton = std::make_unique<juce::ImageButton> ("logo");
    // The same image serves the normal, over and down states, so the logo never changes look.
    logoButton->setImages (false, true, true, logo, 1.0f, juce::Colours::transparentBlack, logo, 1.0f,
                           juce::Colours::transparentBlack, logo, 1.0f, juce::Colours::transparentBlack);
    logoButton->setWantsKeyboardFocus (false); // nothing to press, so nothing to stop at
    logoButton->setTitle ("Ostravel");
    logoButton->addListener (this);
    addAndMakeVisible (*logoButton);

    // Its initial text is replaced straight away by setVersionLabel below.
    versionLabel = std::make_unique<juce::Label> ("version", "label text");
    versionLabel->setFont (juce::Font (Design::Type::caption, juce::Font::plain));
    versionLabel->setJustificationType (juce::Justification::centredLeft);
    versionLabel->setColour (juce::Label::textColourId, Design::colour (*this, Design::dialogTextColourId));
    versionLabel->setEditable (false, false, false);
    addAndMakeVisible (*versionLabel);

    // The value is read atomically, since it is written elsewhere.
    firmwareVersion = KivMidiTransmission::firmwareVersion.load();
    setVersionLabel (firmwareVersion);

    // Registered only after the label exists, so every posted update finds it.
    ostravel::KivMessageManager::addListener (this);
}

AboutComponent::~AboutComponent()
{
    ostravel::KivMessageManager::removeListener (this);
}

juce::String AboutComponent::getFirmwareText (int v)
{
    // Examples: 0 gives "(no device)", 23 gives "2.3" and 123 gives "1.2.3".
    if (v <= 0)
        return "(no device)";

    if (v < 100)
        return juce::String::formatted ("%d.%d", v / 10, v % 10);

    return juce::String::formatted ("%d.%d.%d", v / 100, (v % 100) / 10, v % 10);
}

juce::String AboutComponent::getVersionText (int v)
{
    return juce::String (JUCE_APPLICATION_NAME_STRING) + " : V " + JUCE_APPLICATION_VERSION_STRING + " \nFirmware : " + getFirmwareText (v) + " \n\n" + noticeLines;
}

void AboutComponent::setVersionLabel (unsigned char v)
{
    JUCE_ASSERT_MESSAGE_THREAD
    versionLabel->setText (getVersionText (v), juce::dontSendNotification);
}

void AboutComponent::handleNotification (const ostravel::KivNotification::Any& notification)
{
    const auto* change = std::get_if<ostravel::KivNotification::FirmwareVersionChange> (&notification);

    // Every other kind of notification is ignored.
    if (change == nullptr)
        return;

    const auto version = change->version;

    // Only the safe pointer and the version are captured by value, so nothing refers to the
    // notification after the handler returns.
    juce::MessageManager::callAsync ([page = self, version] {
        if (auto* about = page.getComponent())
        {
            about->firmwareVersion = version;
            about->setVersionLabel (version);
        }
    });
}

void AboutComponent::paint (juce::Graphics& g)
{
    g.fillAll (Design::colour (*this, Design::panelColourId));
}

void AboutComponent::resized()
{
    // The logo has a fixed 80-pixel square; the label starts just to its right.
    logoButton->setBounds (24, 24, 80, 80);

    // The label would reach past a 400-pixel dialog's page; it ends at the page's edge.
    versionLabel->setBounds (120, 8, juce::jlimit (0, 304, getWidth() - 128), 116);
}
