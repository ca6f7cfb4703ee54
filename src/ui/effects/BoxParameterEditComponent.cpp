#include "BoxParameterEditComponent.h"

BoxParameterEditComponent::BoxParameterEditComponent (DynamicMidiCC* table) : ccTable (table)
{
    setVisible (false);
}

BoxParameterEditComponent::~BoxParameterEditComponent() = default;

void BoxParameterEditComponent::show (Block block)
{
    shown = block;
    setVisible (true);
}

void BoxParameterEditComponent::showDelayType (int) { show (Block::delay); }
void BoxParameterEditComponent::showReverbType (int) { show (Block::reverb); }
void BoxParameterEditComponent::showChorusType (int) { show (Block::chorus); }
void BoxParameterEditComponent::showModType (int) { show (Block::modulation); }
void BoxParameterEditComponent::showOD() { show (Block::overdrive); }
void BoxParameterEditComponent::showDIST() { show (Block::distortion); }

void BoxParameterEditComponent::updateSliderValue() { repaint(); }
void BoxParameterEditComponent::updateLight() { repaint(); }
