#include "PaintSupport.h"

#include "ui/MeterComponent.h"

#include <gtest/gtest.h>

#include <cstddef>

//==============================================================================
// Counts heap allocations of the calling thread while switched on, to show that a
// meter paints without allocating. JUCE's containers call malloc directly, so the
// count sits in malloc itself, forwarding to glibc's allocator. AddressSanitizer
// brings its own allocator, so the sanitizer build leaves malloc alone and skips
// that test.
#if !defined(__SANITIZE_ADDRESS__)
namespace
{
thread_local bool countingAllocations = false;
thread_local int allocationCount = 0;

void countAllocation() noexcept
{
    if (countingAllocations)
        ++allocationCount;
}
} // namespace

extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* memory, std::size_t size)
    {
        countAllocation();
        return __libc_realloc (memory, size);
    }

    void free (void* memory)
    {
        __libc_free (memory);
    }
}
#endif

namespace
{
MeterUnitOption findOption (UnitLevel fullScale, float rangeTop, const juce::String& label)
{
    for (auto option : buildMeterUnitOptions (fullScale))
        if (option.label == label)
        {
            option.rangeTop = makeUnitLevel (rangeTop, fullScale.unit);
            return option;
        }

    ADD_FAILURE() << "no option " << label;
    return {};
}

// A strip's meter: 400 pixels of bar (18 pixels each side), its readout beside it.
struct MeterFixture
{
    explicit MeterFixture (int channelType = 3) : meter (channelType, &readout) { meter.setBounds (0, 0, 436, 18); }

    juce::Label readout;
    MeterComponent meter;
};

const auto fullScaleVolts = makeUnitLevel (8.75f, MeasurementUnit::volt());
const auto fullScale = makeUnitLevel (1.0f, MeasurementUnit::dimensionless());
const auto headphoneCurrent = makeUnitLevel (0.177f, MeasurementUnit::ampere());

TEST (Meter, ReadsLevelsInTheChosenUnitOnItsScale)
{
    const struct
    {
        UnitLevel fullScale;
        float rangeTop;
        const char* label;
        float level;
        const char* readout;
        float minimum, maximum;
    } cases[] = {
        {fullScale, 1.0f, "dBFS", 1.0f, "3.00 dBFS", -90.0f, 3.0f},
        {fullScale, 1.0f, "dBFS", 0.5f, "-3.02 dBFS", -90.0f, 3.0f},
        {fullScale, 1.0f, "dBFS", 0.0f, "--- dBFS", -90.0f, 3.0f},
        {fullScale, 1.0f, "dBFS", -0.25f, "--- dBFS", -90.0f, 3.0f},
        {fullScale, 1.0f, "%", 0.5f, "50.0 %", 0.0f, 100.0f},
        {fullScale, 1.0f, "%", 5e-06f, "--- %", 0.0f, 100.0f},
        {fullScaleVolts, 9.0f, "V", 1.0f, "8.75 V", 0.0f, 10.0f},
        {fullScaleVolts, 9.0f, "V", 5e-06f, "0.00 V", 0.0f, 10.0f},
        {fullScaleVolts, 9.0f, "dBV", 1.0f, "18.84 dBV", -90.0f, 18.0f}, // past its scale's top, as designed
        {fullScaleVolts, 9.0f, "dBu", 1.0f, "21.05 dBu", -90.0f, 20.0f},
        {fullScaleVolts, 9.0f, "dBFS", 0.5f, "-3.02 dBFS", -90.0f, 3.0f},
        {headphoneCurrent, 0.18f, "mA", 1.0f, "177 mA", 0.0f, 180.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.label) + " at " + juce::String (c.level));
        MeterFixture fixture;
        fixture.meter.setUnitOption (findOption (c.fullScale, c.rangeTop, c.label));
        fixture.meter.setReadings (c.level, 0.0f, false);

        EXPECT_EQ (fixture.readout.getText(), c.readout);
        EXPECT_NEAR (fixture.meter.getMinimum(), c.minimum, 1e-3f);
        EXPECT_FLOAT_EQ (fixture.meter.getMaximum(), c.maximum);
    }
}

