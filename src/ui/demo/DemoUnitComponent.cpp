/*
 * A control panel for a `SimulatedUnit` that lets the user act on the simulated unit and see its
 * state. The buttons step presets, switch manual or preset mode, split or join the chain, plug or
 * unplug the cable, and turn replies on or off. A chooser and slider move one of the unit's
 * controls and send its current CC number. Every action calls the unit and then `refresh`, and a
 * timer refreshes too, so changes the unit makes by itself also show. The nested `Look` gives the
 * component its dark colours, the shared typeface and a visible focus outline. Space clicks the
 * focused button.
 */
#include "DemoUnitComponent.h"
#include "ui/Design.h"

#include "protocol/DynamicMidiCC.h"
#include "protocol/PresetData.h"
#include "sim/SimulatedUnit.h"

#include <cstring>

// The background, accent and grey follow the editor's default design colours, so the demo matches
// it.
const juce::Colour DemoUnitComponent::backgroundColour { Design::defaultColour (Design::panelColourId) };
const juce::Colour DemoUnitComponent::panelColour { 0xff232c31 };
const juce::Colour DemoUnitComponent::accentColour { Design::defaultColour (Design::accentColourId) };
const juce::Colour DemoUnitComponent::greyColour { Design::defaultColour (Design::mutedColourId) };

namespace
{
// The chooser's item ids are controller-table offsets from 2 up to 37; offset 2 maps to index 0 of
// `SDevCtrlCC::controlIds`.
constexpr int firstControlOffset = 2;
constexpr int numControls = 36;

// Bit 1 of the short-connect state splits the chain in two; the other bits are the
// unit's own and are left as they are.
constexpr juce::uint8 splitChainBit = 0x02;

const juce::Colour buttonColour { 0xff3d4b52 };
const juce::Colour outlineColour { 0xff56666e };
} // namespace

//==============================================================================
// The editor's dark colours and its typeface, with a visible green outline around
// whatever has the keyboard focus.
class DemoUnitComponent::Look : public juce::LookAndFeel_V4
{
public:
    Look()
    {
        // May be null, in which case `getTypefaceForFont` falls back to the default.
        typeface = Design::typeface();
        const auto white = juce::Colours::white;

        setColour (juce::ResizableWindow::backgroundColourId, backgroundColour);
        setColour (juce::Label::textColourId, white);
        setColour (juce::TextButton::buttonColourId, buttonColour);
        setColour (juce::TextButton::buttonOnColourId, buttonColour.brighter (0.2f));
        setColour (juce::TextButton::textColourOffId, white);
        setColour (juce::TextButton::textColourOnId, white);
        setColour (juce::ComboBox::backgroundColourId, buttonColour);
        setColour (juce::ComboBox::textColourId, white);
        setColour (juce::ComboBox::outlineColourId, outlineColour);
        setColour (juce::ComboBox::focusedOutlineColourId, accentColour);
        setColour (juce::ComboBox::arrowColourId, accentColour);
        setColour (juce::PopupMenu::backgroundColourId, panelColour);
        setColour (juce::PopupMenu::textColourId, white);
        setColour (juce::PopupMenu::highlightedBackgroundColourId, accentColour.withAlpha (0.25f));
        setColour (juce::PopupMenu::highlightedTextColourId, white);
        setColour (juce::Slider::backgroundColourId, buttonColour);
        setColour (juce::Slider::trackColourId, accentColour);
        setColour (juce::Slider::thumbColourId, accentColour);
        setColour (juce::Slider::textBoxTextColourId, white);
        setColour (juce::Slider::textBoxBackgroundColourId, panelColour);
        setColour (juce::Slider::textBoxOutlineColourId, outlineColour);
        setColour (juce::Slider::textBoxHighlightColourId, accentColour.withAlpha (0.4f));
        setColour (juce::TextEditor::textColourId, white);
        setColour (juce::TextEditor::backgroundColourId, panelColour);
        setColour (juce::TextEditor::highlightColourId, accentColour.withAlpha (0.4f));
        setColour (juce::CaretComponent::caretColourId, accentColour);
    }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        // Every font uses the one design typeface whenever it is available.
        if (typeface != nullptr)
            return typeface;

