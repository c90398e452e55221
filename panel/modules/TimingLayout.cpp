/*
 * Computes the timing diagram's geometry as plain points and rectangles. readSettings pulls the
 * framing from the subtree. layoutDiagram then derives each row's start offset from the clock
 * mode, shift and phase-delay flags, and calls the four layout functions in drawing order. Each of
 * those functions first clamps the width and maps frame and word lengths to the counted values, so
 * every loop runs only while x is left of the visible width. foldIntoView and the stripe skip keep
 * arbitrarily large tree values from lengthening those loops.
 */
#include "TimingLayout.h"

#include "core/IdentifierTable.h"
#include "core/TDMBitsPerFrame.h"
#include "core/TreeValues.h"

#include <cmath>

namespace TimingLayout
{
namespace
{
    // The diagram's own callers pass lengths from getTDMBitsPerFrame and
    // getTDMBitsPerWord; anything else is counted the way those count it.
    int countedFrameLength (int bitsPerFrame) noexcept
    {
        // Any other value, such as 0 or 100, counts as 256.
        return bitsPerFrame == 64 || bitsPerFrame == 128 ? bitsPerFrame : 256;
    }

    int countedWordLength (int bitsPerWord) noexcept
    {
        // Any word length but 24 counts as 32.
        return bitsPerWord == 24 ? 24 : 32;
    }

    float usableWidth (float width) noexcept
    {
        // A NaN, infinite or negative width becomes 0, which keeps every `x < width` loop finite.
        return std::isfinite (width) ? juce::jmax (0.0f, width) : 0.0f;
    }

