/*
 * Builds the TDM module page. Its parts are a timing diagram in a viewport, framing, shift and
 * delay toggles, and FSYNC sliders. It also holds an update button that pulses while settings
 * differ, a clock and logic-level panel, and a firmware label. Most controls are bound with
 * Value::referTo to properties of the ControlRegister and FsyncFormatRegister children of the
 * configuration tree. The clock mode and word-size boxes write through onChange instead. As a tree
 * listener, valueTreePropertyChanged keeps the controls that depend on each other in step and
 * re-checks the pulse. As a configuration listener, moduleRegistersChanged renews the firmware
 * text and the pulse.
 */
#include "TDMComponent.h"

#include "TimingDiagram.h"
#include "TimingLayout.h"

#include "core/CommandIds.h"
#include "core/Controller.h"
#include "core/IdentifierTable.h"
#include "core/TDMBitsPerFrame.h"
#include "core/TreeValues.h"
#include "ui/ClockStatusProperties.h"
#include "ui/Skin.h"

namespace
{
// These are the clockModeBox item ids. onChange stores true for clockSinkId and false for any
// other selection.
constexpr int clockSourceId = 100;
constexpr int clockSinkId = 101;
// Shift boxes offer 1 to maxShiftBits, and each item id equals its bit count, so the selected id
// can be bound straight to the tree.
constexpr int maxShiftBits = 7;

const juce::Colour pulseOnColour{0xff6eecfc};
const juce::Colour pulseOnTextColour{0xff000000};
const juce::Colour pulseOffTextColour{0xffffffff};
const juce::Colour disabledTextColour{0x80ffffff};
const juce::Colour firmwareOutlineColour{0xffffffff};
const juce::Colour firmwareBackgroundColour{0xffd3d3d3};

// Controls are 250 x 22 px in one column; the FSYNC labels sit left of their sliders.
constexpr int controlWidth = 250, controlHeight = 22;

juce::Colour getTDMSkinColour (const juce::Identifier& key)
{
    return getSkinColour (getSkin(), getIdentifierTable().TDM, key);
}

TimingDiagram::Colours getSkinTimingColours()
{
    const auto& ids = getIdentifierTable();
    TimingDiagram::Colours colours;
    colours.firstBit = getTDMSkinColour (ids.FirstBitColor);
    colours.input = getTDMSkinColour (ids.InputColor);
    colours.output = getTDMSkinColour (ids.OutputColor);
    colours.outline = getTDMSkinColour (ids.OutlineColor);
    return colours;
}

// The clamp keeps an out-of-range number from wrapping in the cast: 5000000000 becomes the largest
// int.
int readInt (const juce::var& value)
{
    const auto number = readWholeNumber (value);
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(), number);
}

juce::String bitsText (int bits)
{
    // Only counts above 1 get the plural, so 0 reads "0 bit".
    return juce::String (bits) + (bits > 1 ? " bits" : " bit");
}

void addShiftChoices (juce::ComboBox& box)
{
    for (int bits = 1; bits <= maxShiftBits; ++bits)
        box.addItem (bitsText (bits), bits);
}
} // namespace

//==============================================================================
TDMComponent::PulsingTextButton::PulsingTextButton (const juce::String& buttonText)
    : juce::TextButton (buttonText)
{
    // The button starts in its off colours before any pulse.
    setPulseColours (false);
}

TDMComponent::PulsingTextButton::~PulsingTextButton()
{
    stopTimer();
}

void TDMComponent::PulsingTextButton::startPulsing()
{
    // A disabled button never starts pulsing. Otherwise each call shows the on colours and
    // restarts the timer from zero.
    if (!isEnabled())
        return;

    pulseOn = true;
    setPulseColours (true);
    startTimer (pulseMilliseconds);
}

void TDMComponent::PulsingTextButton::stopPulsing()
{
    stopTimer();
    pulseOn = false;
    setPulseColours (false);
    // The explicit repaint makes the off colours show even when the timer was not running.
    repaint();
}

