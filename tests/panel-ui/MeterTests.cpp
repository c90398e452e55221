#include "PaintSupport.h"

#include "ui/MeterComponent.h"
#include "ui/MeterReadout.h"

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

// A reading beyond either end of its scale draws the bar empty or full and the peak
// marker whole at that end, while the readout keeps the number. On the decibel scales a
// full-scale peak lies above the top (the top is the range top as an RMS level); a
// voltage monitor's full scale is nearly twice its scale's top.
TEST (Meter, DrawsReadingsBeyondItsScaleAtTheScaleEnds)
{
    const auto monitor = makeUnitLevel (17.5f, MeasurementUnit::volt());
    const auto inside = -1.0f; // an RMS place inside the bar, taken from its reading (the readout checks that)

    const struct
    {
        UnitLevel fullScale;
        float rangeTop;
        const char* label;
        float rms, peak;
        const char* readout;
        float rmsEnd, peakEnd; // the place on the bar, from 0 (its start) to 1 (its end)
    } cases[] = {
        {fullScaleVolts, 9.0f, "dBV", 0.5f, 1.0f, "12.82 dBV", inside, 1.0f},
        {fullScaleVolts, 9.0f, "dBV", 1.0f, 1.0f, "18.84 dBV", 1.0f, 1.0f},
        {fullScaleVolts, 9.0f, "dBV", 2e-06f, 3e-06f, "--- dBV", 0.0f, 0.0f},
        {fullScaleVolts, 9.0f, "dBV", 0.9079f, 0.9079f, "18.00 dBV", 1.0f, 1.0f}, // at the top
        {fullScaleVolts, 9.0f, "dBu", 0.5f, 1.0f, "15.03 dBu", inside, 1.0f},
        {fullScaleVolts, 9.0f, "dBu", 1.0f, 1.0f, "21.05 dBu", 1.0f, 1.0f},
        {fullScaleVolts, 9.0f, "V", 1.0f, 1.0f, "8.75 V", inside, 0.875f},
        {fullScaleVolts, 9.0f, "V", 0.4f, 0.8f, "3.50 V", inside, 0.7f},
        {fullScaleVolts, 9.0f, "V", 1e-06f, -0.1f, "0.00 V", 0.0f, 0.0f},
        {monitor, 9.0f, "V", 0.5f, 1.0f, "8.75 V", inside, 1.0f},
        {monitor, 9.0f, "V", 0.8f, 0.9f, "14.00 V", 1.0f, 1.0f},
        {monitor, 9.0f, "V", 0.0f, 0.0f, "0.00 V", 0.0f, 0.0f}, // at the bottom
        {monitor, 9.0f, "dBV", 0.7f, 1.0f, "21.76 dBV", 1.0f, 1.0f},
        {headphoneCurrent, 0.18f, "mA", 0.5f, 1.1f, "88 mA", inside, 1.0f},
        {headphoneCurrent, 0.18f, "mA", 1.2f, 1.2f, "212 mA", 1.0f, 1.0f},
        {headphoneCurrent, 0.18f, "mA", -0.1f, -0.1f, "-18 mA", 0.0f, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.label) + " of " + juce::String (c.fullScale.value) + ", RMS " + juce::String (c.rms) + ", peak " + juce::String (c.peak));
        MeterFixture fixture;
        auto& meter = fixture.meter;
        meter.setShowTicks (false); // the labels would cover the pixels looked at
        meter.setUnitOption (findOption (c.fullScale, c.rangeTop, c.label));
        meter.resized();
        const auto bar = meter.getBarArea();
        const auto width = (float) bar.getWidth();

        // The bar alone (the RMS level drawn as a peak), then with the peak's marker.
        meter.setReadings (c.rms, 0.0f, false);
        const auto barOnly = velto::test::paintToImage (meter);
        meter.setReadings (c.peak, c.rms, true);
        const auto withMarker = velto::test::paintToImage (meter);

        EXPECT_EQ (fixture.readout.getText(), c.readout);

        const auto rmsPosition = meter.levelToPosition (meter.getRmsReading());
        const auto peakPosition = meter.levelToPosition (meter.getPeakReading());
        const auto onScale = (meter.getRmsReading().display - meter.getMinimum()) * width / (meter.getMaximum() - meter.getMinimum());
        EXPECT_NEAR (rmsPosition, c.rmsEnd == inside ? onScale : c.rmsEnd * width, 0.01f);
        EXPECT_NEAR (peakPosition, c.peakEnd * width, 0.01f);

        // The bar: its last column filled exactly when it is full, its first when it is not empty.
        const auto middle = bar.getCentreY();
        const auto isBlack = [] (juce::Colour colour)
        { return colour.getARGB() == juce::Colours::black.getARGB(); };
        EXPECT_EQ (!isBlack (barOnly.getPixelAt (bar.getRight() - 1, middle)), c.rmsEnd == 1.0f);
        EXPECT_EQ (!isBlack (barOnly.getPixelAt (bar.getX() + 1, middle)), c.rmsEnd != 0.0f);

        // The marker: drawn whole on the bar, at its end when the peak is beyond the top.
        juce::Rectangle<int> marker;
        for (int x = 0; x < withMarker.getWidth(); ++x)
            if (withMarker.getPixelAt (x, middle) != barOnly.getPixelAt (x, middle))
                marker = marker.isEmpty() ? juce::Rectangle<int> (x, middle, 1, 1) : marker.getUnion ({x, middle, 1, 1});

        if (c.peakEnd == 0.0f)
        {
            EXPECT_TRUE (marker.isEmpty());
            continue;
        }

        ASSERT_FALSE (marker.isEmpty());
        EXPECT_GE (marker.getX(), bar.getX());
        EXPECT_LE (marker.getRight(), bar.getRight());
        EXPECT_GE (marker.getWidth(), 8);
        EXPECT_EQ (marker.getRight() >= bar.getRight() - 1, c.peakEnd == 1.0f);

        // Inside the bar the marker is centred on the peak's place.
        if (c.peakEnd < 1.0f)
        {
            EXPECT_NEAR ((float) (marker.getX() + marker.getRight()) / 2.0f, (float) bar.getX() + c.peakEnd * width, 1.0f);
        }
    }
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
// Records the areas a component asks to have painted again.
struct RepaintRecorder : public juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate (component.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }
    void releaseResources() override {}

    juce::Component& component;
    juce::RectangleList<int> areas;
};

