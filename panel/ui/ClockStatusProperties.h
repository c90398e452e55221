#pragma once

#include "core/Heartbeat.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Controller;

//==============================================================================
/*
    The clock rows that the settings page and the TDM page show under the section
    title "Clock": the unit's clock source, its lock to an external clock and the
    measured word-clock rate where the unit reports them, and the session's sample
    rate.
*/

/** Appends the clock rows of the selected unit to rows (the caller owns them and adds
    them as a section when the list is not empty):

    - "Source": a choice of the unit's clock sources, bound to the session's ClockSource
      (the word clock, id 5, only while the ZTQ unit's digital mode is 1);
    - "Clock Status" and "Word Clock Input" (showing wordClockText): only on firmware
      above 0x3808, a clock source other than 1 and digital mode 1;
    - "Sample rate".

    Nothing is added without a unit or for a unit with at most one clock source.
    Message thread only.
*/
/** The digital I/O mode of a ZTQ unit in which it takes a word clock (the other is S/PDIF). */
constexpr juce::int64 wordClockDigitalMode = 1;

void createClockStatusProperties (Controller& controller, const juce::Value& wordClockText, juce::Array<juce::PropertyComponent*>& rows);

/** A sample rate in Hz as the "Sample rate" row shows it: kHz to three significant
    figures, without trailing zeros after the point nor a bare point, then " kHz":
    44100 gives "44.1 kHz", 48000 "48 kHz", 10000 "10 kHz", 176400 "176 kHz" and 0 (or a
    value that is no finite number) "0 kHz".
*/
juce::String formatSampleRate (double hertz);

//==============================================================================
/**
    The "Clock Status" row: a lamp and "Locked" or "Unlocked", polled on the heartbeat
    at most every 250 ms.

    A poll reads the unit's clock source and, while the unit runs from an external
    clock (TDM, 3 or 4, or word clock, 5), its lock state. The internal clock and USB
    (1 and 2) count as locked. A read that fails shows "Unlocked": the lock cannot be
    vouched for. Shows "Unlocked" until its first poll.

    Message thread only (the heartbeat is a message-thread timer).
*/
class LockStatusPropertyComponent : public juce::PropertyComponent,
                                    public ScopedHeartbeatListener
{
public:
    /** The shortest time between two polls. */
    static constexpr juce::int64 pollMilliseconds = 250;

    /** A row named "Clock Status" on the Controller's heartbeat; the Controller must outlive it. */
    explicit LockStatusPropertyComponent (Controller& controller);

    /** Declines the beat before 250 ms have passed since the last poll; otherwise polls
        the selected unit (see the class description), repaints and accepts the beat.
    */
    bool heartbeat (juce::RelativeTime elapsed) override;

    /** True when the last poll found the unit locked. */
    bool isLocked() const noexcept { return locked != 0; }

    /** "Locked" or "Unlocked". */
    juce::String getStatusText() const { return isLocked() ? "Locked" : "Unlocked"; }

    /** Repaints the row. */
    void refresh() override;

    void paint (juce::Graphics& g) override;

private:
    juce::uint8 readLockState();

    Controller& controller;
    juce::uint8 locked = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LockStatusPropertyComponent)
};

//==============================================================================
/**
    The "Sample rate" row: the session's SampleRate in kHz (formatSampleRate()),
    repainted whenever that value changes. Message thread only.
*/
class SampleRatePropertyComponent : public juce::PropertyComponent,
                                    private juce::Value::Listener
{
public:
    /** A row named "Sample rate" showing and following the given value (in Hz). */
    explicit SampleRatePropertyComponent (const juce::Value& sampleRate);
    ~SampleRatePropertyComponent() override;

    /** The text the row shows, e.g. "44.1 kHz". */
    juce::String getText() const { return formatSampleRate (sampleRate.getValue()); }

    /** Nothing: the row repaints when its value changes. */
    void refresh() override {}

    void paint (juce::Graphics& g) override;

private:
    void valueChanged (juce::Value&) override;

    juce::Value sampleRate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleRatePropertyComponent)
};