        return LookAndFeel_V4::getTypefaceForFont (font);
    }

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                               bool isMouseOver, bool isButtonDown) override
    {
        // Reduced by half a pixel so that a 1-pixel outline falls on whole pixels rather than
        // being blurred across two.
        const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f);
        auto fill = button.findColour (juce::TextButton::buttonColourId);

        if (isButtonDown)
            fill = fill.darker (0.25f);
        else if (isMouseOver)
            fill = fill.brighter (0.12f);

        g.setColour (fill);
        g.fillRoundedRectangle (bounds, 4.0f);

        // A focused button gets a 2-pixel accent outline, drawn half a pixel further in so it
        // stays inside the button's bounds.
        const bool focused = button.hasKeyboardFocus (false);
        g.setColour (focused ? accentColour : outlineColour);
        g.drawRoundedRectangle (bounds.reduced (focused ? 0.5f : 0.0f), 4.0f, focused ? 2.0f : 1.0f);
    }

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override
    {
        // Half the button height, at most 15: a 26-pixel button gets 13 and a 32-pixel one gets
        // 15.
        return juce::Font (juce::jmin (15.0f, (float) buttonHeight * 0.5f));
    }

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                           juce::Slider& slider) override
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);

        // The framework's slider shows no focus, so a ring is drawn 2 pixels wider than the slider
        // on each side when it has keyboard focus.
        if (slider.hasKeyboardFocus (false))
        {
            g.setColour (accentColour);
            g.drawRoundedRectangle (juce::Rectangle<int> (x, y, width, height).toFloat().expanded (2.0f, 0.0f), 4.0f, 1.5f);
        }
    }

private:
    juce::Typeface::Ptr typeface;
};

//==============================================================================
DemoUnitComponent::DemoUnitComponent (SimulatedUnit& u)
    : unit (u),
      look (std::make_unique<Look>())
{
    // The component and its children use `look`; the destructor detaches it before the
    // `unique_ptr` deletes it.
    setLookAndFeel (look.get());
    setOpaque (true);

    // Tab walks through the controls in the order they are laid out.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    auto setUpLabel = [this] (juce::Label& label, float height, juce::Colour colour, const juce::String& text = {}) {
        label.setFont (juce::Font (height));
        label.setColour (juce::Label::textColourId, colour);
        label.setText (text, juce::dontSendNotification);
        label.setMinimumHorizontalScale (0.7f);
        addAndMakeVisible (label);
    };

    setUpLabel (presetNumberLabel, 24.0f, accentColour);
    setUpLabel (presetNameLabel, 24.0f, juce::Colours::white);

    setUpLabel (modeCaption, 12.0f, greyColour, "MODE");
    setUpLabel (cableCaption, 12.0f, greyColour, "CABLE");
    setUpLabel (answerCaption, 12.0f, greyColour, "REPLIES");
    setUpLabel (chainCaption, 12.0f, greyColour, "CHAIN");

    for (auto* value : { &modeValue, &cableValue, &answerValue, &chainValue })
        setUpLabel (*value, 16.0f, juce::Colours::white);

    setUpLabel (presetSection, 12.0f, greyColour, "PRESET");
    setUpLabel (controlSection, 12.0f, greyColour, "MOVE A CONTROL");
    setUpLabel (modeSection, 12.0f, greyColour, "MODE AND CHAIN");
    setUpLabel (cableSection, 12.0f, greyColour, "CABLE AND REPLIES");

    setUpLabel (controllerLabel, 14.0f, greyColour);
    controllerLabel.setJustificationType (juce::Justification::centredRight);

    previousButton.setTooltip ("Step to the previous preset, as the unit's down switch does");
    nextButton.setTooltip ("Step to the next preset, as the unit's up switch does");
    previousButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (1); };

    // Each item's id is its table offset, which keeps every id non-zero, as a ComboBox needs, and
    // lets `getChosenTableOffset` return the selected id directly.
    for (int offset = firstControlOffset; offset < firstControlOffset + numControls; ++offset)
        controlChooser.addItem (getControlName (offset), offset);

    controlChooser.setTitle ("Control");
    controlChooser.setTooltip ("The control on the unit to move");
    controlChooser.setSelectedId (firstControlOffset, juce::dontSendNotification);
    controlChooser.onChange = [this] { refresh(); };

    controlSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    controlSlider.setTextBoxStyle (juce::Slider::TextBoxRight, true, 52, 26);
    controlSlider.setRange (0.0, 127.0, 1.0);
    // Set without notification, so nothing is sent to the unit while the panel is being built.
    controlSlider.setValue (64.0, juce::dontSendNotification);
    controlSlider.setTitle ("Control value");
    controlSlider.setTooltip ("Moves the chosen control; the unit sends it to the editor");
    controlSlider.setWantsKeyboardFocus (true);
    // Fires on every step of a drag, and each step sends one control change.
    controlSlider.onValueChange = [this] { moveChosenControl(); };

    modeButton.onClick = [this] { toggleMode(); };
    chainButton.onClick = [this] { toggleChain(); };
    cableButton.onClick = [this] { toggleCable(); };
    answerButton.onClick = [this] { toggleAnswering(); };

    // The explicit order, from 1 to 8, follows the layout from top to bottom.
    int order = 1;

    for (auto* c : std::initializer_list<juce::Component*> { &previousButton, &nextButton, &controlChooser, &controlSlider,
                                                             &modeButton, &chainButton, &cableButton, &answerButton })
    {
        c->setExplicitFocusOrder (order++);
        addAndMakeVisible (*c);
    }

    // The slider and the chooser made their parts before they were ours and took the
    // default colours; this makes them again in the ones above.
    sendLookAndFeelChange();

    refresh();
    setSize (defaultWidth, defaultHeight);
    startTimer (refreshIntervalMs);
}