void TDMComponent::PulsingTextButton::setPulseColours (bool on)
{
    const auto base = getSkinColour (getSkin(), getIdentifierTable().MainWindow, getIdentifierTable().ButtonBaseColor);
    auto buttonColour = base.withAlpha ((juce::uint8) 0x80);
    // A disabled button gets the half-alpha base colour and disabledTextColour whatever `on` is.
    // Only an enabled button alternates between the pulse pair and the base pair.
    auto textColour = disabledTextColour;

    if (isEnabled())
    {
        buttonColour = on ? pulseOnColour : base;
        textColour = on ? pulseOnTextColour : pulseOffTextColour;
    }

    setColour (juce::TextButton::buttonColourId, buttonColour);
    setColour (juce::TextButton::textColourOffId, textColour);
}

void TDMComponent::PulsingTextButton::timerCallback()
{
    // While the button is hidden or disabled, the timer keeps running but the phase is frozen. It
    // resumes toggling once the button can be seen and used.
    if (!isVisible() || !isEnabled())
        return;

    pulseOn = !pulseOn;
    setPulseColours (pulseOn);
    repaint();
}

void TDMComponent::PulsingTextButton::enablementChanged()
{
    // The colours are reset to their off state for the new enablement; pulseOn and the timer are
    // left as they are.
    setPulseColours (false);
    juce::TextButton::enablementChanged();
}

void TDMComponent::PulsingTextButton::clicked()
{
    // Any click ends the pulse. The next change to a register subtree or a module read starts it
    // again, through updatePulsing, if the values still differ.
    stopPulsing();
}

//==============================================================================
juce::String TDMComponent::PositionSlider::getTextFromValue (double value)
{
    // The cast truncates, so 5.9 shows as "Bit 5".
    return "Bit " + juce::String ((int) value);
}

double TDMComponent::PositionSlider::getValueFromText (const juce::String& text)
{
    // Typed either as "Bit 5" or as "5".
    return text.trim().trimCharactersAtStart ("Bit ").getDoubleValue();
}

juce::String TDMComponent::WidthSlider::getTextFromValue (double value)
{
    return bitsText ((int) value);
}

//==============================================================================
TDMComponent::TDMComponent (TDMSessionConfiguration::Ptr configurationToUse, Controller& controller)
    : configuration (std::move (configurationToUse)),
      tree (configuration->getTree())
{
    buildTimingDiagram();
    buildFramingControls();
    buildShiftAndDelayControls();
    buildFsyncControls();

    // The command id is offset by the slot, so each slot's page triggers its own command. For
    // example, slot 2 uses updateModuleSettings + 2. The final true lets the button make its
    // tooltip from the command.
    updateButton.setCommandToTrigger (&controller.getCommander().getCommandManager(),
                                      CommandIds::updateModuleSettings + configuration->getSlot(),
                                      true);
    addAndMakeVisible (updateButton);

    buildSettingsPanel (controller);

    firmwareLabel.setColour (juce::Label::outlineColourId, firmwareOutlineColour);
    firmwareLabel.setColour (juce::Label::backgroundColourId, firmwareBackgroundColour.withAlpha ((juce::uint8) 0x40));
    firmwareLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (firmwareLabel);

    auto control = getControlTree();
    // The handler is run once by hand for CLOCK_SINK before listening starts, so the mode box and
    // the sink or source controls match the tree from the start.
    valueTreePropertyChanged (control, getIdentifierTable().CLOCK_SINK);
    tree.addListener (this);
    // This is run directly to fill the firmware label and the pulse state before the configuration
    // listener is registered.
    moduleRegistersChanged (*configuration);
    configuration->addListener (this);
}

TDMComponent::~TDMComponent()
{
    configuration->removeListener (this);
}

juce::ValueTree TDMComponent::getControlTree() const
{
    // The child is looked up on each call instead of being stored, so each caller gets whatever
    // child the tree holds now.
    return tree.getChildWithName (getIdentifierTable().ControlRegister);
}

juce::ValueTree TDMComponent::getFsyncTree() const
{
    return tree.getChildWithName (getIdentifierTable().FsyncFormatRegister);
}

