/*
 * Builds the five pages of the settings overlay and turns their clicks into messages to the unit
 * and undo steps. The CFSP, shimmer and pedal pages edit bit fields of the two settings bytes held
 * in the panel state. Each reads the byte, replaces only its own bits, and writes it through
 * SubMenuPage::sendSettingsByte, which stores it, sends it and announces the change. It then
 * records the old and new byte with the mask of its bits. The boost and cabinet pages work on
 * controls in the controller table through EffectBlocks and record control edits instead; every
 * refresh only redraws from the state or table.
 */
#include "ui/effects/SubMenuPages.h"
#include "ui/Design.h"

#include "ir/IRData.h"
#include "protocol/KivMidiTransmission.h"
#include "ui/effects/BoxParameterEditComponent.h"
#include "ui/effects/EffectBlocks.h"
#include "ui/widgets/Pictures.h"

namespace
{
// Scales a rectangle given in design units to the component's current size through Design::Scale.
juce::Rectangle<int> scaled (const Design::Scale& s, int x, int y, int w, int h)
{
    return { s.x (x), s.y (y), s.x (w), s.y (h) };
}

// The CFSP choices; choice i is the function whose code in the system byte is i * 0x10 (see
// CfspPage::refresh).
const char* const cfspNames[] = { "editorButton", "boostButton", "analogBoostButton", "tapTempoButton", "remoteButton" };
const char* const cfspTexts[] = { "Editor", "Boost(pvb)", "Analog Boost", "Tap Tempo", "Remote" };
// The pedal functions; row i has the code i + 1 in either switch's three bits, and 0 means no
// function.
const char* const functionNames[] = { "exp_boostButton", "exp_tapTempoButton", "exp_modFxButton", "exp_reverbButton" };
const char* const functionTexts[] = { "Boost", "Tap Tempo", "Mod Fx", "Reverb" };
// The captions the cabinet buttons start with; CabinetPage::refresh replaces a caption with its
// response's name where a record exists.
const char* const cabinetTexts[] = { "JZ120", "DR112", "BS410", "A212", "TR212", "1960", "GB412", "V412" };

// Vertical centres, in design units, of each page's rows.
constexpr int cfspRows[] = { 51, 99, 146, 194, 242 };
constexpr int functionRows[] = { 68, 116, 163, 211 };
constexpr int boxRows[] = { 68, 116, 163, 211 };
constexpr int cabRows[] = { 102, 143, 184, 224, 265, 306, 347, 388 };

// The system byte: bits 2-3 shimmer (with the reverb type it joins), bits 4-6 the CFSP function.
constexpr juce::uint8 shimmerMask = 0x0c, cfspMask = 0x70;
// Shimmer bits by the reverb type shimmer joins: type 0 sets both bits, type 1 only 0x08, and type
// 2 only 0x04. ReverbPage::refresh reads them back the same way, with neither bit set meaning no
// shimmer.
constexpr juce::uint8 shimmerBits[] = { 0x0c, 0x08, 0x04 };

// The pedal byte: bits 0-2 the function of switch T, bits 3-5 that of switch R.
constexpr juce::uint8 pedalMask = 0x3f;
// For example, a pedal byte of 0x1a gives T the code 2 (Tap Tempo) and R the code 3 (Mod Fx).
int functionOfT (int pedal) { return pedal & 0x07; }
int functionOfR (int pedal) { return (pedal >> 3) & 0x07; }

// A choice not in force is shaded within the pedal's outline, so it stays solid over the header.
void setFace (juce::ImageButton& b, const juce::Image& face, bool shaded)
{
    // The normal and pressed faces take the shade, hovering only lightens the face slightly, and
    // pressing also dims it to 85%.
    const auto shade = shaded ? juce::Colours::black.withAlpha (0.55f) : juce::Colours::transparentBlack;
    b.setImages (false, true, true, face, 1.0f, shade, face, 1.0f, juce::Colours::white.withAlpha (0.08f), face, 0.85f,
                 shade);
}
} // namespace

//==============================================================================
SubMenuPage::SubMenuPage (PanelHost& panelHost)
    : host (panelHost),
      state (panelHost.getPanelState())
{
    // The page itself takes no presses, only its controls do, so a press between them reaches what
    // lies beneath.
    setInterceptsMouseClicks (false, true);
}

