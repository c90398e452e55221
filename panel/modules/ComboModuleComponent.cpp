/*
 * The combination module page has a DC power panel, an AUX panel and a pressure, temperature and
 * humidity panel, plus a firmware and serial number footer. User edits go straight to the session
 * configuration. Changes to the configuration tree come back through valueTreePropertyChanged(),
 * which sets the controls without notification so nothing is written twice. A heartbeat polls the
 * status registers every 100 ms, or once after 500 ms following a range change. Readouts refresh
 * only while the page is visible. The page is disabled while any task queue slot is Updating.
 */
#include "ComboModuleComponent.h"

#include "ComboReadouts.h"
#include "ReadoutStyle.h"

#include "core/Controller.h"
#include "core/IdentifierTable.h"
#include "core/TreeValues.h"

#include <cmath>

namespace Map = CombinationRegisterMap;

namespace
{
// With a step of -35, bit i sits at x = 352 - 35 i: bit 0 at 352 and bit 7 at 107.
constexpr int comboAuxBits = 8;
// Bit 0 in the rightmost column, labelled "1".
constexpr AuxComponent::Columns comboAuxColumns{352, -35};

constexpr int pollMs = 100;
// Used for a single heartbeat after the current range changes; heartbeat() resets the interval to
// pollMs after each check.
constexpr int pollMsAfterRangeChange = 500;

// Wide enough for the eight digits of a serial number in the page's font (60 px cut
// them short).
constexpr int footerValueWidth = 90;

// A red button with black text, shown only while an over-current is flagged.
const juce::Colour overButtonColour{0xffff0000};
const juce::Colour overTextColour{0xff000000};

juce::Colour getLabelTextColour()
{
    return getModulePageColour (getIdentifierTable().LabelTextColor);
}

// A threshold in the range's units for the slider. A session file may hold one that is
// not a number, which the slider would show as "nan": it shows 0 instead.
double thresholdInRangeUnits (double amperes, const CurrentRange& range)
{
    // For example, 0.002 A with a display multiplier of 1000 shows as 2. Infinity also shows as 0.
    return std::isfinite (amperes) ? amperes * range.displayMultiplier : 0.0;
}
} // namespace

//==============================================================================
ComboModuleComponent::DCPowerComponent::DCPowerComponent (ComboSessionConfiguration::Ptr configurationToUse)
    : configuration (std::move (configurationToUse))
{
    // The toggles write to the configuration only; their shown state comes back through
    // valueTreePropertyChanged().
    dc5VToggle.onClick = [this]
    { configuration->setDC5VPowerEnabled (dc5VToggle.getToggleState()); };
    variableDCToggle.onClick = [this]
    { configuration->setVariableDCPowerEnabled (variableDCToggle.getToggleState()); };
    addAndMakeVisible (dc5VToggle);
    addAndMakeVisible (variableDCToggle);

    // The slider moves in whole millivolts between the register map's limits and sends whole
    // numbers to the configuration.
    targetVoltageSlider.setRange (Map::minTargetMillivolts, Map::maxTargetMillivolts, 1.0);
    targetVoltageSlider.setTextValueSuffix (" mV");
    targetVoltageSlider.onValueChange = [this]
    { configuration->setTargetMillivolts ((int) targetVoltageSlider.getValue()); };
    addAndMakeVisible (targetVoltageSlider);
    addAndMakeVisible (measuredVoltageLabel);
    addAndMakeVisible (measuredCurrentLabel);

    // Only ranges with a name are listed. Item ids are index + 1 because a ComboBox id of 0 means
    // no selection.
    for (int index = 0; index < Map::numCurrentRanges; ++index)
        if (const auto* range = Map::findCurrentRange (index); range != nullptr && range->name.isNotEmpty())
            currentRangeBox.addItem (range->name, index + 1);

    // With nothing selected, the id 0 gives -1, which the clamp turns into range 0.
    currentRangeBox.onChange = [this]
    { configuration->setCurrentRange (juce::jlimit (0, Map::numCurrentRanges - 1, currentRangeBox.getSelectedId() - 1)); };
    addAndMakeVisible (currentRangeBox);

    thresholdSlider.onValueChange = [this]
    { configuration->setOverCurrentThreshold (thresholdSlider.getValue() / configuration->getCurrentRange().displayMultiplier); };
    addAndMakeVisible (thresholdSlider);

    overButton.setColour (juce::TextButton::buttonColourId, overButtonColour);
    overButton.setColour (juce::TextButton::textColourOffId, overTextColour);
    overButton.onClick = [this]
    { configuration->clearOverCurrent(); };
    // Added hidden; the OverCurrentDetected flag shows it, and a click clears the over-current in
    // the configuration.
    addChildComponent (overButton);

    // Styles the readout labels now, since no look-and-feel change arrives at construction.
    lookAndFeelChanged();
}