void TDMComponent::buildTimingDiagram()
{
    // Sized once for the frame as it is now; a later change of frame length changes
    // what is drawn, not the size.
    auto* diagram = new TimingDiagram (tree, getSkinTimingColours());
    diagram->setSize (TimingLayout::getDiagramWidth (getTDMBitsPerFrame (tree)), TimingLayout::diagramHeight);
    // Passing true hands the diagram to the viewport, which deletes it.
    timingViewport.setViewedComponent (diagram, true);
    addAndMakeVisible (timingViewport);
}

void TDMComponent::buildFramingControls()
{
    const auto& ids = getIdentifierTable();
    auto control = getControlTree();

    clockModeBox.addItem ("Clock source", clockSourceId);
    clockModeBox.addItem ("Clock sink", clockSinkId);
    // onChange is used rather than a binding because the item ids are not the stored bool. The
    // tree-to-box direction goes through valueTreePropertyChanged.
    clockModeBox.onChange = [this]
    { getControlTree().setProperty (getIdentifierTable().CLOCK_SINK, clockModeBox.getSelectedId() == clockSinkId, nullptr); };
    addAndMakeVisible (clockModeBox);

    for (auto bits : {64, 128, 256})
        bitsPerFrameBox.addItem (juce::String (bits) + " bits/frame", bits);
    // Item ids equal the frame lengths, so a stored 128 selects "128 bits/frame" and choosing an
    // item writes its bit count back.
    bitsPerFrameBox.getSelectedIdAsValue().referTo (control.getPropertyAsValue (ids.BitsPerFrame, nullptr, true));
    addAndMakeVisible (bitsPerFrameBox);

    // The choices are filled before onChange is set, and rebuilding them sends no notification, so
    // filling the box writes nothing to the tree.
    updateBitsPerWordChoices();
    bitsPerWordBox.onChange = [this]
    { getControlTree().setProperty (getIdentifierTable().BitsPerWord, bitsPerWordBox.getSelectedId(), nullptr); };
    addAndMakeVisible (bitsPerWordBox);

    invertSclkToggle.getToggleStateValue().referTo (control.getPropertyAsValue (ids.SCLK_POL, nullptr, true));
    addAndMakeVisible (invertSclkToggle);
}

void TDMComponent::buildShiftAndDelayControls()
{
    const auto& ids = getIdentifierTable();
    auto control = getControlTree();
    const auto bind = [&control] (juce::Value& controlValue, const juce::Identifier& key)
    { controlValue.referTo (control.getPropertyAsValue (key, nullptr, true)); };

    bind (advanceOutputToggle.getToggleStateValue(), ids.OutputShiftEnabled);
    addShiftChoices (outputShiftBox);
    bind (outputShiftBox.getSelectedIdAsValue(), ids.OutputShiftBits);

    bind (delayInputToggle.getToggleStateValue(), ids.InputShiftEnabled);
    addShiftChoices (inputShiftBox);
    bind (inputShiftBox.getSelectedIdAsValue(), ids.InputShiftBits);

    bind (delayFsyncToggle.getToggleStateValue(), ids.OutputPhaseDelay);
    bind (delayFsyncAndInputToggle.getToggleStateValue(), ids.InputPhaseDelay);

    // All six are added here. updateClockModeControls decides which of them are visible.
    for (auto* component : std::initializer_list<juce::Component*>{&advanceOutputToggle, &outputShiftBox, &delayInputToggle, &inputShiftBox, &delayFsyncToggle, &delayFsyncAndInputToggle})
        addAndMakeVisible (component);
}

void TDMComponent::buildFsyncControls()
{
    const auto& ids = getIdentifierTable();
    auto fsync = getFsyncTree();

    fsyncPositionLabel.setJustificationType (juce::Justification::centredRight);
    fsyncWidthLabel.setJustificationType (juce::Justification::centredRight);

    // Ranges are set before binding, so the slider limits the first tree value against the frame's
    // range rather than its default range.
    updateFsyncRanges();
    fsyncPositionSlider.getValueObject().referTo (fsync.getPropertyAsValue (ids.POSITION, nullptr, true));
    fsyncWidthSlider.getValueObject().referTo (fsync.getPropertyAsValue (ids.WIDTH, nullptr, true));

    for (auto* component : std::initializer_list<juce::Component*>{&fsyncPositionLabel, &fsyncPositionSlider, &fsyncWidthLabel, &fsyncWidthSlider})
        addAndMakeVisible (component);
}