// The state is written before the message goes out, so a later read of the byte (as in
// PedalPage::boxClicked) already sees the new value. Announcing the settings aspect then tells the
// panel state's listeners.
void SubMenuPage::sendSettingsByte (PanelHost& host, ParameterUndo::SettingsByte which, juce::uint8 value)
{
    auto& state = host.getPanelState();
    auto& protocol = host.getProtocol();

    if (which == ParameterUndo::SettingsByte::system)
    {
        state.systemSettings = value;
        protocol.sendSysCtrl (host.replyCallback(), 1, value);
    }
    else
    {
        state.pedalSettings = value;
        protocol.sendExPedalCtrl (host.replyCallback(), 1, value);
    }

    state.announce (PanelState::Aspect::settings);
}

void SubMenuPage::addChoice (juce::TextButton& b, const char* name, const char* text)
{
    b.setName (name);
    b.setButtonText (text);
    b.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    b.setColour (juce::TextButton::buttonOnColourId, Design::colour (*this, Design::washColourId));
    b.setColour (juce::TextButton::textColourOffId, Design::colour (*this, Design::mutedColourId));
    b.setColour (juce::TextButton::textColourOnId, Design::colour (*this, Design::accentColourId));
    // The toggle stays on for good, so the button always draws with its on colours, which are the
    // ones setSelected changes.
    b.setToggleState (true, juce::dontSendNotification);
    // The page listens, and its buttonClicked finds the choice by the button's address.
    b.addListener (this);
    addAndMakeVisible (b);
}

void SubMenuPage::setSelected (juce::TextButton& b, bool selected)
{
    b.setColour (juce::TextButton::textColourOnId, Design::colour (*this, selected ? Design::accentColourId : Design::mutedColourId));

    // The choice in force stands out by more than its text colour: the first one would
    // otherwise read as the page's heading.
    b.setColour (juce::TextButton::buttonOnColourId, selected ? Design::colour (*this, Design::accentColourId).withAlpha (0.34f)
                                                              : Design::colour (*this, Design::washColourId));
    // The property marks the button for the ring that paintOverChildren draws.
    b.getProperties().set ("selected", selected);
    repaint();
}

void SubMenuPage::paintOverChildren (juce::Graphics& g)
{
    // The choice in force is ringed: a tint alone is lost on the dark box.
    g.setColour (Design::colour (*this, Design::accentColourId));

    // Only visible children are ringed, so the choices of hidden pages draw nothing.
    for (auto* child : getChildren())
        if (child->isVisible() && (bool) child->getProperties().getWithDefault ("selected", false))
            g.drawRoundedRectangle (child->getBounds().toFloat().reduced (1.0f), 5.0f, 1.5f);
}

void SubMenuPage::centre (juce::Component& c, int cx, int cy, int w, int h)
{
    // The width and height are scaled first and half of each scaled size is taken off, so the
    // centre lands on the scaled point.
    const Design::Scale s (*this);
    const int width = s.x (w), height = s.y (h);
    c.setBounds (s.x (cx) - width / 2, s.y (cy) - height / 2, width, height);
}

//==============================================================================
CfspPage::CfspPage (PanelHost& panelHost) : SubMenuPage (panelHost)
{
    for (size_t i = 0; i < cfspButtons.size(); ++i)
        addChoice (cfspButtons[i], cfspNames[i], cfspTexts[i]);
}

juce::Rectangle<int> CfspPage::boxIn (const Design::Scale& s) const
{
    return scaled (s, 205, 39, 148, 247);
}

std::vector<juce::Component*> CfspPage::tabOrder()
{
    std::vector<juce::Component*> order;
    for (auto& b : cfspButtons)
        order.push_back (&b);
    return order;
}

void CfspPage::refresh()
{
    // The CFSP function is a code in bits 4-6, and choice i matches the code i * 0x10; for
    // instance, 0x30 selects Tap Tempo.
    const int cfsp = state.systemSettings & cfspMask;
    for (size_t i = 0; i < cfspButtons.size(); ++i)
        setSelected (cfspButtons[i], cfsp == (int) i * 0x10);
}

