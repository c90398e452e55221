#pragma once

#include "helpers/TaskTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>

// Off-screen painting helpers for the headless view tests.
namespace velto::test
{

/** The contrast ratio of two opaque colours, 1 (none) to 21 (black on white); text
    reads well from 4.5 on.
*/
inline double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto linear = [] (juce::uint8 v)
        {
            const auto x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    };

    const auto la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

/** Paints a component and its children into a transparent ARGB image of its size. */
inline juce::Image paintToImage (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

/** The smallest rectangle holding every pixel that matches a test (empty when none does). */
inline juce::Rectangle<int> findPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& matches)
{
    juce::Rectangle<int> found;
    bool any = false;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (matches (image.getPixelAt (x, y)))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                found = any ? found.getUnion (pixel) : pixel;
                any = true;
            }

    return found;
}

/** True when some pixel has exactly this ARGB colour. */
inline bool hasColour (const juce::Image& image, juce::Colour colour)
{
    return !findPixels (image, [colour] (juce::Colour c)
                        { return c.getARGB() == colour.getARGB(); })
                .isEmpty();
}

/** A mouse event on a component, for listeners called directly (no display needed). */
inline juce::MouseEvent makeMouseEvent (juce::Component& component)
{
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            {},
            {},
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &component,
            &component,
            now,
            {},
            now,
            1,
            false};
}

} // namespace velto::test
