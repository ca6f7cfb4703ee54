/*
 * A full-panel overlay for editing one effect block. show() marks which block is open, loads that
 * type's face, knob strip and lamp pictures along with its entry in the place table, and resized()
 * scales those design-space places to the component's size. Knob turns and footswitch clicks map
 * to a control number, are sent through the host's table, are recorded for undo and then refresh
 * the lower panel. updateSliderValue and updateLight work the other way, from the table to the
 * widgets. The static faceWithKnobs composes a still picture from the same tables.
 */
#include "ui/effects/BoxParameterEditComponent.h"
#include "ui/Design.h"

#include "protocol/DynamicMidiCC.h"
#include "ui/widgets/Pictures.h"

namespace
{
using Block = EffectBlocks::Block;

// Where each face prints its knobs (centres), footswitch and lamp once it is
// centred in the 1140 x 680 design space (the faces are drawn to match).
const EffectBlocks::FacePlaceTable editorPlaces {
    // delay
    { { 58, { { 513, 194 }, { 633, 194 }, { 575, 230 } }, { 480, 379, 180, 120 }, { 566, 170, 13, 13 } },
      { 60, { { 538, 237 }, { 605, 237 }, { 572, 313 } }, { 534, 421, 65, 65 }, { 557, 372, 28, 28 } },
      { 60, { { 521, 209 }, { 621, 209 }, { 571, 267 } }, { 537, 412, 65, 65 }, { 559, 329, 30, 30 } } },
    // reverb
    { { 60, { { 518, 209 }, { 619, 209 }, {} }, { 537, 412, 65, 65 }, { 559, 268, 28, 29 } },
      { 60, { { 519, 213 }, { 620, 213 }, {} }, { 537, 412, 65, 65 }, { 559, 282, 28, 29 } },
      { 68, { { 524, 222 }, { 617, 222 }, {} }, { 537, 412, 65, 65 }, { 559, 245, 30, 29 } },
      { 60, { { 520, 210 }, { 620, 210 }, {} }, { 537, 409, 65, 65 }, { 561, 281, 28, 29 } } },
    // chorus
    { { 60, { { 518, 202 }, { 572, 232 }, { 628, 202 } }, { 480, 387, 184, 120 }, { 563, 173, 17, 17 } },
      { 48, { { 513, 214 }, { 572, 214 }, { 628, 214 } }, { 480, 378, 184, 120 }, { 566, 167, 12, 13 } },
      { 50, { { 534, 293 }, { 572, 209 }, { 612, 293 } }, { 542, 445, 55, 55 }, { 555, 400, 30, 30 } } },
    // modulation
    { { 60, { { 523, 203 }, { 620, 203 }, {} }, { 480, 378, 184, 120 }, { 566, 166, 13, 13 } },
      { 75, { { 522, 222 }, { 614, 222 }, {} }, { 539, 388, 55, 55 }, { 552, 264, 32, 33 } },
      { 80, { { 503, 234 }, { 646, 234 }, {} }, { 541, 436, 65, 65 }, { 559, 202, 34, 34 } } },
    // overdrive, distortion
    { 70, { { 522, 213 }, { 619, 213 }, { 620, 292 } }, { 540, 441, 60, 60 }, { 609, 462, 32, 32 } },
    { 66, { { 513, 252 }, { 570, 207 }, { 631, 250 } }, { 542, 450, 60, 60 }, { 610, 462, 39, 41 } },
};
} // namespace