    // Moves a row's start by whole frames, which leaves the visible picture as it
    // is: a start more than two frames left of the origin goes to between two and
    // one frames left of it (keeping its place within the frame), and a start past
    // the right edge stays past it, one frame out.
    juce::int64 foldIntoView (juce::int64 wholeBits, int bitsPerFrame, float width) noexcept
    {
        const juce::int64 frame = bitsPerFrame;

        if (wholeBits < -2 * frame)
        {
            // The C++ % operator truncates toward zero, so a negative remainder is lifted by one
            // frame. Example with frame 64 and wholeBits -200: -200 % 64 = -8, which becomes 56,
            // giving -128 + 56 = -72. That is the same place in the frame, between two frames and
            // one frame left of the origin.
            auto phase = wholeBits % frame;
            if (phase < 0)
                phase += frame;
            return -2 * frame + phase;
        }

        // Example: width 300 gives 10 visible bits, so with frame 64 the start is capped at 74
        // bits. That is already right of the edge, so no slot is laid out and the picture is
        // unchanged.
        const auto visibleBits = (juce::int64) std::ceil (width / pixelsPerBit);
        return juce::jmin (wholeBits, visibleBits + frame);
    }
} // namespace

//==============================================================================
int getDiagramWidth (int bitsPerFrame) noexcept
{
    // Example: 64 bits gives (64 + 14.5) × 30 = 2355 px.
    return juce::roundToInt ((countedFrameLength (bitsPerFrame) + 2 * frameOriginBits) * pixelsPerBit);
}

Settings readSettings (const juce::ValueTree& tdmTree)
{
    const auto& ids = getIdentifierTable();
    const auto control = tdmTree.getChildWithName (ids.ControlRegister);
    const auto fsync = tdmTree.getChildWithName (ids.FsyncFormatRegister);

    Settings settings;
    settings.clockSink = readFlag (control[ids.CLOCK_SINK]);
    settings.sclkPolarity = readFlag (control[ids.SCLK_POL]);
    // The frame and word lengths come from helpers that read the whole subtree; the other values
    // come from the two register children.
    settings.bitsPerFrame = getTDMBitsPerFrame (tdmTree);
    settings.bitsPerWord = getTDMBitsPerWord (tdmTree);
    settings.outputShiftEnabled = readFlag (control[ids.OutputShiftEnabled]);
    settings.outputShiftBits = readWholeNumber (control[ids.OutputShiftBits]);
    settings.inputShiftEnabled = readFlag (control[ids.InputShiftEnabled]);
    settings.inputShiftBits = readWholeNumber (control[ids.InputShiftBits]);
    settings.outputPhaseDelay = readFlag (control[ids.OutputPhaseDelay]);
    settings.inputPhaseDelay = readFlag (control[ids.InputPhaseDelay]);
    settings.fsyncPosition = readWholeNumber (fsync[ids.POSITION]);
    settings.fsyncWidth = readWholeNumber (fsync[ids.WIDTH]);
    return settings;
}

//==============================================================================
Polyline layoutSclk (bool startsHigh, Row row, float width)
{
    width = usableWidth (width);
    const auto first = startsHigh ? row.getHigh() : row.getLow();
    const auto second = startsHigh ? row.getLow() : row.getHigh();
    const auto half = pixelsPerBit / 2.0;

    // Starting a whole number of bits left of the origin puts every edge on a bit boundary.
    auto x = (std::floor (-frameOriginBits) + frameOriginBits) * pixelsPerBit;

    // The first point is at x = -22.5 (bit -8 relative to the origin). Each loop pass adds the
    // mid-bit level change and the return to the first level at the bit's end. Even with width 0
    // one pass runs, giving 5 points.
    Polyline points{{(float) x, first}};
    for (; x < width; x += pixelsPerBit)
    {
        points.push_back ({(float) (x + half), first});
        points.push_back ({(float) (x + half), second});
        points.push_back ({(float) (x + pixelsPerBit), second});
        points.push_back ({(float) (x + pixelsPerBit), first});
    }
    return points;
}

Polyline layoutFsync (int bitsPerFrame, BitOffset position, juce::int64 widthBits, Row row, float width)
{
    width = usableWidth (width);
    const auto frame = countedFrameLength (bitsPerFrame) * pixelsPerBit;
    const auto pulseStart = ((double) position.wholeBits + position.fraction) * pixelsPerBit;
    const auto pulseWidth = (double) widthBits * pixelsPerBit;

    // Points beyond the edges are drawn just outside them: the visible picture is
    // the same, and the coordinates stay small.
    const auto atEdge = [width] (double x)
    { return (float) juce::jlimit (-pixelsPerBit, width + pixelsPerBit, x); };

    // Starts one whole frame before the origin so that a pulse belonging to that earlier frame can
    // show at the left. For 256 bits this is (7.25 − 256) × 30 px.
    auto frameStart = (frameOriginBits - countedFrameLength (bitsPerFrame)) * pixelsPerBit;
    auto lastFall = frameStart;

    Polyline points{{atEdge (frameStart), row.getLow()}};
    for (; frameStart < width; frameStart += frame)
    {
        const auto rise = frameStart + pulseStart;
        const auto fall = rise + pulseWidth;
        points.push_back ({atEdge (rise), row.getLow()});
        points.push_back ({atEdge (rise), row.getHigh()});
        points.push_back ({atEdge (fall), row.getHigh()});
        points.push_back ({atEdge (fall), row.getLow()});
        lastFall = fall;
    }

    // If the last pulse already falls at or past the right edge, the line needs no trailing low
    // segment.
    if (lastFall < width)
        points.push_back ({width, row.getLow()});

    return points;
}

DataRow layoutDataRow (int bitsPerFrame, int bitsPerWord, BitOffset start, Row row, float width)
{
    width = usableWidth (width);
    bitsPerFrame = countedFrameLength (bitsPerFrame);
    bitsPerWord = countedWordLength (bitsPerWord);

    // Example: 256 / 24 gives 10 channels with 16 bits (480 px) of slack. 128 / 24 gives 5
    // channels with 8 bits of slack. With 32-bit words there is no slack.
    const auto channels = bitsPerFrame / bitsPerWord;
    const auto slotWidth = bitsPerWord * pixelsPerBit;
    const auto slack = (bitsPerFrame - bitsPerWord * channels) * pixelsPerBit;
    const auto boxWidth = (float) (boxBits * pixelsPerBit);

    const auto startBits = (double) foldIntoView (start.wholeBits, bitsPerFrame, width) + start.fraction;
    // With a start of 0 the first slot begins at 7.25 × 30 = 217.5 px.
    auto x = (startBits + frameOriginBits) * pixelsPerBit;

    DataRow result;
    result.start = (float) x;
    // The first-bit box is one bit wide and spans the row from its high level down to its low
    // level.
    result.firstBit = {(float) x, row.getHigh(), (float) pixelsPerBit, row.getLow() - row.getHigh()};

    for (int channel = 1; x < width;)
    {
        // The box is always 24 bits (720 px) wide, while the slot end advances by the full word,
        // so a 32-bit slot shows 8 bits of idle line after its box.
        result.slots.push_back ({{(float) x, row.getHigh(), boxWidth, row.getLow() - row.getHigh()},
                                 (float) (x + slotWidth),
                                 channel});
        x += slotWidth;

        // After the frame's last channel the slack is skipped and numbering restarts at 1. In that
        // case end also lies past the slack.
        if (channel == channels)
        {
            x += slack;
            channel = 1;
        }
        else
        {
            ++channel;
        }
    }

    // If the start is already past the right edge, no slot is laid out and start equals end.
    result.end = (float) x;
    return result;
}

std::vector<juce::Rectangle<float>> layoutFirstBitStripes (juce::Rectangle<float> firstBit,
                                                           int bitsPerFrame,
                                                           float width,
                                                           float height)
{
    width = usableWidth (width);
    const auto frame = countedFrameLength (bitsPerFrame) * pixelsPerBit;
    double x = firstBit.getX();

    if (!std::isfinite (x))
        return {};

    // Stripes wholly left of the edge are skipped by arithmetic, not one by one.
    if (x < -frame)
        x -= (std::floor (x / frame) + 1.0) * frame;

    std::vector<juce::Rectangle<float>> stripes;
    for (; x < width; x += frame)
        stripes.push_back ({(float) x, 0.0f, firstBit.getWidth(), height});
    return stripes;
}

Picture layoutDiagram (const Settings& settings, float width, float height)
{
    const auto sink = settings.clockSink;
    // The FSYNC half-bit delay comes from the input's flag in sink mode and from the output's flag
    // in source mode.
    const auto fsyncDelay = (sink ? settings.inputPhaseDelay : settings.outputPhaseDelay) ? 0.5 : 0.0;

    // In source mode, or with the shift off, the OUT row starts at the origin. In sink mode with
    // the shift on it starts at the value negateSaturating returns for OutputShiftBits.
    const BitOffset outputStart{sink && settings.outputShiftEnabled ? negateSaturating (settings.outputShiftBits) : 0, 0.0};
    const auto inputStart = sink ? BitOffset{0, settings.inputPhaseDelay ? 0.5 : 0.0}
                                 : BitOffset{settings.inputShiftEnabled ? settings.inputShiftBits : 0, 0.0};

    Picture picture;
    picture.clockSink = sink;
    picture.sclk = layoutSclk (settings.sclkPolarity, sclkRow, width);
    picture.fsync = layoutFsync (settings.bitsPerFrame, {settings.fsyncPosition, fsyncDelay}, settings.fsyncWidth, fsyncRow, width);
    picture.output = layoutDataRow (settings.bitsPerFrame, settings.bitsPerWord, outputStart, outputRow, width);
    picture.input = layoutDataRow (settings.bitsPerFrame, settings.bitsPerWord, inputStart, inputRow, width);
    // The stripes take the chosen row's firstBit, whose x has already been folded into view, so
    // they line up with that row's first slot.
    picture.firstBitStripes = layoutFirstBitStripes ((sink ? picture.input : picture.output).firstBit,
                                                     settings.bitsPerFrame,
                                                     width,
                                                     height);
    return picture;
}
} // namespace TimingLayout
