/*
 * Builds the pedalboard strip of the main panel: six miniature pedals on a stretched background
 * picture, each an image button with up to three display-only knobs and a lamp. The constructor
 * creates every widget once. panelStateChanged reacts to type or routing changes through
 * layoutBlocks, which swaps pictures via showPictures and then calls resized to move the pedals
 * and, through placeWidgets, their knobs and lamps. updateInfo and refreshLights copy values from
 * the host's controller table onto knobs and lamps, and a pedal click is passed to the host's
 * block editor.
 */
#include "ui/effects/DownBackGroundComponent.h"
#include "ui/Design.h"
#include "ui/FocusOrder.h"

#include "protocol/DynamicMidiCC.h"
#include "ui/widgets/Pictures.h"

#include <cmath>

namespace
{
using Block = EffectBlocks::Block;

// Rounds half to even, so R(222.5) gives 222 rather than 223; every pixel size in resized goes
// through it.
int R (double v)
{
    return Design::roundHalfEven (v);
}

// Knobs (top-left corners and one square size) and lamp of each miniature in the
// 1140 x 445 design space: relative to the miniature for the pedals that move with
// the routing, relative to the panel for chorus and modulation.
const EffectBlocks::FacePlaceTable miniaturePlaces {
    // delay
    { { 35, { { 34, 9 }, { 103, 9 }, { 70, 31 } }, {}, { 83, 14, 8, 8 } },
      { 35, { { 48, 32 }, { 89, 32 }, { 69, 78 } }, {}, { 78, 132, 15, 15 } },
      { 35, { { 38, 14 }, { 99, 14 }, { 69, 49 } }, {}, { 80, 107, 15, 15 } } },
    // reverb
    { { 35, { { 37, 15 }, { 98, 15 }, {} }, {}, { 79, 69, 15, 15 } },
      { 35, { { 38, 17 }, { 99, 17 }, {} }, {}, { 77, 77, 20, 20 } },
      { 40, { { 36, 20 }, { 94, 20 }, {} }, {}, { 80, 55, 15, 15 } },
      { 35, { { 38, 18 }, { 99, 18 }, {} }, {}, { 78, 76, 20, 20 } } },
    // chorus
    { { 35, { { 409, 122 }, { 441, 140 }, { 474, 122 } }, {}, { 454, 123, 10, 10 } },
      { 35, { { 411, 136 }, { 444, 136 }, { 475, 136 } }, {}, { 455, 124, 8, 8 } },
      { 35, { { 419, 177 }, { 442, 127 }, { 468, 177 } }, {}, { 447, 260, 20, 20 } } },
    // modulation
    { { 35, { { 610, 127 }, { 665, 127 }, {} }, {}, { 654, 124, 8, 8 } },
      { 40, { { 608, 134 }, { 662, 134 }, {} }, {}, { 645, 180, 20, 20 } },
      { 40, { { 602, 149 }, { 674, 149 }, {} }, {}, { 650, 153, 20, 20 } } },
    // overdrive, distortion
    { 42, { { 35, 14 }, { 93, 13 }, { 94, 61 } }, {}, { 108, 185, 20, 20 } },
    { 40, { { 31, 38 }, { 66, 12 }, { 102, 38 } }, {}, { 110, 186, 20, 20 } },
};

// Supplies the button name, accessible title and tooltip of each pedal; Block::none falls through
// to an empty name.
const char* titleOf (Block block)
{
    switch (block)
    {
        case Block::delay:
            return "Delay";
        case Block::reverb:
            return "Reverb";
        case Block::chorus:
            return "Chorus";
        case Block::modulation:
            return "Modulation";
        case Block::overdrive:
            return "Overdrive";
        case Block::distortion:
            return "Distortion";
        case Block::none:
            break;
    }

    return "";
}

// The same face serves all three states: the button is not resized to the picture, the face
// rescales with its proportions kept, hover adds an 8% white tint and a press drops opacity to
// 0.85.
void setFace (juce::ImageButton& pedal, const juce::Image& face)
{
    pedal.setImages (false, true, true, face, 1.0f, juce::Colours::transparentBlack, face, 1.0f,
                     juce::Colours::white.withAlpha (0.08f), face, 0.85f, juce::Colours::transparentBlack);
}
} // namespace

