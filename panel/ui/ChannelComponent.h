#pragma once

#include "ChannelComboLookAndFeel.h"
#include "MeterComponent.h"
#include "MeterReadout.h"
#include "MouseWatcher.h"

#include "core/ChannelAddress.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Controller;

//==============================================================================
/**
    One row of the channels tab: a channel's name, its level meter, a readout of the
    level and a small combo box choosing the units of meter and readout.

    The strip turns the raw meter words the tab hands it into levels (setLevels), and
    keeps the chosen units per channel as MeterUnits in its UI state, a tree of the
    settings. The input and output strips derive from it, add their controls and
    override needsDoubleHeight, setExpanded and setLevels.

    A strip of a current (ampere) channel offers "mA" alone and has no combo box.

    Meters repaint on every poll; the readout is opaque, so a new reading repaints the
    meter and the readout but never the rest of the strip.

    Message thread only.
*/
class ChannelComponent : public juce::Component,
                         public juce::ValueTree::Listener
{
public:
    /** The look of the derived strips' combo boxes (the gain combo). */
    using ComboLookAndFeel = ChannelComboLookAndFeel;
    /** The look of the units combo box. */
    using UnitsComboLookAndFeel = ChannelUnitsComboLookAndFeel;

    /** Makes a strip for one channel.

        @param address       the channel's slot, channel in its module and channel on the unit
        @param channelType   the kind code the module reports for the channel (picks the colours)
        @param sessionState  the channel's Input or Output tree of the session; the strip listens to it
        @param uiState       the channel's tree in the settings, holding MeterUnits
        @param fullScale     the level a full-scale reading stands for (picks the unit choices)
        @param rangeTop      the level the meter's scale reaches
        @param name          the channel's name
        @param controller    the program's controller, for the derived strips; may be null
    */
    ChannelComponent (const ChannelAddress& address,
                      int channelType,
                      const juce::ValueTree& sessionState,
                      const juce::ValueTree& uiState,
                      UnitLevel fullScale,
                      UnitLevel rangeTop,
                      const juce::String& name,
                      Controller* controller);

    ~ChannelComponent() override;

    //==============================================================================
    /** True for strips laid out twice as high (those with a row of controls). */
    virtual bool needsDoubleHeight() const { return false; }

    /** Shows the strip open (name, readout, scale labels) or closed (the meter alone). */
    virtual void setExpanded (bool shouldBeExpanded);

    /** Takes one meter poll: a signed peak word (full scale at 2^31), an unsigned
        mean-square word (full scale at 2^63) and whether mean squares were read. A
        strip that is not visible keeps its last reading.
    */
    virtual void setLevels (juce::int32 peak, juce::uint64 meanSquare, bool hasMeanSquare);

    //==============================================================================
    /** The width of the name in the 14-point bold font of the tab's layout. */
    float getNameWidth() const;

    /** Sets the width reserved for names (the widest of the tab) and lays out again. */
    void setNameWidth (float newWidth);

    /** The width reserved for names. */
    float getReservedNameWidth() const noexcept { return nameWidth; }

    //==============================================================================
    const ChannelAddress& getAddress() const noexcept { return address; }
    int getChannelType() const noexcept { return channelType; }
    const juce::String& getChannelName() const noexcept { return name; }
    juce::Colour getLabelColour() const noexcept { return labelColour; }
    bool isExpanded() const noexcept { return expanded; }

    MeterComponent& getMeter() noexcept { return meter; }
    juce::Label& getReadout() noexcept { return readout; }
    /** The units combo box; a child only when there are two or more unit choices. */
    juce::ComboBox& getUnitsCombo() noexcept { return unitsCombo; }
    const juce::Array<MeterUnitOption>& getUnitOptions() const noexcept { return unitOptions; }

    //==============================================================================
    /** @internal */
    void lookAndFeelChanged() override;
    /** @internal */
    void enablementChanged() override;
    /** @internal */
    void paint (juce::Graphics&) override;
    /** @internal */
    void resized() override;

protected:
    /** The units combo's action: takes the chosen option and stores its label. */
    void unitsChanged();

    /** True while the strip and all its parents are enabled. */
    bool isShownEnabled() const;

    /** Shows the meter, readout and units combo as the enabled and expanded states say. */
    void updatePartsVisibility();

    /** A size in pixels from the skin's Channel child. */
    static int getSkinSize (const juce::Identifier& key);

    /** Where the derived strips' controls start: right of the name column. */
    int getControlsX() const;

    MeterReadout readout;
    juce::ComboBox unitsCombo;
    MeterComponent meter;
    juce::Colour labelColour;
    ChannelAddress address;
    juce::String name;
    float nameWidth = 100.0f;
    int channelType;
    juce::ValueTree sessionState;
    juce::ValueTree uiState;
    Controller* controller;
    bool expanded = true;
    MouseWatcher mouseWatcher;
    juce::Array<MeterUnitOption> unitOptions;
    UnitsComboLookAndFeel unitsComboLookAndFeel;
    ComboLookAndFeel comboLookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelComponent)
};
