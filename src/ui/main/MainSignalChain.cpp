// The signal chain in the header: pedal pictures by effect type, and their
// placement by the two routings.
#include "MainContentComponent.h"
#include "MainPanelPictures.h"

#include "ui/effects/BoxParameterEditComponent.h"
#include "ui/effects/DownBackGroundComponent.h"
#include "ui/effects/SubMenuComponent.h"
#include "ui/widgets/KivImageComponent.h"
#include "ui/widgets/Pictures.h"

#include <cmath>

namespace
{
using MainPanelPictures::showPicture;

// Every pixel size and position of the chain goes through this one rounding, so pedals placed side
// by side line up the same way.
int R (double v)
{
    return Design::roundHalfEven (v);
}

// Vertical centres of the pedals, as fractions used by pedalBounds: one pedal per routing sits on
// the middle row, and the two branches of a split routing use the upper and lower rows.
constexpr float middleRow = 0.6292f, upperRow = 0.4625f, lowerRow = 0.8f;
} // namespace

// Draws the picture only for a type below the number of pictures, so "chain_delay_" with t = 2
// loads "chain_delay_2.png". Any other value is still stored in the panel state and announced, and
// the pedal keeps its last picture.
void MainContentComponent::showBlockType (juce::ImageButton& pedal, const char* pictureStem, int t, int pictures,
                                          int& member, void (BoxParameterEditComponent::*showInEditor) (int))
{
    if (t >= 0 && t < pictures)
        showPicture (pedal, pictureStem + juce::String (t) + ".png");

    member = t;
    panelState.announce (PanelState::Aspect::blockTypes);

    // An open editor follows the chain to the block whose type changed.
    if (paramEditor->isVisible())
    {
        (paramEditor.get()->*showInEditor) (member);
        // The editor now shows the new type's controls, and its sliders have to be refilled from
        // that type's values.
        paramEditor->updateSliderValue();
    }
}

void MainContentComponent::set_delay_type (int t)
{
    showBlockType (delayPedal, "chain_delay_", t, 3, panelState.delayType, &BoxParameterEditComponent::showDelayType);
}

void MainContentComponent::set_reverb_type (int t)
{
    // Shimmer (type 3) is only drawn while the unit has it switched on.
    showBlockType (reverbPedal, "chain_reverb_", t, panelState.shimmerState != -1 ? 4 : 3, panelState.reverbType,
                   &BoxParameterEditComponent::showReverbType);

    // Gets the stored type even when the shimmer picture was not drawn for it.
    if (subMenu->isVisible())
        subMenu->updateReverb (panelState.reverbType);
}

void MainContentComponent::set_chorus_type (int t)
{
    showBlockType (chorusPedal, "chain_chorus_", t, 3, panelState.chorusType, &BoxParameterEditComponent::showChorusType);
}

void MainContentComponent::set_mod_type (int t)
{
    showBlockType (modPedal, "chain_mod_", t, 3, panelState.modType, &BoxParameterEditComponent::showModType);
}

void MainContentComponent::set_delay_reverb_line (int r)
{
    // Only 0 draws the split path. The state is set before set_panel_pos because that method
    // places the delay and reverb pedals by fxLine.
    showPicture (fxLineImage, r == 0 ? "path_two_branch.png" : "path_straight.png");
    panelState.fxLine = r;
    set_panel_pos();
    panelState.announce (PanelState::Aspect::routing);
}

void MainContentComponent::set_dist_od_line (int d)
{
    // Pedals only ever show on the connected view.
    const bool connectedView = ! noDeviceLabel.isVisible();
    // Values 1 to 3 show both drive pedals, 5 shows only overdrive, 6 shows only distortion, and
    // 0, 4 and any other value show neither.
    const bool both = d == 1 || d == 2 || d == 3;
    odPedal.setVisible (connectedView && (both || d == 5));
    distPedal.setVisible (connectedView && (both || d == 6));

    if (paramEditor->isVisible())
    {
        using Block = BoxParameterEditComponent::Block;
        const auto shown = paramEditor->getShownBlock();

        // With no drive pedal left the editor closes. With one left, an editor on the hidden pedal
        // closes, and an editor on any other block is switched to the remaining pedal.
        if (d == 0 || d == 4)
            paramEditor->setVisible (false);
        else if (d == 5)
        {
            if (shown == Block::distortion)
                paramEditor->setVisible (false);
            else
            {
                paramEditor->showOD();
                paramEditor->updateSliderValue();
            }
        }
        else if (d == 6)
        {
            if (shown == Block::overdrive)
                paramEditor->setVisible (false);
            else
            {
                paramEditor->showDIST();
                paramEditor->updateSliderValue();
            }
        }
    }

    // Only 3 splits the drive path. The state is set before the placement below, which reads
    // driveLine.
    showPicture (driveLineImage, d == 3 ? "path_two_branch.png" : "path_straight.png");
    panelState.driveLine = d;
    set_panel_pos();
    panelState.announce (PanelState::Aspect::routing);
}

juce::Rectangle<int> MainContentComponent::pedalBounds (float f, float g) const
{
    const double W = getWidth(), H = getHeight();
    const int width = R (0.0561 * W);
    const int height = (int) (R (0.3544 * H) * 0.3);
    const int left = R (f * W) - width / 2;
    const int top = (int) (R (0.355 * H) * g - R (0.3544 * H) * 0.3 / 2);
    return { left, top, width, height };
}

void MainContentComponent::set_panel_pos()
{
    // 2 puts delay first and 1 puts reverb first, both on one row. 0 stacks them for the split
    // path. Other values leave the pedals where they were.
    switch (panelState.fxLine)
    {
        case 2:
            delayPedal.setBounds (pedalBounds (0.093f, middleRow));
            reverbPedal.setBounds (pedalBounds (0.1561f, middleRow));
            break;
        case 1:
            reverbPedal.setBounds (pedalBounds (0.093f, middleRow));
            delayPedal.setBounds (pedalBounds (0.1561f, middleRow));
            break;
        case 0:
            reverbPedal.setBounds (pedalBounds (0.1158f, upperRow));
            delayPedal.setBounds (pedalBounds (0.1158f, lowerRow));
            break;
        default:
            break;
    }

    // The frame is centred on the reverb pedal only once a known routing has placed it.
    if (panelState.fxLine >= 0 && panelState.fxLine <= 2)
        frameImage->setCentrePosition (reverbPedal.getBounds().getCentre());

    switch (panelState.driveLine)
    {
        case 1:
            distPedal.setBounds (pedalBounds (0.364f, middleRow));
            odPedal.setBounds (pedalBounds (0.4219f, middleRow));
            break;
        case 2:
            odPedal.setBounds (pedalBounds (0.364f, middleRow));
            distPedal.setBounds (pedalBounds (0.4219f, middleRow));
            break;
        case 3:
            odPedal.setBounds (pedalBounds (0.407f, upperRow));
            distPedal.setBounds (pedalBounds (0.407f, lowerRow));
            break;
        // Both pedals share one spot, and set_dist_od_line shows only one of them for these
        // values.
        case 5:
        case 6:
            odPedal.setBounds (pedalBounds (0.394f, middleRow));
            distPedal.setBounds (pedalBounds (0.394f, middleRow));
            break;
        default:
            break;
    }

    // Keyboard focus order and the lower panel's blocks follow the new pedal positions, so they
    // must come after the bounds are set.
    orderKeyboardFocus();
    lowerPanel->layoutBlocks();
}