ComboModuleComponent::DCPowerComponent::~DCPowerComponent() = default;

void ComboModuleComponent::DCPowerComponent::updateThresholdSlider()
{
    const auto& range = configuration->getCurrentRange();
    // The maximum is the range's largest threshold count in display units, with steps of one unit.
    thresholdSlider.setRange (0.0, range.ampsPerStep * Map::maxThresholdCount * range.displayMultiplier, 1.0);
    thresholdSlider.setTextValueSuffix (" " + range.units);
    // Set without notification, so redrawing for a new range does not write the threshold back.
    thresholdSlider.setValue (thresholdInRangeUnits (configuration->getOverCurrentThreshold(), range), juce::dontSendNotification);
    thresholdSlider.repaint();
}

void ComboModuleComponent::DCPowerComponent::lookAndFeelChanged()
{
    styleReadoutLabel (measuredVoltageLabel, juce::Justification::centredRight);
    styleReadoutLabel (measuredCurrentLabel, juce::Justification::centredRight);
}

void ComboModuleComponent::DCPowerComponent::paint (juce::Graphics& g)
{
    g.setColour (getLabelTextColour());

    // Captions are right-aligned to end 10 px left of the controls' column at x 160.
    const auto captionWidth = dc5VToggle.getX() - 10;
    const auto drawCaption = [&] (const juce::String& text, int y, int height)
    { g.drawText (text, 0, y, captionWidth, height, juce::Justification::centredRight); };

    const auto rowHeight = dc5VToggle.getHeight();
    // Rows are spaced by the row height plus 5, matching resized(): 80, 115 and 150 for 30 px
    // rows.
    const auto rowY = [&] (int row)
    { return dc5VToggle.getY() + row * (rowHeight + 5); };
    drawCaption ("DC 5V power", rowY (0), rowHeight);
    drawCaption ("Variable DC power", rowY (1), rowHeight);
    drawCaption ("DC output voltage", rowY (2), rowHeight);
    drawCaption ("Measured voltage", measuredVoltageLabel.getY(), rowHeight);
    drawCaption ("Measured current", measuredCurrentLabel.getY(), rowHeight);
    drawCaption ("Current range", currentRangeBox.getY(), rowHeight);
    drawCaption ("Overcurrent threshold", thresholdSlider.getY(), rowHeight);

    g.setFont (getBoldFont (g, 18.0f));
    g.drawText ("DC Power Supply", 0, 20, getWidth(), 50, juce::Justification::centred);
}

void ComboModuleComponent::DCPowerComponent::resized()
{
    // Every control shares the left edge x 160; the captions fill the 150 px to its left.
    dc5VToggle.setBounds (160, 80, 100, 30);
    variableDCToggle.setBounds (160, 115, 100, 30);
    targetVoltageSlider.setBounds (160, variableDCToggle.getBottom() + 5, 300, 30);
    measuredVoltageLabel.setBounds (160, targetVoltageSlider.getBottom() + 7, 80, 26);
    measuredCurrentLabel.setBounds (160, measuredVoltageLabel.getBottom() + 9, 80, 26);
    currentRangeBox.setBounds (160, measuredCurrentLabel.getBottom() + 9, 100, 26);
    thresholdSlider.setBounds (160, currentRangeBox.getBottom() + 5, 300, 30);
    overButton.setBounds (thresholdSlider.getX(), thresholdSlider.getBottom() + 3, 60, 26);
}

//==============================================================================
ComboModuleComponent::PTHComponent::PTHComponent()
{
    for (auto* label : {&pressureLabel, &temperatureLabel, &humidityLabel})
        addAndMakeVisible (label);

    lookAndFeelChanged();
}

ComboModuleComponent::PTHComponent::~PTHComponent() = default;

void ComboModuleComponent::PTHComponent::lookAndFeelChanged()
{
    for (auto* label : {&pressureLabel, &temperatureLabel, &humidityLabel})
        styleReadoutLabel (*label, juce::Justification::centredRight);
}