TEST (Meter, ShowsSilenceInDecibelsAtTheBottomOfItsBar)
{
    MeterFixture fixture;
    fixture.meter.setUnitOption (findOption (fullScale, 1.0f, "dBFS"));
    fixture.meter.setReadings (0.0f, 0.0f, false);

    EXPECT_FLOAT_EQ (fixture.meter.getPeakReading().display, -141.0f);
    EXPECT_EQ (fixture.meter.levelToPosition (fixture.meter.getPeakReading()), 0.0f);
}

// The milliampere readout must sit on a milliampere scale: a full-scale reading of a
// headphone-current strip ends just short of the bar's end instead of far beyond it.
TEST (Meter, PutsAFullScaleCurrentAtTheTopOfItsMilliampereScale)
{
    MeterFixture fixture (11);
    fixture.meter.setUnitOption (findOption (headphoneCurrent, 0.18f, "mA"));
    fixture.meter.setReadings (1.0f, 0.0f, false);

    EXPECT_EQ (fixture.readout.getText(), "177 mA");
    const auto position = fixture.meter.levelToPosition (fixture.meter.getPeakReading());
    EXPECT_NEAR (position, 400.0f * 177.0f / 180.0f, 0.5f);
    EXPECT_LE (position, (float) fixture.meter.getBarArea().getWidth());
}

TEST (Meter, RoundsWholeNumberReadoutsHalvesToEven)
{
    const auto milliamperes = findOption (headphoneCurrent, 0.18f, "mA");
    const std::pair<float, const char*> cases[] = {
        {176.5f, "176 mA"},
        {177.5f, "178 mA"},
        {176.49f, "176 mA"},
        {0.5f, "0 mA"},
    };

    for (const auto& [display, text] : cases)
        EXPECT_EQ (formatMeterReadout ({1.0f, display}, milliamperes), text) << display;
}

TEST (Meter, TurnsMeterWordsIntoLevels)
{
    EXPECT_NEAR (20.0f * std::log10 (peakWordToLevel (0x7fffffff)) + 3.0f, 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ (meanSquareWordToLevel (juce::uint64 (1) << 61), 0.5f);
    EXPECT_FLOAT_EQ (meanSquareWordToLevel (0), 0.0f);

    // With the mean-square flag the bar and readout show the RMS level, the marker the peak.
    MeterFixture fixture;
    fixture.meter.setUnitOption (findOption (fullScale, 1.0f, "dBFS"));
    fixture.meter.setLevels (1.0f, juce::uint64 (1) << 61, true);

    EXPECT_TRUE (fixture.meter.isMeanSquareMode());
    EXPECT_EQ (fixture.readout.getText(), "-3.02 dBFS");
    EXPECT_FLOAT_EQ (fixture.meter.getPeakReading().display, 3.0f);
}

//==============================================================================
TEST (MeterScale, RoundsDensitiesToNiceNumbers)
{
    const std::pair<double, double> cases[] = {
        {0.0645, 0.1},
        {3.5, 4.0},
        {2.0, 2.0},
        {5.5, 5.0},
        {1.0, 1.0},
        {65.0, 100.0},
        {0.0, 0.0},
    };

    for (const auto& [x, nice] : cases)
        EXPECT_DOUBLE_EQ (niceNumber (x), nice) << x;
}

TEST (MeterScale, LabelsNiceStepsAndPlacesTheTopWhereTheNextStepFalls)
{
    const juce::Font font (14.0f);
    const auto ticks = computeTicks (-90.0f, 3.0f, 400, font);

    juce::StringArray texts;
    for (const auto& tick : ticks)
        texts.add (tick.text);

    EXPECT_EQ (texts.joinIntoString (" "), "-90 -80 -70 -60 -50 -40 -30 -20 -10 0 3");
    EXPECT_FLOAT_EQ (ticks.getFirst().position, 0.0f);
    EXPECT_NEAR (ticks[1].position, 400.0f * 10.0f / 93.0f, 1e-3f);
    EXPECT_NEAR (ticks.getLast().position, 430.1f, 0.1f); // beyond the bar, so not drawn
    EXPECT_FLOAT_EQ (ticks.getLast().value, 3.0f);
    EXPECT_FLOAT_EQ (ticks[0].width, font.getStringWidthFloat ("-90"));

    EXPECT_TRUE (computeTicks (-90.0f, 3.0f, 64, font).isEmpty());
    EXPECT_TRUE (computeTicks (0.0f, 0.0f, 400, font).isEmpty());
    EXPECT_EQ (formatTickValue (2.5), "2.5");
    EXPECT_EQ (formatTickValue (-0.0), "0");
}

TEST (Meter, KeepsItsScaleOnABarTooNarrowForLabels)
{
    MeterFixture fixture;
    fixture.meter.setBounds (0, 0, 96, 18); // a 60-pixel bar
    fixture.meter.setUnitOption (findOption (fullScale, 1.0f, "dBFS"));
    fixture.meter.setReadings (0.1f, 0.0f, false); // -17 dBFS

    EXPECT_TRUE (fixture.meter.getTicks().isEmpty());
    EXPECT_NEAR (fixture.meter.levelToPosition (fixture.meter.getPeakReading()), 60.0f * 73.0f / 93.0f, 0.01f);
}

//==============================================================================
struct RepaintCounter : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return count(); }
    bool invalidate (const juce::Rectangle<int>&) override { return count(); }
    void releaseResources() override {}

    bool count()
    {
        ++repaints;
        return false;
    }

    int repaints = 0;
};

