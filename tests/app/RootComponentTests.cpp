/*
 * Checks that RootComponent shows one content component at the design size of 1140 by 680. The
 * content is scaled to the largest size of that proportion that fits the window, with its top-left
 * corner kept at the origin, and the rest of the window is painted as a margin. It also checks
 * that the application's largest window keeps that proportion for a given display width. Each test
 * gives the root its content through setContent before sizing it.
 */
#include "app/OstravelApplication.h"
#include "app/RootComponent.h"
#include "ui/main/MainContentComponent.h"

#include <gtest/gtest.h>

TEST (RootComponent, KeepsTheDesignProportionAnchoredTopLeftAtAnySize)
{
    RootComponent root;
    root.setContent (std::make_unique<juce::Component>());
    // Before any setSize the root already stands at the design size.
    ASSERT_EQ (root.getBounds().getWidth(), 1140);
    ASSERT_EQ (root.getBounds().getHeight(), 680);

    struct Case
    {
        int w, h, contentW, contentH;
    };
    // The tighter side sets the scale and the other side is truncated. For 760 by 183, 1140 * 183
    // / 680 = 306.8, so the content is 306 wide; for 1919 by 1080, 1140 * 1080 / 680 = 1810.6, so
    // it is 1810 wide.
    const Case cases[] = {
        { 1140, 680, 1140, 680 },
        { 2280, 1360, 2280, 1360 },
        { 2000, 680, 1140, 680 },  // too wide: margin on the right
        { 1140, 1000, 1140, 680 }, // too tall: margin below
        { 760, 183, 306, 183 },    // the smallest window
        { 1919, 1080, 1810, 1080 },
    };

    for (auto& c : cases)
    {
        root.setSize (c.w, c.h);
        const auto bounds = root.getContent()->getBounds();
        EXPECT_EQ (bounds.getPosition(), juce::Point<int>()) << c.w << "x" << c.h;
        EXPECT_EQ (bounds.getWidth(), c.contentW) << c.w << "x" << c.h;
        EXPECT_EQ (bounds.getHeight(), c.contentH) << c.w << "x" << c.h;
    }
}

TEST (RootComponent, PaintsTheMarginAndThePanelInTheirColours)
{
    {
        RootComponent root;
        root.setContent (std::make_unique<MainContentComponent>());
        root.setSize (1400, 680);

        const auto image = root.createComponentSnapshot (root.getLocalBounds());
        // At 1400 wide the content still ends at x 1140, so x 1300 falls in the margin.
        EXPECT_EQ (image.getPixelAt (1300, 300), juce::Colour (0xff1d1d1d));

        // The panel's own background shows wherever no picture covers it.
        auto* panel = dynamic_cast<MainContentComponent*> (root.getContent());
        ASSERT_NE (panel, nullptr);
        // The panel is painted alone into a cleared image, so only its own fill can show there,
        // not the root's margin.
        juce::Image own (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (own);
        panel->paint (g);
        EXPECT_EQ (own.getPixelAt (10, 10), juce::Colour (0xff323e44));

        // The transport goes before the panel that listens to it, as in the editor.
        ostravel::KIV_MIDI_IO_Manager::deleteShared();
    }
}

// The width passed in becomes the limit as given, and the height follows from the design
// proportion.
TEST (OstravelApplication, ResizeLimitsFollowTheMainDisplay)
{
    const auto limits = OstravelApplication::getMaximumWindowSize (1920);
    EXPECT_EQ (limits.getWidth(), 1920);
    EXPECT_EQ (limits.getHeight(), 1145); // integer part of 1920 / 1140 * 680
}
