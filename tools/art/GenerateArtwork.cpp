// Draws every picture of the editor into OUTPUT_DIR as PNG files, the same bytes on
// every run; with --contact-sheet FILE it also writes one overview of them all, each
// with its name and pixel size.
//
//   ostravel_artgen OUTPUT_DIR [--contact-sheet FILE]
#include "ArtCommon.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
bool isOpaque (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 255)
                return false;

    return true;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream bytes;

    // An opaque picture is stored without its alpha channel: a quarter less to
    // inflate when the editor starts.
    const auto stored = image.hasAlphaChannel() && isOpaque (image) ? image.convertedToFormat (juce::Image::RGB) : image;

    if (! juce::PNGImageFormat().writeImageToStream (stored, bytes))
        return false;

    return file.replaceWithData (bytes.getData(), bytes.getDataSize());
}

juce::Image contactSheet (const std::vector<std::pair<juce::String, juce::Image>>& images)
{
    constexpr int width = 2400, cell = 280, caption = 34, gap = 16;
    const int columns = width / (cell + gap);
    const int rows = ((int) images.size() + columns - 1) / columns;
    juce::Image sheet (juce::Image::ARGB, width, rows * (cell + caption + gap) + gap, true);
    juce::Graphics g (sheet);
    g.fillAll (art::palette::background);

    for (size_t i = 0; i < images.size(); ++i)
    {
        const auto& [name, image] = images[i];
        const int x = gap + (int) (i % (size_t) columns) * (cell + gap);
        const int y = gap + (int) (i / (size_t) columns) * (cell + caption + gap);
        const juce::Rectangle<float> box ((float) x, (float) y, (float) cell, (float) cell);

        // A checkerboard shows which parts of a picture are transparent.
        for (int cy = 0; cy < cell; cy += 14)
            for (int cx = 0; cx < cell; cx += 14)
            {
                g.setColour (((cx + cy) / 14) % 2 == 0 ? juce::Colour (0xff3c484f) : juce::Colour (0xff34404a));
                g.fillRect (x + cx, y + cy, 14, 14);
            }

        g.drawImage (image, box.reduced (4), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
        art::drawText (g, name + "\n" + juce::String (image.getWidth()) + " x " + juce::String (image.getHeight()),
                       { (float) x, (float) (y + cell + 2), (float) cell, (float) caption }, juce::Justification::centredTop,
                       14.0f, art::palette::green);
    }

    return sheet;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2 && ! (argc == 4 && juce::String (argv[2]) == "--contact-sheet"))
    {
        std::fprintf (stderr, "usage: %s OUTPUT_DIR [--contact-sheet FILE]\n", argv[0]);
        return 2;
    }

    // Fonts and images need the framework's graphics set up, not a display.
    juce::ScopedJuceInitialiser_GUI framework;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto folder = cwd.getChildFile (argv[1]);

    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    art::Catalogue catalogue;
    art::addPanelPictures (catalogue);
    art::addPedalPictures (catalogue);
    art::addKnobPictures (catalogue);

    std::vector<std::pair<juce::String, juce::Image>> made;
    int failures = 0;

    for (const auto& picture : catalogue.all())
    {
        const auto image = picture.make();

        if (image.getWidth() != picture.width || image.getHeight() != picture.height || ! writePng (image, folder.getChildFile (picture.name + ".png")))
        {
            std::fprintf (stderr, "%s: not made\n", picture.name.toRawUTF8());
            ++failures;
        }

        if (argc == 4)
            made.emplace_back (picture.name, image);
    }

    if (argc == 4 && ! writePng (contactSheet (made), cwd.getChildFile (argv[3])))
        ++failures;

    std::fprintf (stderr, "%d pictures in %s\n", (int) catalogue.all().size(), folder.getFullPathName().toRawUTF8());
    return failures == 0 ? 0 : 1;
}
