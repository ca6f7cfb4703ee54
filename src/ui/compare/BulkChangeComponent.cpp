/*
 * Implements the bulk-change window on top of a PlaceGridWindow. The user picks a mode (set one
 * parameter, or paste one block from a source place), then the value or block, and marks the
 * places to change on a grid. The only per-place state kept is the chosen flags. changed works out
 * each place's new dump from the current controls on demand, and changes collects the ones that
 * differ. After every control or selection change, update refreshes which controls show, the
 * status line, the apply button and the grid. Grid reads the owner's state directly and sends
 * clicks back through choose or update. setMode, setParameter and setBlockSource fill the controls
 * from code with synchronous notifications.
 */
#include "ui/compare/BulkChangeComponent.h"

#include "ui/Design.h"
#include "ui/effects/SubMenuPages.h"

//==============================================================================
class BulkChangeComponent::Grid : public juce::Component
{
public:
    explicit Grid (BulkChangeComponent& o) : owner (o) {}

    // Gives a negative place off the tiles, which mouseDown ignores.
    int placeAt (juce::Point<int> p) const { return PlaceGridWindow::placeAt (p, getWidth()); }

    void paint (juce::Graphics& g) override
    {
        const auto accent = Design::colour (owner, Design::accentColourId);
        const auto warning = Design::colour (owner, Design::warningColourId);
        const auto text = Design::colour (owner, Design::listTextColourId);
        // Null when the parameter box has no valid selection.
        const auto* parameter = owner.chosenParameter();

        for (int place = 0; place < PresetData::numPresets; ++place)
        {
            const auto tile = tileOf (place, getWidth()).reduced (tileMargin / 2).toFloat();
            const bool isChosen = owner.chosen[(size_t) place];
            const auto after = owner.changed (place);
            // A chosen place whose dump would come out the same is shown as staying.
            const bool changes = isChosen && ! PresetFile::samePreset (after, owner.unit[(size_t) place]);

            g.setColour (isChosen ? accent.withAlpha (0.3f) : juce::Colours::white.withAlpha (0.05f));
            g.fillRoundedRectangle (tile, 3.0f);

            auto area = tile.reduced (6.0f, 2.0f);
            g.setColour (text);
            g.setFont (juce::Font (Design::Type::caption - 1.0f));
            g.drawText (PresetData::getPresetNumberText (place) + owner.nameAt (place),
                        area.removeFromTop (isChosen ? area.getHeight() * 0.58f : area.getHeight()), juce::Justification::centredLeft, true);

            if (! isChosen)
                continue;

            juce::String what;
            if (! changes)
                what = "stays as it is";
            else if (owner.modeBox.getSelectedId() == 1 && parameter != nullptr)
                what = PresetCompare::valueText (*parameter, PresetCompare::sideOfDump (owner.unit[(size_t) place], {}))
                       + juce::String::fromUTF8 (" \xe2\x86\x92 ") + PresetCompare::valueText (*parameter, PresetCompare::sideOfDump (after, {}));
            else
            {
                // Paste mode, or no parameter, shows how many compare rows differ between the dump
                // now and the changed one.
                const auto rows = PresetCompare::compare (PresetCompare::sideOfDump (owner.unit[(size_t) place], {}), PresetCompare::sideOfDump (after, {}));
                const auto n = std::count_if (rows.begin(), rows.end(), [] (const auto& r) { return r.differs; });
                what = juce::String ((int) n) + (n == 1 ? " value changes" : " values change");
            }

            g.setColour (changes ? warning : Design::colour (owner, Design::mutedColourId));
            g.setFont (juce::Font (Design::Type::small));
            g.drawText (what, area, juce::Justification::centredLeft, true);
        }
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        const auto place = placeAt (e.getPosition());

        if (place < 0)
            return;

        // Shift chooses the run from the last place clicked as that one is now.
        if (e.mods.isShiftDown() && owner.lastClicked >= 0)
        {
            // The run copies the last clicked place's state rather than flipping each place: if
            // place 10 is chosen, Shift+clicking 14 chooses 10 to 14; if 10 is not chosen, 10 to
            // 14 are all unchosen.
            const bool state = owner.chosen[(size_t) owner.lastClicked];
            for (int p = juce::jmin (place, owner.lastClicked); p <= juce::jmax (place, owner.lastClicked); ++p)
                owner.chosen[(size_t) p] = state;
            // The flags are written directly so update runs once for the whole run.
            owner.update();
        }
        else
        {
            owner.choose (place, ! owner.chosen[(size_t) place]);
        }

        // Recorded on both paths so the next Shift+click runs from this place.
        owner.lastClicked = place;
    }

private:
    BulkChangeComponent& owner;
};

