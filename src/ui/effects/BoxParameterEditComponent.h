#pragma once

#include "ui/effects/EffectBlocks.h"
#include "ui/Design.h"
#include "ui/effects/OverlayKeys.h"
#include "ui/effects/ParameterUndo.h"
#include "ui/widgets/KivImageComponent.h"
#include "ui/widgets/KivImageRotarySlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>


/**
    The close-up editor of one effect block: an overlay over the whole main panel with
    the block's pedal in the middle, its knobs over the printed ones, its lamp and an
    invisible footswitch. Every turn and press goes to the unit at once as a control
    change and into the controller table; the lower panel then redraws from the table.
    Each turn (press to release) and each footswitch click is one step of the main
    panel's undo history.

    Created hidden by the main panel, which it reads the shimmer state from and whose
    lower panel it refreshes; without a main panel the reverb knobs do nothing (their
    controls depend on the shimmer state) and nothing is refreshed. Message thread only.
*/
class BoxParameterEditComponent : public juce::Component,
                                  public KivImageRotarySlider::Listener,
                                  public juce::Button::Listener
{
public:
    using Block = EffectBlocks::Block;

    explicit BoxParameterEditComponent (PanelHost& host);
    ~BoxParameterEditComponent() override;

    /** Open on a block at a type (0 for overdrive and distortion, which have one). A
        type without pictures keeps the pictures and places shown before. */
    void show (Block block, int type);
    void showDelayType (int type);
    void showReverbType (int type);
    void showChorusType (int type);
    void showModType (int type);
    void showOD();
    void showDIST();

    /** The visible knobs from the table; sends nothing. */
    void updateSliderValue();
    /** The lamp from the table. */
    void updateLight();

    Block getShownBlock() const noexcept;

    /** The control the knob stands for on the shown block, or EffectBlocks::noControl. */
    int controlOfKnob (const KivImageRotarySlider*) const;

    void imageRotarySliderValueChanged (KivImageRotarySlider*) override;
    void imageRotarySliderTurnStarted (KivImageRotarySlider*) override;
    void imageRotarySliderTurnEnded (KivImageRotarySlider*) override;
    void buttonClicked (juce::Button*) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** The invisible footswitch: draws nothing but a ring while it has keyboard focus. */
    class Footswitch : public juce::TextButton
    {
    public:
        Footswitch();
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    int delayType = -1, reverbType = -1, chorusType = -1, modType = -1;
    bool showingOD = false, showingDIST = false;
    float designWidth = (float) Design::width, designHeight = (float) Design::height;
    float faceWidth = 0.0f, faceHeight = 0.0f;
    PanelHost& host;

    std::unique_ptr<KivImageRotarySlider> knob1, knob2, knob3;
    std::unique_ptr<KivImageComponent> face;
    std::unique_ptr<Footswitch> footswitch;
    std::unique_ptr<KivImageComponent> light;

    /** The type's face with its knobs drawn in at a middle position, for pictures of the
        pedal elsewhere (the sub-menu's reverb choices); null for a type without pictures. */
    static juce::Image faceWithKnobs (Block, int type);

    /** The places of the knobs, footswitch and lamp for one face, in the 1140 x 680 design space. */
private:
    bool shimmerOn() const;
    void refreshLowerPanel();
    std::array<KivImageRotarySlider*, 3> knobs() const { return { knob1.get(), knob2.get(), knob3.get() }; }

    const EffectBlocks::FacePlaces* geometry = nullptr;
    OverlayKeys keys { *this };
    ParameterUndo::KnobTurns turns { host };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoxParameterEditComponent)
};
