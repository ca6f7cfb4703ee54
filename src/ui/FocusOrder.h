#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

/**
    Keyboard focus in reading order. The framework walks a panel's controls top to
    bottom and only then left to right, so a row whose controls stand a pixel apart
    in height is walked out of order; these give the controls explicit orders instead.
*/
namespace FocusOrder
{
/** Numbers the controls in the order given, from `first`; returns the next number. */
inline int asListed (const std::vector<juce::Component*>& controls, int first)
{
    for (auto* c : controls)
        if (c != nullptr)
            c->setExplicitFocusOrder (first++);

    return first;
}

/** Numbers the controls left to right (the upper one first at the same place), from `first`. */
inline int leftToRight (std::vector<juce::Component*> controls, int first)
{
    controls.erase (std::remove (controls.begin(), controls.end(), nullptr), controls.end());
    std::stable_sort (controls.begin(), controls.end(), [] (const juce::Component* a, const juce::Component* b) {
        return std::make_pair (a->getX(), a->getY()) < std::make_pair (b->getX(), b->getY());
    });

    return asListed (controls, first);
}
} // namespace FocusOrder
