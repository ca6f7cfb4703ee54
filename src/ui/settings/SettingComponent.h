#pragma once

#include "ui/settings/SettingsLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

struct SettingData;
class MidiSettingsComponent;
class AboutComponent;
class EditorSettingsComponent;

/**
    The settings dialog: a "MIDI" page for choosing the ports by hand, an "About"
    page and an "Editor" page (how the knobs turn), with a "Close" button under
    them. Every choice takes effect at once; only the editor's own are remembered.
*/
class SettingComponent : public juce::Component,
                         public juce::ModalComponentManager::Callback,
                         public juce::Button::Listener
{
public:
    explicit SettingComponent (SettingData& settings);
    ~SettingComponent() override;

    /** The window this content was launched in; "Close" ends it. */
    void setDialog (juce::Component* window);

    void modalStateFinished (int) override {}
    void buttonClicked (juce::Button*) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    MidiSettingsComponent* getMidiPage() const;
    AboutComponent* getAboutPage() const;
    EditorSettingsComponent* getEditorPage() const;

    SettingData& settings;
    SettingsLookAndFeel lookAndFeel;
    std::unique_ptr<juce::TabbedComponent> tabs;
    std::unique_ptr<juce::TextButton> closeButton;

private:
    juce::Component::SafePointer<juce::Component> dialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingComponent)
};
