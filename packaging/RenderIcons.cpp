// Makes the program's icon for the desktop's icon theme from the logo artwork: one
// square PNG for each size, OUTPUT_DIR/NxN/NAME.png, as the hicolor theme lays them out.
//
//   ostravel_icongen LOGO.png OUTPUT_DIR NAME SIZE...
#include "IconScaling.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf (stderr, "usage: %s LOGO.png OUTPUT_DIR NAME SIZE...\n", argv[0]);
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto logoFile = cwd.getChildFile (argv[1]);
    const auto logo = juce::ImageFileFormat::loadFrom (logoFile);

    if (! logo.isValid() || logo.getWidth() != logo.getHeight())
    {
        std::fprintf (stderr, "%s: not a square picture\n", logoFile.getFullPathName().toRawUTF8());
        return 1;
    }

    const auto folder = cwd.getChildFile (argv[2]);
    const juce::String name (argv[3]);
    int failures = 0;

    for (int i = 4; i < argc; ++i)
    {
        const juce::String sizeText (argv[i]);
        const int size = sizeText.getIntValue();
        const auto icon = sizeText.containsOnly ("0123456789") ? icons::shrink (logo, size, size) : juce::Image();
        const auto target = folder.getChildFile (sizeText + "x" + sizeText).getChildFile (name + ".png");
        juce::MemoryOutputStream bytes;

        if (! icon.isValid() || ! target.getParentDirectory().createDirectory() || ! juce::PNGImageFormat().writeImageToStream (icon, bytes) || ! target.replaceWithData (bytes.getData(), bytes.getDataSize()))
        {
            std::fprintf (stderr, "%s: not made (the logo is %d pixels)\n", target.getFullPathName().toRawUTF8(), logo.getWidth());
            ++failures;
        }
    }

    return failures == 0 ? 0 : 1;
}