//==============================================================================
juce::Image BoxParameterEditComponent::faceWithKnobs (Block block, int type)
{
    // The shimmer flag is passed as true here, whereas show() passes the host's current shimmer
    // state.
    if (! EffectBlocks::hasPictures (block, type, true))
        return {};

    const int index = EffectBlocks::pictureIndex (block, type);
    const auto face = Pictures::get (EffectBlocks::pictureName ("face", block, index));
    const auto* places = editorPlaces.find (block, index);

    // With no place entry, the bare face is returned with no knobs drawn on it.
    if (! face.isValid() || places == nullptr)
        return face;

    // This slider is never added to a component; it is used only for its paint().
    KivImageRotarySlider knob;
    EffectBlocks::configureKnob (knob);
    knob.stripImage = std::make_unique<juce::Image> (Pictures::get (EffectBlocks::pictureName ("knob", block, index)));
    knob.setSize (places->knobSize, places->knobSize);
    knob.setSliderValue (50.0f, false);

    // The faces are laid out centred in the design space.
    const juce::Point<int> origin ((Design::width - face.getWidth()) / 2, (Design::height - face.getHeight()) / 2);

    // The image starts cleared to transparent and has the face's size, so knobs are drawn in
    // face-local coordinates.
    juce::Image composed (juce::Image::ARGB, face.getWidth(), face.getHeight(), true);
    juce::Graphics g (composed);
    g.drawImageAt (face, 0, 0);

    for (int i = 0; i < EffectBlocks::numKnobs (block); ++i)
    {
        // Places are given for a face centred in the design space, so subtracting the face's
        // offset makes them face-local. For example, a face 180 wide sits at x = (1140 - 180) / 2
        // = 480, so a knob centre at 513 lands at 33.
        const auto centre = places->knobs[i] - origin;
        juce::Graphics::ScopedSaveState state (g);
        // Moving the origin to the knob's top-left corner makes paint() fill a knobSize square
        // around the centre; the saved state restores the origin for the next knob.
        g.setOrigin (centre.x - places->knobSize / 2, centre.y - places->knobSize / 2);
        knob.paint (g);
    }

    return composed;
}

