/*
 * Builds the "Clock" rows for the selected unit and draws two of them. createClockStatusProperties
 * reads the unit's clock sources and the session's digital I/O mode and clock source once, when
 * the rows are made, and picks the rows from those values. After that the rows follow the session
 * Values or poll the unit on their own. LockStatusPropertyComponent re-reads the lock on
 * heartbeats and keeps the result in locked for paint. SampleRatePropertyComponent shares the
 * session's sample-rate Value and repaints when it changes, and both draw their text through
 * paintRowText in the look-and-feel's content column.
 */
#include "ClockStatusProperties.h"

#include "core/Controller.h"
#include "core/TreeValues.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr int internalClock = 1;
constexpr int wordClock = 5;
constexpr float rowFontHeight = 15.0f;

bool isExternalClock (int source)
{
    // Sources 3 and 4 count as external along with the word clock; readLockState treats any other
    // id as locked without asking the unit.
    return source == 3 || source == 4 || source == wordClock;
}

/** The value rounded to three significant figures, in fixed notation with as many
    decimals as those figures need ("0.00" for 0).
*/
juce::String toThreeSignificantFigures (double value)
{
    if (value == 0.0)
        return "0.00";

    // Worked numbers: 44.1 gives log10 of about 1.64, so 2 digits before the point, 1 decimal,
    // scale 10 and 44.1. 1234.5 gives 4 digits, decimals -1, scale 0.1 and 1230.
    const auto digitsBeforePoint = (int) std::floor (std::log10 (std::abs (value)) + 1.0);
    const auto decimals = 3 - digitsBeforePoint;
    const auto scale = std::pow (10.0, decimals);
    const auto rounded = std::round (value * scale) / scale; // halves away from zero

    // An infinite scale makes value * scale infinite, and dividing that by the scale gives a NaN.
    if (!std::isfinite (rounded)) // too close to 0 for the scale
        return "0.00";

    char text[400];
    // A negative decimals count prints no decimals, since the rounding has already zeroed the
    // dropped digits.
    std::snprintf (text, sizeof (text), "%.*f", juce::jmax (decimals, 0), rounded);
    return text;
}

/** Removes trailing zeros after a decimal point, then a point left bare. */
juce::String withoutTrailingZeros (const juce::String& number)
{
    if (!number.containsChar ('.'))
        return number;

    // "48.0" becomes "48." and then "48", and "0.00" becomes "0". A whole number such as "176" has
    // no point and keeps its zeros.
    return number.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

void paintRowText (juce::PropertyComponent& row, juce::Graphics& g, const juce::String& text, int indent)
{
    const auto area = row.getLookAndFeel().getPropertyComponentContentPosition (row);
    g.setColour (row.findColour (juce::PropertyComponent::labelTextColourId));
    g.setFont (rowFontHeight);
    // The indent shifts the text right without narrowing it, and text that is too long is cut off
    // with no ellipsis.
    g.drawText (text, area.getX() + indent, 0, area.getWidth(), area.getHeight(), juce::Justification::centredLeft, false);
}
} // namespace

//==============================================================================
juce::String formatSampleRate (double hertz)
{
    // A NaN or infinite rate shows as 0 kHz. For 48000 the steps are 48.0, then "48.0", then "48
    // kHz".
    const auto kilohertz = std::isfinite (hertz) ? hertz * 0.001 : 0.0;
    return withoutTrailingZeros (toThreeSignificantFigures (kilohertz)) + " kHz";
}

