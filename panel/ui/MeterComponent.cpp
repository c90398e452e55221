#include "MeterComponent.h"

#include "ChannelColours.h"
#include "Skin.h"
#include "core/IdentifierTable.h"

#include <charconv>
#include <cmath>

namespace
{
constexpr float silentDecibels = -144.0f;
constexpr float barCorner = 5.0f;
constexpr float markerWidth = 10.0f;
constexpr float tickFontHeight = 14.0f;

// The ampere option shows milliamperes, so its scale is in milliamperes too.
float getDisplayUnitsPerUnit (const MeterUnitOption& option)
{
    return option.unit == MeasurementUnit::ampere() ? 1000.0f : 1.0f;
}

// Fills a rounded rectangle, clipped to an area, as one plain rectangle per pixel row.
// Unlike a path this builds nothing on the heap, which matters for meters that
// repaint twenty times a second; the rows are anti-aliased horizontally.
template <typename ColourOfRow>
void fillRoundedRows (juce::Graphics& g, juce::Rectangle<float> shape, float corner, juce::Rectangle<int> clip, ColourOfRow colourOfRow)
{
    const auto radius = juce::jmin (corner, shape.getWidth() * 0.5f, shape.getHeight() * 0.5f);
    const auto firstRow = juce::jmax (clip.getY(), (int) std::floor (shape.getY()));
    const auto endRow = juce::jmin (clip.getBottom(), (int) std::ceil (shape.getBottom()));

    for (auto row = firstRow; row < endRow; ++row)
    {
        const auto centre = (float) row + 0.5f;
        if (centre < shape.getY() || centre > shape.getBottom())
            continue;

        const auto fromCorner = juce::jmax (0.0f, shape.getY() + radius - centre, centre - (shape.getBottom() - radius));
        const auto inset = radius - std::sqrt (juce::jmax (0.0f, radius * radius - fromCorner * fromCorner));
        const auto left = juce::jmax ((float) clip.getX(), shape.getX() + inset);
        const auto right = juce::jmin ((float) clip.getRight(), shape.getRight() - inset);

        if (right > left)
        {
            g.setColour (colourOfRow (row));
            g.fillRect (juce::Rectangle<float> (left, (float) row, right - left, 1.0f));
        }
    }
}
} // namespace

//==============================================================================
MeterReading convertMeterLevel (float level, const MeterUnitOption& option)
{
    const auto amount = level * option.multiplier;

    if (option.unit.getKind() != MeasurementUnit::Kind::decibel)
        return {level, amount};

    const auto decibels = amount > 0.0f ? juce::jmax (20.0f * std::log10 (amount), silentDecibels) : silentDecibels;
    return {level, decibels + option.offset};
}

juce::String formatMeterReadout (const MeterReading& reading, const MeterUnitOption& option)
{
    const auto alwaysShown = option.unit == MeasurementUnit::volt() || option.unit == MeasurementUnit::ampere();

    if (reading.linear < 1e-05f && !alwaysShown)
        return "--- " + option.label;

    // The number in fixed notation, formatted on the stack: readouts change on every
    // poll. Whole numbers round halves to even; decimals round as printf does.
    char number[48];
    const auto display = option.decimals < 1 ? (double) std::nearbyint (reading.display) : (double) reading.display;
    const auto result = std::to_chars (number, number + sizeof (number), display, std::chars_format::fixed, juce::jmax (0, option.decimals));
    if (result.ec != std::errc())
        return "--- " + option.label;

    return juce::String (juce::CharPointer_UTF8 (number), (size_t) (result.ptr - number)) + " " + option.label;
}

float peakWordToLevel (juce::int32 peakWord) noexcept
{
    return (float) peakWord * 4.6566134e-10f; // one step above 2^-31 in single precision
}

float meanSquareWordToLevel (juce::uint64 meanSquareWord) noexcept
{
    return (float) std::sqrt ((double) meanSquareWord * std::ldexp (1.0, -63));
}

//==============================================================================
MeterComponent::MeterComponent (int type, juce::Label* readout)
    : readoutLabel (readout),
      channelType (type)
{
    setInterceptsMouseClicks (false, false);
    setOpaque (true);
    lookAndFeelChanged();
}

void MeterComponent::convertLevel (float level, MeterReading& reading) const
{
    reading = convertMeterLevel (level, option);
}

void MeterComponent::updateReadout (const MeterReading& reading)
{
    if (readoutLabel != nullptr)
        readoutLabel->setText (formatMeterReadout (reading, option), juce::dontSendNotification);
}

void MeterComponent::setUnitOption (const MeterUnitOption& newOption)
{
    option = newOption;
    updateRange();
}