juce::Image paintMeter (MeterComponent& meter)
{
    juce::Image image (juce::Image::RGB, meter.getWidth(), meter.getHeight(), true);
    juce::Graphics g (image);
    meter.paint (g);
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// A new reading repaints only where the picture changes: painting just the areas it
// asked for over the old picture gives the picture of a whole paint, and a reading
// that changes nothing visible asks for nothing.
TEST (Meter, RepaintsOnlyWhatANewReadingChanges)
{
    MeterFixture fixture;
    auto& meter = fixture.meter;
    meter.setUnitOption (findOption (fullScale, 1.0f, "dBFS"));
    meter.setVisible (true);
    auto* recorder = new RepaintRecorder (meter);
    meter.setCachedComponentImage (recorder);
    auto screen = paintMeter (meter);

    const struct
    {
        float peak, rms;
        bool meanSquare;
        int widest; // the widest area it may ask for; 0: none at all
    } steps[] = {
        {0.5f, 0.0f, false, 436},
        {0.5f, 0.0f, false, 0},
        {0.50001f, 0.0f, false, 0}, // far under a pixel
        {0.5f, 0.25f, false, 0},    // the RMS level is not shown
        {0.5f, 0.25f, true, 436},   // the bar shortens, the marker appears
        {0.5f, 0.26f, true, 12},    // the bar's end moves a little
        {0.55f, 0.26f, true, 20},   // only the marker moves
        {1.5f, 1.2f, true, 436},    // beyond the top
        {2.0f, 1.3f, true, 0},      // further beyond: the picture stays
        {0.0f, 0.0f, true, 436},
        {0.7f, 0.2f, false, 436},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.peak) + " " + juce::String (step.rms) + (step.meanSquare ? " mean square" : ""));
        recorder->areas.clear();
        meter.setReadings (step.peak, step.rms, step.meanSquare);

        EXPECT_EQ (recorder->areas.isEmpty(), step.widest == 0);
        EXPECT_LE (recorder->areas.getBounds().getWidth(), step.widest);

        {
            juce::Graphics g (screen);
            if (g.reduceClipRegion (recorder->areas))
                meter.paint (g);
        }
        EXPECT_TRUE (samePixels (screen, paintMeter (meter)));
    }
}

// The readout paints what a plain label paints, text after text, and a new text sends
// no change message round the message loop.
TEST (Meter, ReadoutPaintsAsALabelWithoutAMessagePerReading)
{
    juce::Label plain;
    MeterReadout readout;
    for (auto* label : {&plain, static_cast<juce::Label*> (&readout)})
    {
        label->setBounds (0, 0, 100, 24);
        label->setJustificationType (juce::Justification::centredRight);
        label->setFont (juce::Font (18.0f));
        label->setColour (juce::Label::backgroundColourId, juce::Colours::black);
        label->setColour (juce::Label::textColourId, juce::Colours::orange);
        label->setColour (juce::Label::outlineColourId, juce::Colours::grey);
    }

    struct Heard : juce::Value::Listener
    {
        void valueChanged (juce::Value&) override { ++count; }
        int count = 0;
    } heard;
    readout.getTextValue().addListener (&heard);

    for (const auto* text : {"-12.34 dBFS", "0.88 V", "--- dBV", "177 mA"})
    {
        plain.setText (text, juce::dontSendNotification);
        readout.setText (text, juce::dontSendNotification);
        EXPECT_TRUE (samePixels (velto::test::paintToImage (plain), velto::test::paintToImage (readout))) << text;
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (heard.count, 0);
    EXPECT_EQ (readout.getText(), "177 mA");
    readout.getTextValue().removeListener (&heard);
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
    meter.paint (g); // the first paint draws the labels' pictures

    const auto allocationsOf = [] (auto&& paint)
    {
        allocationCount = 0;
        countingAllocations = true;
        paint();
        countingAllocations = false;
        return allocationCount;
    };

    // Drawing a picture per label is what the labels may cost (twice that, as a label
    // cut by the meter's edge costs the renderer a little more); laying the text out
    // would cost many more. The rest is plain rectangles.
    const juce::Image picture (juce::Image::ARGB, 30, 16, true);
    const auto pictureCost = allocationsOf ([&]
                                            { g.drawImageAt (picture, 0, 0); });
    EXPECT_LE (allocationsOf ([&]
                              { meter.paint (g); }),
               2 * pictureCost * meter.getTicks().size());

    meter.setShowTicks (false);
    EXPECT_EQ (allocationsOf ([&]
                              { meter.paint (g); }),
               0);
#endif
}
} // namespace
