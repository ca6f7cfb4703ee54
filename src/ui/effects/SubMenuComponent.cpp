#include "SubMenuComponent.h"

SubMenuComponent::SubMenuComponent (KivMidiTransmission* t, DynamicMidiCC* table) : transmission (t),
                                                                                    ccTable (table)
{
    setVisible (false);
}

SubMenuComponent::~SubMenuComponent() = default;

void SubMenuComponent::setSubMenuType (int newPage)
{
    page = newPage;
}

void SubMenuComponent::updateSubMenu() { repaint(); }

void SubMenuComponent::updateReverb (int) { repaint(); }
