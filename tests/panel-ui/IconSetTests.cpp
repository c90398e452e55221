/*
 * Checks the panel's icon set and its embedded pictures. The shared icon set is built once, and
 * every skinned slot must have a skin type, a normal drawable, an optional alternate and a scale.
 * The SVG helpers are tested directly: recolouring must replace the placeholder colours in a fixed
 * order, and text that is not an SVG document must give no drawable. Every embedded resource must
 * keep its byte size and yield a picture, and only the two skinned SVGs may contain the highlight
 * placeholder.
 */
#include "PaintSupport.h"

#include "core/IdentifierTable.h"
#include "device/TEDSIdentifiers.h"
#include "ui/IconSet.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
juce::Image drawToImage (const juce::Drawable& drawable, int size)
{
    // The final true clears the image to transparent, so hasColour only sees what the drawable
    // paints.
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    // Scales the drawable to fit the size-by-size square and centres it there, so every icon is
    // checked at the same pixel size whatever its viewBox.
    drawable.drawWithin (g, juce::Rectangle<float> ((float) size, (float) size), juce::RectanglePlacement::centred, 1.0f);
    return image;
}
} // namespace

TEST (IconSet, CopyIconShowsTheTEDSHighlightInPlaceOfThePlaceholder)
{
    const auto& copy = getIconSet().copy;

    // The copy icon is the one slot skinned by the TEDS type; the slots in the next test use
    // BluetoothModule instead.
    EXPECT_EQ (copy.skin.getType(), getTEDSIdentifiers().TEDS);
    EXPECT_FLOAT_EQ (copy.scale, 0.7f);
    EXPECT_EQ (copy.alternate, nullptr);
    EXPECT_FALSE (copy.bufferedToImage);
    ASSERT_NE (copy.normal, nullptr);

    const auto image = drawToImage (*copy.normal, 96);
    // Rendering at 96 pixels must show the substituted colour, and the raw placeholder colour must
    // be gone from every pixel.
    EXPECT_TRUE (velto::test::hasColour (image, juce::Colour (0xffdddddd)));
    EXPECT_FALSE (velto::test::hasColour (image, juce::Colour (0xffb9529f)));
}

TEST (IconSet, FillsEverySlotOnceAndSharesIt)
{
    auto& icons = getIconSet();
    // A second call must return the very same object, so every caller shares one set of drawables.
    EXPECT_EQ (&getIconSet(), &icons);

    // One row per skinned slot, giving whether it has a second drawable and its scale; trash and
    // add are drawn at 0.8.
    const struct
    {
        const SkinnedIcon& icon;
        bool hasAlternate;
        float scale;
    } slots[] = {
        {icons.note, true, 1.0f},
        {icons.connected, false, 1.0f},
        {icons.disconnected, false, 1.0f},
        {icons.playback, true, 1.0f},
        {icons.stop, true, 1.0f},
        {icons.phoneDisconnected, false, 1.0f},
        {icons.phoneConnected, false, 1.0f},
        {icons.trash, false, 0.8f},
        {icons.add, false, 0.8f},
    };

    for (const auto& slot : slots)
    {
        EXPECT_EQ (slot.icon.skin.getType(), getIdentifierTable().BluetoothModule);
        EXPECT_NE (slot.icon.normal, nullptr);
        // The alternate drawable must exist exactly when the row expects one; a stray or missing
        // alternate fails either way.
        EXPECT_EQ (slot.icon.alternate != nullptr, slot.hasAlternate);
        EXPECT_FLOAT_EQ (slot.icon.scale, slot.scale);
    }

    // These four members are plain drawables rather than skinned icons, so only their presence is
    // checked.
    for (auto* drawable : {icons.amplifierWarning.get(), icons.overcurrentWarning.get(), icons.highTemperatureWarning.get(), icons.logoMark.get()})
        EXPECT_NE (drawable, nullptr);

    const auto first = createLogoDrawable();
    const auto second = createLogoDrawable();
    ASSERT_NE (first, nullptr);
    // Each call must build a separate drawable, so two owners never share one object.
    EXPECT_NE (first.get(), second.get());
}