BoxParameterEditComponent::Footswitch::Footswitch()
{
    setTitle ("Footswitch");
    setTooltip ("Switch the effect on or off");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void BoxParameterEditComponent::Footswitch::paintButton (juce::Graphics&, bool, bool)
{
    // The pedal's own footswitch is printed on the face beneath.
}

//==============================================================================
BoxParameterEditComponent::BoxParameterEditComponent (PanelHost& panelHost)
    : host (panelHost)
{
    // Needed so that the grabKeyboardFocus call in show() can take the focus.
    setWantsKeyboardFocus (true);

    face = std::make_unique<KivImageComponent> ("face");
    face->placement = juce::RectanglePlacement::stretchToFit;
    addAndMakeVisible (*face);

    int n = 0;
    // The knobs start hidden; show() makes visible only the ones the block uses. Their titles read
    // "Knob 1" to "Knob 3".
    for (auto* k : { &knob1, &knob2, &knob3 })
    {
        *k = std::make_unique<KivImageRotarySlider>();
        EffectBlocks::configureKnob (**k);
        (*k)->setTitle ("Knob " + juce::String (++n));
        (*k)->addListener (this);
        addChildComponent (**k);
    }

    footswitch = std::make_unique<Footswitch>();
    footswitch->addListener (this);
    addAndMakeVisible (*footswitch);

    light = std::make_unique<KivImageComponent> ("light");
    light->placement = juce::RectanglePlacement::stretchToFit;
    // The lamp ignores the mouse, so presses pass through to whatever lies beneath it.
    light->setInterceptsMouseClicks (false, false);
    addChildComponent (*light);

    // The component starts at design size, which is the base resized() scales from.
    setSize ((int) designWidth, (int) designHeight);

    // It stays hidden until a show call.
    setVisible (false);
}

BoxParameterEditComponent::~BoxParameterEditComponent() = default;

BoxParameterEditComponent::Block BoxParameterEditComponent::getShownBlock() const noexcept
{
    // show() clears every marker and sets at most one, so this reads back the block it opened;
    // with no marker set the result is none.
    if (delayType != -1)
        return Block::delay;
    if (reverbType != -1)
        return Block::reverb;
    if (chorusType != -1)
        return Block::chorus;
    if (modType != -1)
        return Block::modulation;
    if (showingOD)
        return Block::overdrive;
    if (showingDIST)
        return Block::distortion;
    return Block::none;
}

bool BoxParameterEditComponent::shimmerOn() const
{
    // Any shimmer state other than -1 counts as on.
    return host.getPanelState().shimmerState != -1;
}

//==============================================================================
void BoxParameterEditComponent::showDelayType (int type) { show (Block::delay, type); }
void BoxParameterEditComponent::showReverbType (int type) { show (Block::reverb, type); }
void BoxParameterEditComponent::showChorusType (int type) { show (Block::chorus, type); }
void BoxParameterEditComponent::showModType (int type) { show (Block::modulation, type); }
void BoxParameterEditComponent::showOD() { show (Block::overdrive, 0); }
void BoxParameterEditComponent::showDIST() { show (Block::distortion, 0); }

void BoxParameterEditComponent::show (Block block, int type)
{
    // Clearing every marker first keeps getShownBlock unambiguous when switching from one block to
    // another.
    delayType = reverbType = chorusType = modType = -1;
    showingOD = showingDIST = false;
    faceWidth = faceHeight = 0.0f;

    // Remembered so that keyboard focus is grabbed only on opening, not on every type change while
    // already visible.
    const bool wasVisible = isVisible();
    setVisible (true);

    const int used = EffectBlocks::numKnobs (block);
    // Unused knobs are hidden rather than removed, so resized() can still place all three.
    for (int i = 0; i < 3; ++i)
        knobs()[(size_t) i]->setVisible (i < used);

    switch (block)
    {
        case Block::delay:
            delayType = type;
            break;
        case Block::reverb:
            reverbType = type;
            break;
        case Block::chorus:
            chorusType = type;
            break;
        case Block::modulation:
            modType = type;
            break;
        case Block::overdrive:
            showingOD = true;
            break;
        case Block::distortion:
            showingDIST = true;
            break;
        case Block::none:
            break;
    }

    // A type the unit reports but that has no pedal of its own leaves the last one up.
    if (EffectBlocks::hasPictures (block, type, shimmerOn()))
    {
        const int index = EffectBlocks::pictureIndex (block, type);
        const auto strip = Pictures::get (EffectBlocks::pictureName ("knob", block, index));

        for (int i = 0; i < used; ++i)
            knobs()[(size_t) i]->stripImage = std::make_unique<juce::Image> (strip);

        face->image = Pictures::get (EffectBlocks::pictureName ("face", block, index));
        light->image = Pictures::get (EffectBlocks::pictureName ("led", block, index));
        face->repaint();
        light->repaint();
        // The geometry changes only together with the pictures; find() may return null, and then
        // resized() lays out the face alone.
        geometry = editorPlaces.find (block, index);
    }

    // The size is read after the branch so that a type without pictures keeps the size of the face
    // already shown.
    faceWidth = (float) face->image.getWidth();
    faceHeight = (float) face->image.getHeight();

    // Called directly because the component's size has not changed, so nothing else would lay out
    // the new face.
    updateLight();
    resized();

    // Escape closes it and Tab walks its controls without a mouse.
    if (! wasVisible && isShowing())
        grabKeyboardFocus();
}

//==============================================================================
int BoxParameterEditComponent::controlOfKnob (const KivImageRotarySlider* knob) const
{
    const auto block = getShownBlock();

    // Only delay passes its type; every other block looks up its controls with type 0, and
    // reverb's controls vary only with the shimmer state.
    int type = 0;
    if (block == Block::delay)
        type = delayType;

    const auto controls = EffectBlocks::knobControls (block, type, shimmerOn());

    for (int i = 0; i < EffectBlocks::numKnobs (block); ++i)
        if (knobs()[(size_t) i] == knob)
            return controls[(size_t) i];

    return EffectBlocks::noControl;
}

void BoxParameterEditComponent::imageRotarySliderValueChanged (KivImageRotarySlider* knob)
{
    const int control = controlOfKnob (knob);

    if (control != EffectBlocks::noControl)
    {
        // The old value is read before sending so the undo step can restore it; turns groups the
        // sends between press and release into one step.
        const int before = EffectBlocks::valueOf (host.getTable(), control);
        const int after = EffectBlocks::byteOfKnob (knob->value);
        EffectBlocks::sendControl (host.getTable(), control, after);
        turns.sent (*knob, { control, before }, { control, after });
    }

    // The lower panel is refreshed even when the knob has no control.
    refreshLowerPanel();
}

void BoxParameterEditComponent::imageRotarySliderTurnStarted (KivImageRotarySlider* knob)
{
    turns.started (*knob);
}

void BoxParameterEditComponent::imageRotarySliderTurnEnded (KivImageRotarySlider* knob)
{
    turns.ended (*knob);
}

void BoxParameterEditComponent::buttonClicked (juce::Button* b)
{
    if (b != footswitch.get())
        return;

    const int control = EffectBlocks::switchControl (getShownBlock());

    if (control != EffectBlocks::noControl)
    {
        const int before = EffectBlocks::valueOf (host.getTable(), control);
        // A toggle: a switch that is on is sent 0, one that is off is sent 127, and the lamp
        // follows at once without waiting for updateLight.
        const int newValue = EffectBlocks::isOn (host.getTable(), control) ? 0 : 127;
        EffectBlocks::sendControl (host.getTable(), control, newValue);
        light->setVisible (newValue == 127);
        // Each click is its own undo step, unlike knob turns, which are grouped by the turns
        // helper.
        ParameterUndo::recordControlEdit (host, { { control, before } }, { { control, newValue } });
    }

    refreshLowerPanel();
}

void BoxParameterEditComponent::refreshLowerPanel()
{
    host.refreshLowerPanel();
}

void BoxParameterEditComponent::updateSliderValue()
{
    for (auto* knob : knobs())
    {
        if (! knob->isVisible())
            continue;

        // The knob shows the table's value only; showOnKnob sends nothing.
        const int control = controlOfKnob (knob);

        if (control != EffectBlocks::noControl)
            EffectBlocks::showOnKnob (*knob, EffectBlocks::valueOf (host.getTable(), control));
        else if (getShownBlock() == Block::delay)
            EffectBlocks::showOnKnob (*knob, 0); // a delay type without controls reads nothing
    }
}

void BoxParameterEditComponent::updateLight()
{
    const int control = EffectBlocks::switchControl (getShownBlock());

    // A block with no switch control leaves the lamp as it was.
    if (control != EffectBlocks::noControl)
        light->setVisible (EffectBlocks::isOn (host.getTable(), control));
}

//==============================================================================
void BoxParameterEditComponent::mouseDown (const juce::MouseEvent&)
{
    // Only presses on the dimmed surround land here: the face and the controls take their own.
    setVisible (false);
}

bool BoxParameterEditComponent::keyPressed (const juce::KeyPress& key)
{
    // The helper gets all three knobs and the footswitch, including knobs hidden for this block.
    return keys.keyPressed (key, { knob1.get(), knob2.get(), knob3.get(), footswitch.get() });
}

void BoxParameterEditComponent::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children so the focus ring sits on top of them.
    keys.paintRing (g);
}