TEST (Meter, RepaintsOnlyWhenAReadingChanged)
{
    MeterFixture fixture;
    fixture.meter.setUnitOption (findOption (fullScale, 1.0f, "dBFS"));
    fixture.meter.setVisible (true);
    auto* counter = new RepaintCounter();
    fixture.meter.setCachedComponentImage (counter);

    const auto repaintsAfter = [&] (float peak, float rms, bool meanSquare)
    {
        counter->repaints = 0;
        fixture.meter.setReadings (peak, rms, meanSquare);
        return counter->repaints;
    };

    EXPECT_EQ (repaintsAfter (0.5f, 0.0f, false), 1);
    EXPECT_EQ (repaintsAfter (0.5f, 0.0f, false), 0);
    EXPECT_EQ (repaintsAfter (0.5f, 0.25f, false), 0); // the RMS level is not shown
    EXPECT_EQ (repaintsAfter (0.5f, 0.25f, true), 1);
    EXPECT_EQ (repaintsAfter (0.5f, 0.25f, true), 0);
    EXPECT_EQ (repaintsAfter (0.5f, 0.3f, true), 1);
    EXPECT_EQ (repaintsAfter (0.6f, 0.3f, true), 1);
}

TEST (Meter, PaintsOpaqueWithoutAllocating)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator is not counted";
#else
    MeterComponent meter (3, nullptr);
    meter.setBounds (0, 0, 436, 18);
    meter.setUnitOption (findOption (fullScale, 1.0f, "dBFS"));
    meter.setReadings (0.5f, 0.25f, true);
    EXPECT_TRUE (meter.isOpaque());

    juce::Image image (juce::Image::RGB, 436, 18, true);
    juce::Graphics g (image);
    meter.paint (g); // the first paint draws the labels' picture

    const auto allocationsOf = [] (auto&& paint)
    {
        allocationCount = 0;
        countingAllocations = true;
        paint();
        countingAllocations = false;
        return allocationCount;
    };

    // Drawing one picture is what the labels may cost; the rest is plain rectangles.
    const juce::Image picture (juce::Image::ARGB, 436, 18, true);
    const auto pictureCost = allocationsOf ([&]
                                            { g.drawImageAt (picture, 0, 0); });
    EXPECT_LE (allocationsOf ([&]
                              { meter.paint (g); }),
               pictureCost);

    meter.setShowTicks (false);
    EXPECT_EQ (allocationsOf ([&]
                              { meter.paint (g); }),
               0);
#endif
}
} // namespace
