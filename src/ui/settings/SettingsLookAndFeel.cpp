/*
 * Gives the settings dialogs their colours and drawing. The constructor copies the panel's design
 * colours into the framework colour ids of each widget kind. The overrides draw combo boxes,
 * buttons, tabs and table headers flat, and take every font through fontOfSize so they share the
 * embedded typeface when one is set. Colours set in the constructor are copied once; the accent
 * colour for focus rings is looked up again at each draw.
 */
#include "SettingsLookAndFeel.h"
#include "ui/Design.h"

SettingsLookAndFeel::SettingsLookAndFeel()
{
    setTypeface (Design::typeface());

    using juce::Colour;
    namespace Colours = juce::Colours;

    // The design ids are read from this look-and-feel's own colour table, so they have to be there
    // by the time the constructor runs.
    const auto panelColour = findColour (Design::panelColourId);
    const auto windowColour = findColour (Design::windowColourId);
    const auto accentColour = findColour (Design::accentColourId);
    const auto blueColour = findColour (Design::highlightColourId);
    const auto greyColour = findColour (Design::mutedColourId);

    // Text buttons as the main panel's "Edit" and "Import": a faint white plate.
    setColour (juce::TextButton::buttonColourId, findColour (Design::washColourId));
    // The plate does not change when a toggle button is on; only its text turns to the accent
    // colour.
    setColour (juce::TextButton::buttonOnColourId, findColour (Design::washColourId));
    setColour (juce::TextButton::textColourOffId, Colours::white);
    setColour (juce::TextButton::textColourOnId, accentColour);

    setColour (juce::ComboBox::backgroundColourId, windowColour);
    setColour (juce::ComboBox::textColourId, Colours::white);
    // The outline is the highlight blue at 60% alpha, and the accent colour while the box has
    // focus.
    setColour (juce::ComboBox::outlineColourId, blueColour.withAlpha (0.6f));
    setColour (juce::ComboBox::focusedOutlineColourId, accentColour);
    setColour (juce::ComboBox::arrowColourId, greyColour);

    setColour (juce::PopupMenu::backgroundColourId, panelColour);
    setColour (juce::PopupMenu::textColourId, Colours::white);
    setColour (juce::PopupMenu::headerTextColourId, greyColour);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, blueColour);
    setColour (juce::PopupMenu::highlightedTextColourId, Colours::white);

    setColour (juce::Label::textColourId, findColour (Design::dialogTextColourId));
    // Transparent outlines here and on the tabs leave the flat plates without frames.
    setColour (juce::Label::outlineColourId, Colours::transparentBlack);

    setColour (juce::TabbedComponent::backgroundColourId, panelColour);
    setColour (juce::TabbedComponent::outlineColourId, Colours::transparentBlack);
    setColour (juce::TabbedButtonBar::tabOutlineColourId, Colours::transparentBlack);
    setColour (juce::TabbedButtonBar::frontOutlineColourId, Colours::transparentBlack);

    // Tables on the window's dark blue, as the MIDI monitor's; rows marked orange or
    // light blue carry dark text of their own.
    setColour (juce::ListBox::backgroundColourId, windowColour);
    setColour (juce::ListBox::textColourId, findColour (Design::listTextColourId));
    setColour (juce::ListBox::outlineColourId, blueColour);
    // The header is 30% darker than the panel so it stands apart from the rows.
    setColour (juce::TableHeaderComponent::backgroundColourId, panelColour.darker (0.3f));
    setColour (juce::TableHeaderComponent::textColourId, findColour (Design::captionColourId));
    setColour (juce::TableHeaderComponent::outlineColourId, blueColour.withAlpha (0.35f));
    setColour (juce::TableHeaderComponent::highlightColourId, accentColour.withAlpha (0.15f));

    setColour (juce::ScrollBar::thumbColourId, greyColour);
    setColour (juce::CaretComponent::caretColourId, accentColour);
}

// Without a custom typeface this falls back to the framework's default font at the asked height.
juce::Font SettingsLookAndFeel::fontOfSize (float height) const
{
    if (customTypeface == nullptr)
        return juce::Font (height);

    return juce::Font (customTypeface).withHeight (height);
}

juce::Font SettingsLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // Text fills 62% of the box but never more than 15: a 20-pixel box gives 12.4, and a 30-pixel
    // box gives 15 instead of 18.6.
    return fontOfSize (juce::jmin (15.0f, (float) box.getHeight() * 0.62f));
}

juce::Font SettingsLookAndFeel::getLabelFont (juce::Label& label)
{
    // A combo box shows its text in a label two pixels lower than the box; sized by
    // that label the text comes out smaller than everything around it.
    if (auto* box = dynamic_cast<juce::ComboBox*> (label.getParentComponent()))
        return getComboBoxFont (*box);

    // Labels outside combo boxes keep the base class's font.
    return CustomLookAndFeel_V1::getLabelFont (label);
}

juce::Font SettingsLookAndFeel::getPopupMenuFont()
{
    return fontOfSize (15.0f);
}

juce::Font SettingsLookAndFeel::getTabButtonFont (juce::TabBarButton&, float height)
{
    // Tab text is 55% of the tab height, for example 11 for a 20-pixel bar.
    return fontOfSize (height * 0.55f);
}

void SettingsLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                        juce::ComboBox& box)
{
    // Inset by half a pixel so the one-pixel outline falls on whole pixels rather than straddling
    // the edge.
    const auto bounds = juce::Rectangle<int> (width, height).toFloat().reduced (0.5f);
    const float corner = 3.0f;

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (bounds, corner);

    // A disabled box never shows the focus ring, even if it holds focus.
    const bool focused = box.isEnabled() && box.hasKeyboardFocus (false);
    g.setColour (box.findColour (focused ? juce::ComboBox::focusedOutlineColourId : juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (bounds, corner, focused ? 2.0f : 1.0f);

    // A chevron in the square at the right end, where the framework puts its button.
    const auto arrowZone = juce::Rectangle<float> ((float) (width - height), 0.0f, (float) height, (float) height)
                               .reduced ((float) height * 0.34f, (float) height * 0.4f);
    // For a 20-pixel box the square is reduced by 6.8 horizontally and 8 vertically, so the
    // chevron spans 6.4 by 4 pixels, from the top corners down to the bottom centre.
    juce::Path chevron;
    chevron.startNewSubPath (arrowZone.getX(), arrowZone.getY());
    chevron.lineTo (arrowZone.getCentreX(), arrowZone.getBottom());
    chevron.lineTo (arrowZone.getRight(), arrowZone.getY());

    // A disabled box draws its arrow at 40% alpha.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 1.0f : 0.4f));
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void SettingsLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                const juce::Colour& backgroundColour, bool isMouseOverButton,
                                                bool isButtonDown)
{
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f);
    auto fill = backgroundColour;

    // A press lightens more than hover (18% white against 8%); the two never stack because the
    // press is checked first.
    if (isButtonDown)
        fill = fill.overlaidWith (juce::Colours::white.withAlpha (0.18f));
    else if (isMouseOverButton)
        fill = fill.overlaidWith (juce::Colours::white.withAlpha (0.08f));

    // A disabled button is drawn at half the fill's alpha, whatever its state.
    g.setColour (fill.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.fillRoundedRectangle (bounds, 3.0f);

    // The focus ring is drawn over the fill in the accent colour, which is looked up at draw time.
    if (button.hasKeyboardFocus (false))
    {
        g.setColour (findColour (Design::accentColourId));
        g.drawRoundedRectangle (bounds, 3.0f, 1.5f);
    }
}

void SettingsLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool)
{
    const bool front = button.isFrontTab();
    auto area = button.getActiveArea().toFloat();

    // The front tab carries the tab's own colour and joins the page below it; the
    // others are a darker shade of it.
    const auto tabColour = button.getTabBackgroundColour();
    // Idle tabs are darker by 1.4; under the mouse only by 0.9.
    auto fill = front ? tabColour : tabColour.darker (isMouseOver ? 0.9f : 1.4f);

    juce::Path shape;
    // Only the top corners are rounded. The shape starts 2 pixels down and 1 pixel in from each
    // side, so neighbouring tabs keep a gap and the open bottom meets the line drawn under the
    // bar.
    shape.addRoundedRectangle (area.getX() + 1.0f, area.getY() + 2.0f, area.getWidth() - 2.0f, area.getHeight(), 4.0f,
                               4.0f, true, true, false, false);
    g.setColour (fill);
    g.fillPath (shape);

    if (button.hasKeyboardFocus (false))
    {
        g.setColour (findColour (Design::accentColourId));
        g.strokePath (shape, juce::PathStrokeType (1.5f));
    }

    // The front tab's text uses a fixed colour set here against the tab's own fill; the other tabs
    // use white at 70%, or 90% under the mouse.
    g.setColour (front ? juce::Colour (0xff1c2a31) : juce::Colours::white.withAlpha (isMouseOver ? 0.9f : 0.7f));
    g.setFont (getTabButtonFont (button, area.getHeight()));
    // The text area is trimmed by the same 2 pixels as the shape's top, so the text centres in the
    // visible plate.
    g.drawText (button.getButtonText(), area.toNearestInt().withTrimmedTop (2), juce::Justification::centred, false);
}

void SettingsLookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h)
{
    // A line in the front tab's colour under the whole bar, so the tab and its page read as one.
    const auto index = bar.getCurrentTabIndex();
    // With no current tab (index -1) the muted colour is used instead.
    const auto colour = index >= 0 ? bar.getTabBackgroundColour (index) : findColour (Design::mutedColourId);
    g.setColour (colour);
    // A two-pixel strip along the bottom edge of the bar.
    g.fillRect (0, h - 2, w, 2);
}

void SettingsLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                                 const juce::String& columnName, int, int width, int height,
                                                 bool isMouseOver, bool isMouseDown, int)
{
    const auto highlight = header.findColour (juce::TableHeaderComponent::highlightColourId);

    // A pressed column gets the full highlight; hover gets 60% of its alpha.
    if (isMouseDown)
        g.fillAll (highlight);
    else if (isMouseOver)
        g.fillAll (highlight.withMultipliedAlpha (0.6f));

    g.setColour (header.findColour (juce::TableHeaderComponent::textColourId));
    g.setFont (fontOfSize ((float) height * 0.55f));
    // Six pixels of padding on each side; drawFittedText fits the name onto one line.
    g.drawFittedText (columnName, juce::Rectangle<int> (width, height).reduced (6, 0), juce::Justification::centredLeft,
                      1);
}