void createClockStatusProperties (Controller& controller, const juce::Value& wordClockText, juce::Array<juce::PropertyComponent*>& rows)
{
    const auto unit = controller.getSelectedUnit();

    if (unit == nullptr)
        return;

    const auto sources = unit->getClockSources();

    // With a single source there is nothing to choose, so neither the choice nor the lock and rate
    // rows are added.
    if (sources.size() <= 1)
        return;

    auto& session = controller.getSession();
    const auto digitalMode = readWholeNumber (session.getDigitalIOModeValue().getValue());
    juce::StringArray names;
    juce::Array<juce::var> ids;

    for (const auto& source : sources)
    {
        // The word clock is only offered in the word-clock digital mode. Skipping it in both lists
        // keeps names and ids aligned by index.
        if (source.id == wordClock && digitalMode != wordClockDigitalMode)
            continue;

        names.add (source.name);
        ids.add (source.id);
    }

    rows.add (new juce::ChoicePropertyComponent (session.getClockSourceValue(), "Source", names, ids));

    const auto clockSource = readWholeNumber (session.getClockSourceValue().getValue());

    // The lock and word-clock rows appear for any source other than the internal clock, so USB
    // counts too. Which rows exist is fixed by the values read here, and changes only when this
    // runs again.
    if (unit->hasClockStatus() && clockSource != internalClock && digitalMode == wordClockDigitalMode)
    {
        rows.add (new LockStatusPropertyComponent (controller));
        rows.add (new juce::TextPropertyComponent (wordClockText, "Word Clock Input", 100, false, false));
    }

    rows.add (new SampleRatePropertyComponent (session.getSampleRateValue()));
}

//==============================================================================
LockStatusPropertyComponent::LockStatusPropertyComponent (Controller& controllerToUse)
    : juce::PropertyComponent ("Clock Status"),
      ScopedHeartbeatListener (controllerToUse.getHeartbeat()),
      controller (controllerToUse)
{
}

bool LockStatusPropertyComponent::heartbeat (juce::RelativeTime elapsed)
{
    if (!hasElapsed (elapsed, pollMilliseconds))
        return false;

    // Between polls locked keeps its value; paint reads only this field and never the unit.
    locked = readLockState();
    refresh();
    return true;
}

juce::uint8 LockStatusPropertyComponent::readLockState()
{
    const auto unit = controller.getSelectedUnit();

    // Without a lock status to read, the unit runs from a clock of its own.
    if (unit == nullptr || !unit->hasClockStatus() || unit->hasNoModules())
        return 1;

    // The initial value is never acted on: a failed read returns 0 before the source is looked at.
    juce::uint8 source = 255;

    if (unit->getClockSource (source).failed())
        return 0;

    if (!isExternalClock (source))
        return 1;

    juce::uint8 state = 0;
    // The state byte is kept as read, and isLocked treats any non-zero value as locked.
    return unit->getLockStatus (state).wasOk() ? state : 0;
}

void LockStatusPropertyComponent::refresh()
{
    repaint();
}

void LockStatusPropertyComponent::paint (juce::Graphics& g)
{
    juce::PropertyComponent::paint (g);

    const auto area = getLookAndFeel().getPropertyComponentContentPosition (*this);
    const auto centre = juce::Point<float> ((float) area.getX() + 10.0f, (float) area.getHeight() * 0.5f);

    g.setColour (juce::Colours::black);
    // The 12 px black disc lies under the 10 px lamp drawn last, which leaves a 1 px dark rim
    // around the lamp.
    g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (centre));

    // An indent of 22 starts the text just right of the lamp, whose centre is 10 px into the
    // content column.
    paintRowText (*this, g, getStatusText(), 22);

    g.setColour (isLocked() ? juce::Colour (0xff32cd32) : juce::Colour (0xffd3d3d3));
    g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (centre));
}

//==============================================================================
SampleRatePropertyComponent::SampleRatePropertyComponent (const juce::Value& value)
    : juce::PropertyComponent ("Sample rate")
{
    // referTo shares the session value's source, so a change made anywhere reaches valueChanged.
    // The destructor removes the listener again.
    sampleRate.referTo (value);
    sampleRate.addListener (this);
}

SampleRatePropertyComponent::~SampleRatePropertyComponent()
{
    sampleRate.removeListener (this);
}

void SampleRatePropertyComponent::paint (juce::Graphics& g)
{
    juce::PropertyComponent::paint (g);
    paintRowText (*this, g, getText(), 0);
}

void SampleRatePropertyComponent::valueChanged (juce::Value&)
{
    repaint();
}