void BoxParameterEditComponent::paint (juce::Graphics& g)
{
    g.fillAll (Design::colour (*this, Design::shadeColourId));
}

void BoxParameterEditComponent::resized()
{
    // Scale factors from the design space; for example, a component 570 x 340 in size gives 0.5 on
    // both axes.
    const float sx = (float) getWidth() / designWidth;
    const float sy = (float) getHeight() / designHeight;

    // The face is centred at its scaled picture size.
    const int fw = (int) (faceWidth * sx), fh = (int) (faceHeight * sy);
    face->setBounds (getWidth() / 2 - fw / 2, getHeight() / 2 - fh / 2, fw, fh);

    // Until a face with a place entry has been shown, only the face is laid out.
    if (geometry == nullptr)
        return;

    auto scaled = [sx, sy] (juce::Rectangle<int> r) {
        return juce::Rectangle<int> ((int) ((float) r.getX() * sx), (int) ((float) r.getY() * sy),
                                     (int) ((float) r.getWidth() * sx), (int) ((float) r.getHeight() * sy));
    };

    const int kw = (int) ((float) geometry->knobSize * sx), kh = (int) ((float) geometry->knobSize * sy);

    // All three knobs are placed, hidden ones too; an unused place such as reverb's empty third
    // entry puts that knob at the top-left corner, where it stays hidden.
    for (int i = 0; i < 3; ++i)
    {
        const auto c = geometry->knobs[i];
        // For example, a centre x of 513 with sx 0.5 and knobSize 58 gives kw 29 and x = 256 - 14
        // = 242.
        knobs()[(size_t) i]->setBounds ((int) ((float) c.x * sx) - kw / 2, (int) ((float) c.y * sy) - kh / 2, kw, kh);
    }

    // The footswitch and lamp rectangles scale each edge independently, with truncation.
    footswitch->setBounds (scaled (geometry->footswitch));
    light->setBounds (scaled (geometry->light));
}
