#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    One icon of the icon set: the drawables of its two toggle states, built from the
    program's SVG artwork and recoloured with the button colours of one skin child,
    so the same artwork matches the panel it sits on.
*/
struct SkinnedIcon
{
    /** Builds an icon from the skin child of the given type and one or two SVG texts;
        the alternate text may be null (a one-state icon). The scale is 1.0.
    */
    SkinnedIcon (const juce::Identifier& skinChildType, const char* normalSVG, const char* alternateSVG = nullptr);

    /** Builds a one-state icon from the skin child of the given type, one SVG text and
        the fraction of a button that the drawable fills.
    */
    SkinnedIcon (const juce::Identifier& skinChildType, const char* svg, float scale);

    juce::ValueTree skin;                      ///< the skin child whose button colours the icon uses
    std::unique_ptr<juce::Drawable> normal;    ///< shown while the toggle state is off; empty when the artwork failed
    std::unique_ptr<juce::Drawable> alternate; ///< shown while the toggle state is on; empty for one-state icons
    float scale = 1.0f;                        ///< the fraction of the button's width and height the drawable fills
    bool bufferedToImage = false;              ///< makes an SVGButton keep a cached image of itself

    JUCE_DECLARE_NON_COPYABLE (SkinnedIcon)
};

//==============================================================================
/**
    The program's icons: ten skinned icons and four plain drawables, in slot order.
    Reach it through getIconSet(); it is built on first use and never changes.
*/
struct IconSet
{
    /** Builds every slot from the embedded artwork; getIconSet() does this once. */
    IconSet();

    /** Slots 0 to 9: the TEDS rows' copy button (scale 0.7), then the Bluetooth page's
        icons (remove and add at scale 0.8).
    */
    SkinnedIcon copy, note, connected, disconnected, playback, stop, phoneDisconnected, phoneConnected, trash, add;

    /** Slots 10 to 13: pictures drawn as they are; empty when their artwork failed. */
    std::unique_ptr<juce::Drawable> amplifierWarning, overcurrentWarning, highTemperatureWarning, logoMark;

    JUCE_DECLARE_NON_COPYABLE (IconSet)
};

/** The icon set, built on the first call (concurrent first calls build it once) and
    deleted with JUCE's other singletons at shutdown. Use it on the message thread.
*/
IconSet& getIconSet();

//==============================================================================
/** Parses an SVG text with JUCE's XML parser and SVG loader. A null text, a text that
    does not parse, or a document whose root element is not "svg" gives no drawable.
*/
std::unique_ptr<juce::Drawable> createDrawableFromSVG (const char* svgText);

/** Builds an SVG drawable recoloured with the button colours of an icon's skin child:
    the placeholder colours 0xff6abd45, 0xffb9529f, 0xffdceb23 and 0xffabcdef become
    ButtonBaseColor, ButtonHighlightColor, ButtonLowlightColor and ButtonDownColor,
    replaced in that order in every fill and stroke. A missing key reads as transparent.
*/
std::unique_ptr<juce::Drawable> createSkinnedDrawable (const char* svgText, const SkinnedIcon& icon);

/** The same with the four colours given by the caller. */
std::unique_ptr<juce::Drawable> createRecolouredDrawable (const char* svgText, juce::Colour highlight, juce::Colour base, juce::Colour lowlight, juce::Colour down);

/** A new drawable of the full Velto logo on every call, not recoloured. */
std::unique_ptr<juce::Drawable> createLogoDrawable();