//==============================================================================
BulkChangeComponent::BulkChangeComponent (const Unit& unitNow, Writer writerToUse)
    : PlaceGridWindow (unitNow, std::move (writerToUse)),
      grid (std::make_unique<Grid> (*this))
{
    // changed, update and Grid::paint all tell the mode apart by these ids, 1 and 2.
    modeBox.addItem ("Set one parameter", 1);
    modeBox.addItem ("Paste one block", 2);
    modeBox.setSelectedId (1, juce::dontSendNotification);
    modeBox.setTitle ("Change");
    modeBox.onChange = [this] { update(); };

    int id = 1;
    // Ids number every entry of parameters() from 1, tempo included, so chosenParameter can index
    // that list with id - 1; tempo entries just leave gaps in the ids.
    for (const auto& p : PresetCompare::parameters())
    {
        if (p.kind != PresetCompare::Kind::tempo)
            parameterBox.addItem (juce::String (p.block) + ": " + p.name, id);
        ++id;
    }
    parameterBox.setTitle ("Parameter");
    parameterBox.setSelectedItemIndex (0, juce::dontSendNotification);
    parameterBox.onChange = [this] { parameterChosen(); };

    valueBox.setTitle ("Value");
    valueBox.onChange = [this] { update(); };
    numberSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    numberSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 70, 22);
    numberSlider.setTitle ("Value");
    numberSlider.onValueChange = [this] { update(); };

    // Block ids start at 1 in blockNames order, and setBlockSource picks by index in the same
    // list.
    blockBox.addItemList (BulkChange::blockNames(), 1);
    blockBox.setSelectedId (1, juce::dontSendNotification);
    blockBox.setTitle ("Block");
    blockBox.onChange = [this] { update(); };

    // Ids are place + 1, so changed reads the source place as id - 1.
    for (int place = 0; place < PresetData::numPresets; ++place)
        sourceBox.addItem ("from " + PresetData::getPresetNumberText (place) + nameAt (place), place + 1);
    sourceBox.setSelectedId (1, juce::dontSendNotification);
    sourceBox.setTitle ("From");
    sourceBox.onChange = [this] { update(); };

    // Added hidden so update can show only the controls the mode needs; the mode box itself always
    // shows.
    for (auto* c : std::initializer_list<juce::Component*> { &modeBox, &parameterBox, &valueBox, &numberSlider, &blockBox, &sourceBox })
        addChildComponent (c);
    modeBox.setVisible (true);

    hint.setText ("Click the presets to change (Shift+click a run of them); each shows what would become of it.", juce::dontSendNotification);

    grid->setTitle ("Places of the unit");
    // The unique_ptr owns the grid, so the viewport is told not to delete it.
    viewport.setViewedComponent (grid.get(), false);

    allButton.onClick = [this] { chooseAll (true); };
    noneButton.onClick = [this] { chooseAll (false); };
    addAndMakeVisible (allButton);
    addAndMakeVisible (noneButton);

    setSize (860, 640);
    // Fills the value choices for the first parameter and runs update, which sets visibility and
    // the status line.
    parameterChosen();
}