void CfspPage::resized()
{
    for (size_t i = 0; i < cfspButtons.size(); ++i)
        centre (cfspButtons[i], 279, cfspRows[i], 125, 34);
}

void CfspPage::buttonClicked (juce::Button* b)
{
    for (size_t i = 0; i < cfspButtons.size(); ++i)
    {
        if (b != &cfspButtons[i])
            continue;

        // The choices show the new selection at once, before the unit answers.
        for (auto& other : cfspButtons)
            setSelected (other, &other == b);

        // The bits outside cfspMask are kept; for example, system byte 0x0c with Remote chosen
        // gives 0x4c.
        const auto before = state.systemSettings;
        const auto value = (juce::uint8) ((before & ~cfspMask) | (int) i * 0x10);
        sendSettingsByte (host, ParameterUndo::SettingsByte::system, value);
        // The edit is recorded after the send because recordSettingsEdit takes an edit already
        // sent; a click on the choice already in force records nothing.
        ParameterUndo::recordSettingsEdit (host, ParameterUndo::SettingsByte::system, cfspMask, before, value);
        return;
    }
}

//==============================================================================
int BoostPage::levelTenthsOfByte (int byte)
{
    // What the level knob shows for the byte: its range and step decide.
    const auto& range = juce::NormalisableRange<double> (0.0, 6.0, 0.1);
    // The byte runs 0-100 and the level 0-6 dB in steps of 0.1; for example, byte 55 gives 3.3 dB,
    // or 33 tenths.
    const auto level = juce::jlimit (0.0f, 6.0f, (float) range.snapToLegalValue ((double) ((float) byte / 100.0f * 6.0f)));
    return juce::roundToInt (level * 10.0f);
}

int BoostPage::byteOfLevelTenths (int tenths)
{
    // Converts back to 0-100, rounding down: 33 tenths gives 55, and 60 gives 100.
    return (tenths * 10 / 6) & 0x7f;
}

int BoostPage::wireOfLevelTenths (int tenths)
{
    // The message scale is 0-127: 60 tenths gives 127, and 30 gives 63.
    return tenths * 127 / 60;
}

BoostPage::BoostPage (PanelHost& panelHost) : SubMenuPage (panelHost)
{
    pvbSlider = std::make_unique<KivImageRotarySlider>();
    // The knob spans 0-6 in steps of 0.1, the same range that levelTenthsOfByte snaps to.
    EffectBlocks::configureKnob (*pvbSlider, 6.0, 0.1);
    pvbSlider->setName ("pvbSlider");
    pvbSlider->setTitle ("Boost level");
    pvbSlider->stripImage = std::make_unique<juce::Image> (Pictures::get ("knob_ir_volume.png"));
    pvbSlider->textFromValue = [] (double v) { return juce::String::formatted ("%.1fdB", v); };
    pvbSlider->addListener (this);
    addAndMakeVisible (*pvbSlider);

    pvbSwitch.offImage = Pictures::get ("power_off.png");
    pvbSwitch.onImage = Pictures::get ("power_on.png");
    pvbSwitch.setTitle ("Boost on or off");
    pvbSwitch.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    pvbSwitch.addListener (this);
    addAndMakeVisible (pvbSwitch);

    pvbDBLabel.setJustificationType (juce::Justification::centred);
    pvbDBLabel.setFont (juce::Font (Design::Type::caption));
    pvbDBLabel.setColour (juce::Label::textColourId, Design::colour (*this, Design::captionColourId));
    pvbDBLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (pvbDBLabel);
}

juce::Rectangle<int> BoostPage::boxIn (const Design::Scale& s) const
{
    return scaled (s, 279, 39, 137, 105);
}

std::vector<juce::Component*> BoostPage::tabOrder()
{
    return { pvbSlider.get(), &pvbSwitch, &pvbDBLabel };
}