void ComboModuleComponent::PTHComponent::paint (juce::Graphics& g)
{
    g.setColour (getLabelTextColour());

    // Each caption box is 120 px wide and ends 10 px left of the labels, which start at x 160.
    const auto drawCaption = [&] (const juce::String& text, const juce::Label& label)
    { g.drawText (text, pressureLabel.getX() - 130, label.getY(), 120, pressureLabel.getHeight(), juce::Justification::centredRight); };
    drawCaption ("Pressure", pressureLabel);
    drawCaption ("Temperature", temperatureLabel);
    drawCaption ("Humidity", humidityLabel);

    g.setFont (getBoldFont (g, 18.0f));
    g.drawText ("PTH", 0, 20, getWidth(), 10, juce::Justification::centred);
}

void ComboModuleComponent::PTHComponent::resized()
{
    // Rows are 26 px tall and 31 px apart.
    pressureLabel.setBounds (160, 50, 70, 26);
    temperatureLabel.setBounds (160, 81, 70, 26);
    humidityLabel.setBounds (160, 112, 70, 26);
}

//==============================================================================
ComboModuleComponent::ComboModuleComponent (ComboSessionConfiguration::Ptr configurationToUse, Controller& controller)
    : ScopedHeartbeatListener (controller.getHeartbeat()),
      configuration (std::move (configurationToUse)),
      configTree (configuration->getTree()),
      taskQueueTree (controller.getTaskQueue().getStateTree()),
      dcPowerPanel (configuration),
      auxPanel (std::make_unique<ConfigurationAuxLines<ComboSessionConfiguration>> (configuration), comboAuxBits, comboAuxColumns)
{
    // The casts give the initializer list one element type for three different panel classes.
    for (auto* panel : {static_cast<juce::Component*> (&dcPowerPanel), static_cast<juce::Component*> (&auxPanel), static_cast<juce::Component*> (&pthPanel)})
        addAndMakeVisible (panel);

    // Sets the variable DC toggle and the voltage slider from the configuration's getters even
    // when the tree lacks those properties.
    valueTreePropertyChanged (configTree, getIdentifierTable().TARGET_MILLIVOLTS);
    // Fills the readouts from whatever register values the configuration holds before the first
    // poll.
    refreshReadouts();

    configTree.addListener (this);
    // Replays every property the tree holds, so each control starts at the session's value.
    for (int i = 0; i < configTree.getNumProperties(); ++i)
        valueTreePropertyChanged (configTree, configTree.getPropertyName (i));

    // The task queue slots are children of this tree, so their Updating changes reach
    // valueTreePropertyChanged() as well.
    taskQueueTree.addListener (this);

    // A page built after the module's read has ended (the window shown again from the
    // tray) hears no more Updating changes, so it starts from the state as it is now.
    updateEnablement();
}

ComboModuleComponent::~ComboModuleComponent() = default;

//==============================================================================
void ComboModuleComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Repainting covers the footer, which paint() draws straight from the configuration.
    repaint();

    const auto& ids = getIdentifierTable();
    // For task queue changes the tree is the slot's child tree, not configTree.
    const auto value = tree[property];
    auto& dc = dcPowerPanel;

    if (property == ids.DC5V_POWER_ENABLED)
    {
        dc.dc5VToggle.setToggleState (readFlag (value), juce::dontSendNotification);
    }
    else if (property == ids.VARIABLE_DC_POWER_ENABLED || property == ids.TARGET_MILLIVOLTS)
    {
        // Both properties refresh both controls, because each control's value comes from the
        // configuration's getters.
        dc.variableDCToggle.setToggleState (configuration->isVariableDCPowerEnabled(), juce::dontSendNotification);
        dc.targetVoltageSlider.setValue ((double) configuration->getTargetMillivolts(), juce::dontSendNotification);
    }
    else if (property == ids.AUX_OUTPUT)
    {
        auxPanel.showOutputs();
    }
    else if (property == ids.DC_CURRENT_RANGE)
    {
        // Gives the unit more time before the next status poll after a range change.
        pollIntervalMs = pollMsAfterRangeChange;
        dc.currentRangeBox.setSelectedItemIndex (configuration->getCurrentRangeIndex(), juce::dontSendNotification);
        // The range sets the threshold slider's limits, units and shown value.
        dc.updateThresholdSlider();
    }
    else if (property == ids.OVER_CURRENT_THRESHOLD_AMPERES)
    {
        dc.thresholdSlider.setValue (thresholdInRangeUnits ((double) value, configuration->getCurrentRange()), juce::dontSendNotification);
    }
    else if (property == ids.OverCurrentDetected)
    {
        dc.overButton.setVisible (readFlag (value));
    }
    else if (property == ids.Updating)
    {
        updateEnablement();
    }
}