void TDMComponent::buildSettingsPanel (Controller& controller)
{
    // A fresh value holds nothing, so the page's "Word Clock Input" row stays empty.
    juce::Array<juce::PropertyComponent*> clockRows;
    createClockStatusProperties (controller, juce::Value(), clockRows);
    // The Clock section is added only when the helper produced rows.
    if (!clockRows.isEmpty())
        settingsPanel.addSection ("Clock", clockRows);

    // The labels "1.8 V" and "3.3 V" store false and true in the configuration's logic level
    // value.
    settingsPanel.addSection ("Logic level",
                              {new juce::ChoicePropertyComponent (configuration->getLogicLevelValue(),
                                                                  " ",
                                                                  juce::StringArray{"1.8 V", "3.3 V"},
                                                                  juce::Array<juce::var>{false, true})});
    addAndMakeVisible (settingsPanel);
}

//==============================================================================
void TDMComponent::updateClockModeControls()
{
    const auto sink = readFlag (getControlTree()[getIdentifierTable().CLOCK_SINK]);

    // In sink mode the output-advance controls and delayFsyncAndInputToggle show; in source mode
    // the input-delay controls and delayFsyncToggle show. Each shift box is enabled only while its
    // own toggle is on.
    advanceOutputToggle.setVisible (sink);
    outputShiftBox.setVisible (sink);
    outputShiftBox.setEnabled (advanceOutputToggle.getToggleState());
    delayFsyncAndInputToggle.setVisible (sink);

    delayInputToggle.setVisible (!sink);
    inputShiftBox.setVisible (!sink);
    inputShiftBox.setEnabled (delayInputToggle.getToggleState());
    delayFsyncToggle.setVisible (!sink);
}

void TDMComponent::updateBitsPerWordChoices()
{
    const auto bitsPerWord = readInt (getControlTree()[getIdentifierTable().BitsPerWord]);

    bitsPerWordBox.clear (juce::dontSendNotification);
    // 24 bits/word is offered only with 256 bits/frame; 32 bits/word is always offered.
    if (getTDMBitsPerFrame (tree) == 256)
        bitsPerWordBox.addItem ("24 bits/word", 24);
    bitsPerWordBox.addItem ("32 bits/word", 32);
    bitsPerWordBox.setSelectedId (bitsPerWord, juce::dontSendNotification);

    // A stored word size of 24 disables the input-delay toggle.
    delayInputToggle.setEnabled (bitsPerWord != 24);
}

void TDMComponent::updateFsyncRanges()
{
    const auto bitsPerFrame = getTDMBitsPerFrame (tree);
    // For a 64-bit frame, width runs 1 to 32 and position 0 to 63. The jmax guards keep the ranges
    // from becoming empty for frames shorter than two bits.
    fsyncWidthSlider.setRange (1.0, juce::jmax (bitsPerFrame / 2, 1), 1.0);
    fsyncPositionSlider.setRange (0.0, juce::jmax (bitsPerFrame - 1, 0), 1.0);
    fsyncWidthSlider.repaint();
}

void TDMComponent::updatePulsing()
{
    const auto matchesModule = configuration->getControlRegisterValue() == configuration->getControlRegister()
                               && configuration->getFsyncRegisterValue() == configuration->getFsyncRegister();

    // The button stops only when both register pairs compare equal; a difference in either starts
    // it.
    if (matchesModule)
        updateButton.stopPulsing();
    else
        updateButton.startPulsing();
}