void BoostPage::refresh()
{
    using namespace EffectBlocks;
    // The switch and the header's boost button both follow the table's boost control.
    const bool on = isOn (host.getTable(), Control::boostPvb);
    pvbSwitch.setToggleState (on, juce::dontSendNotification);

    host.showBoostState (on);

    // Only shown: a refresh must never send the level back, nor round the stored byte.
    const int tenths = levelTenthsOfByte (valueOf (host.getTable(), Control::boostLevel));
    pvbSlider->setSliderValue ((float) tenths / 10.0f, false);
    pvbDBLabel.setText (juce::String::formatted ("%.1fdB", tenths / 10.0), juce::dontSendNotification);
}

void BoostPage::resized()
{
    centre (*pvbSlider, 324, 80, 48, 48);
    centre (pvbSwitch, 383, 86, 19, 19);
    centre (pvbDBLabel, 323, 116, 91, 24);
}

void BoostPage::buttonClicked (juce::Button* b)
{
    if (b != &pvbSwitch)
        return;

    // The switch has already toggled when the click arrives, so its state is the new one.
    const bool on = pvbSwitch.getToggleState();
    host.showBoostState (on);

    // The old values are taken from the table before anything is sent, because sending writes the
    // table.
    const auto before = boostAsInTable();
    ParameterUndo::ControlValues after { { EffectBlocks::Control::boostPvb, on ? 127 : 0 } };
    EffectBlocks::sendControl (host.getTable(), EffectBlocks::Control::boostPvb, after.front().wire);

    // Switching on also sends the level the knob shows, so the unit gets both values; switching
    // off sends the switch alone.
    if (on)
        after.push_back (sendBoostLevel (juce::roundToInt (pvbSlider->value * 10.0f)));

    ParameterUndo::recordControlEdit (host, before, after);
}

void BoostPage::imageRotarySliderValueChanged (KivImageRotarySlider* knob)
{
    if (knob != pvbSlider.get())
        return;

    // The label follows the knob even while the boost is off; the level is sent and recorded only
    // while the boost is on.
    const int tenths = juce::roundToInt (pvbSlider->value * 10.0f);
    pvbDBLabel.setText (juce::String::formatted ("%.1fdB", tenths / 10.0), juce::dontSendNotification);

    if (EffectBlocks::isOn (host.getTable(), EffectBlocks::Control::boostPvb))
    {
        // The old value comes from the table before sendBoostLevel writes it. The pair goes to
        // KnobTurns, which makes one undo step of a mouse turn or of a series of key or wheel
        // steps.
        const auto before = boostLevelOfTable();
        turns.sent (*knob, before, sendBoostLevel (tenths));
    }
}

void BoostPage::imageRotarySliderTurnStarted (KivImageRotarySlider* knob)
{
    turns.started (*knob);
}

void BoostPage::imageRotarySliderTurnEnded (KivImageRotarySlider* knob)
{
    turns.ended (*knob);
}

ParameterUndo::ControlValue BoostPage::sendBoostLevel (int tenths)
{
    using namespace EffectBlocks;

    // The table keeps the level on 0-100, the message carries it on 0-127. A stored byte
    // that already shows as this level stays as it is, so switching the boost on again
    // never wears it down.
    const int stored = valueOf (host.getTable(), Control::boostLevel);
    // For example, a stored 57 shows as 34 tenths, and byteOfLevelTenths (34) would give 56, so 57
    // is kept when the level is sent at 34 again.
    const int keep = levelTenthsOfByte (stored) == tenths ? stored : byteOfLevelTenths (tenths);
    const int wire = wireOfLevelTenths (tenths);
    sendControl (host.getTable(), Control::boostLevel, wire, keep);
    return { Control::boostLevel, wire, keep };
}

ParameterUndo::ControlValue BoostPage::boostLevelOfTable() const
{
    // What the knob sends for the level it shows from the table, keeping the byte.
    using namespace EffectBlocks;
    const int stored = valueOf (host.getTable(), Control::boostLevel);
    return { Control::boostLevel, wireOfLevelTenths (levelTenthsOfByte (stored)), stored };
}

ParameterUndo::ControlValues BoostPage::boostAsInTable() const
{
    // What the switch sends to put the boost as the table has it: the level goes with "on".
    using namespace EffectBlocks;
    const int enable = valueOf (host.getTable(), Control::boostPvb);
    ParameterUndo::ControlValues values { { Control::boostPvb, enable } };

    // With the boost off the level is left out, matching buttonClicked, which sends the level only
    // with "on".
    if (enable != 0)
        values.push_back (boostLevelOfTable());

    return values;
}

