/*
 * Maps each effect block to its knobs' controls, its switch control, its picture files and its
 * places on a face, and moves values between the controller table, the unit and the knobs. The
 * lookups are plain switches on Block and type. valueOf and sendControl find a control's row by
 * its identity, and the knob helpers convert between the 0-127 table scale and the 0-100 knob
 * scale.
 */
#include "ui/effects/EffectBlocks.h"

#include "protocol/DynamicMidiCC.h"
#include "ui/state/PanelState.h"
#include "ui/widgets/KivImageRotarySlider.h"

#include "transport/Transport.h"

namespace EffectBlocks
{
int numKnobs (Block block)
{
    // Block::none gets 0, which leaves every loop over knobs empty.
    switch (block)
    {
        case Block::reverb:
        case Block::modulation:
            return 2;
        case Block::delay:
        case Block::chorus:
        case Block::overdrive:
        case Block::distortion:
            return 3;
        case Block::none:
            break;
    }

    return 0;
}

std::array<int, 3> knobControls (Block block, int type, bool shimmerOn)
{
    using namespace Control;

    switch (block)
    {
        case Block::delay:
            // Each delay face prints its knobs in its own order.
            switch (type)
            {
                case 0:
                    return { delayRepeat, delayLevel, delayTime };
                case 1:
                    return { delayTime, delayRepeat, delayLevel };
                case 2:
                    return { delayRepeat, delayTime, delayLevel };
                default:
                    // Any other delay type leaves every knob without a control, and callers then
                    // show 0.
                    return { noControl, noControl, noControl };
            }

        case Block::reverb:
            // With shimmer on the unit treats the left knob as the mix (level).
            return shimmerOn ? std::array<int, 3> { reverbLevel, reverbDecay, noControl }
                             : std::array<int, 3> { reverbDecay, reverbLevel, noControl };

        case Block::chorus:
            return { chorusLevel, chorusRate, chorusDepth };
        case Block::modulation:
            return { modRate, modDepth, noControl };
        case Block::overdrive:
            return { odLevel, odDrive, odTone };
        case Block::distortion:
            return { distGain, distTone, distLevel };
        case Block::none:
            break;
    }

    return { noControl, noControl, noControl };
}

int switchControl (Block block)
{
    using namespace Control;

    switch (block)
    {
        case Block::delay:
            return delayEnable;
        case Block::reverb:
            return reverbEnable;
        case Block::chorus:
            return chorusEnable;
        case Block::modulation:
            return modEnable;
        case Block::overdrive:
            return odEnable;
        case Block::distortion:
            return distEnable;
        case Block::none:
            break;
    }

    return noControl;
}

bool hasPictures (Block block, int type, bool shimmerOn)
{
    // Drive blocks always have pictures because they have one type. Reverb type 3 counts only with
    // shimmer on, so with shimmer off the previous reverb pictures stay up.
    switch (block)
    {
        case Block::delay:
        case Block::chorus:
        case Block::modulation:
            return type >= 0 && type <= 2;
        case Block::reverb:
            return (type >= 0 && type <= 2) || (type == 3 && shimmerOn);
        case Block::overdrive:
        case Block::distortion:
            return true;
        case Block::none:
            break;
    }

    return false;
}

juce::String pictureName (const char* kind, Block block, int type)
{
    juce::String stem;

    // For example, ("knob", reverb, 2) gives knob_reverb_2.png and ("face", overdrive, any type)
    // gives face_overdrive.png; Block::none gives an empty string.
    switch (block)
    {
        case Block::delay:
            stem = "delay_" + juce::String (type);
            break;
        case Block::reverb:
            stem = "reverb_" + juce::String (type);
            break;
        case Block::chorus:
            stem = "chorus_" + juce::String (type);
            break;
        case Block::modulation:
            stem = "mod_" + juce::String (type);
            break;
        case Block::overdrive:
            stem = "overdrive";
            break;
        case Block::distortion:
            stem = "distortion";
            break;
        case Block::none:
            return {};
    }

    return juce::String (kind) + "_" + stem + ".png";
}

int pictureIndex (Block block, int type)
{
    // Collapses the drive blocks to picture 0, matching their single FacePlaceTable entry and
    // their type-free picture names.
    return (block == Block::overdrive || block == Block::distortion) ? 0 : type;
}

//==============================================================================
int valueOf (const DynamicMidiCC& table, int controlId)
{
    // A control missing from the table reads as 0, so isOn treats it as off.
    const auto* entry = table.findEntryOfControl (controlId);
    return entry != nullptr ? entry->value : 0;
}

bool isOn (const DynamicMidiCC& table, int controlId)
{
    return valueOf (table, controlId) != 0;
}

void sendControl (DynamicMidiCC& table, int controlId, int value, int storedValue)
{
    auto* entry = table.findEntryOfControl (controlId);
    // The outgoing number is the table's current controller for the control, or the control's own
    // id when it has no row.
    const int number = entry != nullptr ? entry->controller : controlId;

    // The transport drops it while the unit is away; the table still follows the user.
    if (auto* io = ostravel::KIV_MIDI_IO_Manager::sharedMidiIO)
        io->addControllerEvent (number, value, 0, true);

    // Only the low seven bits are stored, so a stored value of 130 keeps 2; a negative storedValue
    // means the sent value is stored.
    if (entry != nullptr)
        entry->value = (juce::uint8) ((storedValue >= 0 ? storedValue : value) & 0x7f);
}

int byteOfKnob (float knobValue)
{
    // Truncates rather than rounds: 100 gives 127, and 50 gives 63.5, truncated to 63.
    return ((int) ((double) knobValue * 1.27)) & 0xff;
}

float knobOfByte (int byte)
{
    // The inverse scale without truncation: 127 gives 100, and 64 gives about 50.39.
    return (float) byte / 127.0f * 100.0f;
}

void showOnKnob (KivImageRotarySlider& knob, int byte)
{
    const auto target = knobOfByte (byte);
    // Compares where the knob would land after snapping and clamping: byte 64 gives 50.39, snapped
    // to 50 with interval 1, so a knob already at 50 is left untouched.
    const auto shown = juce::jlimit ((float) knob.range.start, (float) knob.range.end,
                                     (float) knob.range.snapToLegalValue ((double) target));

    if (shown != knob.value)
        knob.setSliderValue (target, false);
}

void configureKnob (KivImageRotarySlider& knob, double end, double interval)
{
    // The range starts at 0; end and interval come from the caller and default to 100 and 1.
    knob.range = juce::NormalisableRange<double> (0.0, end, interval);
    knob.frameStartDegrees = 30.0f;
    knob.frameEndDegrees = 330.0f;
    knob.rotaryStartAngle = 3.6651914f;
    knob.rotaryEndAngle = 8.90118f;
    knob.setEnabled (true);
    knob.knobPointer->setEnabled (true);
    knob.knobBackground->setEnabled (true);
    knob.displayMode = 2;
    knob.knobPointer->setVisible (false);
    knob.knobBackground->setVisible (false);
    knob.framesPerRow = 12;
    knob.dragMode = 1;

    // The effects' knobs have no units of their own: they read as a share of their travel.
    knob.textFromValue = [] (double v) { return juce::String (juce::roundToInt (v)) + "%"; };
}
int typeIn (const PanelState& state, Block block)
{
    // Drive blocks and none have no type in the state and report 0, which matches pictureIndex.
    switch (block)
    {
        case Block::delay:
            return state.delayType;
        case Block::reverb:
            return state.reverbType;
        case Block::chorus:
            return state.chorusType;
        case Block::modulation:
            return state.modType;
        case Block::overdrive:
        case Block::distortion:
        case Block::none:
            break;
    }

    return 0;
}

//==============================================================================
const FacePlaces* FacePlaceTable::find (Block block, int type) const
{
    const auto of = [type] (const auto& places) -> const FacePlaces* {
        // isPositiveAndBelow rejects -1 and anything past the array, so reverb accepts 0-3 and the
        // other typed blocks 0-2.
        return juce::isPositiveAndBelow (type, (int) std::size (places)) ? &places[type] : nullptr;
    };

    switch (block)
    {
        case Block::delay:
            return of (delay);
        case Block::reverb:
            return of (reverb);
        case Block::chorus:
            return of (chorus);
        case Block::modulation:
            return of (modulation);
        // Drive blocks have a single entry and ignore type.
        case Block::overdrive:
            return &overdrive;
        case Block::distortion:
            return &distortion;
        case Block::none:
            break;
    }

    return nullptr;
}
} // namespace EffectBlocks
