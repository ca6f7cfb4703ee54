// The windows the editor opens over its main window: text laid out so that a path
// never breaks inside a name, and file choosers in the editor's dark look whose
// folder chooser confirms with "Choose".
#include "presets/PresetFileBuilder.h"
#include "support/TestUtilities.h"
#include "ui/dialogs/DialogLook.h"
#include "ui/dialogs/FileChooserWindow.h"

#include <gtest/gtest.h>

namespace
{
// Takes the font from the dialog look itself, so the widths measured here are the ones the dialogs
// lay out with.
juce::Font messageFont()
{
    DialogLook look;
    return look.getAlertWindowMessageFont();
}

// Searches the whole tree under root depth-first and returns the first text button with that text
// in child order, or nullptr when there is none.
juce::TextButton* findButton (juce::Component& root, const juce::String& text)
{
    for (auto* child : root.getChildren())
    {
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
            return b;

        if (auto* found = findButton (*child, text))
            return found;
    }

    return nullptr;
}
} // namespace

TEST (DialogText, BreaksBetweenWordsAndInsideAPathOnlyAfterASeparator)
{
    const auto font = messageFont();
    const juce::String path = "/home/somebody/.config/KIV/Backups/Presets 2026-12-13 13-19-09.kivpreset";
    const juce::String prose = "These were not confirmed, so they may still hold what they held before:";

    struct Case
    {
        const char* what;
        juce::String text;
        float width;
    };

    // The widths are picked so each text needs several lines: a path alone, prose alone, prose
    // with a path after a newline, and a path following words.
    const Case cases[] = {
        { "a path in a narrow column", path, 180.0f },
        { "prose in a narrow column", prose, 150.0f },
        { "prose, then a path on a line of its own", prose + "\n" + path, 220.0f },
        { "a path after words", "Exported 3 presets to " + path, 200.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto lines = DialogText::wrap (c.text, font, c.width);
        // At least two lines are required, or the break checks below would never run.
        ASSERT_GT (lines.size(), 1);

        // Every break is at a blank or right after a separator, and nothing is lost.
        juce::String rebuilt;

        for (int i = 0; i < lines.size(); ++i)
        {
            const auto& line = lines[i];
            EXPECT_LE (font.getStringWidthFloat (line), c.width) << line;

            if (i > 0)
            {
                // A break is accepted after a slash, at one of the original's newlines, or where
                // the original had a single blank before the next line's first word.
                const auto previous = lines[i - 1];
                const bool afterSeparator = previous.endsWithChar ('/');
                const bool newParagraph = c.text.contains (previous + "\n" + line.upToFirstOccurrenceOf (" ", false, false));
                EXPECT_TRUE (afterSeparator || newParagraph || c.text.contains (previous + " " + line.upToFirstOccurrenceOf (" ", false, false)))
                    << "broken inside a word: [" << previous << "] [" << line << "]";
                // Undoes the wrap: nothing after a separator, a newline at a paragraph break, a
                // blank otherwise. Matching the original shows that only the blank or newline at
                // each break was consumed.
                rebuilt << (afterSeparator ? "" : (newParagraph ? "\n" : " "));
            }

            rebuilt << line;
        }

        EXPECT_EQ (rebuilt, c.text);
    }

    // A word too long for any line, with no separator to break at, stays whole.
    const auto long1 = juce::String::repeatedString ("x", 80);
    // The 80-character run is wider than 100 points but has no blank or slash, so it gets a line
    // of its own and overflows rather than being cut.
    EXPECT_EQ (DialogText::wrap ("a " + long1 + " b", font, 100.0f), juce::StringArray (juce::String ("a"), long1, juce::String ("b")));
}

TEST (DialogText, APathGetsALineOfItsOwnWhenThereIsRoomAndProseAComfortableColumn)
{
    const auto font = messageFont();
    const juce::String text = "The presets as they were before, read from the unit just before writing, are saved in\n"
                              "/home/somebody/.config/KIV/Backups/Presets 2026-12-13 13-19-09.kivpreset";

    // With up to 900 points the chosen width fits the whole path on one line, and as the last
    // paragraph it must come out as the last line.
    const auto width = DialogText::preferredWidth (text, font, 900.0f);
    const auto lines = DialogText::wrap (text, font, width);
    EXPECT_EQ (lines[lines.size() - 1], "/home/somebody/.config/KIV/Backups/Presets 2026-12-13 13-19-09.kivpreset");
    EXPECT_GE (lines.size(), 2);

    // Without room for it, the path comes apart at its separators, never inside a name.
    const auto narrow = DialogText::preferredWidth (text, font, 250.0f);
    EXPECT_LE (narrow, 250.0f);
    for (auto& line : DialogText::wrap (text, font, narrow))
        EXPECT_FALSE (line.startsWith ("ebody") || line.startsWith ("kivpreset")) << line;

    // A short text gets a width near its own rather than the maximum it was allowed.
    EXPECT_LT (DialogText::preferredWidth ("Finished!", font, 900.0f), 100.0f);
}

TEST (FileChooserWindow, ChoosesAFolderWithChooseAndOpensAFileWithOpenInTheDarkLook)
{
    presetfiles::TempFolder tmp;
    const auto folder = tmp.folder.getChildFile ("Presets");
    ASSERT_TRUE (folder.createDirectory());

    juce::Component host;
    host.setSize (900, 700);

    {
        // Kept in its own block, so this window is destroyed before the folder chooser is built on
        // the same host.
        FileChooserWindow files (FileChooserWindow::Mode::openFile, "Import the Preset data.", "*.kivpreset", folder, &host);
        EXPECT_NE (findButton (files.getWindow(), "Open"), nullptr);
        EXPECT_EQ (findButton (files.getWindow(), "Choose"), nullptr);
    }

    FileChooserWindow chooser (FileChooserWindow::Mode::chooseFolder, "Export the Preset data.", "*.kivpreset", folder, &host);
    auto* choose = findButton (chooser.getWindow(), "Choose");
    ASSERT_NE (choose, nullptr);
    EXPECT_EQ (findButton (chooser.getWindow(), "Open"), nullptr);

    // A path the chooser cannot answer with, so an unchanged value shows the callback did not run
    // with the folder.
    juce::File chosen ("/nowhere");
    bool answered = false;
    chooser.launch ([&] (const juce::File& f) { chosen = f; answered = true; });
    // Sized after launching so the snapshot below has laid-out content to measure.
    chooser.getWindow().setBounds (0, 0, 600, 500);

    // Dark where the framework's own would be light grey: the window and the list.
    const auto shot = chooser.getWindow().createComponentSnapshot (chooser.getWindow().getLocalBounds());
    // A pixel at the left edge stands for the window's background; 0.35 lies well below the
    // framework's light grey.
    EXPECT_LT (shot.getPixelAt (5, 250).getPerceivedBrightness(), 0.35f) << "window";
    // The browser's centre is mapped into the window's coordinates, since the snapshot covers the
    // whole window.
    const auto list = chooser.getWindow().getLocalArea (&chooser.getBrowser(), chooser.getBrowser().getLocalBounds()).getCentre();
    EXPECT_LT (shot.getPixelAt (list.x, list.y).getPerceivedBrightness(), 0.35f) << "list";

    choose->triggerClick();
    ASSERT_TRUE (testutil::pumpUntil ([&] { return answered; }, 2000));
    // Choose, with nothing selected, answers with the folder the chooser was opened at, and the
    // window is hidden afterwards.
    EXPECT_EQ (chosen, folder);
    EXPECT_FALSE (chooser.getWindow().isVisible());
}