//==============================================================================
PedalPage::PedalPage (PanelHost& panelHost) : SubMenuPage (panelHost)
{
    for (size_t i = 0; i < expFunctionButtons.size(); ++i)
    {
        addChoice (expFunctionButtons[i], functionNames[i], functionTexts[i]);
        // Row captions: they show which function each switch has, and take no presses.
        expFunctionButtons[i].setInterceptsMouseClicks (false, false);
        expFunctionButtons[i].setWantsKeyboardFocus (false);
    }

    for (size_t row = 0; row < tBoxes.size(); ++row)
    {
        for (auto* box : { &tBoxes[row], &rBoxes[row] })
        {
            // Each box's accessible title names its switch and its row's function, for example "R:
            // Mod Fx".
            box->setTitle (juce::String (box == &tBoxes[row] ? "T: " : "R: ") + functionTexts[row]);
            box->setColour (juce::ToggleButton::tickColourId, Design::colour (*this, Design::accentColourId));
            box->setColour (juce::ToggleButton::tickDisabledColourId, Design::colour (*this, Design::mutedColourId));
            box->addListener (this);
            addAndMakeVisible (*box);
        }

        for (auto* label : { &tLabels[row], &rLabels[row] })
        {
            label->setText (label == &tLabels[row] ? "T" : "R", juce::dontSendNotification);
            label->setFont (juce::Font (Design::Type::caption));
            label->setColour (juce::Label::textColourId, Design::colour (*this, Design::captionColourId));
            label->setInterceptsMouseClicks (false, false);
            addAndMakeVisible (*label);
        }
    }
}

juce::Rectangle<int> PedalPage::boxIn (const Design::Scale& s) const
{
    return scaled (s, 344, 39, 251, 201);
}

std::vector<juce::Component*> PedalPage::tabOrder()
{
    std::vector<juce::Component*> order;
    for (size_t row = 0; row < tBoxes.size(); ++row)
        order.insert (order.end(), { &tBoxes[row], &rBoxes[row] });
    return order;
}

void PedalPage::refresh()
{
    const int pedal = state.pedalSettings;
    for (size_t row = 0; row < tBoxes.size(); ++row)
    {
        // The box in row r is ticked when that switch's code is r + 1; a code of 0 ticks none.
        tBoxes[row].setToggleState (functionOfT (pedal) == (int) row + 1, juce::dontSendNotification);
        rBoxes[row].setToggleState (functionOfR (pedal) == (int) row + 1, juce::dontSendNotification);
    }

    showFunctions();
}

void PedalPage::showFunctions()
{
    const int pedal = state.pedalSettings;

    for (size_t row = 0; row < expFunctionButtons.size(); ++row)
    {
        const int code = (int) row + 1;
        // A function's caption stands out when either switch has that function.
        setSelected (expFunctionButtons[row], functionOfT (pedal) == code || functionOfR (pedal) == code);
    }
}

void PedalPage::resized()
{
    for (size_t row = 0; row < tBoxes.size(); ++row)
    {
        centre (expFunctionButtons[row], 415, functionRows[row], 114, 34);
        centre (tBoxes[row], row == 0 ? 490 : 491, boxRows[row], 34, 27);
        centre (rBoxes[row], row == 0 ? 547 : 548, boxRows[row], 34, 27);

        // Each label sits just right of its box, centred at a fraction of the box's height that
        // depends on the row, minus half of the label's 24-unit height.
        const double drop = (row == 1 || row == 3) ? 0.4815 : 0.5185;
        for (auto [box, label] : { std::pair { &tBoxes[row], &tLabels[row] }, std::pair { &rBoxes[row], &rLabels[row] } })
        {
            const auto r = box->getBounds();
            label->setBounds (r.getRight(), (int) (r.getY() + drop * r.getHeight() - 12.0), 30, 24);
        }
    }
}

void PedalPage::buttonClicked (juce::Button* b)
{
    for (size_t row = 0; row < tBoxes.size(); ++row)
    {
        if (b == &tBoxes[row] || b == &rBoxes[row])
        {
            // The first argument tells which column the box is in.
            boxClicked (b == &tBoxes[row], (int) row);
            return;
        }
    }
}

