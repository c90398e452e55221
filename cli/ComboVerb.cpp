/*
 * Builds the option table of the c command for a combination I/O module and carries out the
 * options that need more than a plain parameter write: choosing the slot, mapping a requested
 * current maximum onto a measurement range, and setting the over-current threshold. Plain options
 * hand a parameter id to the base verb's showOption or applyOption, and the rest call private
 * methods through lambdas that hold a reference to the verb. The range option's value, either
 * typed or read from the module as its default, is kept in milliamperes, and applyThreshold later
 * reads it as the ceiling for the threshold.
 */
#include "ComboVerb.h"

#include "Identifiers.h"

#include "session/ModuleSettingChecks.h"

#include <climits>
#include <cmath>

namespace velto::cli
{

namespace
{
    using Checks = velto::session::ModuleSettingChecks;

    /** Milliamperes as typed, in whole microamperes (halves to even, as the unit's tools round). */
    int toMicroamps (double milliamps)
    {
        // nearbyint rounds in the current rounding mode, so 12.3456 mA gives 12345.6 and then
        // 12346.
        const auto micro = std::nearbyint (milliamps * 1000.0);
        // A NaN input maps to 0, and anything beyond the int range is clamped before the cast, so
        // 1e12 mA becomes INT32_MAX.
        return (int) juce::jlimit<double> (INT32_MIN, INT32_MAX, std::isnan (micro) ? 0.0 : micro);
    }

    // Accepts a request from the first entry of currentRangeMaxima up to
    // largestRequestedMicroamps, both in microamperes; shownValue only fills the failure text, so
    // each caller words it in its own unit.
    juce::Result checkRequestedMaximum (const juce::String& text, const juce::String& shownValue)
    {
        const auto micro = toMicroamps (text.getDoubleValue());

        if (micro >= Checks::currentRangeMaxima.front() && micro <= Checks::largestRequestedMicroamps)
            return juce::Result::ok();

        return juce::Result::fail ("DC current measurement max value out of range: " + shownValue);
    }
} // namespace

// The options are built from this verb in the base-class argument list, and their lambdas keep a
// reference to it, so they can only be used while this verb lives.
ComboVerb::ComboVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments)
    : ParametricModuleVerb (std::move (libraryToUse), {"combo", "qvm-c", "c", "QVM-C", "C"}, "Configure an QVM-C module", commandArguments, createOptions (*this))
{
}