//==============================================================================
DownBackGroundComponent::DownBackGroundComponent (PanelHost& panelHost)
    : host (panelHost),
      state (panelHost.getPanelState())
{
    // The destructor removes this listener, so the state never calls back into a destroyed
    // component.
    state.addListener (this);

    background = std::make_unique<KivImageComponent> ("background");
    background->image = Pictures::get ("pedalboard.png");
    background->placement = juce::RectanglePlacement::stretchToFit;
    // Added first, so it sits behind every pedal, and it takes no clicks.
    background->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*background);

    // Fixes which block each slot of miniatures holds; i indexes both arrays, so they must have
    // the same length.
    const Block order[] = { Block::reverb, Block::delay, Block::chorus, Block::modulation, Block::overdrive, Block::distortion };

    for (size_t i = 0; i < miniatures.size(); ++i)
    {
        auto& m = miniatures[i];
        m.block = order[i];
        m.numKnobs = EffectBlocks::numKnobs (m.block);
        // Chorus and modulation stay put in resized, so their widgets are placed in panel
        // coordinates on this component. The other four pedals move with the routing and carry
        // their widgets as children.
        m.carriesItsWidgets = m.block != Block::chorus && m.block != Block::modulation;

        m.pedal = std::make_unique<juce::ImageButton> (titleOf (m.block));
        m.pedal->setTitle (titleOf (m.block));
        m.pedal->setTooltip (juce::String ("Edit the ") + juce::String (titleOf (m.block)).toLowerCase());
        m.pedal->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        m.pedal->addListener (this);
        addAndMakeVisible (*m.pedal);

        // The miniature's knobs and lamp only show values: a click goes through to the pedal.
        auto& owner = m.carriesItsWidgets ? static_cast<juce::Component&> (*m.pedal) : static_cast<juce::Component&> (*this);

        for (int k = 0; k < m.numKnobs; ++k)
        {
            auto knob = std::make_unique<KivImageRotarySlider>();
            EffectBlocks::configureKnob (*knob);
            knob->addListener (this);
            // Knobs take neither clicks nor keyboard focus, so Tab reaches only the pedals.
            knob->setInterceptsMouseClicks (false, false);
            knob->setWantsKeyboardFocus (false);
            owner.addAndMakeVisible (*knob);
            m.knobs[(size_t) k] = std::move (knob);
        }

        m.light = std::make_unique<KivImageComponent> ("light");
        m.light->placement = juce::RectanglePlacement::stretchToFit;
        m.light->setInterceptsMouseClicks (false, false);
        // Added hidden; refreshLights decides whether the lamp appears.
        owner.addChildComponent (*m.light);
    }

    // The drive pedals have one type each.
    showPictures (getMiniature (Block::overdrive), 0);
    // The drive pedals get their single picture set here, before any state notification arrives;
    // picturesShown starts at -1, so this first call always loads.
    showPictures (getMiniature (Block::distortion), 0);

    // Starting at the design size makes the first scale factors in resized exactly 1.
    setSize ((int) designWidth, (int) designHeight);
}

DownBackGroundComponent::~DownBackGroundComponent()
{
    state.removeListener (this);
}

void DownBackGroundComponent::panelStateChanged (PanelState::Aspect aspect)
{
    // The miniatures show the chain's types in the places its routings give them.
    if (aspect == PanelState::Aspect::blockTypes || aspect == PanelState::Aspect::routing)
        layoutBlocks();
}

// Linear search over the six slots. A block with no slot trips the assertion in debug builds; in
// release it falls back to the first miniature, so callers always get a reference.
DownBackGroundComponent::Miniature& DownBackGroundComponent::getMiniature (Block block)
{
    for (auto& m : miniatures)
        if (m.block == block)
            return m;

    jassertfalse;
    return miniatures.front();
}

bool DownBackGroundComponent::shimmerOn() const
{
    // A shimmerState of -1 counts as shimmer off; any other value counts as on.
    return state.shimmerState != -1;
}

bool DownBackGroundComponent::driveMiniatureUsed (Block block) const
{
    // driveLine 1, 2 and 3 use both drive pedals, 5 only the overdrive, 6 only the distortion, and
    // any other value neither. For example, d = 5 gives true for overdrive and false for
    // distortion.
    const int d = state.driveLine;
    const bool both = d == 1 || d == 2 || d == 3;
    return block == Block::overdrive ? (both || d == 5) : (both || d == 6);
}

