/*
 * Builds the program's icon set once from embedded SVG artwork and hands it out through
 * getIconSet(). Each skinned icon first looks up its skin child, then parses its SVG texts and
 * swaps the four placeholder colours for that child's button colours; the warning and logo slots
 * are parsed without recolouring. A singleton holder owns the set, so the first getIconSet() call
 * builds it and JUCE's shutdown deletes it. createDrawableFromSVG is the one parsing step, and any
 * failure there becomes an empty pointer that every later step passes through.
 */
#include "IconSet.h"

#include "Skin.h"
#include "core/IdentifierTable.h"
#include "device/TEDSIdentifiers.h"

#include <BinaryData.h>

namespace
{
// Colours the artwork uses where the skin's button colours belong.
constexpr juce::uint32 basePlaceholder = 0xff6abd45;
constexpr juce::uint32 highlightPlaceholder = 0xffb9529f;
constexpr juce::uint32 lowlightPlaceholder = 0xffdceb23;
constexpr juce::uint32 downPlaceholder = 0xffabcdef;

// Holds the icon set until JUCE shuts down: the drawables are components, which must
// go while the message manager still exists, not among the program's static objects.
class IconSetHolder : private juce::DeletedAtShutdown
{
public:
    IconSetHolder() = default;
    // Clears the singleton's stored pointer, so getInstance() never returns this holder after
    // DeletedAtShutdown has deleted it; a later call builds a new one, as the false in the
    // declaration allows.
    ~IconSetHolder() override { clearSingletonInstance(); }

    IconSet icons;

    JUCE_DECLARE_SINGLETON (IconSetHolder, false)
};

JUCE_IMPLEMENT_SINGLETON (IconSetHolder)
} // namespace

// The drawables read icon.skin through *this, so skin must already be set; that holds only because
// skin is declared before normal and alternate in the struct. A null alternateSVG leaves alternate
// empty.
SkinnedIcon::SkinnedIcon (const juce::Identifier& skinChildType, const char* normalSVG, const char* alternateSVG)
    : skin (getSkin().getChildWithName (skinChildType)),
      normal (createSkinnedDrawable (normalSVG, *this)),
      alternate (createSkinnedDrawable (alternateSVG, *this))
{
}

// A delegating constructor cannot also initialise members, so the scale is assigned after the icon
// is built.
SkinnedIcon::SkinnedIcon (const juce::Identifier& skinChildType, const char* svg, float iconScale)
    : SkinnedIcon (skinChildType, svg, nullptr)
{
    scale = iconScale;
}

// The copy icon takes its colours from the TEDS skin child, the rest from the BluetoothModule
// child.
IconSet::IconSet()
    : copy (getTEDSIdentifiers().TEDS, BinaryData::copy_button_svg, 0.7f),
      note (getIdentifierTable().BluetoothModule, BinaryData::greynote_svg, BinaryData::bluenote_svg),
      connected (getIdentifierTable().BluetoothModule, BinaryData::connected_svg),
      disconnected (getIdentifierTable().BluetoothModule, BinaryData::disconnected_svg),
      playback (getIdentifierTable().BluetoothModule, BinaryData::playbackoff_svg, BinaryData::playbackon_svg),
      stop (getIdentifierTable().BluetoothModule, BinaryData::stopoff_svg, BinaryData::stopon_svg),
      phoneDisconnected (getIdentifierTable().BluetoothModule, BinaryData::phone_disconnected_svg),
      phoneConnected (getIdentifierTable().BluetoothModule, BinaryData::phone_connected_svg),
      trash (getIdentifierTable().BluetoothModule, BinaryData::TrashcanButtonTransparent_svg, 0.8f),
      add (getIdentifierTable().BluetoothModule, BinaryData::plusincircle_svg, 0.8f),
      amplifierWarning (createDrawableFromSVG (BinaryData::amplifierwarning_svg)),
      overcurrentWarning (createDrawableFromSVG (BinaryData::overcurrentwarning_svg)),
      highTemperatureWarning (createDrawableFromSVG (BinaryData::hightemperaturewarning_svg)),
      logoMark (createDrawableFromSVG (BinaryData::veltomark_logo_impulse_only_svg))
{
}

IconSet& getIconSet()
{
    // The first call creates the holder, and with it the whole set.
    return IconSetHolder::getInstance()->icons;
}

std::unique_ptr<juce::Drawable> createDrawableFromSVG (const char* svgText)
{
    if (svgText == nullptr)
        return {};

    // The parsed document is freed on return; the drawable built from it is what the caller keeps.
    const auto document = juce::parseXML (juce::String::fromUTF8 (svgText));
    if (document == nullptr || !document->hasTagName ("svg"))
        return {};

    return juce::Drawable::createFromSVG (*document);
}

std::unique_ptr<juce::Drawable> createRecolouredDrawable (const char* svgText, juce::Colour highlight, juce::Colour base, juce::Colour lowlight, juce::Colour down)
{
    auto drawable = createDrawableFromSVG (svgText);

    // A failed parse returns the empty pointer unchanged.
    if (drawable != nullptr)
    {
        // Each replacement works on the result of the previous one, so a skin colour equal to a
        // later placeholder is replaced again: a base colour equal to the highlight placeholder
        // ends up as the highlight colour.
        drawable->replaceColour (juce::Colour (basePlaceholder), base);
        drawable->replaceColour (juce::Colour (highlightPlaceholder), highlight);
        drawable->replaceColour (juce::Colour (lowlightPlaceholder), lowlight);
        drawable->replaceColour (juce::Colour (downPlaceholder), down);
    }

    return drawable;
}

std::unique_ptr<juce::Drawable> createSkinnedDrawable (const char* svgText, const SkinnedIcon& icon)
{
    const auto& id = getIdentifierTable();
    // The arguments follow createRecolouredDrawable's parameter order: highlight, base, lowlight,
    // down.
    return createRecolouredDrawable (svgText,
                                     getColourProperty (icon.skin, id.ButtonHighlightColor),
                                     getColourProperty (icon.skin, id.ButtonBaseColor),
                                     getColourProperty (icon.skin, id.ButtonLowlightColor),
                                     getColourProperty (icon.skin, id.ButtonDownColor));
}

std::unique_ptr<juce::Drawable> createLogoDrawable()
{
    // Unlike logoMark, which the set parses once from different artwork, this parses the full logo
    // on every call.
    return createDrawableFromSVG (BinaryData::veltomark_logo_svg);
}