Verb::OptionList ComboVerb::createOptions (ComboVerb& verb)
{
    const auto& ids = getIdentifiers();

    // The slot option heads the table; every other option reaches the module through the slot it
    // settles.
    Option slot (ids.ModuleSlot, "slot", "Select the audio module slot (1 or 2)", "=<1|2>", OptionType::Integer, {"--slot", "--module-slot", "--module"});
    slot.setDefault = [&verb] (Option& o)
    { return verb.selectDefaultSlot (o); };
    slot.validate = [&verb] (const juce::String& text)
    { return verb.validateSlot (text); };

    Option auxOut (ids.AUX_OUTPUT, "AUX out", "Set the aux out GPIO pin states; value is in hexadecimal", "[=<AUX out hexadecimal>]", OptionType::Hex, {"--aux-out"});
    auxOut.validate = [] (const juce::String& text)
    { return validateHex (text, 255); };
    auxOut.query = [&verb] (const Option& o)
    { return verb.showOption (QVMParameter::AUX_OUTPUT, o); };
    auxOut.apply = [&verb] (const Option& o)
    { return verb.applyOption (QVMParameter::AUX_OUTPUT, o); };

    // Read-only: it has no apply, and expectNoValue rejects any value given with --aux-in.
    Option auxIn (ids.AUX_INPUT, "AUX in", "Print the aux in GPIO pin states; value is in hexadecimal", {}, OptionType::Hex, {"--aux-in"});
    auxIn.validate = expectNoValue;
    auxIn.query = [&verb] (const Option& o)
    { return verb.showOption (QVMParameter::AUX_INPUT, o); };

    Option millivolts (ids.TARGET_MILLIVOLTS, "variable DC power output voltage", "Set the variable DC power supply voltage in millivolts", "[=<millivolts>]", OptionType::Integer, {"--variable-dc-mv"});
    millivolts.validate = [] (const juce::String& text)
    { return Checks::checkMillivolts (readInteger (text)); };
    millivolts.query = [&verb] (const Option& o)
    { return verb.showOption (QVMParameter::TARGET_MILLIVOLTS, o); };
    millivolts.apply = [&verb] (const Option& o)
    { return verb.applyOption (QVMParameter::TARGET_MILLIVOLTS, o); };
    millivolts.format = [] (const Option&, const juce::var& value)
    { return value.toString() + " mV"; };

    // Typed in milliamperes but held on the module as a range index: query shows that index
    // through format, and applyRange picks the index from the typed maximum.
    Option range (ids.DC_CURRENT_MAX_MILLIAMPS, "DC current measurement maximum amperes", "Set DC current measurement range ", "[=<milliamps>]", OptionType::Double, {"--dc-current-measurement-max", "--dc-current-measurement-maximum", "--dc-current-measurement-max-ma"});
    range.setDefault = [&verb] (Option& o)
    { return verb.storeRangeMaximum (o); };
    // formatCurrent takes amperes, so the typed milliamperes are divided by 1000 for the message
    // only; the check itself works in microamperes.
    range.validate = [] (const juce::String& text)
    { return checkRequestedMaximum (text, Checks::formatCurrent (text.getDoubleValue() / 1000.0)); };
    range.query = [&verb] (const Option& o)
    { return verb.showOption (QVMParameter::DC_CURRENT_RANGE, o); };
    range.apply = [&verb] (const Option& o)
    { return verb.applyRange (o); };
    range.format = [] (const Option&, const juce::var& value)
    { return Checks::currentRangeName ((int) value); };

    Option fiveVolts (ids.DC5V_POWER_ENABLED, "5 VDC power", "Enable or disable the 5 VDC power supply", "[=<on|off>]", OptionType::Boolean, {"--5vdc"});
    fiveVolts.validate = validateBoolean;
    fiveVolts.query = [&verb] (const Option& o)
    { return verb.showOption (QVMParameter::DC5V_POWER_ENABLED, o); };
    fiveVolts.apply = [&verb] (const Option& o)
    { return verb.applyOption (QVMParameter::DC5V_POWER_ENABLED, o); };

    Option variable (ids.VARIABLE_DC_POWER_ENABLED, "variable DC power", "Enable or disable the variable DC power supply", "[=<on|off>]", OptionType::Boolean, {"--variable-dc"});
    variable.validate = validateBoolean;
    variable.query = [&verb] (const Option& o)
    { return verb.showOption (QVMParameter::VARIABLE_DC_POWER_ENABLED, o); };
    variable.apply = [&verb] (const Option& o)
    { return verb.applyOption (QVMParameter::VARIABLE_DC_POWER_ENABLED, o); };

    // The threshold goes through the same ceiling check as the range request, and applyThreshold
    // then checks it again against the range maximum in effect.
    Option threshold (ids.OVER_CURRENT_THRESHOLD_MILLIAMPS, "overcurrent threshold", "Set the overcurrent threshold in milliamps", "[=<milliamps>]", OptionType::Double, {"--overcurrent-threshold"});
    threshold.validate = [] (const juce::String& text)
    { return checkRequestedMaximum (text, juce::String (text.getDoubleValue()) + " mA"); };
    // A custom query is needed because the module keeps the threshold in amperes as a double
    // parameter.
    threshold.query = [&verb] (const Option&)
    { return verb.queryThreshold(); };
    threshold.apply = [&verb] (const Option& o)
    { return verb.applyThreshold (o); };

    // applyThreshold relies on range coming before threshold here, so that the range option's
    // value is the new maximum when the threshold is checked.
    return {slot, auxOut, auxIn, millivolts, range, fiveVolts, variable, threshold};
}

void ComboVerb::getHelpText() const
{
    printLine ({});
    printLine ("The slot parameter may be omitted; the app will automatically detect the QVM-C module.");
}

// slotCode is turned into a library slot index by slotIndex; any non-zero answer from
// QVM_hasComboModule counts as present.
juce::Result ComboVerb::findModule (int slotCode)
{
    if (getLibrary().QVM_hasComboModule (slotIndex (slotCode)) != 0)
        return juce::Result::ok();

    return juce::Result::fail ("QVM-C module not found for " + slotName (slotCode));
}