void ComboModuleComponent::updateEnablement()
{
    // Either slot's read keeps the page disabled, not only the one that changed last.
    const auto& ids = getIdentifierTable();
    bool updating = false;

    for (const auto& slotState : taskQueueTree)
        updating = updating || readFlag (slotState[ids.Updating]);

    setEnabled (!updating);
}

bool ComboModuleComponent::heartbeat (juce::RelativeTime elapsed)
{
    // Each check resets the interval to 100 ms, so the 500 ms delay after a range change applies
    // to one poll only.
    const auto due = hasElapsed (elapsed, pollIntervalMs);
    pollIntervalMs = pollMs;

    if (!due)
        return false;

    // Polls even while hidden, so an over-current is still seen.
    configuration->pollStatusRegisters();

    // The poll keeps watching for an over-current whatever tab shows; the readouts are
    // filled only while they can be seen, and again when the page comes into view.
    if (isVisibleWithItsParents())
        refreshReadouts();

    return true;
}

bool ComboModuleComponent::isVisibleWithItsParents() const
{
    // Walks up to the topmost parent. Any hidden ancestor, such as an unselected tab, gives false.
    for (auto* component = static_cast<const juce::Component*> (this); component != nullptr; component = component->getParentComponent())
        if (!component->isVisible())
            return false;

    return true;
}

void ComboModuleComponent::visibilityChanged()
{
    // Only this component's own visibility changes arrive here. A parent tab being shown is
    // covered by the isVisibleWithItsParents() check in heartbeat().
    if (isVisible())
        refreshReadouts();
}

// Shows the register values held by the configuration, as the last poll left them.
void ComboModuleComponent::refreshReadouts()
{
    auxPanel.showInputs();

    auto& dc = dcPowerPanel;
    dc.measuredVoltageLabel.setText (ComboReadouts::formatMeasuredVoltage (configuration->getRegister (Map::measuredVoltageRegister)), juce::dontSendNotification);

    const auto current = ComboReadouts::formatCurrent (configuration->getRegister (Map::currentRegister), configuration->getCurrentRange());
    const auto& ids = getIdentifierTable();
    dc.measuredCurrentLabel.setText (current.text, juce::dontSendNotification);
    // Uses the warning colour while the current is over the range, and the normal label colour
    // otherwise.
    dc.measuredCurrentLabel.setColour (juce::Label::textColourId, getModulePageColour (current.overRange ? ids.WarningColor : ids.LabelTextColor));

    pthPanel.pressureLabel.setText (ComboReadouts::formatPressure (configuration->getRegister (Map::pressureRegister)), juce::dontSendNotification);
    pthPanel.temperatureLabel.setText (ComboReadouts::formatTemperature (configuration->getRegister (Map::temperatureRegister)), juce::dontSendNotification);
    pthPanel.humidityLabel.setText (ComboReadouts::formatHumidity (configuration->getRegister (Map::humidityRegister)), juce::dontSendNotification);
}

//==============================================================================
void ComboModuleComponent::enablementChanged()
{
    // A disabled page is drawn at half opacity.
    setAlpha (isEnabled() ? 1.0f : 0.5f);
}

void ComboModuleComponent::paint (juce::Graphics& g)
{
    g.setColour (getLabelTextColour());

    // At width 1000 with the AUX panel at 500, the footer starts at x 700. It never starts left of
    // the AUX panel.
    const auto x = juce::jmax (getWidth() - 300, auxPanel.getX());
    const auto top = getHeight() - 80;
    const auto bottom = getHeight() - 50;
    g.drawText ("Module firmware", x, top, 150, 24, juce::Justification::centredLeft);
    g.drawText (configuration->getFirmwareText(), x + 150, top, footerValueWidth, 24, juce::Justification::centredRight);
    g.drawText ("Module serial number", x, bottom, 150, 24, juce::Justification::centredLeft);

    const auto serial = ComboReadouts::formatSerialNumber (configuration->getRegister (Map::serialHighRegister), configuration->getRegister (Map::serialLowRegister));
    // No serial text is drawn when the formatted value is empty.
    if (serial.isNotEmpty())
        g.drawText (serial, x + 150, bottom, footerValueWidth, 24, juce::Justification::centredRight);
}

void ComboModuleComponent::resized()
{
    const auto half = getWidth() / 2;
    // The DC panel takes the left half; the AUX panel, just as wide, takes the right half, and the
    // PTH panel sits under the DC panel.
    dcPowerPanel.setBounds (0, 0, half, 350);
    auxPanel.setBounds (half, 0, dcPowerPanel.getWidth(), 500);
    pthPanel.setBounds (0, dcPowerPanel.getBottom(), dcPowerPanel.getWidth(), 320);
}
