// The dialog that says where a sound goes: a place is replaced only when the user
// has seen which preset is there and pressed again; Escape in the name field gives
// the name back before it gives up.
#include "support/TestUtilities.h"
#include "ui/presets/PresetPlaceChooser.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray places()
{
    juce::StringArray entries;
    for (int i = 0; i < 128; ++i)
        entries.add (juce::String::formatted ("%02d %c. Preset %d ", i / 4 + 1, 'A' + i % 4, i));
    return entries;
}

/** Lets a field's Return and Escape (posted to the message queue) arrive. */
void settle()
{
    bool done = false;
    juce::MessageManager::callAsync ([&done] { done = true; });
    ASSERT_TRUE (testutil::pumpUntil ([&done] { return done; }, 2000));
}
} // namespace

TEST (PresetPlaceChooser, AsksBeforeReplacingAnotherPresetAndForgetsTheQuestionOnAnotherChoice)
{
    PresetPlaceChooser::Options options;
    options.heading = "Save the current sound into";
    options.actionText = "Save";
    options.initialPlace = options.ownPlace = 5;
    options.withName = true;
    options.initialName = "Tape Slapback";
    PresetPlaceChooser chooser (places(), options);

    std::vector<std::pair<int, juce::String>> chosen;
    int cancelled = 0;
    chooser.onChosen = [&] (int place, const juce::String& name) { chosen.emplace_back (place, name); };
    chooser.onCancelled = [&] { ++cancelled; };

    chooser.choosePlace (9);
    chooser.pressAction();
    EXPECT_EQ (chooser.getQuestion(), "Replace 03 B. Preset 9?");
    EXPECT_EQ (chooser.actionButton.getButtonText(), "Replace");
    EXPECT_TRUE (chosen.empty());

    // Another place: the question was about the old one.
    chooser.choosePlace (10);
    EXPECT_EQ (chooser.getQuestion(), "");
    EXPECT_EQ (chooser.actionButton.getButtonText(), "Save");
    chooser.pressAction();
    chooser.pressAction();
    ASSERT_EQ (chosen.size(), 1u);
    EXPECT_EQ (chosen.back(), std::make_pair (10, juce::String ("Tape Slapback")));

    // Escape in the name field: first the name comes back, then the dialog gives up.
    chooser.nameField.setText ("My Lead");
    chooser.nameField.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    settle();
    EXPECT_EQ (chooser.nameField.getText(), "Tape Slapback");
    EXPECT_EQ (cancelled, 0);
    chooser.nameField.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    settle();
    EXPECT_EQ (cancelled, 1);

    // Return in the field is the button; its own place is stored without a question.
    chooser.choosePlace (5);
    chooser.nameField.setText ("My Lead");
    chooser.nameField.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    settle();
    ASSERT_EQ (chosen.size(), 2u);
    EXPECT_EQ (chosen.back(), std::make_pair (5, juce::String ("My Lead")));
}

TEST (PresetPlaceChooser, WithoutAChoiceTheButtonDoesNothing)
{
    PresetPlaceChooser::Options options;
    options.actionText = "Import";
    PresetPlaceChooser chooser (places(), options);
    int calls = 0;
    chooser.onChosen = [&] (int, const juce::String&) { ++calls; };

    EXPECT_FALSE (chooser.actionButton.isEnabled());
    chooser.pressAction();
    chooser.pressAction();
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (chooser.getChosenPlace(), -1);
}