//==============================================================================
void DownBackGroundComponent::updateInfo()
{
    // Counts calls, so getNumInfoUpdates can report how often the table was pushed to the panel.
    ++infoUpdates;
    refreshLights();

    for (auto& m : miniatures)
    {
        const int type = EffectBlocks::typeIn (state, m.block);
        // Knobs follow the current type's control order, so a type-1 delay face shows time,
        // repeat, level from left to right.
        auto controls = EffectBlocks::knobControls (m.block, type, shimmerOn());

        for (int k = 0; k < m.numKnobs; ++k)
        {
            const int control = controls[(size_t) k];
            // A knob with no control, such as every delay knob for a type outside 0-2, shows 0
            // instead of reading the table.
            EffectBlocks::showOnKnob (*m.knobs[(size_t) k],
                                      control != EffectBlocks::noControl ? EffectBlocks::valueOf (host.getTable(), control) : 0);
        }
    }
}

void DownBackGroundComponent::refreshLights()
{
    for (auto& m : miniatures)
    {
        // Lamps standing on the panel itself have no pedal to hide them with the rest.
        const bool shown = m.carriesItsWidgets || deviceWidgetsShown;
        // Lit only when the block's switch control holds a non-zero value in the table; a missing
        // row counts as off.
        m.light->setVisible (shown && EffectBlocks::isOn (host.getTable(), EffectBlocks::switchControl (m.block)));
    }
}

void DownBackGroundComponent::layoutBlocks()
{
    for (auto& m : miniatures)
    {
        const int type = EffectBlocks::typeIn (state, m.block);

        // A type without pictures of its own, such as reverb type 3 with shimmer off, keeps the
        // last pictures shown.
        if (EffectBlocks::hasPictures (m.block, type, shimmerOn()))
            showPictures (m, EffectBlocks::pictureIndex (m.block, type));
    }

    // Drive pedal visibility is changed only while device widgets are shown, so a hidden board
    // stays hidden; setDeviceWidgetsVisible applies it again when the board returns.
    if (deviceWidgetsShown)
        for (auto block : { Block::overdrive, Block::distortion })
            getMiniature (block).pedal->setVisible (driveMiniatureUsed (block));

    // Pedal bounds depend on fxLine and driveLine, and widget places depend on the new types, so a
    // relayout follows every picture change.
    resized();
}

void DownBackGroundComponent::showPictures (Miniature& m, int type)
{
    // Skips loading pictures when that type's set is already up.
    if (m.picturesShown == type)
        return;

    m.picturesShown = type;
    setFace (*m.pedal, Pictures::get (EffectBlocks::pictureName ("face", m.block, type)));

    const auto strip = Pictures::get (EffectBlocks::pictureName ("knob", m.block, type));
    for (int k = 0; k < m.numKnobs; ++k)
    {
        // Each knob gets its own Image object holding the strip.
        m.knobs[(size_t) k]->stripImage = std::make_unique<juce::Image> (strip);
        m.knobs[(size_t) k]->repaint();
    }

    m.light->image = Pictures::get (EffectBlocks::pictureName ("led", m.block, type));
    m.light->repaint();
}

void DownBackGroundComponent::setDeviceWidgetsVisible (bool shouldBeVisible)
{
    deviceWidgetsShown = shouldBeVisible;

    // Touches direct children only. Widgets carried by a pedal hide with it, while chorus and
    // modulation widgets are children of this component and are set here.
    for (auto* child : getChildren())
        if (child != background.get())
            child->setVisible (shouldBeVisible);

    // Showing everything would reveal unused drive pedals, so their visibility is computed again
    // from driveLine.
    if (shouldBeVisible)
        for (auto block : { Block::overdrive, Block::distortion })
            getMiniature (block).pedal->setVisible (driveMiniatureUsed (block));

    // The loop above showed every panel lamp whatever its switch, so lamp visibility is computed
    // again from the table.
    refreshLights();
}

//==============================================================================
void DownBackGroundComponent::buttonClicked (juce::Button* b)
{
    for (auto& m : miniatures)
    {
        // Matches the clicked button to its miniature and opens the block editor on that block.
        if (b == m.pedal.get() && m.block != Block::none)
        {
            host.editBlock (m.block);
            return;
        }
    }
}

void DownBackGroundComponent::paint (juce::Graphics& g)
{
    g.fillAll (Design::colour (*this, Design::shadeColourId));
}

