#pragma once

#include "ui/effects/EffectBlocks.h"
#include "ui/Design.h"
#include "ui/effects/PanelHost.h"
#include "ui/widgets/KivImageComponent.h"
#include "ui/widgets/KivImageRotarySlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>


/**
    The lower part of the main panel: the pedalboard with a miniature of every effect
    block of the current sound, in the order of its signal chain. Miniatures show the
    table's values and never send anything; a click on one opens the effect editor on
    that block.

    The knobs and lamps of the delay, reverb and drive miniatures are children of their
    miniature, so they travel with it when the routing reorders the chain; the chorus
    and modulation miniatures never move and theirs sit on the panel.
*/
class DownBackGroundComponent : public juce::Component,
                                public KivImageRotarySlider::Listener,
                                public juce::Button::Listener,
                                private PanelState::Listener
{
public:
    using Block = EffectBlocks::Block;

    explicit DownBackGroundComponent (PanelHost& host);
    ~DownBackGroundComponent() override;

    /** Every lamp and knob from the controller table. */
    void updateInfo();

    /** Pictures for the main panel's current effect types, the drive miniatures its
        drive routing uses, and the places its routings give them. */
    void layoutBlocks();

    /** Shows or hides everything but the pedalboard picture. */
    void setDeviceWidgetsVisible (bool shouldBeVisible);

    void buttonClicked (juce::Button*) override;
    void imageRotarySliderValueChanged (KivImageRotarySlider*) override {}
    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumInfoUpdates() const noexcept { return infoUpdates; }

    /** One miniature pedal with its knobs and lamp. */
    struct Miniature
    {
        Block block = Block::none;
        std::unique_ptr<juce::ImageButton> pedal;
        std::array<std::unique_ptr<KivImageRotarySlider>, 3> knobs;
        int numKnobs = 0;
        std::unique_ptr<KivImageComponent> light;
        bool carriesItsWidgets = true; // knobs and lamp are the pedal's children
        int picturesShown = -1;        // the type whose pictures are up, -1 for none yet
    };

    Miniature& getMiniature (Block);

    PanelHost& host;
    PanelState& state;
    // The lower panel is the design width across and 445 high.
    float designWidth = (float) Design::width, designHeight = 445.0f;
    std::unique_ptr<KivImageComponent> background;

private:
    void panelStateChanged (PanelState::Aspect) override;
    bool shimmerOn() const;
    void showPictures (Miniature&, int type);
    void placeWidgets (Miniature&, float sx, float sy);
    void refreshLights();
    bool driveMiniatureUsed (Block) const;

    // Reverb, delay, chorus, modulation, overdrive, distortion.
    std::array<Miniature, 6> miniatures;
    bool deviceWidgetsShown = true;
    int infoUpdates = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownBackGroundComponent)
};
