/*
 * Shows one SubMenuPage at a time over a shaded backdrop, frames it with pageBox, and closes when
 * a press lands outside the box. Every page fills the whole component, so each lays out its
 * controls in the main panel's own design coordinates, while pageBox takes the rectangle the shown
 * page reports through boxIn. setSubMenuType drives which page and controls are visible, and it
 * takes focus. keyPressed hands the shown page's tab order to the keyboard helper. The update
 * methods pass refreshes through to the pages without sending anything.
 */
#include "ui/effects/SubMenuComponent.h"
#include "ui/Design.h"

//==============================================================================
SubMenuComponent::SubMenuComponent (PanelHost& panelHost)
    : host (panelHost)
{
    // Focus lets keyPressed receive key presses for the shown page.
    setWantsKeyboardFocus (true);

    setLookAndFeel (&host.getPanelLookAndFeel());

    pageBox.setTitle ("Page");
    addAndMakeVisible (pageBox);

    // pageBox was added first, so the pages lie above it; a page takes no clicks itself, so a
    // press between its controls falls through to pageBox and closes nothing.
    for (auto* page : std::initializer_list<SubMenuPage*> { &cfspPage, &boostPage, &pedalPage, &reverbPage, &cabinetPage })
        addChildComponent (page);

    setSubMenuType (globalSettings);

    setSize (Design::width, Design::height);
    // The overlay starts closed; setSubMenuType chooses a page but never shows the overlay.
    setVisible (false);
}

SubMenuComponent::~SubMenuComponent()
{
    setLookAndFeel (nullptr);
}

//==============================================================================
SubMenuPage* SubMenuComponent::pageOf (int page)
{
    switch (page)
    {
        case globalSettings:
            return &cfspPage;
        case boost:
            return &boostPage;
        case expressionPedal:
            return &pedalPage;
        case reverb:
            return &reverbPage;
        case cabinet:
            return &cabinetPage;
        default:
            break;
    }

    return nullptr;
}

void SubMenuComponent::setSubMenuType (int page)
{
    subMenuType = page;

    // The controls of the pages not shown are hidden too, so a control is visible
    // exactly while it can be used.
    for (int p = globalSettings; p <= cabinet; ++p)
    {
        auto* other = pageOf (p);
        other->setVisible (p == page);

        for (auto* c : other->getChildren())
            c->setVisible (p == page);
    }

    // With an unknown page the frame is hidden and only the shade is drawn.
    pageBox.setVisible (pageOf (page) != nullptr);
    // The box's bounds depend on the page, so the layout is redone here.
    resized();
    repaint();

    // Focus is taken only while the overlay is on screen.
    if (isShowing())
        grabKeyboardFocus();
}

//==============================================================================
void SubMenuComponent::updateSubMenu()
{
    reverbPage.refresh();
    cfspPage.refresh();
    boostPage.refresh();
    pedalPage.refresh();
}

void SubMenuComponent::updateReverb (int type)
{
    reverbPage.showReverb (type);
}

void SubMenuComponent::updateExpState()
{
    pedalPage.showFunctions();
}

void SubMenuComponent::updateCabinets()
{
    cabinetPage.refresh();
}

//==============================================================================
void SubMenuComponent::sendSettingsByte (ParameterUndo::SettingsByte which, juce::uint8 value)
{
    SubMenuPage::sendSettingsByte (host, which, value);
}

//==============================================================================
void SubMenuComponent::mouseDown (const juce::MouseEvent&)
{
    // Presses inside the box land on pageBox or a control, never here.
    setVisible (false);
}

bool SubMenuComponent::keyPressed (const juce::KeyPress& key)
{
    auto* page = pageOf (subMenuType);
    // With no page, an empty tab order is passed.
    return keys.keyPressed (key, page != nullptr ? page->tabOrder() : std::vector<juce::Component*> {});
}

void SubMenuComponent::paint (juce::Graphics& g)
{
    // The shade covers the whole panel; the framed box is then drawn over it behind the page's
    // controls.
    g.fillAll (Design::colour (*this, Design::shadeColourId));

    if (! pageBox.isVisible())
        return;

    const auto area = pageBox.getBounds().toFloat();
    g.setColour (juce::Colour (0xb2000000));
    g.fillRoundedRectangle (area, 10.0f);
    g.setColour (Design::colour (*this, Design::accentColourId));
    g.drawRoundedRectangle (area, 10.0f, 1.0f);
}

void SubMenuComponent::paintOverChildren (juce::Graphics& g)
{
    keys.paintRing (g);
}

void SubMenuComponent::resized()
{
    auto* page = pageOf (subMenuType);
    pageBox.setBounds (page != nullptr ? page->boxIn (Design::Scale (*this)) : juce::Rectangle<int>());

    for (int p = globalSettings; p <= cabinet; ++p)
        pageOf (p)->setBounds (getLocalBounds());
}