void DownBackGroundComponent::resized()
{
    const double W = getWidth(), H = getHeight();
    // Scale from design space to the current size, used by placeWidgets; at the design size both
    // are 1.
    const float sx = (float) (W / designWidth), sy = (float) (H / designHeight);

    background->setBounds (getLocalBounds());

    // At 1140 x 445 this gives a pedal 171 wide and 222 high (0.4989 x 445 = 222.01).
    const int width = R (0.15 * W), height = R (0.4989 * H);
    const int h = R (0.5 * H);
    // With H = 445, h = R(222.5) = 222 and chainTop = 222 - 111 = 111; middleTop also comes out at
    // 222 - 111 = 111.
    const int chainTop = h - h / 2;
    const int middleTop = R (0.5 * H) - height / 2;

    // Centres a pedal on a fraction of the width: delay at 0.1017 of 1140 gives R(115.9) = 116, so
    // its left edge is 116 - 85 = 31.
    auto place = [&] (Block block, double centreX, int top) {
        getMiniature (block).pedal->setBounds (R (centreX * W) - R (0.15 * W) / 2, top, width, height);
    };
    // Parks a pedal at the top-left corner when the routing gives it no place.
    auto corner = [&] (Block block) { getMiniature (block).pedal->setBounds (0, 0, width, height); };

    place (Block::chorus, 0.4013, middleTop);
    place (Block::modulation, 0.575, middleTop);

    const int fx = state.fxLine;
    // fxLine 0 and 2 put delay before reverb, 1 swaps them, and any other value parks both.
    if (fx == 0 || fx == 2)
    {
        place (Block::delay, 0.1017, chainTop);
        place (Block::reverb, 0.2483, chainTop);
    }
    else if (fx == 1)
    {
        place (Block::delay, 0.2483, chainTop);
        place (Block::reverb, 0.1017, chainTop);
    }
    else
    {
        corner (Block::delay);
        corner (Block::reverb);
    }

    const int d = state.driveLine;
    if (d == 1 || d == 3)
    {
        place (Block::distortion, 0.7483, chainTop);
        place (Block::overdrive, 0.9017, chainTop);
    }
    else if (d == 2)
    {
        place (Block::distortion, 0.9017, chainTop);
        place (Block::overdrive, 0.7483, chainTop);
    }
    else if (d == 5 || d == 6)
    {
        place (Block::distortion, 0.825, chainTop);
        place (Block::overdrive, 0.825, chainTop);
    }
    else
    {
        corner (Block::distortion);
        corner (Block::overdrive);
    }

    // Pedals go to the focus helper in the order of the miniatures array.
    std::vector<juce::Component*> pedals;

    for (auto& m : miniatures)
    {
        placeWidgets (m, sx, sy);
        pedals.push_back (m.pedal.get());
    }

    // The pedals stand in one row; Tab walks it as it reads.
    FocusOrder::leftToRight (pedals, 1);
}

void DownBackGroundComponent::placeWidgets (Miniature& m, float sx, float sy)
{
    // Drive pedals always map to picture index 0; the other blocks use their type as set.
    int type = EffectBlocks::pictureIndex (m.block, EffectBlocks::typeIn (state, m.block));

    // A type without a place of its own leaves the knobs and lamp where they were.
    if (m.block == Block::reverb && type == 3 && ! shimmerOn())
        type = -1;

    // find returns nullptr for a type outside the block's table, such as -1 or a delay type above
    // 2, and then nothing moves.
    const auto* places = miniaturePlaces.find (m.block, type);
    if (places == nullptr)
        return;

    // Design coordinates are scaled and truncated: with sx = 0.5 a knob at x 35 lands at 17. The
    // knob size scales by sx for width and by sy for height, so knobs stay square only when the
    // two match.
    auto x = [sx] (int v) { return (int) ((float) v * sx); };
    auto y = [sy] (int v) { return (int) ((float) v * sy); };

    for (int k = 0; k < m.numKnobs; ++k)
        m.knobs[(size_t) k]->setBounds (x (places->knobs[k].x), y (places->knobs[k].y), x (places->knobSize),
                                        y (places->knobSize));

    // The lamp rectangle scales the same way, relative to the pedal or to the panel depending on
    // carriesItsWidgets.
    m.light->setBounds (x (places->light.getX()), y (places->light.getY()), x (places->light.getWidth()),
                        y (places->light.getHeight()));
}
