/*
 * Checks the TimingLayout computation, and the TimingDiagram component that draws it, on TDM
 * subtrees shaped like a session's. makeTDMTree builds a control register and an FSYNC register
 * with default values, and a callback may alter them. layOut reads them back with readSettings and
 * lays out a Picture at the width getDiagramWidth gives for the frame size. levelAt, pulsesOf and
 * visibleSlots turn a Picture into plain numbers to compare. Throughout, one bit is 30 px wide,
 * and with no shift the first bit starts at x = 217.5.
 */
#include "helpers/GuiTestSupport.h"
#include "helpers/PanelIds.h"
#include "panel/core/IdentifierTable.h"
#include "panel/modules/TimingDiagram.h"
#include "panel/modules/TimingLayout.h"

#include <gtest/gtest.h>

#include <functional>

using namespace TimingLayout;

namespace
{
// A TDM subtree with the configuration's default values, as the session keeps it.
juce::ValueTree makeTDMTree (std::function<void (juce::ValueTree& control, juce::ValueTree& fsync)> change = {})
{
    // Defaults: clock sink, 256 bits a frame in 32-bit words, shifts and phase delays off, and
    // FSYNC 32 bits wide at position 0. The callback edits these two trees before they become
    // children of the TDM tree.
    juce::ValueTree control (ids.ControlRegister,
                             {{ids.OutputShiftEnabled, false},
                              {ids.InputShiftEnabled, false},
                              {ids.OutputShiftBits, 1},
                              {ids.InputShiftBits, 1},
                              {ids.OutputPhaseDelay, false},
                              {ids.InputPhaseDelay, false},
                              {ids.CLOCK_SINK, true},
                              {ids.SCLK_POL, false},
                              {ids.BitsPerFrame, 256},
                              {ids.BitsPerWord, 32},
                              {ids.DebugOutput, false},
                              {ids.LogicLevelToggle, false}});
    juce::ValueTree fsync (ids.FsyncFormatRegister, {{ids.WIDTH, 32}, {ids.POSITION, 0}});
    if (change)
        change (control, fsync);
    return juce::ValueTree (ids.TDM, {}, {control, fsync});
}

Picture layOut (const juce::ValueTree& tdm)
{
    // Uses the same width that DiagramOnPage and the painting check give the component, so layout
    // and painting work on the same geometry.
    const auto settings = readSettings (tdm);
    return layoutDiagram (settings, (float) getDiagramWidth (settings.bitsPerFrame), (float) diagramHeight);
}

// The level of a line of steps at x, or nothing on a vertical step.
std::optional<float> levelAt (const Polyline& line, float x)
{
    // Only a horizontal segment that strictly contains x gives an answer. At an x exactly on an
    // edge, or inside a vertical step, nullopt comes back, so callers sample points in the middle
    // of a half bit.
    for (size_t i = 1; i < line.size(); ++i)
    {
        const auto from = line[i - 1], to = line[i];
        if (from.y == to.y && juce::jmin (from.x, to.x) < x && x < juce::jmax (from.x, to.x))
            return from.y;
    }
    return {};
}

// The (rise, fall) x positions of the visible pulses of a line that rests low.
std::vector<std::pair<float, float>> pulsesOf (const Polyline& line, Row row)
{
    std::vector<std::pair<float, float>> pulses;
    for (size_t i = 1; i < line.size(); ++i)
    {
        if (line[i].x <= 0.0f)
            continue; // the pulse of the frame before the first lies left of the edge
        // A low-to-high step opens a pulse with both ends at the rise, and the next high-to-low
        // step sets its fall. A fall that comes before any rise is dropped, so only pulses that
        // begin in view are counted.
        if (line[i - 1].y == row.getLow() && line[i].y == row.getHigh())
            pulses.push_back ({line[i].x, line[i].x});
        else if (line[i - 1].y == row.getHigh() && line[i].y == row.getLow() && !pulses.empty())
            pulses.back().second = line[i].x;
    }
    return pulses;
}

std::vector<std::pair<float, int>> visibleSlots (const DataRow& row)
{
    std::vector<std::pair<float, int>> slots;
    // Slots ending at or before x = 0 lie wholly left of the view and are skipped. A slot cut by
    // the left edge still counts, listed by its box's x.
    for (const auto& slot : row.slots)
        if (slot.end > 0.0f)
            slots.push_back ({slot.box.getX(), slot.channel});
    return slots;
}

// Puts the diagram on the TDM page's black backdrop with the row names beside it.
struct DiagramOnPage : juce::Component
{
    // The diagram sits at (80, 20) and is diagramHeight tall, leaving the left 80 px for row names
    // and a 20 px margin to the right and below.
    explicit DiagramOnPage (const juce::ValueTree& tdm)
        : diagram (tdm)
    {
        diagram.setBounds (80, 20, getDiagramWidth (readSettings (tdm).bitsPerFrame), diagramHeight);
        addAndMakeVisible (diagram);
        setSize (diagram.getRight() + 20, diagram.getBottom() + 20);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        int y = diagram.getY() + 20;
        for (auto name : {"SCLK", "FSYNC", "OUT", "IN"})
        {
            g.drawText (name, 20, y, 40, 40, juce::Justification::centredRight);
            y += 40;
        }
    }

