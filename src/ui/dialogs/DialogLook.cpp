/*
 * Sets up the look for the editor's dialog windows, file choosers and progress bar, and lays out
 * message-box text. The look first colours the framework's dialog parts from the Design colours it
 * already holds. It then sizes fonts and buttons and draws file rows and a rounded progress bar,
 * either determinate or travelling. DialogText::Block asks preferredWidth for a column width, uses
 * wrap to break the text into lines at that width, sizes itself to those lines and paints each
 * line centred.
 */
#include "DialogLook.h"
#include "ui/Design.h"

DialogLook::DialogLook()
{
    namespace Colours = juce::Colours;

    // These ids are looked up in this look's own colour table, so every colour below follows
    // whatever the look holds for them when this body runs.
    const auto window = findColour (Design::windowColourId);
    const auto panel = findColour (Design::panelColourId);
    const auto text = findColour (Design::dialogTextColourId);
    const auto muted = findColour (Design::mutedColourId);
    const auto accent = findColour (Design::accentColourId);
    const auto highlight = findColour (Design::highlightColourId);

    setColour (juce::ResizableWindow::backgroundColourId, window);
    setColour (juce::DocumentWindow::textColourId, text);

    setColour (juce::AlertWindow::backgroundColourId, window);
    setColour (juce::AlertWindow::textColourId, text);
    setColour (juce::AlertWindow::outlineColourId, highlight.withAlpha (0.6f));

    setColour (juce::ProgressBar::backgroundColourId, panel);
    setColour (juce::ProgressBar::foregroundColourId, accent);

    // Lists and text fields sit a shade darker than the window, as the settings'
    // combo boxes do, with the editor's blue for what is chosen.
    const auto field = panel.darker (0.35f);
    setColour (juce::ListBox::backgroundColourId, field);
    setColour (juce::ListBox::textColourId, text);
    setColour (juce::ListBox::outlineColourId, highlight.withAlpha (0.6f));
    setColour (juce::TextEditor::backgroundColourId, field);
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::TextEditor::highlightColourId, highlight.withAlpha (0.5f));
    setColour (juce::TextEditor::highlightedTextColourId, Colours::white);
    setColour (juce::TextEditor::outlineColourId, highlight.withAlpha (0.6f));
    setColour (juce::TextEditor::focusedOutlineColourId, accent);
    // With no shadow, text fields stay flat like the rest of the dialog.
    setColour (juce::TextEditor::shadowColourId, Colours::transparentBlack);

    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, highlight);
    setColour (juce::DirectoryContentsDisplayComponent::textColourId, text);
    setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, Colours::white);
    setColour (juce::FileBrowserComponent::currentPathBoxBackgroundColourId, field);
    setColour (juce::FileBrowserComponent::currentPathBoxTextColourId, text);
    setColour (juce::FileBrowserComponent::currentPathBoxArrowColourId, muted);
    setColour (juce::FileBrowserComponent::filenameBoxBackgroundColourId, field);
    setColour (juce::FileBrowserComponent::filenameBoxTextColourId, text);
    setColour (juce::FileChooserDialogBox::titleTextColourId, text);

    // The scroll bar's background and track are transparent, so only its thumb shows over the
    // list.
    setColour (juce::ScrollBar::backgroundColourId, Colours::transparentBlack);
    setColour (juce::ScrollBar::trackColourId, Colours::transparentBlack);
}

juce::Font DialogLook::getAlertWindowTitleFont()
{
    return fontOfSize (titleHeight);
}

juce::Font DialogLook::getAlertWindowMessageFont()
{
    return fontOfSize (messageHeight);
}

juce::Font DialogLook::getAlertWindowFont()
{
    // The AlertWindow's general font is one point below the message text, which makes it 14.
    return fontOfSize (messageHeight - 1.0f);
}

int DialogLook::getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight)
{
    // A button is at least three times its height wide, otherwise its text width plus one height.
    // At height 30, text 50 px wide gives max(90, 80) = 90, and text 100 px wide gives 130.
    const auto textWidth = fontOfSize ((float) buttonHeight * fontScale).getStringWidthFloat (button.getButtonText());
    return juce::jmax (buttonHeight * 3, juce::roundToInt (textWidth) + buttonHeight);
}