void MeterComponent::updateRange()
{
    if (option.unit == MeasurementUnit::dBFS())
    {
        minimum = -90.0f;
        maximum = 3.0f;
    }
    else
    {
        const UnitLevel top{option.unit, fullScaleFactor * option.rangeTop.value};
        const auto topNumber = top.toNumber() * getDisplayUnitsPerUnit (option);

        maximum = rangeStep > 0.0f ? std::ceil (topNumber / rangeStep) * rangeStep : topNumber;
        minimum = makeUnitLevel (option.minimum, option.unit).toNumber();
        maximum = juce::jmax (minimum, maximum);
    }

    updateTicks();
    repaint();
}

void MeterComponent::setRangeStep (float newRangeStep)
{
    rangeStep = newRangeStep;
    updateRange();
}

float MeterComponent::getFullScaleFactor() const noexcept
{
    return option.unit == MeasurementUnit::dBFS() ? 1.0f : fullScaleFactor;
}

//==============================================================================
void MeterComponent::setLevels (float level, juce::uint64 meanSquare, bool shouldShowMeanSquare)
{
    setReadings (level, meanSquareWordToLevel (meanSquare), shouldShowMeanSquare);
}

void MeterComponent::setReadings (float peakLevel, float rmsLevel, bool shouldShowMeanSquare)
{
    const auto before = getShapes();

    convertLevel (peakLevel, peakReading);
    meanSquareMode = shouldShowMeanSquare;

    if (meanSquareMode)
        convertLevel (rmsLevel, rmsReading);

    updateReadout (meanSquareMode ? rmsReading : peakReading);
    repaintChanges (before, getShapes());
}

MeterComponent::Shapes MeterComponent::getShapes() const noexcept
{
    // Moves under a quarter of a pixel cannot be seen, so they cost no paint.
    const auto snap = [] (float position)
    { return std::round (position * 4.0f) / 4.0f; };

    Shapes shapes;
    shapes.barLength = snap (levelToPosition (meanSquareMode ? rmsReading : peakReading));

    if (meanSquareMode)
        if (const auto position = snap (levelToPosition (peakReading)); position > 0.0f)
            // The whole marker stays on the bar, also at the scale's ends.
            shapes.markerX = juce::jmax ((float) barArea.getX(), juce::jmin ((float) barArea.getRight() - markerWidth, (float) barArea.getX() + position - markerWidth / 2.0f));

    return shapes;
}

void MeterComponent::repaintChanges (const Shapes& before, const Shapes& after)
{
    // Only the columns that change are drawn again: where the bar's rounded end was and
    // is, and where the marker was and is. Still meters cost nothing.
    const auto repaintColumns = [this] (float left, float right)
    {
        const auto x = (int) std::floor (left) - 1;
        repaint (x, barArea.getY(), (int) std::ceil (right) + 1 - x, barArea.getHeight());
    };

    if (after.barLength != before.barLength)
    {
        const auto barX = (float) barArea.getX();
        repaintColumns (barX + juce::jmin (before.barLength, after.barLength) - barCorner, barX + juce::jmax (before.barLength, after.barLength));
    }

    if (after.markerX != before.markerX)
    {
        for (const auto x : {before.markerX, after.markerX})
            if (x >= 0.0f)
                repaintColumns (x, x + markerWidth);
    }
}

float MeterComponent::levelToPosition (const MeterReading& reading) const noexcept
{
    // A reading beyond either end of the scale stays at that end: the bar is empty or
    // full and the marker sits at the end, never off the bar where no one sees it.
    return juce::jlimit (0.0f, (float) barArea.getWidth(), (reading.display - minimum) * pixelsPerUnit);
}

void MeterComponent::styleReadout (juce::Component& readout)
{
    readout.setColour (juce::Label::backgroundColourId, juce::Colours::black);
    readout.setColour (juce::Label::outlineColourId, outlineColour);
}

//==============================================================================
void MeterComponent::lookAndFeelChanged()
{
    const auto& skin = getSkin();
    const auto& channel = getIdentifierTable().Channel;
    const auto keys = getChannelColourKeys (channelType);

    outlineColour = getSkinColour (skin, channel, keys.meterOutline);
    startColour = getSkinColour (skin, channel, keys.meterStart);
    endColour = getSkinColour (skin, channel, keys.meterEnd);

    if (readoutLabel != nullptr)
        styleReadout (*readoutLabel);

    updateRowColours();
    repaint();
}

void MeterComponent::resized()
{
    const auto inset = showTicks ? 4 : 3;
    barArea = {18, inset, juce::jmax (0, getWidth() - 36), juce::jmax (0, getHeight() - 2 * inset)};

    updateTicks();
    updateRowColours();
}

void MeterComponent::updateTicks()
{
    ticks = computeTicks (minimum, maximum, barArea.getWidth(), juce::Font (tickFontHeight));

    // The bar's scale holds whether or not the bar is wide enough for labels.
    if (maximum > minimum)
        pixelsPerUnit = (float) barArea.getWidth() / (maximum - minimum);

    tickPicturesScale = 0.0f; // drawn again on the next paint
}

