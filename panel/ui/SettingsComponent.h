#pragma once

#include "device/QVMXUInterfaceWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Controller;

//==============================================================================
/**
    The unit panel's "Options" page: one property panel with the program's own
    settings, the unit's identity and firmware, its clock, a ZTQ unit's digital input
    options and the driver's options, with the maker's logo and link at the bottom
    right.

    Rows edit the settings tree and the session tree through values bound to single
    properties; the trees' listeners carry a change further (the Session to the unit,
    the application, logger and window to the settings). The page itself reads the
    serial number and the driver's version; the word-clock rate comes from the unit
    panel's "device status" read on each heartbeat (updateWordClockInput()).

    A change of the session's ClockSource or DigitalIOMode rebuilds the rows through a
    posted call, never inside the tree's notification.

    The unit panel owns the page. Message thread only.
*/
class SettingsComponent : public juce::Component,
                          private juce::ValueTree::Listener
{
public:
    /** Builds the empty page listening to the session tree; refreshFromUnit() fills it.
        The Controller must outlive the page.
    */
    explicit SettingsComponent (Controller& controller);
    ~SettingsComponent() override;

    //==============================================================================
    /** Shows the page for the selected unit (hides it without one), reads the serial
        number, the firmware text and the driver's version, then rebuilds the rows.
    */
    void refreshFromUnit();

    /** Clears the panel and adds the sections "Settings", "Clock" (when the unit has
        clock rows), "Device" (ZTQ units) and "Driver" for the selected unit. Without a
        unit the panel keeps what it shows.
    */
    void rebuildProperties();

    /** Sets the "Word Clock Input" text from the unit panel's "device status" read of
        this beat (null when the read failed): the rate and " Hz" while the rate is not 0
        and the digital mode is 1, else "N/A". Does nothing without a selected ZTQ unit.
        Sends no request.
    */
    void updateWordClockInput (const QVMXUInterfaceWindows::DeviceStatus* status);

    //==============================================================================
    /** The serial number row's text for a value read from the unit: "ZTQ " and the
        number from 25000000 to 35539999, else "Invalid or not set!".
    */
    static juce::String formatSerialNumber (juce::uint32 serialNumber);

    /** The word-clock row's text for a rate and digital mode (see updateWordClockInput()). */
    static juce::String formatWordClockRate (juce::uint32 rate, juce::int64 digitalMode);

    /** The property panel's width on a page of the given width: half the page, at least 550. */
    static int getPanelWidth (int pageWidth);

    //==============================================================================
    juce::PropertyPanel& getPropertyPanel() noexcept { return propertyPanel; }
    juce::HyperlinkButton& getMakerLink() noexcept { return makerLink; }
    const juce::Value& getSerialNumberText() const noexcept { return serialNumberText; }
    const juce::Value& getFirmwareText() const noexcept { return firmwareText; }
    const juce::Value& getDriverVersionText() const noexcept { return driverVersionText; }
    const juce::Value& getWordClockText() const noexcept { return wordClockText; }

    /** The x at which the logo and the link start, for a page width. */
    int getLogoX() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    void readSerialNumber (QVMXUInterfaceWindows& unit);
    void readDriverVersion();
    void addSettingsSection (const QVMXUInterfaceWindows& unit);
    void addClockSection();
    void addDeviceSection();
    void addDriverSection();
    bool isUnitPresent() const;

    juce::ValueTree sessionTree;
    juce::PropertyPanel propertyPanel;
    juce::Value serialNumberText, firmwareText, driverVersionText;
    juce::Value asioNameText{juce::var ("ASIO Velto")};
    juce::Value wordClockText{juce::var ("44100 Hz")};
    Controller& controller;
    std::unique_ptr<juce::Drawable> logo;
    juce::HyperlinkButton makerLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
};