BulkChangeComponent::~BulkChangeComponent() = default;

const PresetCompare::Parameter* BulkChangeComponent::chosenParameter() const
{
    const auto index = parameterBox.getSelectedId() - 1;
    const auto& list = PresetCompare::parameters();
    // An id of 0 (no selection) gives -1, and so null.
    return juce::isPositiveAndBelow (index, (int) list.size()) ? &list[(size_t) index] : nullptr;
}

void BulkChangeComponent::parameterChosen()
{
    // A switch or a type is chosen from its names; a level or a dB value by number.
    valueBox.clear (juce::dontSendNotification);

    if (const auto* p = chosenParameter())
    {
        for (const auto& [text, byte] : BulkChange::choicesOf (*p))
            valueBox.addItem (text, byte + 1);

        valueBox.setSelectedItemIndex (0, juce::dontSendNotification);

        const bool dB = p->kind == PresetCompare::Kind::boostLevel;
        // Boost levels run 0-6 dB in 0.1 steps and start at 3; the rest run 0-100 in steps of 1
        // and start at 50. The range is set even when the slider stays hidden.
        numberSlider.setRange (0.0, dB ? 6.0 : 100.0, dB ? 0.1 : 1.0);
        numberSlider.setTextValueSuffix (dB ? "dB" : "%");
        numberSlider.setValue (dB ? 3.0 : 50.0, juce::dontSendNotification);
    }

    update();
}

int BulkChangeComponent::chosenByte() const
{
    const auto* p = chosenParameter();

    if (p == nullptr)
        return 0;

    // Named choices give the byte as id - 1; otherwise the slider's number is converted, so 3.0 dB
    // goes through byteOfNumber.
    return valueBox.getNumItems() > 0 ? valueBox.getSelectedId() - 1 : BulkChange::byteOfNumber (*p, numberSlider.getValue());
}

void BulkChangeComponent::setMode (Mode mode)
{
    // Synchronous, so modeBox's onChange runs update before the caller continues.
    modeBox.setSelectedId (mode == Mode::setParameter ? 1 : 2, juce::sendNotificationSync);
}

void BulkChangeComponent::setParameter (const juce::String& block, const juce::String& name, int byte)
{
    setMode (Mode::setParameter);
    int id = 1;
    for (const auto& p : PresetCompare::parameters())
    {
        // When nothing matches, the earlier parameter stays selected; when several match, the last
        // one wins.
        if (block == p.block && name == p.name)
            parameterBox.setSelectedId (id, juce::sendNotificationSync);
        ++id;
    }

    // parameterChosen has already run synchronously, so valueBox now holds the new parameter's
    // choices.
    if (valueBox.getNumItems() > 0)
        valueBox.setSelectedId (byte + 1, juce::sendNotificationSync);
    else if (const auto* p = chosenParameter(); p != nullptr && p->kind == PresetCompare::Kind::boostLevel)
        numberSlider.setValue (BoostPage::levelTenthsOfByte (byte) / 10.0, juce::sendNotificationSync);
    else
        numberSlider.setValue (byte, juce::sendNotificationSync);

    update();
}

void BulkChangeComponent::setBlockSource (const juce::String& block, int place)
{
    setMode (Mode::pasteBlock);
    blockBox.setSelectedItemIndex (BulkChange::blockNames().indexOf (block), juce::sendNotificationSync);
    sourceBox.setSelectedId (place + 1, juce::sendNotificationSync);
    update();
}

void BulkChangeComponent::choose (int place, bool isChosen)
{
    // An out-of-range place is ignored, but update still runs.
    if (juce::isPositiveAndBelow (place, PresetData::numPresets))
        chosen[(size_t) place] = isChosen;

    update();
}

void BulkChangeComponent::chooseAll (bool isChosen)
{
    chosen.fill (isChosen);
    update();
}

