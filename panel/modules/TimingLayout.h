#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

//==============================================================================
/**
    The geometry of the TDM timing diagram: where the clock edges, the FSYNC pulses,
    the channel slots and the first-bit stripes lie for a given framing. Pure
    functions without any drawing, so TimingDiagram::paint only walks what they
    return and the picture can be checked without pixels.

    The time axis has 30 px per bit; bit 0 of the first whole frame lies at
    7.25 bits (217.5 px), and frames repeat every bits-per-frame x 30 px in both
    directions. Values come as they stand in the tree, of any size and sign: rows
    that start far outside the visible width are moved by whole frames (which
    leaves the picture as it is), and every loop runs over the visible width only,
    so the work is bounded by the width whatever the tree holds.
*/
namespace TimingLayout
{
//==============================================================================
/** Scale of the time axis. */
constexpr double pixelsPerBit = 30.0;
/** Bit 0 of the first whole frame, in bits from the left edge. */
constexpr double frameOriginBits = 7.25;
/** A channel's box is 24 bits wide, also in a 32-bit slot. */
constexpr int boxBits = 24;
/** Height of the whole diagram. */
constexpr int diagramHeight = 200;

/** The width the TDM page gives a diagram for a frame length: the frame plus
    14.5 bits around it, rounded to whole pixels.
*/
int getDiagramWidth (int bitsPerFrame) noexcept;

//==============================================================================
/** The framing the diagram draws. The numbers are taken as they stand in the tree,
    without the limits the module's register words apply.
*/
struct Settings
{
    bool clockSink = false;
    bool sclkPolarity = false;
    int bitsPerFrame = 256; /**< 64, 128 or 256 */
    int bitsPerWord = 32;   /**< 24 or 32 */
    bool outputShiftEnabled = false;
    juce::int64 outputShiftBits = 0;
    bool inputShiftEnabled = false;
    juce::int64 inputShiftBits = 0;
    bool outputPhaseDelay = false;
    bool inputPhaseDelay = false;
    juce::int64 fsyncPosition = 0;
    juce::int64 fsyncWidth = 0;
};

/** Reads the framing from a TDM module subtree (its ControlRegister and
    FsyncFormatRegister children). Missing keys read as 0 or false; values of any
    kind are read without undefined conversions.
*/
Settings readSettings (const juce::ValueTree& tdmTree);

//==============================================================================
/** A point on the time axis in bits from the frame origin: whole bits of any size
    plus a fraction of a bit (0 <= fraction < 1).
*/
struct BitOffset
{
    juce::int64 wholeBits = 0;
    double fraction = 0.0;
};

/** One horizontal band of the diagram. A signal is high at 20 % of the band's
    height and low at 80 %; data boxes fill the band between the two.
*/
struct Row
{
    float top = 0.0f;
    float height = 40.0f;

    float getHigh() const noexcept { return top + 0.2f * height; }
    float getLow() const noexcept { return top + 0.8f * height; }
    float getMiddle() const noexcept { return top + 0.5f * height; }
};

/** The four rows, top to bottom. */
constexpr Row sclkRow{20.0f, 40.0f};
constexpr Row fsyncRow{60.0f, 40.0f};
constexpr Row outputRow{100.0f, 40.0f};
constexpr Row inputRow{140.0f, 40.0f};

/** A line of horizontal and vertical steps, in drawing order. */
using Polyline = std::vector<juce::Point<float>>;

/** One channel slot of a data row. */
struct Slot
{
    juce::Rectangle<float> box; /**< the 24-bit box between the row's high and low levels */
    float end = 0.0f;           /**< where the slot ends; an idle line runs from the box to here */
    int channel = 1;            /**< 1 for the first slot of each frame */
};

/** A data row: an idle line up to the first slot, the slots that reach into the
    visible width, and an idle line on from the last one.
*/
struct DataRow
{
    float start = 0.0f;              /**< x of the first slot laid out; the idle line runs from 0 to here */
    std::vector<Slot> slots;         /**< every slot that starts left of the right edge */
    float end = 0.0f;                /**< x after the last slot; the idle line runs on from here */
    juce::Rectangle<float> firstBit; /**< bit 0 of the first slot laid out */
};

/** Everything the diagram draws, in drawing order. */
struct Picture
{
    bool clockSink = false; /**< SCLK and FSYNC take the input colour in sink mode, else the output colour */
    Polyline sclk;
    Polyline fsync;
    DataRow output;
    DataRow input;
    std::vector<juce::Rectangle<float>> firstBitStripes;
};

//==============================================================================
/** The bit clock: a square wave whose edges fall on the bit boundaries, from
    x = -22.5 to the right edge. Each bit starts high when startsHigh (SCLK_POL),
    else low, and changes level in its middle.
*/
Polyline layoutSclk (bool startsHigh, Row row, float width);

/** The frame sync: low, with a pulse of widthBits bits at position bits after each
    frame start, from the frame before the first whole one to the right edge, and
    low on to the right edge after the last pulse. Pulses far outside the visible
    width are drawn at its edges, which looks the same.
*/
Polyline layoutFsync (int bitsPerFrame, BitOffset position, juce::int64 widthBits, Row row, float width);

/** The channel slots of one data line whose first slot starts at start bits from
    the frame origin: bits-per-frame / bits-per-word slots per frame, numbered from 1,
    and the rest of the frame (16 bits for 24-bit words in a 256-bit frame) left empty
    before the next frame's first slot.
*/
DataRow layoutDataRow (int bitsPerFrame, int bitsPerWord, BitOffset start, Row row, float width);

/** The stripes that mark bit 0 of every frame over the whole height: the first-bit
    box's x and width, repeated every frame from there to the right edge.
*/
std::vector<juce::Rectangle<float>> layoutFirstBitStripes (juce::Rectangle<float> firstBit,
                                                           int bitsPerFrame,
                                                           float width,
                                                           float height);

/** The whole picture for a framing and a diagram size. The OUT row starts
    OutputShiftBits early in sink mode with the output shift on; the IN row starts
    half a bit late in sink mode with InputPhaseDelay, or InputShiftBits late in
    source mode with the input shift on. The stripes follow the IN row in sink mode,
    the OUT row in source mode.
*/
Picture layoutDiagram (const Settings& settings, float width, float height);
} // namespace TimingLayout