void DialogLook::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                     const juce::String& filename, juce::Image* icon,
                                     const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                     bool isDirectory, bool isItemSelected, int,
                                     juce::DirectoryContentsDisplayComponent& list)
{
    // If the list is not a Component, its colours come from this look instead. Otherwise a colour
    // set on the list itself takes precedence.
    auto* listComponent = dynamic_cast<juce::Component*> (&list);
    auto colourOf = [&] (int id) { return listComponent != nullptr ? listComponent->findColour (id) : findColour (id); };

    if (isItemSelected)
        g.fillAll (colourOf (juce::DirectoryContentsDisplayComponent::highlightColourId));

    // The name starts at x 32. The icon gets the 28 px before it, inset by 2 px on each side.
    const int textX = 32;
    const auto iconArea = juce::Rectangle<float> (2.0f, 2.0f, (float) textX - 4.0f, (float) height - 4.0f);

    // A valid icon is centred and only ever shrunk. Without one, the look's default folder or
    // document picture is drawn, if there is one.
    if (icon != nullptr && icon->isValid())
        g.drawImageWithin (*icon, 2, 2, textX - 4, height - 4,
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
    else if (auto* picture = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
        picture->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                             1.0f);

    g.setColour (colourOf (isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                          : juce::DirectoryContentsDisplayComponent::textColourId));
    g.setFont (fontOfSize ((float) height * 0.62f));

    // Rows 450 px wide or less, and every directory row, show only the name across the whole row.
    if (width <= 450 || isDirectory)
    {
        g.drawFittedText (filename, textX, 0, width - textX, height, juce::Justification::centredLeft, 1);
        return;
    }

    // On a row 1000 px wide, the name runs from 32 to 700. The size is right-aligned in 700..792,
    // and the date in 800..992, with 8 px left at each right edge.
    const auto sizeX = juce::roundToInt ((float) width * 0.7f);
    const auto dateX = juce::roundToInt ((float) width * 0.8f);
    g.drawFittedText (filename, textX, 0, sizeX - textX, height, juce::Justification::centredLeft, 1);

    g.setFont (fontOfSize ((float) height * 0.5f));
    // Size and date use the look's muted colour, not the list's, and white on a selected row.
    g.setColour (isItemSelected ? juce::Colours::white : findColour (Design::mutedColourId));
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
}

void DialogLook::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                                  const juce::String& textToShow)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    const float corner = (float) height * 0.5f;

    g.setColour (bar.findColour (juce::ProgressBar::backgroundColourId));
    g.fillRoundedRectangle (bounds, corner);

    g.setColour (bar.findColour (juce::ProgressBar::foregroundColourId));

    // Any progress outside 0..1, such as -1, is drawn as work of unknown length.
    if (progress >= 0.0 && progress <= 1.0)
    {
        if (progress > 0.0)
        {
            // Never narrower than its own rounded ends, so a first step shows.
            const auto filled = juce::jmax ((float) height, (float) (bounds.getWidth() * progress));
            // On a bar 300 wide and 12 high, progress 0.01 would give 3 px, so it is widened to
            // 12.
            g.fillRoundedRectangle (bounds.withWidth (filled), corner);
        }
    }
    else
    {
        // Work under way whose end is not known yet: a short bar that travels.
        const auto phase = (float) (juce::Time::getMillisecondCounter() % 1600) / 1600.0f;
        const auto length = bounds.getWidth() * 0.25f;
        // Over each 1600 ms, x runs from -length to the full width, so the bar enters at the left
        // and leaves at the right. With width 200, length 50 and phase 0.5, x is 75. The clip
        // stops the parts outside the bar's bounds from being drawn.
        const auto x = (bounds.getWidth() + length) * phase - length;
        g.saveState();
        g.reduceClipRegion (bounds.toNearestInt());
        g.fillRoundedRectangle (bounds.withX (x).withWidth (length), corner);
        g.restoreState();
    }

    if (textToShow.isNotEmpty())
    {
        // The text colour comes from this look, not from the bar.
        g.setColour (findColour (Design::dialogTextColourId));
        g.setFont (fontOfSize ((float) height * 0.6f));
        g.drawText (textToShow, bounds, juce::Justification::centred, false);
    }
}