void PedalPage::boxClicked (bool isT, int row)
{
    auto& column = isT ? tBoxes : rBoxes;
    auto& otherColumn = isT ? rBoxes : tBoxes;
    const int ownShift = isT ? 0 : 3, otherShift = isT ? 3 : 0;

    // A column may have one ticked box at most, so the other boxes in the clicked box's column are
    // cleared without notification.
    for (size_t r = 0; r < column.size(); ++r)
        if ((int) r != row)
            column[r].setToggleState (false, juce::dontSendNotification);

    using ParameterUndo::SettingsByte;
    const auto before = state.pedalSettings;

    // A function belongs to one switch at most: take it from the other one first.
    if (otherColumn[(size_t) row].getToggleState())
    {
        // Clears the other switch's three bits; this goes out as a message of its own, before the
        // switch's new function.
        const auto cleared = (juce::uint8) (before & ~(0x07 << otherShift));
        sendSettingsByte (host, SettingsByte::expressionPedal, cleared);
        otherColumn[(size_t) row].setToggleState (false, juce::dontSendNotification);
    }

    // A ToggleButton has already flipped itself when the click is reported, so a box just unticked
    // gives code 0 and leaves the switch without a function.
    const int code = column[(size_t) row].getToggleState() ? row + 1 : 0;
    // The base is the state's byte, which the clearing send may have just changed, not `before`.
    // For example, with before 0x0a (T=2, R=1), clicking R's Tap Tempo box first sends 0x08 with T
    // cleared, then 0x10 with R set to 2.
    const auto value = (juce::uint8) ((state.pedalSettings & ~(0x07 << ownShift)) | (code << ownShift));
    sendSettingsByte (host, SettingsByte::expressionPedal, value);

    showFunctions();

    // Both switches' functions are one step: undoing gives the function back to the
    // switch it was taken from, in one message.
    ParameterUndo::recordSettingsEdit (host, SettingsByte::expressionPedal, pedalMask, before, value);
}

//==============================================================================
ReverbPage::ReverbPage (PanelHost& panelHost) : SubMenuPage (panelHost)
{
    // Both faces show the reverb block with its knobs, and the shimmer face uses type 3. The
    // shimmer face starts shaded, standing for no shimmer, until refresh reads the byte.
    setFace (reverbButton, BoxParameterEditComponent::faceWithKnobs (EffectBlocks::Block::reverb, 0), false);
    reverbButton.setTitle ("Reverb without shimmer");
    reverbButton.addListener (this);
    addAndMakeVisible (reverbButton);

    setFace (shimmerButton, BoxParameterEditComponent::faceWithKnobs (EffectBlocks::Block::reverb, 3), true);
    shimmerButton.setTitle ("Shimmer");
    shimmerButton.addListener (this);
    addAndMakeVisible (shimmerButton);
}

juce::Rectangle<int> ReverbPage::boxIn (const Design::Scale& s) const
{
    return scaled (s, 160, 55, 228, 160);
}

std::vector<juce::Component*> ReverbPage::tabOrder()
{
    return { &reverbButton, &shimmerButton };
}

void ReverbPage::refresh()
{
    const int settings = state.systemSettings;
    // Decodes the shimmer bits back to the reverb type shimmer joins, the reverse of shimmerBits;
    // -1 means no shimmer.
    const bool a = (settings & 0x04) != 0, b = (settings & 0x08) != 0;
    shimmerBase = (a && b) ? 0 : b ? 1
                             : a   ? 2
                                   : -1;
    showShimmerChoice();
}

void ReverbPage::showReverb (int type)
{
    // Type 3 is shown as the type that shimmer joins, so the reverb face always shows a plain
    // reverb type.
    reverbType = type == 3 ? shimmerBase : type;

    // The reverb face is redrawn only for types 0-2, and it is shaded while shimmer is in force.
    if (reverbType >= 0 && reverbType <= 2)
        setFace (reverbButton, BoxParameterEditComponent::faceWithKnobs (EffectBlocks::Block::reverb, reverbType),
                 shimmerBase != -1);

    resized();
}