//==============================================================================
juce::Result ComboVerb::selectDefaultSlot (Option& option)
{
    // Slot 2 first, so with two combination modules the second one is used.
    for (int index : {1, 0})
    {
        // option.value is the 1-based slot number: with a QVM-C only at index 0 the loop sets 1,
        // and with one at index 1 it sets 2 without looking at index 0.
        if (getLibrary().QVM_hasComboModule (index) != 0)
        {
            option.value = index + 1;
            return juce::Result::ok();
        }
    }

    // Failing here means no slot was given and neither slot holds a QVM-C.
    return juce::Result::fail ("QVM-C module not found");
}

juce::Result ComboVerb::validateSlot (const juce::String& text)
{
    // A typed slot is accepted only when it holds a QVM-C, so a wrong slot fails before any option
    // touches the module.
    return findModule (parseSlot (text));
}

juce::Result ComboVerb::storeRangeMaximum (Option& option)
{
    int range = 0;

    // Reads the range index the module holds now, so that without a typed maximum the threshold is
    // checked against the current range; a failed read fails the default, and a negative index is
    // treated as 0.
    if (const auto code = getLibrary().QVM_getModuleIntParameter (getSlotIndex(), QVMParameter::DC_CURRENT_RANGE, &range); code != 0)
        return failureFor (code);

    // Kept in milliamperes, like a typed maximum; only the threshold check reads it.
    option.value = Checks::getRangeMaximumAmperes (juce::jmax (range, 0)) * 1000.0;
    return juce::Result::ok();
}

juce::Result ComboVerb::applyRange (const Option& option)
{
    // Example: 150 mA becomes 150000 µA, and the first entry of currentRangeMaxima, in table
    // order, that is at least 150000 is chosen.
    const auto micro = toMicroamps ((double) option.value);
    const auto& maxima = Checks::currentRangeMaxima;
    const auto chosen = std::find_if (maxima.begin(), maxima.end(), [micro] (int maximum)
                                      { return maximum >= micro; });

    // No entry is large enough, meaning the request exceeds every range maximum.
    if (chosen == maxima.end())
        return juce::Result::fail ("DC current measurement max value out of range: " + option.value.toString() + " mA");

    const auto slot = getSlot();
    // The value written is the entry's position in currentRangeMaxima, not its microampere figure.
    const auto index = (int) std::distance (maxima.begin(), chosen);

    if (const auto code = getLibrary().QVM_setModuleIntParameter (slotIndex (slot), QVMParameter::DC_CURRENT_RANGE, index); code != 0)
        return failureFor (code);

    // The chosen maximum is reported rather than the typed one, converted from microamperes to
    // amperes.
    printLine ("Set " + slotName (slot) + " DC current measurement max to " + Checks::formatCurrent (*chosen * 0.000001));
    return juce::Result::ok();
}

juce::Result ComboVerb::queryThreshold()
{
    const auto slot = getSlot();
    double amperes = 0.0;

    // The threshold is read in amperes, the same unit applyThreshold writes, and printed through
    // formatCurrent.
    if (const auto code = getLibrary().QVM_getModuleDoubleParameter (slotIndex (slot), QVMParameter::OVER_CURRENT_THRESHOLD_AMPERES, &amperes); code != 0)
        return failureFor (code);

    printLine ("Overcurrent threshold for " + slotName (slot) + " is " + Checks::formatCurrent (amperes));
    return juce::Result::ok();
}

juce::Result ComboVerb::applyThreshold (const Option& option)
{
    // The option holds milliamperes and the library takes amperes, so 250 mA becomes 0.25.
    const auto amperes = (double) option.value * 0.001;
    const auto maximumValue = getOptionValue (getIdentifiers().DC_CURRENT_MAX_MILLIAMPS);
    // The typed or defaulted range maximum, in amperes; with no value at all the ceiling is 0, so
    // any positive threshold goes to checkThreshold instead of the module.
    const auto maximum = (maximumValue.isVoid() ? 0.0 : (double) maximumValue) * 0.001;

    // Example: a maximum of 150 mA and a threshold of 200 mA give 0.2 > 0.15, so the result of
    // checkThreshold is returned and nothing is written.
    if (amperes > maximum)
        return Checks::checkThreshold (amperes, maximum);

    const auto slot = getSlot();

    if (const auto code = getLibrary().QVM_setModuleDoubleParameter (slotIndex (slot), QVMParameter::OVER_CURRENT_THRESHOLD_AMPERES, amperes); code != 0)
        return failureFor (code);

    printLine ("Set " + slotName (slot) + " overcurrent threshold to " + Checks::formatCurrent (amperes));
    return juce::Result::ok();
}

} // namespace velto::cli