PresetFile::Dump BulkChangeComponent::changed (int place) const
{
    const auto& now = unit[(size_t) place];

    if (modeBox.getSelectedId() == 2)
    {
        const auto source = sourceBox.getSelectedId() - 1;
        // blockBox's text is a block name because its items come from blockNames. Pasting a place
        // onto itself changes nothing.
        return juce::isPositiveAndBelow (source, PresetData::numPresets) ? BulkChange::withBlock (now, blockBox.getText(), unit[(size_t) source]) : now;
    }

    const auto* p = chosenParameter();
    return p != nullptr ? BulkChange::withParameter (now, *p, chosenByte()) : now;
}

std::vector<PresetFile::Preset> BulkChangeComponent::changes() const
{
    std::vector<PresetFile::Preset> result;

    for (int place = 0; place < PresetData::numPresets; ++place)
    {
        if (! chosen[(size_t) place])
            continue;

        auto after = changed (place);

        if (! PresetFile::samePreset (after, unit[(size_t) place]))
        {
            // Each changed dump carries its own place number at indexOffset.
            after[PresetData::indexOffset] = (juce::uint8) place;
            result.push_back ({ place, after });
        }
    }

    return result;
}

void BulkChangeComponent::update()
{
    const bool setting = modeBox.getSelectedId() == 1;
    const bool byName = valueBox.getNumItems() > 0;
    parameterBox.setVisible (setting);
    valueBox.setVisible (setting && byName);
    numberSlider.setVisible (setting && ! byName);
    blockBox.setVisible (! setting);
    sourceBox.setVisible (! setting);

    // changes() recomputes every place, and both the status line and the apply button follow from
    // it.
    const auto count = (int) changes().size();
    const auto chosenCount = (int) std::count (chosen.begin(), chosen.end(), true);
    // With 5 places chosen and 2 differing this reads "2 presets change of 5 chosen".
    status.setText (chosenCount == 0 ? juce::String ("No preset chosen")
                    : count == 0     ? juce::String (chosenCount) + " chosen; none of them would change"
                                     : juce::String (count) + (count == 1 ? " preset changes" : " presets change") + " of "
                                           + juce::String (chosenCount) + " chosen",
                    juce::dontSendNotification);
    status.setColour (juce::Label::textColourId, Design::colour (*this, count == 0 ? Design::mutedColourId : Design::warningColourId));
    applyButton.setEnabled (count > 0);
    grid->repaint();
}

void BulkChangeComponent::resized()
{
    auto area = getLocalBounds().reduced (8);

    auto row = area.removeFromTop (28);
    modeBox.setBounds (row.removeFromLeft (180));
    row.removeFromLeft (8);
    parameterBox.setBounds (row.removeFromLeft (260));
    // blockBox takes parameterBox's position, narrower, and numberSlider takes valueBox's
    // position, wider; only one of each pair shows in a given mode, and sourceBox follows
    // blockBox.
    blockBox.setBounds (parameterBox.getBounds().withWidth (160));
    row.removeFromLeft (8);
    valueBox.setBounds (row.removeFromLeft (220));
    numberSlider.setBounds (valueBox.getBounds().withWidth (300));
    sourceBox.setBounds (blockBox.getRight() + 8, row.getY(), 320, row.getHeight());
    area.removeFromTop (6);
    hint.setBounds (area.removeFromTop (24));
    area.removeFromTop (4);

    // The area layOutButtons returns holds None, All and the status line, left to right.
    auto bottom = layOutButtons (area.removeFromBottom (30));
    noneButton.setBounds (bottom.removeFromLeft (110));
    bottom.removeFromLeft (8);
    allButton.setBounds (bottom.removeFromLeft (100));
    bottom.removeFromLeft (12);
    status.setBounds (bottom);
    area.removeFromBottom (6);

    // The grid gets everything left between the hint and the bottom row.
    layOutGrid (*grid, area);
}