void ReverbPage::showShimmerChoice()
{
    // Both faces keep their current images; only the shading changes, so the choice not in force
    // is the shaded one.
    setFace (reverbButton, reverbButton.getNormalImage(), shimmerBase != -1);
    setFace (shimmerButton, shimmerButton.getNormalImage(), shimmerBase == -1);
    repaint();
}

void ReverbPage::paint (juce::Graphics& g)
{
    // The choice in force is ringed as well as lit: shading alone reads as "disabled".
    auto& active = shimmerBase == -1 ? reverbButton : shimmerButton;
    g.setColour (Design::colour (*this, Design::accentColourId));
    g.drawRoundedRectangle (active.getBounds().toFloat().expanded (4.0f), 6.0f, 2.0f);
}

void ReverbPage::resized()
{
    centre (reverbButton, 216, 136, 91, 122);
    centre (shimmerButton, 330, 136, 91, 122);
}

void ReverbPage::buttonClicked (juce::Button* b)
{
    if (b != &reverbButton && b != &shimmerButton)
        return;

    const auto before = state.systemSettings;
    int value = before;

    if (b == &reverbButton)
    {
        // Plain reverb clears both shimmer bits.
        shimmerBase = -1;
        value &= ~shimmerMask;
    }
    else
    {
        // Shimmer joins the reverb type that showReverb last set; the bits are written only for
        // types 0-2, and otherwise the byte goes out unchanged.
        shimmerBase = reverbType;
        if (reverbType >= 0 && reverbType <= 2)
            value = (value & ~shimmerMask) | shimmerBits[reverbType];
    }

    // The faces change before the message goes out, as on the other pages.
    showShimmerChoice();
    sendSettingsByte (host, ParameterUndo::SettingsByte::system, (juce::uint8) value);
    ParameterUndo::recordSettingsEdit (host, ParameterUndo::SettingsByte::system, shimmerMask, before, (juce::uint8) value);
}

//==============================================================================
CabinetPage::CabinetPage (PanelHost& panelHost) : SubMenuPage (panelHost)
{
    for (size_t i = 0; i < cabButtons.size(); ++i)
        addChoice (cabButtons[i], ("cab_Button" + juce::String ((int) i)).toRawUTF8(), cabinetTexts[i]);
}

juce::Rectangle<int> CabinetPage::boxIn (const Design::Scale& s) const
{
    return scaled (s, 726, 95, 142, 337);
}

std::vector<juce::Component*> CabinetPage::tabOrder()
{
    std::vector<juce::Component*> order;
    for (auto& b : cabButtons)
        order.push_back (&b);
    return order;
}

void CabinetPage::refresh()
{
    // The cabinet slot is the table's cabMode value, and button i stands for slot i.
    const int slot = EffectBlocks::valueOf (host.getTable(), EffectBlocks::Control::cabMode);

    for (size_t i = 0; i < cabButtons.size(); ++i)
    {
        setSelected (cabButtons[i], (int) i == slot);

        // A slot with a response record shows that record's name; any other slot keeps its current
        // text.
        if (const auto* record = irList.getEffectiveIR ((int) i))
            cabButtons[i].setButtonText (irFieldText (record->displayName));
    }
}

void CabinetPage::resized()
{
    for (size_t i = 0; i < cabButtons.size(); ++i)
        centre (cabButtons[i], 797, cabRows[i], 125, 37);
}

void CabinetPage::buttonClicked (juce::Button* b)
{
    for (size_t i = 0; i < cabButtons.size(); ++i)
    {
        if (b != &cabButtons[i])
            continue;

        for (auto& other : cabButtons)
            setSelected (other, &other == b);

        using EffectBlocks::Control::cabMode;
        // The old slot is read before sendControl writes the table.
        const int before = EffectBlocks::valueOf (host.getTable(), cabMode);
        EffectBlocks::sendControl (host.getTable(), cabMode, (int) i);
        ParameterUndo::recordControlEdit (host, { { cabMode, before } }, { { cabMode, (int) i } });

        // The header's cabinet name and slot follow the table, which now holds the new slot.
        host.updateCabInfo();
        return;
    }
}
