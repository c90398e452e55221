#pragma once

#include "MeterScale.h"
#include "MeterUnitOption.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

//==============================================================================
/** One reading of a meter: the level as it came (a fraction of full scale times the
    strip's factors) and the number shown in the display unit.
*/
struct MeterReading
{
    float linear = 0.0f;
    float display = 0.0f;
};

/** Converts a level into a reading in an option's unit: level x multiplier, for
    decibel units 20 log10 of that (at least -144) plus the option's offset; a level
    of zero or less in decibels reads -144 plus the offset.
*/
MeterReading convertMeterLevel (float level, const MeterUnitOption& option);

/** The readout text of a reading: the number, a blank and the option's label, e.g.
    "-12.34 dBFS" or "177 mA". The number has the option's decimals (below 1: the
    nearest whole number, halves to even); it is "---" for a level below 1e-05 unless
    the unit is the plain volt or ampere.
*/
juce::String formatMeterReadout (const MeterReading& reading, const MeterUnitOption& option);

/** A peak meter word (signed, full scale at 2^31) as a fraction of full scale. */
float peakWordToLevel (juce::int32 peakWord) noexcept;

/** A mean-square meter word (full scale at 2^63) as an RMS fraction of full scale. */
float meanSquareWordToLevel (juce::uint64 meanSquareWord) noexcept;

//==============================================================================
/**
    The horizontal level bar of a channel strip.

    It takes levels as fractions of the channel's full scale, converts them into the
    unit that the strip's units option names (volts, dBV, dBu, dBFS, percent or
    milliamperes), draws a gradient bar with an optional peak marker and a scale of
    labels, and writes the reading into the strip's readout label. There is no
    ballistics: every new level replaces the readings.

    Meters repaint on every meter poll (20 times a second per strip), so painting is
    kept cheap: the component is opaque, a new reading repaints only the columns where
    the bar's end or the marker moved by a visible step (a quarter of a pixel), the
    labels are laid out and drawn into a picture only when the range or size changes,
    and painting itself builds no path, gradient or text.

    Use it on the message thread.
*/
class MeterComponent : public juce::Component
{
public:
    /** Makes a meter for a channel type (which picks its colours) that writes its
        readings into a readout label; the label may be null and must outlive the meter.
    */
    MeterComponent (int channelType, juce::Label* readoutLabel);

    //==============================================================================
    /** Converts a level into a reading in the current option's unit. */
    void convertLevel (float level, MeterReading& reading) const;

    /** Writes a reading's text into the readout label without notification. */
    void updateReadout (const MeterReading& reading);

    /** Takes a units option and recomputes the range and labels. */
    void setUnitOption (const MeterUnitOption& newOption);

    /** The current units option. */
    const MeterUnitOption& getUnitOption() const noexcept { return option; }

    /** Recomputes the scale's ends and labels from the option, the full-scale factor
        and the range step. dBFS scales run from -90 to +3; other scales from the
        option's minimum to the range top rounded up to a multiple of the range step.
        A milliampere scale is in milliamperes, like its readout.
    */
    void updateRange();

    /** Sets the step the scale's top is rounded up to, and updates the range. */
    void setRangeStep (float newRangeStep);

    /** Sets the factor applied to levels in units other than dBFS and to the range top
        (the input strip's gain); the range is not updated.
    */
    void setFullScaleFactor (float newFactor) noexcept { fullScaleFactor = newFactor; }

    /** Sets the factor applied to every level (the output strip's scale). */
    void setScale (float newScale) noexcept { scale = newScale; }

    /** Shows or hides the scale's labels; takes effect from the next layout and paint. */
    void setShowTicks (bool shouldShow) noexcept { showTicks = shouldShow; }

    /** 1.0 while the option's unit is dBFS, else the full-scale factor. */
    float getFullScaleFactor() const noexcept;

    /** The factor applied to every level. */
    float getScale() const noexcept { return scale; }

    //==============================================================================
    /** Takes a new peak level and, when the flag is set, a mean-square meter word: the
        bar shows the RMS level with a peak marker and the readout the RMS reading;
        without the flag the bar and readout show the peak. Repaints only when a
        reading changed.
    */
    void setLevels (float level, juce::uint64 meanSquare, bool meanSquareMode);

    /** The same with both levels already as fractions of full scale (the strips apply
        their factors before they hand levels over). The RMS level is ignored while
        the flag is clear.
    */
    void setReadings (float peakLevel, float rmsLevel, bool meanSquareMode);

    /** Where a reading ends on the bar, in pixels from its left edge: 0 below the scale,
        the bar's width above it.
    */
    float levelToPosition (const MeterReading& reading) const noexcept;

    /** Gives the readout label an opaque black background and the meter's outline colour. */
    void styleReadout (juce::Component& readout);

    //==============================================================================
    /** The scale's start, in display units. */
    float getMinimum() const noexcept { return minimum; }
    /** The scale's end, in display units. */
    float getMaximum() const noexcept { return maximum; }
    /** The scale's labels, as laid out for the current bar width. */
    const juce::Array<MeterTick>& getTicks() const noexcept { return ticks; }
    /** The area the bar may fill, inside the meter's frame. */
    juce::Rectangle<int> getBarArea() const noexcept { return barArea; }
    /** The last peak reading. */
    const MeterReading& getPeakReading() const noexcept { return peakReading; }
    /** The last RMS reading (kept while the mean-square flag is clear). */
    const MeterReading& getRmsReading() const noexcept { return rmsReading; }
    /** True while the bar shows the RMS level with a peak marker. */
    bool isMeanSquareMode() const noexcept { return meanSquareMode; }

    //==============================================================================
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void updateTicks();
    void updateRowColours();
    void paintTickLabels (juce::Graphics&);
    void renderTickLabels (float pixelScale);
    /** What a paint draws of the readings, in pixels: the bar's length from its left
        edge and the left edge of the peak marker (below 0 when there is none).
    */
    struct Shapes
    {
        float barLength = 0.0f;
        float markerX = -1.0f;
    };

    Shapes getShapes() const noexcept;
    void repaintChanges (const Shapes& before, const Shapes& after);
    void fillBar (juce::Graphics&, float length) const;
    void fillPeakMarker (juce::Graphics&, float x) const;

    juce::Label* readoutLabel;
    int channelType;
    juce::Colour outlineColour, startColour, endColour;
    float minimum = 0.0f, maximum = 0.0f;
    juce::Rectangle<int> barArea;
    float pixelsPerUnit = 1.0f;
    float rangeStep = 2.0f;
    float fullScaleFactor = 1.0f;
    float scale = 1.0f;
    bool showTicks = true;
    bool meanSquareMode = false;
    juce::Array<MeterTick> ticks;
    MeterUnitOption option;
    MeterReading rmsReading, peakReading;

    // Kept between paints: the bar's gradient as one colour per pixel row, and each
    // label drawn once into a picture of its own at the display's pixel scale.
    std::vector<juce::Colour> rowColours;
    struct TickPicture
    {
        juce::Image image;
        juce::Rectangle<int> area;
    };

    std::vector<TickPicture> tickPictures;
    float tickPicturesScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