//==============================================================================
void TDMComponent::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    const auto& ids = getIdentifierTable();

    if (property == ids.CLOCK_SINK || property == ids.OutputShiftEnabled || property == ids.InputShiftEnabled)
    {
        // CLOCK_SINK is read from the tree that changed. The shift-enable properties are routed
        // here too, so the shift boxes follow their toggles.
        const auto sink = readFlag (changedTree[ids.CLOCK_SINK]);
        clockModeBox.setSelectedId (sink ? clockSinkId : clockSourceId, juce::dontSendNotification);
        updateClockModeControls();
    }

    if (property == ids.BitsPerFrame)
    {
        // Ranges come before the word choices and box selection, so every control reads the new
        // frame length.
        updateFsyncRanges();
        updateBitsPerWordChoices();
        bitsPerFrameBox.setSelectedId (readInt (changedTree[ids.BitsPerFrame]), juce::dontSendNotification);
    }

    if (property == ids.BitsPerWord)
        updateBitsPerWordChoices();

    // Any property change in either register subtree re-checks the pulse.
    if (changedTree.hasType (ids.ControlRegister) || changedTree.hasType (ids.FsyncFormatRegister))
        updatePulsing();

    timingViewport.repaint();
}

void TDMComponent::moduleRegistersChanged (ModuleSessionConfiguration&)
{
    const auto version = configuration->getFirmwareVersion();
    // A version equal to noVersion shows the not-loaded text. Any other version is shown in
    // lower-case hex: version 18 reads "QVM-T firmware 12".
    const auto text = version == TDMRegisterMap::noVersion ? juce::String ("QVM-T module not loaded")
                                                           : "QVM-T firmware " + juce::String::toHexString ((int) version);
    firmwareLabel.setText (text, juce::dontSendNotification);
    updatePulsing();
}

//==============================================================================
void TDMComponent::enablementChanged()
{
    // The whole page is drawn at half alpha while it is disabled.
    setAlpha (isEnabled() ? 1.0f : 0.5f);
}

void TDMComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (getTDMSkinColour (getIdentifierTable().LabelTextColor));

    auto y = timingViewport.getY() + 20;
    // Signal names sit left of the viewport, one 40 px row each, starting 20 px below its top. The
    // third name is drawn 100 px down.
    for (const auto& name : signalNames)
    {
        g.drawText (name, 20, y, 40, 40, juce::Justification::centredRight);
        y += 40;
    }
}

void TDMComponent::resized()
{
    const auto width = getWidth();
    // Subtracting half the control width centres the column on a third of the width. A width of
    // 900 gives x = 297 - 125 = 172.
    const auto x = juce::roundToInt (width * 0.33) - 125;
    const auto place = [x] (juce::Component& component, int y)
    { component.setBounds (x, y, controlWidth, controlHeight); };

    place (clockModeBox, 20);
    place (bitsPerFrameBox, 45);
    place (bitsPerWordBox, 70);
    place (invertSclkToggle, 95);
    // Sink and source controls share rows, because only one of each pair is visible at a time.
    place (advanceOutputToggle, 126);
    place (delayInputToggle, 126);
    place (outputShiftBox, 151);
    place (inputShiftBox, 151);
    place (delayFsyncToggle, 176);
    place (delayFsyncAndInputToggle, 176);
    place (fsyncPositionSlider, 209);
    fsyncPositionLabel.setBounds (x - controlWidth, 209, controlWidth, controlHeight);
    place (fsyncWidthSlider, 234);
    fsyncWidthLabel.setBounds (x - controlWidth, 234, controlWidth, controlHeight);

    updateButton.setBounds (juce::roundToInt (width * 0.69), 44, 140, 22);
    settingsPanel.setBounds (juce::roundToInt (width * 0.629), 140, 250, 150);

    const auto rows = signalNames.size() + 1;
    // The height is 40 px per signal plus one extra row, plus the scrollbar. Three names give 160
    // px plus the scrollbar thickness.
    timingViewport.setBounds (80, fsyncWidthLabel.getBottom() + 40, width - 100, timingViewport.getScrollBarThickness() + 40 * rows);
    // The firmware label is centred horizontally, 20 px below the viewport.
    firmwareLabel.setBounds (juce::roundToInt (width * 0.5) - 125, timingViewport.getBottom() + 20, controlWidth, controlHeight);
}
