#pragma once

#include "AuxBitWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

//==============================================================================
/** The AUX lines of one module, as the AUX panel reads and sets them. */
class AuxLines
{
public:
    virtual ~AuxLines() = default;

    /** An input line as last read. */
    virtual bool getInBit (int bit) const = 0;
    /** An output line as the session holds it. */
    virtual bool getOutBit (int bit) const = 0;
    /** Sets an output line in the session and writes it to the unit (a failure goes to
        the Session's message value).
    */
    virtual void setOutBit (int bit, bool on) = 0;
};

/** The AUX lines of a module configuration that offers getAuxInBit, getAuxOutBit and
    setAuxOutBit; holds a reference to the configuration.
*/
template <typename Configuration>
class ConfigurationAuxLines : public AuxLines
{
public:
    explicit ConfigurationAuxLines (typename Configuration::Ptr configurationToUse)
        : configuration (std::move (configurationToUse))
    {
        jassert (configuration != nullptr);
    }

    bool getInBit (int bit) const override { return configuration->getAuxInBit (bit); }
    bool getOutBit (int bit) const override { return configuration->getAuxOutBit (bit); }
    void setOutBit (int bit, bool on) override { configuration->setAuxOutBit (bit, on); }

private:
    typename Configuration::Ptr configuration;
};

//==============================================================================
/** A value as AUX hex text: upper case, at least two digits ("00", "0F", "A5"; a
    larger value keeps all its digits).
*/
juce::String formatAuxHex (int value);

//==============================================================================
/**
    The AUX panel of the module pages: N logic inputs shown as switches and in hex,
    and N logic outputs set by switches or by a two-digit hex field. The combination
    page shows eight lines with bit 0 in the rightmost column, the ZTQ analog page
    four with bit 0 in the leftmost; the hex fields sit right of the rightmost column
    on both.

    An edit of the hex field sets every one of the N outputs, one write each; a click
    on an output switch sets that output. The page that owns the panel keeps it in
    step with the session: showOutputs() after a change of the outputs in the
    session, showInputs() after a new reading of the inputs.

    Message thread only.
*/
class AuxComponent : public juce::Component
{
public:
    /** Where the columns of switches go: bit i at x = firstX + step x i. */
    struct Columns
    {
        int firstX = 0;
        int step = 35;
    };

    /** The hex field of the outputs: a label edited on a single click that takes at most
        two hex digits.
    */
    class AuxOutHexEditor : public juce::Label
    {
    public:
        AuxOutHexEditor() = default;

    protected:
        /** The framework's editor, limited to two characters of "0123456789ABCDEFabcdef". */
        juce::TextEditor* createEditorComponent() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuxOutHexEditor)
    };

    /** A panel of numBits lines read and set through lines, laid out in the given
        columns. The inputs start at the lines' readings, the outputs at the session's
        values; both hex fields start at "FF".
    */
    AuxComponent (std::unique_ptr<AuxLines> lines, int numBits, Columns columns);

    ~AuxComponent() override;

    //==============================================================================
    /** The hex field was edited: shows the value as formatAuxHex() gives it, then sets
        each of the N outputs to its bit of the value (N writes).
    */
    void applyHexText();

    /** An output switch was clicked: sets that output, then updates the hex field. */
    void outToggleClicked (int bit);

    /** Shows the output switches' value in the hex field. */
    void updateHexFromToggles();

    /** Sets the output switches to the session's outputs, then updates the hex field. */
    void showOutputs();

    /** Sets the input switches to the lines' last reading and shows it in hex. */
    void showInputs();

    //==============================================================================
    int getNumBits() const noexcept { return bitLabels.size(); }
    AuxBitLabel& getBitLabel (int bit) const { return *bitLabels[bit]; }
    AuxBitToggle& getInToggle (int bit) const { return *inToggles[bit]; }
    AuxBitToggle& getOutToggle (int bit) const { return *outToggles[bit]; }
    juce::Label& getInHexLabel() noexcept { return inHexLabel; }
    AuxOutHexEditor& getOutHexEditor() noexcept { return outHexEditor; }

    //==============================================================================
    /** @internal */
    void lookAndFeelChanged() override;
    /** @internal */
    void paint (juce::Graphics& g) override;
    /** @internal */
    void resized() override;

private:
    int getColumnX (int bit) const noexcept { return columns.firstX + columns.step * bit; }
    AuxBitToggle& getLeftmost (const juce::OwnedArray<AuxBitToggle>& toggles) const;
    AuxBitToggle& getRightmost (const juce::OwnedArray<AuxBitToggle>& toggles) const;

    std::unique_ptr<AuxLines> lines;
    const Columns columns;
    juce::OwnedArray<AuxBitLabel> bitLabels;
    juce::OwnedArray<AuxBitToggle> inToggles;
    juce::OwnedArray<AuxBitToggle> outToggles;
    juce::Label inHexLabel;
    AuxOutHexEditor outHexEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuxComponent)
};