//==============================================================================
namespace DialogText
{
namespace
{
// A piece of a line; spaceBefore says whether a space separated it from the previous piece in the
// source text.
struct Piece
{
    juce::String text;
    bool spaceBefore;
};

bool isSeparator (juce::juce_wchar c)
{
    return c == '/' || c == '\\';
}

bool holdsPath (const juce::String& s)
{
    return s.containsChar ('/') || s.containsChar ('\\');
}

// A word too wide for the line comes apart after its separators; anything else stays whole.
void addWord (std::vector<Piece>& pieces, const juce::String& word, bool spaceBefore, const juce::Font& font, float width)
{
    // A word that fits, or one without separators, is kept as one piece even if it is wider than
    // the line.
    if (font.getStringWidthFloat (word) <= width || ! holdsPath (word))
    {
        pieces.push_back ({ word, spaceBefore });
        return;
    }

    juce::String part;

    // Each piece ends just after a separator, so "/home/user/file.txt" gives "/", "home/", "user/"
    // and "file.txt". Only the first piece keeps the word's space.
    for (auto p = word.getCharPointer(); ! p.isEmpty(); ++p)
    {
        part += *p;

        if (isSeparator (*p))
        {
            pieces.push_back ({ part, spaceBefore });
            spaceBefore = false;
            part.clear();
        }
    }

    if (part.isNotEmpty())
        pieces.push_back ({ part, spaceBefore });
}
} // namespace

juce::StringArray wrap (const juce::String& text, const juce::Font& font, float width)
{
    juce::StringArray lines;

    for (auto& paragraph : juce::StringArray::fromLines (text))
    {
        std::vector<Piece> pieces;
        // Empty tokens from repeated spaces are skipped below. Every word after the first still
        // gets a space before it, even when empty tokens came first.
        const auto words = juce::StringArray::fromTokens (paragraph, " ", {});

        for (int i = 0; i < words.size(); ++i)
            if (words[i].isNotEmpty())
                addWord (pieces, words[i], i > 0, font, width);

        juce::String line;

        for (auto& piece : pieces)
        {
            // A space is added only between pieces that had one in the source, so the parts of a
            // path join up again.
            const auto candidate = line + (piece.spaceBefore && line.isNotEmpty() ? " " : "") + piece.text;

            // A line breaks only when it already holds something, so a piece wider than the column
            // sits alone on its own line rather than looping.
            if (line.isNotEmpty() && font.getStringWidthFloat (candidate) > width)
            {
                lines.add (line);
                line = piece.text;
            }
            else
            {
                line = candidate;
            }
        }

        // Every paragraph adds at least one line, so a blank line in the text stays a blank line.
        lines.add (line);
    }

    return lines;
}

float preferredWidth (const juce::String& text, const juce::Font& font, float maxWidth)
{
    // Prose reads best in a column of moderate width; a path is wanted on one line.
    const float comfortable = 24.0f * font.getHeight();
    // natural is the widest paragraph. unbreakable is the widest single word, or the whole width
    // of a paragraph that holds a path.
    float natural = 0.0f, unbreakable = 0.0f;

    for (auto& paragraph : juce::StringArray::fromLines (text))
    {
        const auto w = font.getStringWidthFloat (paragraph);
        natural = juce::jmax (natural, w);

        if (holdsPath (paragraph))
            unbreakable = juce::jmax (unbreakable, w);
        else
            for (auto& word : juce::StringArray::fromTokens (paragraph, " ", {}))
                unbreakable = juce::jmax (unbreakable, font.getStringWidthFloat (word));
    }

    // With a 15 px font, comfortable is 360. If natural is 500, unbreakable is 120 and maxWidth is
    // 600, the result is 360. A 450-wide path paragraph instead raises it to 450. The result never
    // exceeds maxWidth and is rounded up.
    return std::ceil (juce::jmin (maxWidth, juce::jmax (unbreakable, juce::jmin (natural, comfortable))));
}

Block::Block (const juce::String& text, const juce::Font& f, float maxWidth)
    : font (f)
{
    setText (text, maxWidth);
}

void Block::setText (const juce::String& text, float maxWidth)
{
    const auto width = preferredWidth (text, font, maxWidth);
    // The box is 1.2 font heights tall per line, so three lines at 15 px give 54.
    lines = wrap (text, font, width);

    // A short text still spans the box, so that it sits in the middle of it: the
    // framework's box is at least 350 wide and gives its parts 80 % of that.
    setSize (juce::jmax (280, (int) width + 2), (int) std::ceil ((float) lines.size() * font.getHeight() * 1.2f));
    repaint();
}

void Block::paint (juce::Graphics& g)
{
    // The colour is looked up through the component and its parents, so it follows the text colour
    // of the AlertWindow that holds the block.
    g.setColour (findColour (juce::AlertWindow::textColourId));
    g.setFont (font);

    // This is the same 1.2 factor setText used for the height, so the lines fill the box exactly.
    const auto lineHeight = font.getHeight() * 1.2f;

    for (int i = 0; i < lines.size(); ++i)
        g.drawText (lines[i], juce::Rectangle<float> (0.0f, (float) i * lineHeight, (float) getWidth(), lineHeight),
                    juce::Justification::centred, false);
}
} // namespace DialogText