DemoUnitComponent::~DemoUnitComponent()
{
    // The timer stops first so no `refresh` runs while the component is being taken apart.
    stopTimer();
    setLookAndFeel (nullptr);
}

juce::String DemoUnitComponent::getControlName (int tableOffset)
{
    // Offsets outside 2 to 37 give an empty name.
    const int index = tableOffset - firstControlOffset;

    if (index < 0 || index >= numControls)
        return {};

    const auto controlId = SDevCtrlCC::controlIds[(size_t) index];

    for (const auto& entry : defaultMidiCCTable)
        if (entry.controlId == controlId)
            return juce::String::fromUTF8 (entry.name, (int) strnlen (entry.name, sizeof (entry.name)));

    // A control with no table entry is named by its number.
    return "Control " + juce::String (controlId);
}

int DemoUnitComponent::getChosenTableOffset() const
{
    // Gives 0 when nothing is selected, which every caller's range check rejects.
    return controlChooser.getSelectedId();
}

//==============================================================================
void DemoUnitComponent::refresh()
{
    const int preset = unit.getCurrentPreset();
    const bool manual = unit.isManualMode();
    const bool plugged = unit.isPlugged();
    // The chain counts as split when the chain bit is set.
    const bool split = (unit.getShortConnect() & splitChainBit) != 0;

    presetNumberLabel.setText (PresetData::getPresetNumberText (preset), juce::dontSendNotification);
    presetNameLabel.setText (unit.getPresetName (preset), juce::dontSendNotification);

    // Text is white when `usual` is true and accent green otherwise.
    auto show = [] (juce::Label& label, const juce::String& text, bool usual) {
        label.setText (text, juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, usual ? juce::Colours::white : accentColour);
    };

    // What differs from a unit freshly plugged in stands out in green.
    show (modeValue, manual ? "Manual" : "Preset", ! manual);
    show (cableValue, plugged ? "Plugged in" : "Unplugged", plugged);
    show (answerValue, answering ? "Answering" : "Silent", answering);
    // Here the usual case is the split chain, so "Joined" is the one shown in green.
    show (chainValue, split ? "Split" : "Joined", split);

    modeButton.setButtonText (manual ? "Back to preset mode" : "Switch to manual mode");
    chainButton.setButtonText (split ? "Join the chain" : "Split the chain");
    cableButton.setButtonText (plugged ? "Unplug the cable" : "Plug the cable in");
    answerButton.setButtonText (answering ? "Stop answering" : "Answer again");

    const int offset = getChosenTableOffset();

    // The CC label changes only for a valid chosen offset; a CC number of 0 means the control has
    // none.
    if (offset >= firstControlOffset && offset < firstControlOffset + numControls)
    {
        const int controller = unit.getControllerTable()[(size_t) offset];
        controllerLabel.setText (controller != 0 ? "CC " + juce::String (controller) : "no CC", juce::dontSendNotification);
    }
}

void DemoUnitComponent::timerCallback()
{
    refresh();
}

void DemoUnitComponent::stepPreset (int delta)
{
    const int count = PresetData::numPresets;
    // Wraps at both ends: from 0 with -1, `(-1 % count + count) % count` gives `count - 1`, and
    // from `count - 1` with +1 it gives 0.
    unit.selectPreset (((unit.getCurrentPreset() + delta) % count + count) % count);
    refresh();
}

void DemoUnitComponent::moveChosenControl()
{
    const int offset = getChosenTableOffset();

    if (offset < firstControlOffset || offset >= firstControlOffset + numControls)
        return;

    // Read at every move: the editor may have assigned the control another number.
    const int controller = unit.getControllerTable()[(size_t) offset];

    // A control without a number has nothing to send.
    if (controller == 0)
        return;

    unit.moveControl (controller, juce::roundToInt (controlSlider.getValue()));
}

