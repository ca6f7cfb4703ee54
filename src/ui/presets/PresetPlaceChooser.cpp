/*
 * Lets the user pick where a sound is stored among the 128 places and confirm it in two steps. The
 * place buttons come from addPresetButtons but do not toggle themselves. choosePlace records the
 * chosen start, clamped so a span still fits. showChoice then redraws every button, the action
 * button and the question line from the two shared fields, chosen and asking. pressAction first
 * sets asking to show a replace question, and a second press reports the place and name through
 * onChosen; the place the sound came from is reported at once. The Cancel button, and Escape on an
 * unchanged name, call onCancelled.
 */
#include "ui/presets/PresetPlaceChooser.h"

#include "ui/Design.h"
#include "ui/presets/PresetListComponent.h"

PresetPlaceChooser::PresetPlaceChooser (const juce::StringArray& placeEntries, Options chooserOptions)
    : entries (placeEntries),
      options (std::move (chooserOptions))
{
    heading.setText (options.heading, juce::dontSendNotification);
    heading.setFont (juce::Font (Design::Type::caption, juce::Font::bold));
    heading.setColour (juce::Label::textColourId, Design::colour (*this, Design::dialogTextColourId));
    addAndMakeVisible (heading);

    // A button's index is its place (0-127); buttonClicked finds places by index, not by the
    // 1-based names set there.
    columnWidth = addPresetButtons (buttons, grid, entries, this, rowHeight, margin);

    // Only showChoice sets toggle states, so a click cannot light a button outside the chosen
    // range.
    for (auto* b : buttons)
        b->setClickingTogglesState (false);

    viewport.setViewedComponent (&grid, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    if (options.withName)
    {
        nameCaption.setFont (juce::Font (Design::Type::caption));
        nameCaption.setColour (juce::Label::textColourId, Design::colour (*this, Design::dialogTextColourId));
        // true puts the caption to the left of the field; resized leaves 56 pixels free there for
        // it.
        nameCaption.attachToComponent (&nameField, true);
        addAndMakeVisible (nameCaption);

        nameField.setTitle ("Name");
        nameField.setColour (juce::TextEditor::backgroundColourId, Design::colour (*this, Design::panelColourId));
        nameField.setColour (juce::TextEditor::textColourId, Design::colour (*this, Design::captionColourId));
        nameField.setColour (juce::TextEditor::outlineColourId, Design::colour (*this, Design::mutedColourId));
        nameField.setColour (juce::TextEditor::focusedOutlineColourId, Design::colour (*this, Design::accentColourId));
        nameField.setColour (juce::TextEditor::highlightColourId, Design::colour (*this, Design::accentColourId).withAlpha (0.4f));
        nameField.setColour (juce::CaretComponent::caretColourId, Design::colour (*this, Design::captionColourId));
        nameField.setText (options.initialName, false);
        nameField.setFont (juce::Font (Design::Type::caption));
        nameField.setSelectAllWhenFocused (true);
        // Return in the field acts like the action button, so the first press may only ask.
        nameField.onReturnKey = [this] { pressAction(); };

        // Escape gives the name back as it was; a second one leaves the dialog.
        nameField.onEscapeKey = [this] {
            if (nameField.getText() != options.initialName)
                nameField.setText (options.initialName, false);
            else if (onCancelled != nullptr)
                onCancelled();
        };
        addAndMakeVisible (nameField);
    }

    question.setFont (juce::Font (Design::Type::caption));
    question.setColour (juce::Label::textColourId, Design::colour (*this, Design::warningColourId));
    question.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (question);

    actionButton.setButtonText (options.actionText);
    actionButton.addListener (this);
    addAndMakeVisible (actionButton);
    cancelButton.addListener (this);
    addAndMakeVisible (cancelButton);

    // This lets keyPressed receive Return when no child holds the focus.
    setWantsKeyboardFocus (true);
    // columnWidth must already have been set by addPresetButtons for this width to fit the grid.
    setSize (margin + 4 * columnWidth + 15 + 24, 520);

    // An initial place out of range, such as -1, opens with nothing chosen and the "Choose a
    // place" line.
    if (juce::isPositiveAndBelow (options.initialPlace, buttons.size()))
    {
        // The row above the chosen one goes to the top; jmax keeps the first row at 0 rather than
        // -30.
        viewport.setViewPosition (0, juce::jmax (0, (options.initialPlace / 4 - 1) * rowHeight));
        choosePlace (options.initialPlace);
    }
    else
    {
        showChoice();
    }
}

PresetPlaceChooser::~PresetPlaceChooser() = default;

juce::String PresetPlaceChooser::getQuestion() const
{
    // Empty unless the replace question is showing, although the label holds "Into ..." text
    // otherwise.
    return asking ? question.getText() : juce::String();
}

void PresetPlaceChooser::choosePlace (int place)
{
    // An out-of-range place leaves the choice and any pending question as they were.
    if (! juce::isPositiveAndBelow (place, buttons.size()))
        return;

    // Several presets go to consecutive places: the last must still be on the unit.
    chosen = juce::jmin (place, buttons.size() - juce::jmax (1, options.span));
    // A new place drops any pending question, so confirming takes both presses again.
    asking = false;
    showChoice();
}

void PresetPlaceChooser::showChoice()
{
    const auto accent = Design::colour (*this, Design::accentColourId);
    const auto text = Design::colour (*this, Design::listTextColourId);

    for (int i = 0; i < buttons.size(); ++i)
    {
        auto* b = buttons[i];
        // Every place from chosen through chosen + span - 1 is lit, not only the clicked one.
        const bool isChosen = chosen >= 0 && i >= chosen && i < chosen + juce::jmax (1, options.span);
        b->setToggleState (isChosen, juce::dontSendNotification);
        b->setColour (juce::TextButton::buttonOnColourId, accent.withAlpha (0.35f));
        // The sound's own place keeps the highlight text whether lit or not, so where it came from
        // stays visible.
        b->setColour (juce::TextButton::textColourOnId, i == options.ownPlace ? Design::colour (*this, Design::highlightColourId) : text);
        b->setColour (juce::TextButton::textColourOffId, i == options.ownPlace ? Design::colour (*this, Design::highlightColourId) : text);
    }

    actionButton.setEnabled (chosen >= 0);
    // While the question is up, the button reads "Replace" in place of the configured action text.
    actionButton.setButtonText (asking ? "Replace" : options.actionText);

    // With span > 1 this names the first and last places; trimEnd drops trailing spaces from the
    // list texts.
    const auto places = chosen < 0 ? juce::String()
                        : options.span > 1 ? entries[chosen].trimEnd() + " to " + entries[chosen + options.span - 1].trimEnd()
                                           : entries[chosen].trimEnd();

    if (asking)
        question.setText ("Replace " + places + "?", juce::dontSendNotification);
    else if (chosen >= 0)
        question.setText ("Into " + places, juce::dontSendNotification);
    else
        question.setText ("Choose a place", juce::dontSendNotification);

    // The line is in the warning colour only while asking, and muted otherwise.
    question.setColour (juce::Label::textColourId, Design::colour (*this, asking ? Design::warningColourId : Design::mutedColourId));
}

void PresetPlaceChooser::pressAction()
{
    // With nothing chosen this does nothing, matching the disabled button.
    if (chosen < 0)
        return;

    // The first press on any place other than the sound's own asks first; its own place goes
    // straight through.
    if (chosen != options.ownPlace && ! asking)
    {
        asking = true;
        showChoice();
        return;
    }

    // Cleared before reporting, so the question line does not stay armed.
    asking = false;

    if (onChosen != nullptr)
        onChosen (chosen, options.withName ? nameField.getText() : options.initialName);
}

void PresetPlaceChooser::buttonClicked (juce::Button* b)
{
    if (b == &actionButton)
        pressAction();
    else if (b == &cancelButton)
    {
        if (onCancelled != nullptr)
            onCancelled();
    }
    else if (const int index = buttons.indexOf (static_cast<juce::TextButton*> (b)); index >= 0)
        choosePlace (index);
}

bool PresetPlaceChooser::keyPressed (const juce::KeyPress& key)
{
    // Return reaching the dialog acts as the action button; other keys return false and pass on.
    if (key == juce::KeyPress::returnKey)
    {
        pressAction();
        return true;
    }

    return false;
}

void PresetPlaceChooser::paint (juce::Graphics& g)
{
    g.fillAll (Design::colour (*this, Design::windowColourId));
}

void PresetPlaceChooser::resized()
{
    // Fixed rows are taken from the top and the bottom; the viewport gets whatever height is left.
    auto area = getLocalBounds().reduced (margin * 2);
    heading.setBounds (area.removeFromTop (30));

    auto bottom = area.removeFromBottom (30);
    cancelButton.setBounds (bottom.removeFromRight (96));
    bottom.removeFromRight (8);
    actionButton.setBounds (bottom.removeFromRight (96));
    area.removeFromBottom (6);

    question.setBounds (area.removeFromBottom (26));

    if (options.withName)
    {
        auto row = area.removeFromBottom (30);
        // These 56 pixels are left free for the attached "Name" caption.
        row.removeFromLeft (56);
        nameField.setBounds (row.reduced (0, 2));
        area.removeFromBottom (6);
    }

    // The scroll position is kept across the relayout, as in the preset list.
    const auto top = viewport.getViewPosition();
    viewport.setBounds (area);
    layoutPresetButtons (buttons, columnWidth, rowHeight, margin);
    viewport.setViewPosition (top);
}