    TimingDiagram diagram;
};
} // namespace

TEST (TimingDiagram, DrawsTheFramingsEdgeCases)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::ValueTree&, juce::ValueTree&)> change;
        std::function<void (const Picture&)> check;
    };

    // Each case alters the default trees and checks one picture. Expected numbers follow from 30
    // px a bit: a 32-bit word spans 960 px and a 64-bit frame 1920 px.
    const Case cases[] = {
        {"64 bits per frame, 32 per word, source, no shifts",
         [&] (auto& control, auto&)
         {
             control.setProperty (ids.CLOCK_SINK, false, nullptr);
             control.setProperty (ids.BitsPerFrame, 64, nullptr);
         },
         [] (const Picture& p)
         {
             // Slots alternate between channels 1 and 2, 960 px apart. The third box starts one
             // frame (1920 px) after the first, back at channel 1.
             EXPECT_EQ (p.output.start, 217.5f);
             EXPECT_EQ (p.input.start, 217.5f);
             const std::vector<std::pair<float, int>> slots{{217.5f, 1}, {1177.5f, 2}, {2137.5f, 1}};
             EXPECT_EQ (visibleSlots (p.output), slots);
             EXPECT_EQ (visibleSlots (p.input), slots);
             ASSERT_EQ (p.firstBitStripes.size(), 2u);
             EXPECT_EQ (p.firstBitStripes[0], juce::Rectangle<float> (217.5f, 0.0f, 30.0f, 200.0f));
             EXPECT_EQ (p.firstBitStripes[1].getX(), 217.5f + 1920.0f);
         }},
        {"128 bits per frame, 32 per word, source: four boxes a frame",
         [&] (auto& control, auto&)
         {
             control.setProperty (ids.CLOCK_SINK, false, nullptr);
             control.setProperty (ids.BitsPerFrame, 128, nullptr);
         },
         [] (const Picture& p)
         {
             ASSERT_GE (p.firstBitStripes.size(), 2u);
             // 128 bits × 30 px = 3840 px between stripes. Boxes step by 960 px, and their
             // channels run 1, 2, 3, 4 and then wrap to 1.
             EXPECT_EQ (p.firstBitStripes[1].getX() - p.firstBitStripes[0].getX(), 128 * 30.0f);
             const auto slots = visibleSlots (p.output);
             ASSERT_GE (slots.size(), 5u);
             for (size_t i = 0; i < 5; ++i)
                 EXPECT_EQ (slots[i], std::make_pair (217.5f + 960.0f * (float) i, (int) i % 4 + 1)) << i;
         }},
        {"256 bits per frame, 24 per word: ten boxes, then 16 bits empty",
         [&] (auto& control, auto&)
         { control.setProperty (ids.BitsPerWord, 24, nullptr); },
         [] (const Picture& p)
         {
             // 256 bits in 24-bit words give ten 720 px boxes (240 bits), leaving 16 unused bits.
             // That is a 480 px gap before the next frame's channel 1 box.
             const auto& slots = p.output.slots;
             ASSERT_GE (slots.size(), 11u);
             for (int i = 0; i < 10; ++i)
             {
                 EXPECT_EQ (slots[(size_t) i].channel, i + 1);
                 EXPECT_EQ (slots[(size_t) i].box.getX(), 217.5f + 720.0f * (float) i);
                 EXPECT_EQ (slots[(size_t) i].box.getWidth(), 720.0f);
             }
             EXPECT_EQ (slots[10].channel, 1);
             EXPECT_EQ (slots[10].box.getX() - slots[9].end, 480.0f);
         }},
        {"sink, output advanced 3 bits: OUT starts 90 px early, stripes follow IN",
         [&] (auto& control, auto&)
         {
             control.setProperty (ids.OutputShiftEnabled, true, nullptr);
             control.setProperty (ids.OutputShiftBits, 3, nullptr);
             control.setProperty (ids.InputPhaseDelay, true, nullptr);
         },
         [] (const Picture& p)
         {
             // Advancing OUT by 3 bits moves its start left by 3 × 30 = 90 px. InputPhaseDelay
             // moves IN right by half a bit, 15 px, to 232.5, and the first stripe follows IN.
             EXPECT_EQ (p.output.start, 217.5f - 90.0f);
             EXPECT_EQ (p.input.start, 232.5f);
             EXPECT_EQ (p.firstBitStripes.front().getX(), 232.5f);
         }},
        {"SCLK_POL true: high in the first half of every bit",
         [&] (auto& control, auto&)
         { control.setProperty (ids.SCLK_POL, true, nullptr); },
         [] (const Picture& p)
         {
             // Bit starts lie on the 30 px grid through 217.5: -22.5 is eight bits earlier and
             // 8077.5 is 262 bits later. Points 7.5 px and 22.5 px in are the middles of each half
             // bit.
             for (auto bitStart : {-22.5f, 217.5f, 247.5f, 8077.5f})
             {
                 EXPECT_EQ (levelAt (p.sclk, bitStart + 7.5f), sclkRow.getHigh()) << bitStart;
                 EXPECT_EQ (levelAt (p.sclk, bitStart + 22.5f), sclkRow.getLow()) << bitStart;
             }
             EXPECT_GE (p.sclk.back().x, 8115.0f);
         }},
        {"SCLK_POL false: low in the first half of every bit",
         [] (auto&, auto&) {},
         [] (const Picture& p)
         {
             EXPECT_EQ (levelAt (p.sclk, 217.5f + 7.5f), sclkRow.getLow());
             EXPECT_EQ (levelAt (p.sclk, 217.5f + 22.5f), sclkRow.getHigh());
         }},
        {"WIDTH 1, POSITION 0, source with the half-bit FSYNC delay",
         [&] (auto& control, auto& fsync)
         {
             control.setProperty (ids.CLOCK_SINK, false, nullptr);
             control.setProperty (ids.BitsPerFrame, 64, nullptr);
             control.setProperty (ids.OutputPhaseDelay, true, nullptr);
             fsync.setProperty (ids.WIDTH, 1, nullptr);
         },
         [] (const Picture& p)
         {
             // In source mode with OutputPhaseDelay, the one-bit pulse opens half a bit late, at
             // 217.5 + 15 = 232.5, and closes 30 px later. The next frame's pulse comes 1920 px
             // on.
             const std::vector<std::pair<float, float>> pulses{{232.5f, 262.5f}, {2152.5f, 2182.5f}};
             EXPECT_EQ (pulsesOf (p.fsync, fsyncRow), pulses);
             // 2355 is 435 px past the 1920 px frame, the same margin as 8115 past 7680 for a
             // 256-bit frame.
             EXPECT_EQ (p.fsync.back(), juce::Point<float> (2355.0f, fsyncRow.getLow())) << "runs on low to the edge";
         }},
        {"an unexpected BitsPerFrame is drawn as a 256-bit frame",
         [&] (auto& control, auto&)
         { control.setProperty (ids.BitsPerFrame, 100, nullptr); },
         [] (const Picture& p)
         {
             // 7680 px is 256 bits × 30. With 32-bit words, the ninth box (index 8) is the next
             // frame's channel 1.
             ASSERT_EQ (p.firstBitStripes.size(), 2u);
             EXPECT_EQ (p.firstBitStripes[1].getX() - p.firstBitStripes[0].getX(), 7680.0f);
             EXPECT_EQ (p.output.slots[8].channel, 1);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.check (layOut (makeTDMTree (c.change)));
    }
}

// A session file may hold any shift. Rows that start far off are moved by whole
// frames, so the visible boxes are those of the shift's place within the frame, and
// the number of boxes stays that of a few frames.
TEST (TimingDiagram, HugeShiftsLayOutABoundedNumberOfBoxes)
{
    const auto width = (float) getDiagramWidth (256);
    const auto frame = 256 * 30.0f;

    struct Case
    {
        const char* name;
        bool sink;
        juce::var shift; // OutputShiftBits in sink mode, InputShiftBits in source mode
        int sameAsShift; // a shift within two frames that gives the same visible picture
    };
    // Example: 2000000000 is exactly 7812500 frames of 256 bits, so it must look like a shift of
    // one frame, 256, and 2000000005 leaves 5, like 261. The 20-digit text, read as 2^63 - 1,
    // leaves 255, like 511. The int64 minimum and -1e300 are whole frames back, like -256.
    const Case cases[] = {
        {"sink, output advanced 2000000000 bits", true, 2000000000, 256},
        {"sink, output advanced 2000000005 bits", true, 2000000005, 261},
        {"sink, output advanced a 20-digit text (2^63 - 1)", true, "99999999999999999999", 511},
        {"source, input delayed -2000000000 bits", false, -2000000000, -256},
        {"source, input delayed the most negative int64", false, std::numeric_limits<juce::int64>::min(), -256},
        {"source, input delayed -1e300", false, -1.0e300, -256},
        {"source, input delayed 2000000000 bits: nothing in view", false, 2000000000, 700},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto& shiftKey = c.sink ? ids.OutputShiftBits : ids.InputShiftBits;
        const auto& enableKey = c.sink ? ids.OutputShiftEnabled : ids.InputShiftEnabled;
        const auto tree = [&] (const juce::var& shift)
        {
            return makeTDMTree ([&] (auto& control, auto&)
                                {
                                    control.setProperty (ids.CLOCK_SINK, c.sink, nullptr);
                                    control.setProperty (enableKey, true, nullptr);
                                    control.setProperty (shiftKey, shift, nullptr); });
        };

        const auto picture = layOut (tree (c.shift));
        const auto& row = c.sink ? picture.output : picture.input;
        // Limits the slot count to eight 32-bit words a frame, over the frames in view plus three.
        // For an 8115 px width and a 7680 px frame that is (1.06 + 3) × 8, about 32.
        EXPECT_LE (row.slots.size(), (size_t) ((width / frame + 3.0f) * 8.0f));
        EXPECT_EQ (visibleSlots (row), visibleSlots (c.sink ? layOut (tree (c.sameAsShift)).output : layOut (tree (c.sameAsShift)).input));
        EXPECT_LE (picture.firstBitStripes.size(), 3u);

        // Painting walks the same layout, so it ends too.
        TimingDiagram diagram (tree (c.shift));
        diagram.setSize ((int) width, diagramHeight);
        EXPECT_TRUE (diagram.createComponentSnapshot (diagram.getLocalBounds()).isValid());
    }
}

// Pulses far outside the width are drawn at its edges: FSYNC stays low in view.
TEST (TimingDiagram, FsyncFarOffStaysLowInView)
{
    // Positions at the int64 minimum and at a 20-digit text put the pulses far outside the frame.
    for (const auto& position : {juce::var (std::numeric_limits<juce::int64>::min()), juce::var ("99999999999999999999")})
    {
        const auto picture = layOut (makeTDMTree ([&] (auto&, auto& fsync)
                                                  { fsync.setProperty (ids.POSITION, position, nullptr); }));
        // Every point inside 0..8115 must be on the low level; points beyond either edge may lie
        // anywhere.
        for (const auto& point : picture.fsync)
            EXPECT_TRUE (point.y == fsyncRow.getLow() || point.x < 0.0f || point.x > 8115.0f) << point.toString();
        EXPECT_LE (picture.fsync.size(), 20u);
    }
}

TEST (TimingDiagram, PicturesForReview)
{
    struct Shot
    {
        const char* file;
        std::function<void (juce::ValueTree&, juce::ValueTree&)> change;
    };
    const Shot shots[] = {
        {"tdm/timing-64-32-clock-source.png",
         [&] (auto& control, auto& fsync)
         {
             control.setProperty (ids.CLOCK_SINK, false, nullptr);
             control.setProperty (ids.BitsPerFrame, 64, nullptr);
             fsync.setProperty (ids.WIDTH, 1, nullptr);
         }},
        {"tdm/timing-256-24-clock-sink-output-shift-3.png",
         [&] (auto& control, auto&)
         {
             control.setProperty (ids.BitsPerWord, 24, nullptr);
             control.setProperty (ids.OutputShiftEnabled, true, nullptr);
             control.setProperty (ids.OutputShiftBits, 3, nullptr);
         }},
    };

    for (const auto& shot : shots)
    {
        // Each shot puts the diagram on the page backdrop so the PNG shows the row names. A size
        // over 1000 bytes guards against an empty or failed image.
        DiagramOnPage page (makeTDMTree (shot.change));
        const auto file = velto::test::writeSnapshot (page, shot.file);
        ASSERT_TRUE (file.existsAsFile()) << shot.file;
        EXPECT_GT (file.getSize(), 1000) << shot.file;
    }
}
