// Shrinks a picture for the icon theme's smaller sizes.
//
// Every target pixel is the exact area average of the source pixels it covers, in
// premultiplied colour: a 512-pixel logo drawn into 16 pixels keeps every fine line
// as a shade instead of dropping most of them, as sampling would; and the soft,
// half-transparent edges keep their colour instead of darkening, as they would if
// the colours were averaged without their alpha.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

namespace icons
{
namespace detail
{
    struct Share
    {
        int source;
        double weight;
    };

    /** For each of `to` target cells, the source cells of `from` under it with the part
        of each that is covered, the parts adding up to the target cell's size. */
    inline std::vector<std::vector<Share>> shares (int from, int to)
    {
        std::vector<std::vector<Share>> result ((size_t) to);
        const double scale = (double) from / (double) to;

        for (int t = 0; t < to; ++t)
        {
            const double begin = t * scale, end = (t + 1) * scale;

            for (int s = (int) std::floor (begin); s < from && s < end; ++s)
            {
                const double covered = juce::jmin (end, s + 1.0) - juce::jmax (begin, (double) s);

                if (covered > 0.0)
                    result[(size_t) t].push_back ({ s, covered });
            }
        }

        return result;
    }
} // namespace detail

/** The picture shrunk to width x height, which must be no larger than the picture;
    an invalid image when it is larger or the picture is invalid. */
inline juce::Image shrink (const juce::Image& picture, int width, int height)
{
    if (! picture.isValid() || width <= 0 || height <= 0 || width > picture.getWidth() || height > picture.getHeight())
        return {};

    const auto source = picture.convertedToFormat (juce::Image::ARGB);
    const auto columns = detail::shares (source.getWidth(), width);
    const auto rows = detail::shares (source.getHeight(), height);
    const double cellArea = ((double) source.getWidth() / width) * ((double) source.getHeight() / height);

    juce::Image result (juce::Image::ARGB, width, height, true);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            double a = 0, r = 0, g = 0, b = 0;

            for (const auto& row : rows[(size_t) y])
            {
                for (const auto& column : columns[(size_t) x])
                {
                    // ARGB images hold their colours premultiplied already.
                    const auto* pixel = reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (column.source, row.source));
                    const double w = row.weight * column.weight;
                    a += w * pixel->getAlpha();
                    r += w * pixel->getRed();
                    g += w * pixel->getGreen();
                    b += w * pixel->getBlue();
                }
            }

            const auto alpha = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (a / cellArea));
            auto channel = [&] (double sum) { return (juce::uint8) juce::jlimit (0, (int) alpha, juce::roundToInt (sum / cellArea)); };

            auto* target = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y));
            target->setARGB (alpha, channel (r), channel (g), channel (b));
        }
    }

    return result;
}
} // namespace icons
