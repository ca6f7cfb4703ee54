// The desktop icons are the logo shrunk by area averaging in premultiplied colour;
// these check the shrinking on pictures whose answer is known, and on the logo itself.
#include "../../packaging/IconScaling.h"

#include <gtest/gtest.h>

#if OSTRAVEL_HAS_RESOURCES
#include "BinaryData.h"
#endif

namespace
{
juce::Image picture (int width, int height, std::initializer_list<juce::uint32> argb)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    auto colour = argb.begin();

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour (*colour++));

    return image;
}

/** The picture's pixels as premultiplied ARGB values, row by row. */
std::vector<juce::uint32> premultiplied (const juce::Image& image)
{
    std::vector<juce::uint32> pixels;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            pixels.push_back (reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y))->getNativeARGB());

    return pixels;
}

/** Each channel's mean over the picture, premultiplied: what area averaging keeps. */
std::array<double, 4> meanChannels (const juce::Image& image)
{
    std::array<double, 4> sums {};

    for (auto p : premultiplied (image))
        for (int c = 0; c < 4; ++c)
            sums[(size_t) c] += (double) ((p >> (8 * c)) & 0xff);

    for (auto& s : sums)
        s /= (double) image.getWidth() * image.getHeight();

    return sums;
}
} // namespace

TEST (DesktopIcon, ShrinksByAreaAverageInPremultipliedColour)
{
    const juce::uint32 black = 0xff000000, white = 0xffffffff, red = 0xffff0000, clear = 0x00000000;

    struct Case
    {
        const char* what;
        juce::Image source;
        int width, height;
        std::vector<juce::uint32> expected; // premultiplied ARGB
    };

    const Case cases[] = {
        { "a checkerboard halved is grey", picture (4, 2, { black, white, black, white, white, black, white, black }), 2, 1, { 0xff808080, 0xff808080 } },
        { "a checkerboard to one pixel", picture (2, 2, { black, white, white, black }), 1, 1, { 0xff808080 } },
        // Three into two: each target pixel covers one source pixel and half of the middle one.
        { "three into two", picture (3, 1, { black, white, black }), 2, 1, { 0xff555555, 0xff555555 } },
        { "a bright line to the left", picture (3, 1, { white, black, black }), 2, 1, { 0xffaaaaaa, 0xff000000 } },
        // A quarter covered by opaque red is red at a quarter coverage, not dark red.
        { "soft edge keeps its colour", picture (2, 2, { red, clear, clear, clear }), 1, 1, { 0x40400000 } },
        { "rows and columns apart", picture (2, 4, { white, white, black, black, white, white, black, black }), 1, 2, { 0xff808080, 0xff808080 } },
    };

    for (const auto& c : cases)
    {
        const auto shrunk = icons::shrink (c.source, c.width, c.height);
        ASSERT_TRUE (shrunk.isValid()) << c.what;
        EXPECT_EQ (shrunk.getWidth(), c.width) << c.what;
        EXPECT_EQ (shrunk.getHeight(), c.height) << c.what;

        const auto got = premultiplied (shrunk);
        ASSERT_EQ (got.size(), c.expected.size()) << c.what;

        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ (got[i], c.expected[i]) << c.what << ", pixel " << i << std::hex << ": 0x" << got[i] << " instead of 0x" << c.expected[i];
    }

    // At its own size the picture comes out as it went in, translucent pixels too.
    const auto same = picture (3, 2, { red, 0x80ffffff, clear, 0x40102030, white, 0xc0ff8000 });
    EXPECT_EQ (premultiplied (icons::shrink (same, 3, 2)), premultiplied (same));

    // Growing is no part of it.
    EXPECT_FALSE (icons::shrink (picture (2, 2, { red, red, red, red }), 3, 3).isValid());
    EXPECT_FALSE (icons::shrink (juce::Image(), 1, 1).isValid());
    EXPECT_FALSE (icons::shrink (picture (2, 2, { red, red, red, red }), 0, 1).isValid());
}

#if OSTRAVEL_HAS_RESOURCES
TEST (DesktopIcon, EverySizeOfTheLogoKeepsItsColourAndShape)
{
    const auto logo = juce::ImageFileFormat::loadFrom (BinaryData::logo_about_png, (size_t) BinaryData::logo_about_pngSize);
    ASSERT_TRUE (logo.isValid());
    ASSERT_EQ (logo.getWidth(), 512);
    ASSERT_EQ (logo.getHeight(), 512);

    const auto logoMean = meanChannels (logo);

    for (int size : { 16, 22, 24, 32, 48, 64, 128, 256, 512 })
    {
        const auto icon = icons::shrink (logo, size, size);
        ASSERT_TRUE (icon.isValid()) << size;

        // Area averaging moves colour about but neither adds nor loses any.
        const auto mean = meanChannels (icon);

        for (size_t c = 0; c < 4; ++c)
            EXPECT_NEAR (mean[c], logoMean[c], 0.5) << size << " px, channel " << c;

        // The rounded tile: clear in the corners, solid in the middle.
        EXPECT_EQ (icon.getPixelAt (0, 0).getAlpha(), 0) << size;
        EXPECT_EQ (icon.getPixelAt (size - 1, 0).getAlpha(), 0) << size;
        EXPECT_EQ (icon.getPixelAt (size / 2, size / 2).getAlpha(), 255) << size;
    }
}
#endif
