/*
 * Builds the settings dialog as a tab control holding a MIDI page, an About page and an Editor
 * page, with a Close button below that ends the dialog with result 1. The pages are created here
 * and handed to the tabs, which delete them. getMidiPage, getAboutPage and getEditorPage find the
 * pages again by their tab index, so the order of the addTab calls fixes those indexes.
 */
#include "SettingComponent.h"
#include "ui/Design.h"

#include "ui/DialogHost.h"
#include "ui/settings/AboutComponent.h"
#include "ui/settings/EditorSettingsComponent.h"
#include "ui/settings/SettingData.h"
#include "ui/settings/MidiSettingsComponent.h"

SettingComponent::SettingComponent (SettingData& settingsToUse)
    : settings (settingsToUse)
{
    setLookAndFeel (&lookAndFeel);

    tabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    tabs->setTabBarDepth (30);
    tabs->setOutline (0);
    // The final true hands ownership of each page to the tabs, which delete it along with
    // themselves.
    tabs->addTab ("MIDI", juce::Colours::lightgrey, new MidiSettingsComponent (&settings), true);
    tabs->addTab ("About", juce::Colours::lightgrey, new AboutComponent(), true);
    // The preferences may be null; the Editor page then remembers nothing.
    tabs->addTab ("Editor", juce::Colours::lightgrey, new EditorSettingsComponent (settings.preferences), true);

    // The framework leaves the tabs out of keyboard navigation and fences the bar off
    // as a container of its own; here Tab passes through the tabs into the page and
    // on, and Return switches to the focused tab.
    auto& bar = tabs->getTabbedButtonBar();
    bar.setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (auto* tab = bar.getTabButton (i))
            tab->setWantsKeyboardFocus (true);

    // The dialog always opens on the MIDI page.
    tabs->setCurrentTabIndex (0);
    addAndMakeVisible (*tabs);

    closeButton = std::make_unique<juce::TextButton> ("close");
    closeButton->setButtonText ("Close");
    closeButton->addListener (this);
    addAndMakeVisible (*closeButton);
}

SettingComponent::~SettingComponent()
{
    // The pages go before the look they are drawn with.
    tabs.reset();
    closeButton.reset();
    setLookAndFeel (nullptr);
}

void SettingComponent::setDialog (juce::Component* window)
{
    dialog = window;
}

MidiSettingsComponent* SettingComponent::getMidiPage() const
{
    // Returns null if the page at index 0 is not a MidiSettingsComponent; the same holds for the
    // two getters below.
    return dynamic_cast<MidiSettingsComponent*> (tabs->getTabContentComponent (0));
}

AboutComponent* SettingComponent::getAboutPage() const
{
    return dynamic_cast<AboutComponent*> (tabs->getTabContentComponent (1));
}

EditorSettingsComponent* SettingComponent::getEditorPage() const
{
    return dynamic_cast<EditorSettingsComponent*> (tabs->getTabContentComponent (2));
}

void SettingComponent::buttonClicked (juce::Button* b)
{
    if (b != closeButton.get())
        return;

    // A window set through setDialog is closed by DialogHost; otherwise the DialogWindow around
    // this content leaves its modal state, in both cases with result 1.
    if (dialog != nullptr)
        DialogHost::get().closeDialog (dialog.getComponent(), 1);
    else if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (1);
}

void SettingComponent::paint (juce::Graphics& g)
{
    g.fillAll (Design::colour (*this, Design::panelColourId));
}

void SettingComponent::resized()
{
    // The tabs leave a 40-pixel strip at the bottom, where the 150-wide Close button sits centred.
    tabs->setBounds (8, 8, getWidth() - 16, getHeight() - 48);
    closeButton->setBounds (getWidth() / 2 - 75, getHeight() - 32, 150, 24);
}
