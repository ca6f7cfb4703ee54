#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

class DynamicMidiCC;
class KivImageRotarySlider;
class PanelState;

/**
    What the effect editor, the lower panel and the sub-menu share: which control of
    the unit each knob and footswitch of a block stands for, the pictures of each
    effect type, and the one way a value reaches the unit and the controller table.

    Controls are named by their identity (`controlId`, the factory controller number).
    The user may move a control to another controller number; what goes out on the
    wire is always the number the table assigns now, and the value lives in that
    control's own row, so a reassignment never separates the two.
*/
namespace EffectBlocks
{
enum class Block
{
    none,
    delay,
    reverb,
    chorus,
    modulation,
    overdrive,
    distortion
};

/** The controls of the unit that this editor knows by identity. */
namespace Control
{
    constexpr int delayEnable = 28, delayLevel = 82, delayTime = 30, delayRepeat = 31;
    constexpr int reverbEnable = 36, reverbDecay = 86, reverbLevel = 87;
    constexpr int chorusEnable = 57, chorusRate = 53, chorusDepth = 54, chorusLevel = 55;
    constexpr int modEnable = 56, modRate = 51, modDepth = 52;
    constexpr int odEnable = 111, odDrive = 13, odTone = 14, odLevel = 15;
    constexpr int distEnable = 84, distGain = 21, distTone = 17, distLevel = 10;
    constexpr int cabMode = 71, boostLevel = 103, boostPvb = 104;
} // namespace Control

/** No control: a knob the block does not use. */
constexpr int noControl = -1;

/** How many knobs the block's pedal has (2 or 3; 0 for none). */
int numKnobs (Block);

/** The controls of knobs 1-3 for the block and type, noControl where a knob has none.
    The delay's order depends on its type (and a delay type outside 0-2 has no
    controls); the reverb's two knobs swap while the unit has shimmer switched on. */
std::array<int, 3> knobControls (Block, int type, bool shimmerOn);

/** The on/off control that the block's footswitch and light stand for. */
int switchControl (Block);

/** Whether the type has pictures of its own (reverb type 3 only while shimmer is on). */
bool hasPictures (Block, int type, bool shimmerOn);

/** The picture of one kind ("face", "knob", "led") of a block's type, e.g. "face_delay_2.png". */
juce::String pictureName (const char* kind, Block, int type);

/** Pictures for the block as the type member stands; overdrive and distortion have one type. */
int pictureIndex (Block, int type);

/** The block's type as the current sound sets it; 0 for overdrive and distortion. */
int typeIn (const PanelState&, Block);

/** Where a face prints its controls in the design space of the view that shows it:
    one square knob size, up to three knob points, the footswitch and the lamp. The
    effect editor's table gives knob centres, the lower panel's miniatures top-left
    corners and no footswitch. */
struct FacePlaces
{
    int knobSize;
    juce::Point<int> knobs[3];
    juce::Rectangle<int> footswitch;
    juce::Rectangle<int> light;
};

/** The places of every picture type of every block, as one view draws them. */
struct FacePlaceTable
{
    FacePlaces delay[3], reverb[4], chorus[3], modulation[3], overdrive, distortion;

    /** The places of a block's picture type (see pictureIndex); nullptr for one it lacks. */
    const FacePlaces* find (Block, int type) const;
};

// The controller table ---------------------------------------------------------------

/** The control's live value, 0 when the table has no such control. */
int valueOf (const DynamicMidiCC&, int controlId);

/** Whether the control's row holds a non-zero value (a missing row counts as off). */
bool isOn (const DynamicMidiCC&, int controlId);

/** Queues the control change on the number the table assigns to the control (its own
    number when the table lacks it) and stores the value in the control's row, or
    `storedValue` where the table keeps the control on a scale of its own. */
void sendControl (DynamicMidiCC&, int controlId, int value, int storedValue = -1);

/** A knob's 0-100 position as the unit's 0-127 value (truncated). */
int byteOfKnob (float knobValue);

/** A 0-127 value as a 0-100 knob position, in floating point. */
float knobOfByte (int byte);

/** Shows a table value on a knob without telling its listeners; leaves a knob that
    already shows that position alone, so a burst repaints only what moved. */
void showOnKnob (KivImageRotarySlider&, int byte);

/** Gives a knob the configuration every panel uses: 0-100 in steps of 1 unless told
    otherwise, frames 30-330 degrees, travel 210-510 degrees, film strip. */
void configureKnob (KivImageRotarySlider&, double end = 100.0, double interval = 1.0);
} // namespace EffectBlocks