TEST (IconSet, ReplacesThePlaceholdersInOrderBaseHighlightLowlightDown)
{
    // Four stripes, one per placeholder. The base colour given is the highlight
    // placeholder itself, so base-then-highlight order turns the first stripe into
    // the highlight colour as well.
    const char* svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 10">
        <rect x="0" y="0" width="10" height="10" fill="#6abd45"/>
        <rect x="10" y="0" width="10" height="10" fill="#b9529f"/>
        <rect x="20" y="0" width="10" height="10" fill="rgb(220,235,35)"/>
        <rect x="30" y="0" width="10" height="10" fill="#abcdef"/></svg>)svg";

    const auto drawable = createRecolouredDrawable (svg, juce::Colour (0xff112233), juce::Colour (0xffb9529f), juce::Colour (0xff445566), juce::Colour (0xff778899));
    ASSERT_NE (drawable, nullptr);

    juce::Image image (juce::Image::ARGB, 40, 10, true);
    {
        juce::Graphics g (image);
        drawable->draw (g, 1.0f);
    }

    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), 0xff112233u);
    // The second stripe must end up with the same colour as the first, which is the outcome the
    // stripe comment above depends on.
    EXPECT_EQ (image.getPixelAt (15, 5).getARGB(), 0xff112233u);
    // The third stripe is written in rgb() form, so the lowlight substitution must also match that
    // notation, not only hex.
    EXPECT_EQ (image.getPixelAt (25, 5).getARGB(), 0xff445566u);
    EXPECT_EQ (image.getPixelAt (35, 5).getARGB(), 0xff778899u);
}

TEST (IconSet, SVGTextsThatAreNoSVGDocumentGiveNoDrawable)
{
    // Null, empty, truncated and non-svg-rooted texts must all give nullptr; only the last,
    // well-formed svg root gives a drawable.
    EXPECT_EQ (createDrawableFromSVG (nullptr), nullptr);
    EXPECT_EQ (createDrawableFromSVG (""), nullptr);
    EXPECT_EQ (createDrawableFromSVG ("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect"), nullptr);
    EXPECT_EQ (createDrawableFromSVG ("<html><rect width=\"4\" height=\"4\"/></html>"), nullptr);
    EXPECT_NE (createDrawableFromSVG ("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"4\" height=\"4\"/></svg>"), nullptr);
}

TEST (Resources, EachPictureKeepsItsFixedSizeAndYieldsAPicture)
{
    const struct
    {
        const char* name;
        int size;
    } resources[] = {
        {"QVMlogo_png", 18194},
        {"ZTQlogo_png", 9605},
        {"veltomark_logo_svg", 7364},
        {"veltomark_logo_impulse_only_svg", 3433},
        {"copy_button_svg", 1147},
        {"greynote_svg", 1512},
        {"bluenote_svg", 1521},
        {"connected_svg", 2031},
        {"disconnected_svg", 779},
        {"playbackoff_svg", 384},
        {"playbackon_svg", 382},
        {"stopoff_svg", 263},
        {"stopon_svg", 261},
        {"phone_disconnected_svg", 642},
        {"phone_connected_svg", 1440},
        {"TrashcanButtonTransparent_svg", 1562},
        {"plusincircle_svg", 2008},
        {"amplifierwarning_svg", 1766},
        {"overcurrentwarning_svg", 2405},
        {"hightemperaturewarning_svg", 3357},
        {"xincircle_svg", 2227},
        {"nounwirelessbluetoothheadphones1628262_svg", 17193},
    };

    // The resource count must match the table exactly, so any added or removed resource must also
    // be listed here with its size.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) std::size (resources));

    for (const auto& resource : resources)
    {
        // Tags each failure with the resource name, because the loop otherwise reports identical
        // messages.
        SCOPED_TRACE (resource.name);
        int size = 0;
        const auto* data = BinaryData::getNamedResource (resource.name, size);
        ASSERT_NE (data, nullptr);
        EXPECT_EQ (size, resource.size);

        // PNGs are only checked to decode at 512 by 512; the SVG checks below are skipped for
        // them.
        if (juce::String (resource.name).endsWith ("_png"))
        {
            const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
            EXPECT_EQ (image.getWidth(), 512);
            EXPECT_EQ (image.getHeight(), 512);
            continue;
        }

        EXPECT_NE (createDrawableFromSVG (data), nullptr);

        // Only the two skinned pictures may carry the highlight placeholder, and no
        // other picture any placeholder, or a fixed colour would change with the skin.
        const auto text = juce::String::fromUTF8 (data, size).toLowerCase();
        const auto skinned = juce::String (resource.name) == "copy_button_svg" || juce::String (resource.name) == "TrashcanButtonTransparent_svg";
        EXPECT_EQ (text.contains ("#b9529f"), skinned);
        if (!skinned)
        {
            for (auto* placeholder : {"#6abd45", "#dceb23", "#abcdef"})
                EXPECT_FALSE (text.contains (placeholder)) << placeholder;
        }
    }

    // The lambda dereferences the parse result without a check, so it assumes both logo resources
    // parse as XML.
    const auto viewBoxOf = [] (const char* svg)
    { return juce::parseXML (juce::String::fromUTF8 (svg))->getStringAttribute ("viewBox"); };
    EXPECT_EQ (viewBoxOf (BinaryData::veltomark_logo_svg), "0 0 194.4 91.45");
    EXPECT_EQ (viewBoxOf (BinaryData::veltomark_logo_impulse_only_svg), "0 0 63 65.146");
}
