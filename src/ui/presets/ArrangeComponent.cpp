/*
 * Shows the unit's places as tiles inside the shared place-grid window and turns mouse drags on
 * them into moves or swaps of a PresetArrangement. Every edit ends in changed, which recounts the
 * writes the arrangement would make, updates the status text, enables Apply and Reset and repaints
 * the grid. The grid reads the arrangement and names through its owner and keeps only the drag
 * state.
 */
#include "ui/presets/ArrangeComponent.h"

#include "ui/Design.h"

//==============================================================================
class ArrangeComponent::Grid : public juce::Component
{
public:
    explicit Grid (ArrangeComponent& o) : owner (o) {}

    int placeAt (juce::Point<int> p) const { return PlaceGridWindow::placeAt (p, getWidth()); }

    void paint (juce::Graphics& g) override
    {
        const auto accent = Design::colour (owner, Design::accentColourId);
        const auto text = Design::colour (owner, Design::listTextColourId);
        const auto muted = Design::colour (owner, Design::mutedColourId);

        // Each tile shows its own place number followed by the name the unit holds at the source
        // place, so it shows what would land there.
        for (int place = 0; place < PresetData::numPresets; ++place)
        {
            const auto tile = tileOf (place, getWidth()).reduced (tileMargin / 2).toFloat();
            const int from = owner.arrangement.sourceOf (place);
            const bool moved = from != place;

            // The current drop target is drawn strongest, then any place whose preset comes from
            // elsewhere, and otherwise a faint neutral fill.
            g.setColour (place == target ? accent.withAlpha (0.55f) : moved ? accent.withAlpha (0.22f) : juce::Colours::white.withAlpha (0.05f));
            g.fillRoundedRectangle (tile, 3.0f);

            if (place == dragged)
            {
                g.setColour (accent);
                g.drawRoundedRectangle (tile.reduced (0.5f), 3.0f, 1.5f);
            }

            auto area = tile.reduced (6.0f, 2.0f);
            g.setColour (text);
            g.setFont (juce::Font (Design::Type::caption - 1.0f));
            // A moved tile gives the top 58% of its height to the name and keeps the rest for the
            // "from" line below.
            g.drawText (PresetData::getPresetNumberText (place) + owner.nameAt (from),
                        area.removeFromTop (moved ? area.getHeight() * 0.58f : area.getHeight()), juce::Justification::centredLeft, true);

            if (moved)
            {
                g.setColour (muted);
                g.setFont (juce::Font (Design::Type::small));
                g.drawText ("from " + PresetData::getPresetNumberText (from).trimEnd(), area, juce::Justification::centredLeft, true);
            }
        }
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        // A press outside every tile gives -1, which makes mouseDrag ignore the drag until the
        // next press.
        dragged = placeAt (e.getPosition());
        target = -1;
        repaint();
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (dragged < 0)
            return;

        owner.viewport.autoScroll (e.getEventRelativeTo (&owner.viewport).x, e.getEventRelativeTo (&owner.viewport).y, 20, 10);
        const auto place = placeAt (e.getPosition());
        // Hovering over the dragged tile itself clears the target, so releasing there does
        // nothing.
        const auto over = place != dragged ? place : -1;

        if (over != target)
        {
            target = over;
            repaint();
        }
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        // The drag state is cleared before dragPreset runs, so the repaint that changed triggers
        // shows no leftover highlight.
        const auto from = dragged, to = target;
        dragged = target = -1;
        repaint();

        if (from >= 0 && to >= 0)
            owner.dragPreset (from, to, e.mods.isShiftDown());
    }

private:
    ArrangeComponent& owner;
    int dragged = -1, target = -1;
};

//==============================================================================
ArrangeComponent::ArrangeComponent (const Unit& unitNow, Writer writerToUse)
    : PlaceGridWindow (unitNow, std::move (writerToUse)),
      grid (std::make_unique<Grid> (*this))
{
    hint.setText ("Drag a preset to another place: the ones between move along. With Shift held, the two swap places.",
                  juce::dontSendNotification);

    grid->setTitle ("Places of the unit");
    viewport.setViewedComponent (grid.get(), false);

    // Reset empties the arrangement back to the unit's order, and changed then refreshes the
    // status, the buttons and the grid.
    resetButton.onClick = [this] {
        arrangement.reset();
        changed();
    };
    addAndMakeVisible (resetButton);

    setSize (820, 600);
    // Runs once so the status and buttons match the starting arrangement.
    changed();
}

ArrangeComponent::~ArrangeComponent() = default;

std::vector<PresetFile::Preset> ArrangeComponent::changes() const
{
    return arrangement.writes (unit);
}

void ArrangeComponent::dragPreset (int from, int to, bool swap)
{
    if (swap)
        arrangement.swap (from, to);
    else
        arrangement.move (from, to);

    changed();
}

void ArrangeComponent::changed()
{
    // Apply depends on the number of writes and Reset on isRearranged, so the two buttons are
    // judged separately.
    const auto count = (int) changes().size();
    status.setText (count == 0 ? juce::String ("The unit's order: nothing to write")
                               : juce::String (count) + (count == 1 ? " place changes" : " places change")
                                     + juce::String::fromUTF8 (": a backup of the unit is read first, every write read back"),
                    juce::dontSendNotification);
    status.setColour (juce::Label::textColourId, Design::colour (*this, count == 0 ? Design::mutedColourId : Design::warningColourId));
    applyButton.setEnabled (count > 0);
    resetButton.setEnabled (arrangement.isRearranged());
    grid->repaint();
}

void ArrangeComponent::resized()
{
    auto area = getLocalBounds().reduced (8);
    hint.setBounds (area.removeFromTop (26));
    area.removeFromTop (4);

    // The bottom 30 pixels hold the shared buttons. Of the middle they return, Reset takes the
    // right 90 pixels and the status label takes the rest.
    auto bottom = layOutButtons (area.removeFromBottom (30));
    resetButton.setBounds (bottom.removeFromRight (90));
    bottom.removeFromRight (8);
    status.setBounds (bottom);
    area.removeFromBottom (6);

    layOutGrid (*grid, area);
}