void DemoUnitComponent::toggleMode()
{
    if (unit.isManualMode())
        unit.enterPresetMode (unit.getCurrentPreset());
    else
        unit.enterManualMode();

    refresh();
}

void DemoUnitComponent::toggleChain()
{
    // Only the chain bit flips; the cast keeps the result in one byte.
    unit.changeShortConnect ((juce::uint8) (unit.getShortConnect() ^ splitChainBit));
    refresh();
}

void DemoUnitComponent::toggleCable()
{
    if (unit.isPlugged())
        unit.unplug();
    else
        unit.plug();

    refresh();
}

void DemoUnitComponent::toggleAnswering()
{
    // `answering` is kept here and the unit is told the opposite, being silent.
    answering = ! answering;
    unit.setSilent (! answering);
    refresh();
}

// The framework's buttons answer only Return; Space is what most desktops use too.
bool DemoUnitComponent::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::spaceKey)
    {
        // Only the six buttons react to Space; the chooser and the slider keep their own key
        // handling.
        for (auto* button : { &previousButton, &nextButton, &modeButton, &chainButton, &cableButton, &answerButton })
        {
            if (button->hasKeyboardFocus (false))
            {
                button->triggerClick();
                return true;
            }
        }
    }

    // Any other key returns false and so goes on to the parent.
    return false;
}

//==============================================================================
void DemoUnitComponent::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    // `displayArea` is set by `resized`; until the first layout it is empty and no panel shows.
    const auto panel = displayArea.toFloat();
    g.setColour (panelColour);
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (accentColour.withAlpha (0.35f));
    g.drawRoundedRectangle (panel.reduced (0.5f), 6.0f, 1.0f);
}

void DemoUnitComponent::resized()
{
    constexpr int margin = 16, gap = 10, sectionHeight = 20, rowHeight = 32;

    // Laid out top to bottom. The display is 116, each two-button section needs 10 + 20 + 32 = 62,
    // and the control section needs 10 + 20 + 30 + 6 + 30 = 96, so the content needs 398 pixels
    // and 430 with both margins.
    auto area = getLocalBounds().reduced (margin);

    displayArea = area.removeFromTop (116);
    {
        // Inside the 96 pixels left by the padding, the preset row of 34, the gap of 6 and the two
        // state rows of 26 take 92.
        auto inner = displayArea.reduced (12, 10);
        auto presetRow = inner.removeFromTop (34);
        presetNumberLabel.setBounds (presetRow.removeFromLeft (76));
        presetNameLabel.setBounds (presetRow);
        inner.removeFromTop (6);

        auto placePair = [] (juce::Rectangle<int> cell, juce::Label& caption, juce::Label& value) {
            caption.setBounds (cell.removeFromLeft (64));
            value.setBounds (cell);
        };

        // Each row holds two caption and value pairs, the first in its left half and the second in
        // the rest.
        for (auto pairs : { std::make_pair (std::make_pair (&modeCaption, &modeValue), std::make_pair (&cableCaption, &cableValue)),
                            std::make_pair (std::make_pair (&chainCaption, &chainValue), std::make_pair (&answerCaption, &answerValue)) })
        {
            auto row = inner.removeFromTop (26);
            placePair (row.removeFromLeft (row.getWidth() / 2), *pairs.first.first, *pairs.first.second);
            placePair (row, *pairs.second.first, *pairs.second.second);
        }
    }

    auto twoButtons = [&] (juce::Label& section, juce::Button& left, juce::Button& right) {
        area.removeFromTop (gap);
        section.setBounds (area.removeFromTop (sectionHeight));
        auto row = area.removeFromTop (rowHeight);
        // The two buttons split the row evenly around the gap; an odd remainder goes to the right
        // button.
        left.setBounds (row.removeFromLeft ((row.getWidth() - gap) / 2));
        row.removeFromLeft (gap);
        right.setBounds (row);
    };

    twoButtons (presetSection, previousButton, nextButton);

    area.removeFromTop (gap);
    controlSection.setBounds (area.removeFromTop (sectionHeight));
    {
        auto row = area.removeFromTop (30);
        // The CC label takes 64 pixels on the right, the chooser takes the rest of the row, and
        // the slider takes its own row below.
        controllerLabel.setBounds (row.removeFromRight (64));
        row.removeFromRight (6);
        controlChooser.setBounds (row);
        area.removeFromTop (6);
        controlSlider.setBounds (area.removeFromTop (30));
    }

    twoButtons (modeSection, modeButton, chainButton);
    twoButtons (cableSection, cableButton, answerButton);
}