void MeterComponent::updateRowColours()
{
    // The bar's gradient runs vertically from the start colour at the top through the
    // end colour in the middle back to the start colour, so each row has one colour.
    const auto height = getHeight();
    juce::ColourGradient gradient (startColour, 0.0f, 1.0f, startColour, 0.0f, (float) height - 2.0f, false);
    gradient.addColour (0.5, endColour);

    rowColours.resize ((size_t) juce::jmax (0, height));
    for (size_t row = 0; row < rowColours.size(); ++row)
    {
        const auto proportion = ((double) row + 0.5 - 1.0) / juce::jmax (1.0, (double) height - 3.0);
        rowColours[row] = gradient.getColourAtPosition (juce::jlimit (0.0, 1.0, proportion));
    }
}

//==============================================================================
void MeterComponent::paint (juce::Graphics& g)
{
    // Only plain rectangles and one picture: no paths, gradients or text layout per paint.
    const auto width = getWidth();
    const auto height = getHeight();

    g.setColour (juce::Colours::black);
    g.fillAll();

    g.setColour (outlineColour);
    g.fillRect (0, 1, width, 1);
    g.fillRect (0, height - 2, width, 1);
    g.fillRect (0, 2, 1, height - 4);
    g.fillRect (width - 1, 2, 1, height - 4);

    const auto shapes = getShapes();
    fillBar (g, shapes.barLength);
    fillPeakMarker (g, shapes.markerX);

    if (showTicks)
        paintTickLabels (g);
}

void MeterComponent::fillBar (juce::Graphics& g, float length) const
{
    if (length <= 0.0f)
        return;

    // The bar starts 5 pixels left of the clip, so only its right end is rounded.
    const juce::Rectangle<float> bar ((float) barArea.getX() - barCorner, (float) barArea.getY(), length + barCorner, (float) barArea.getHeight());
    fillRoundedRows (g, bar, barCorner, barArea, [this] (int row)
                     { return rowColours[(size_t) row]; });
}

void MeterComponent::fillPeakMarker (juce::Graphics& g, float x) const
{
    if (x < 0.0f)
        return;

    const juce::Rectangle<float> outer (x, (float) barArea.getY(), markerWidth, (float) barArea.getHeight());
    const juce::Rectangle<float> inner (x + 1.0f, (float) barArea.getY() + 1.0f, markerWidth - 2.0f, juce::jmax ((float) barArea.getHeight() - 2.0f, 0.0f));

    fillRoundedRows (g, outer, barCorner, barArea, [this] (int)
                     { return endColour; });
    fillRoundedRows (g, inner, barCorner, barArea, [this] (int)
                     { return startColour; });
}

void MeterComponent::paintTickLabels (juce::Graphics& g)
{
    if (ticks.isEmpty())
        return;

    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (pixelScale != tickPicturesScale)
        renderTickLabels (pixelScale);

    // An image is drawn at the alpha of the current colour: the labels must not take
    // that of the last bar row.
    g.setOpacity (1.0f);

    // Each label is its own small picture, so a repaint of a few columns blends only
    // the labels it touches.
    for (const auto& picture : tickPictures)
    {
        if (!g.clipRegionIntersects (picture.area))
            continue;

        if (pixelScale == 1.0f)
            g.drawImageAt (picture.image, picture.area.getX(), picture.area.getY());
        else
            g.drawImageTransformed (picture.image, juce::AffineTransform::scale (1.0f / pixelScale).translated (picture.area.getPosition()));
    }
}

void MeterComponent::renderTickLabels (float pixelScale)
{
    const auto height = (float) getHeight();
    tickPictures.clear();
    tickPicturesScale = pixelScale;

    for (const auto& tick : ticks)
    {
        if (tick.position + tick.width < (float) barArea.getX() || tick.position > (float) barArea.getWidth())
            continue;

        const juce::Rectangle<float> area ((float) barArea.getX() + tick.position - tick.width / 2.0f, (height - 0.9f * height) / 2.0f, tick.width, 0.9f * height);
        const auto bounds = area.getSmallestIntegerContainer().expanded (2).getIntersection (getLocalBounds());
        if (bounds.isEmpty())
            continue;

        juce::Image image (juce::Image::ARGB,
                           juce::jmax (1, (int) std::ceil ((float) bounds.getWidth() * pixelScale)),
                           juce::jmax (1, (int) std::ceil ((float) bounds.getHeight() * pixelScale)),
                           true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::translation ((float) -bounds.getX(), (float) -bounds.getY()).scaled (pixelScale));
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (tickFontHeight));
        g.drawText (tick.text, area, juce::Justification::centred, true);

        tickPictures.push_back ({image, bounds});
    }
}
