/*
 * Paints the TDM timing diagram from the stored subtree, recomputing the whole layout on every
 * paint so that the picture always matches the tree's current values. Drawing is layered in order:
 * SCLK and FSYNC share one colour, chosen by clock mode; then the OUT and IN data rows with their
 * channel boxes; then the first-bit stripes over them; and the 1 px outline last, so it stays on
 * top. setColours only swaps the stored colours and repaints.
 */
#include "TimingDiagram.h"

#include "TimingLayout.h"

namespace
{
constexpr float lineThickness = 1.5f;
const juce::Colour channelNameColour{0xffffffff};

void strokePolyline (juce::Graphics& g, const TimingLayout::Polyline& points)
{
    // An empty polyline draws nothing; otherwise begin() + 1 is valid because front() exists.
    if (points.empty())
        return;

    juce::Path path;
    path.startNewSubPath (points.front());
    for (auto point = points.begin() + 1; point != points.end(); ++point)
        path.lineTo (*point);
    g.strokePath (path, juce::PathStrokeType (lineThickness));
}

void drawIdleLine (juce::Graphics& g, TimingLayout::Row row, float from, float to)
{
    g.drawLine (from, row.getMiddle(), to, row.getMiddle(), lineThickness);
}

void drawSlot (juce::Graphics& g, const TimingLayout::Slot& slot, TimingLayout::Row row, juce::Colour colour)
{
    const auto& box = slot.box;
    juce::Path path;
    // Starts at the box's left edge on the middle line, then outlines the box and closes back
    // there, so the box joins the idle line that runs into it.
    path.startNewSubPath (box.getX(), row.getMiddle());
    path.lineTo (box.getTopLeft());
    path.lineTo (box.getTopRight());
    path.lineTo (box.getBottomRight());
    path.lineTo (box.getBottomLeft());
    path.closeSubPath();
    // A second, open subpath carries the idle line from the box's right edge to the slot end; it
    // adds no area to the fill.
    path.startNewSubPath (box.getRight(), row.getMiddle());
    path.lineTo (slot.end, row.getMiddle());

    // The box is filled with the row colour at alpha 0x40 and then stroked in full colour.
    g.setColour (colour.withAlpha ((juce::uint8) 0x40));
    g.fillPath (path);
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (lineThickness));

    g.setColour (channelNameColour);
    g.drawText ("Channel " + juce::String (slot.channel), box.toNearestInt(), juce::Justification::centred);
}

void drawDataRow (juce::Graphics& g, const TimingLayout::DataRow& dataRow, TimingLayout::Row row, juce::Colour colour, float width)
{
    g.setColour (colour);
    drawIdleLine (g, row, 0.0f, dataRow.start);

    for (const auto& slot : dataRow.slots)
        drawSlot (g, slot, row, colour);

    // drawSlot leaves the graphics colour set to the label colour, so the row colour is set again
    // before the trailing idle line.
    g.setColour (colour);
    // When the last slot ends at or past the right edge, there is no trailing idle line to draw.
    if (dataRow.end < width)
        drawIdleLine (g, row, dataRow.end, width);
}
} // namespace

TimingDiagram::TimingDiagram (const juce::ValueTree& tdmTree)
    : TimingDiagram (tdmTree, Colours())
{
}

TimingDiagram::TimingDiagram (const juce::ValueTree& tdmTree, const Colours& coloursToUse)
    : tree (tdmTree),
      colours (coloursToUse)
{
}

void TimingDiagram::setColours (const Colours& newColours)
{
    colours = newColours;
    repaint();
}

void TimingDiagram::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto picture = TimingLayout::layoutDiagram (TimingLayout::readSettings (tree), width, (float) getHeight());

    g.setColour (picture.clockSink ? colours.input : colours.output);
    strokePolyline (g, picture.sclk);
    strokePolyline (g, picture.fsync);

    drawDataRow (g, picture.output, TimingLayout::outputRow, colours.output, width);
    drawDataRow (g, picture.input, TimingLayout::inputRow, colours.input, width);

    // The stripes are drawn after the data rows, so they lie over them.
    g.setColour (colours.firstBit);
    for (const auto& stripe : picture.firstBitStripes)
        g.fillRect (stripe);

    g.setColour (colours.outline);
    g.drawRect (getLocalBounds(), 1);
}
