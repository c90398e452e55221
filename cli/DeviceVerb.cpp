/*
 * Implements the device command: clock source, a hidden calibration signal, WASAPI, and a hidden
 * group of I2C options that only collect their values. Verb::run applies the options in table
 * order, and during that pass storeI2CSetting fills the I2C fields. Afterwards runI2CTransaction
 * performs one read, or one write followed by a read-back, when both an address and a register
 * were set. Because the transaction runs after the framework has reported the options, it prints
 * its own outcome.
 */
#include "DeviceVerb.h"

#include "Identifiers.h"

#include <limits>

namespace velto::cli
{

namespace
{
    // Clock source codes passed to QVM_setDeviceIntParameter and read from
    // QVM_getDeviceIntParameter; clockName turns them into text.
    constexpr int clockInternal = 1;
    constexpr int clockUSB = 2;
    constexpr int clockCenterModule = 3;
    constexpr int clockOuterModule = 4;

    juce::String hex (int value)
    {
        // Gives lowercase digits without a prefix, so 171 gives ab.
        return juce::String::toHexString (value);
    }

    /** Hexadecimal digits of either case for a number the I2C exports take (0 to 0x7fffffff).
        Anything else would be read as another number (a value of eight digits from 8 on
        as a negative one, more digits as their low part) or, without digits, as 0.
    */
    juce::Result validateI2CHex (const juce::String& text)
    {
        // The failure text is replaced by one that names the typed text.
        if (Verb::validateHex (text, std::numeric_limits<int>::max(), true).failed())
            return juce::Result::fail ("Invalid hexadecimal value " + text);

        return juce::Result::ok();
    }

    /** The I2C transaction runs after the framework printed its outcome, so it prints its own failure. */
    juce::Result printedFailure (const juce::String& text)
    {
        Verb::printLine (text);
        return juce::Result::fail (text);
    }
} // namespace

DeviceVerb::DeviceVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments)
    : Verb (std::move (libraryToUse), {"device", "qvm", "unit", "i2c"}, "Device-level configuration", commandArguments, createOptions (*this), true)
{
}

Verb::OptionList DeviceVerb::createOptions (DeviceVerb& verb)
{
    const auto& ids = getIdentifiers();
    // One shared apply for all I2C options; each only records its value for runI2CTransaction.
    const auto storeI2C = [&verb] (const Option& o)
    { return verb.storeI2CSetting (o); };

    Option clock (ids.ClockSource, "Clock source", "Set the audio clock source", "=<internal|usb>", OptionType::Text, {"--clock", "--clock-source", "--audio-clock"});
    clock.validate = [&verb] (const juce::String& text)
    { return verb.validateClockName (text); };
    clock.query = [&verb] (const Option&)
    { return verb.queryClock(); };
    clock.apply = [&verb] (const Option& o)
    { return verb.applyClock (o); };

    Option calibration (ids.DeviceCalibrationSignal, "Device calibration signal", "Enable or disable device calibration signal", "[=<on|off>]", OptionType::Boolean, {"--cal", "--calibrate", "--calibration"});
    calibration.validate = validateBoolean;
    calibration.query = [&verb] (const Option&)
    { return verb.queryCalibration(); };
    calibration.apply = [&verb] (const Option& o)
    { return verb.applyCalibration (o); };
    calibration.hidden = true;

    Option select (ids.I2CModuleSelect, "I2C select", "Set I2C SDA selector", "=<0|1>", OptionType::Integer, {"--i2c-select", "--i2c-selector", "--module-select", "--module"});
    Option address (ids.I2CAddress, "I2C address", "Set I2C address", "=address", OptionType::Hex, {"--address"});
    Option register16 (ids.I2CRegister16, "I2C register address", "Set 16-bit I2C register address", "=address", OptionType::Hex, {"--register16"});
    Option reg (ids.I2CRegister, "I2C register address", "Set I2C register address", "=register", OptionType::Hex, {"--register"});
    Option addressSize (ids.I2CAddressLengthBytes, "I2C address size", "I2C register address size in bytes", "=bytes", OptionType::Integer, {"--address-size"});
    // Only 1 or 2 pass this check.
    addressSize.validate = [] (const juce::String& text)
    {
        const auto size = readInteger (text);
        return size == 1 || size == 2 ? juce::Result::ok() : juce::Result::fail ("Invalid I2C address size");
    };
    Option value (ids.I2CValue, "I2C write value", "Write I2C register value", "=value", OptionType::Hex, {"--value"});

    // Kept together so the loop below can give each one the same apply and hidden flag, and the
    // Hex ones validateI2CHex; the Integer ones keep their own checks, and select has none.
    OptionList i2cOptions{select, address, register16, reg, addressSize, value};

    for (auto& option : i2cOptions)
    {
        option.apply = storeI2C;
        option.hidden = true;

        if (option.type == OptionType::Hex)
            option.validate = validateI2CHex;
    }

    Option wasapi (ids.WASAPIEnabled, "WASAPI", "Enable or disable WASAPI", "=<on|off>", OptionType::Boolean, {"--wasapi", "--windows-audio"});
    wasapi.query = [&verb] (const Option&)
    { return verb.queryWASAPI(); };
    wasapi.apply = [&verb] (const Option& o)
    { return verb.applyWASAPI (o); };

    // The I2C group sits between calibration and WASAPI, which fixes the order these options run
    // in.
    OptionList options{clock, calibration};
    options.insert (options.end(), i2cOptions.begin(), i2cOptions.end());
    options.push_back (wasapi);
    return options;
}

//==============================================================================
juce::Result DeviceVerb::run()
{
    // The I2C transaction runs even when applying an option failed; the options' failure is
    // returned first, otherwise the transaction's result.
    const auto processed = Verb::run();
    const auto transferred = runI2CTransaction();
    return processed.failed() ? processed : transferred;
}

void DeviceVerb::getHelpText() const
{
    printLine ({});
    printLine ("For example, to set the QVM to internal audio clock:");
    printLine ({});
    printLine ("   veltocli device --clock=internal");
    printLine ({});
}

juce::Result DeviceVerb::setClock (Library& library, int clockCode)
{
    if (const auto code = library.QVM_setDeviceIntParameter (QVMParameter::ClockSource, clockCode); code != 0)
        return failureFor (code);

    printLine ("Set clock to " + clockName (library, clockCode));
    return juce::Result::ok();
}

// Code 4 is shown as TDM when QVM_hasTModule reports a module at index 1, otherwise as outer
// module; an unknown code is shown as unknown rather than failing.
juce::String DeviceVerb::clockName (Library& library, int clockCode)
{
    switch (clockCode)
    {
        case clockInternal:
            return "internal";
        case clockUSB:
            return "USB";
        case clockCenterModule:
            return "center module";
        case clockOuterModule:
            return library.QVM_hasTModule (1) != 0 ? "TDM" : "outer module";
        default:
            return "unknown";
    }
}

//==============================================================================
juce::Result DeviceVerb::validateClockName (const juce::String& text) const
{
    // StringArray::contains compares with case by default; applyClock then compares the lowercased
    // text.
    return clockNames.contains (text) ? juce::Result::ok() : juce::Result::fail ("Invalid clock type");
}

juce::Result DeviceVerb::queryClock()
{
    int clockCode = clockInternal;

    if (const auto code = getLibrary().QVM_getDeviceIntParameter (QVMParameter::ClockSource, &clockCode); code != 0)
        return failureFor (code);

    // The printed name comes from clockName, so an unknown code prints as "unknown clock".
    printLine ("Clock source is set to " + clockName (getLibrary(), clockCode) + " clock");
    return juce::Result::ok();
}

juce::Result DeviceVerb::applyClock (const Option& option)
{
    // The text is lowercased, so USB, Usb and usb all select the USB clock, and tdm selects the
    // outer module code.
    const auto name = option.valueText.toLowerCase();

    if (name == "usb")
        return setClock (getLibrary(), clockUSB);

    if (name == "tdm")
        return setClock (getLibrary(), clockOuterModule);

    if (name == "internal")
        return setClock (getLibrary(), clockInternal);

    // Reached when the name passed validation but matches none of the three names here.
    return juce::Result::fail ("Invalid clock type");
}

juce::Result DeviceVerb::queryCalibration()
{
    int value = 0;

    if (const auto code = getLibrary().QVM_getDeviceIntParameter (QVMParameter::DeviceCalibrationSignal, &value); code != 0)
        return failureFor (code);

    printLine (juce::String ("Calibration signal for device is ") + (value != 0 ? "enabled" : "disabled"));
    return juce::Result::ok();
}

juce::Result DeviceVerb::applyCalibration (const Option& option)
{
    // getIntValue gives the boolean as an int, which is sent to the device as it is and printed as
    // Enabled for any non-zero value.
    const auto on = option.getIntValue();

    if (const auto code = getLibrary().QVM_setDeviceIntParameter (QVMParameter::DeviceCalibrationSignal, on); code != 0)
        return failureFor (code);

    printLine (juce::String (on != 0 ? "Enabled" : "Disabled") + " calibration signal for device");
    return juce::Result::ok();
}

juce::Result DeviceVerb::queryWASAPI()
{
    // A negative result counts as enabled, as the library reports no error text for it.
    printLine (getLibrary().QVM_isWASAPIEnabled() != 0 ? "WASAPI is enabled" : "WASAPI is disabled");
    return juce::Result::ok();
}

juce::Result DeviceVerb::applyWASAPI (const Option& option)
{
    const auto on = option.getIntValue();

    // A non-zero code from the library becomes the failure text from failureFor.
    if (const auto code = getLibrary().QVM_setWASAPIEnabled (on); code != 0)
        return failureFor (code);

    printLine (on != 0 ? "Enabled WASAPI" : "Disabled WASAPI");
    return juce::Result::ok();
}

//==============================================================================
juce::Result DeviceVerb::storeI2CSetting (const Option& option)
{
    const auto& ids = getIdentifiers();

    // Since options run in table order, --address-size overrides the size of 2 set by
    // --register16, and --register overrides the register from --register16.
    if (option.identifier == ids.I2CModuleSelect)
        i2cModuleSelect = readInteger (option.valueText);
    else if (option.identifier == ids.I2CAddress)
        i2cAddress = readHex (option.valueText);
    else if (option.identifier == ids.I2CRegister)
        i2cRegister = readHex (option.valueText);
    else if (option.identifier == ids.I2CRegister16)
    {
        i2cRegister = readHex (option.valueText);
        i2cAddressSize = 2;
    }
    else if (option.identifier == ids.I2CAddressLengthBytes)
        i2cAddressSize = readInteger (option.valueText);
    else if (option.identifier == ids.I2CValue)
    {
        // Only the low byte is sent, so 0x1ff is stored as 0xff.
        i2cValue = (uint8_t) (readHex (option.valueText) & 0xff);
        // A separate flag is needed because 0 is a valid value to write.
        i2cValueGiven = true;
    }

    return juce::Result::ok();
}

juce::Result DeviceVerb::runI2CTransaction()
{
    // Both address and register must be non-negative; otherwise there is no transaction and
    // nothing is printed.
    if (i2cAddress < 0 || i2cRegister < 0)
        return juce::Result::ok();

    auto& api = getLibrary();

    if (!i2cValueGiven)
    {
        // Without --value the transaction is a read into i2cValue, and any non-zero return counts
        // as failure.
        if (api.ZTQ_readI2C (i2cModuleSelect, i2cAddress, i2cRegister, i2cAddressSize, &i2cValue) != 0)
            return printedFailure ("I2C read failed");

        printLine ("I2C read module:" + juce::String (i2cModuleSelect) + " address:" + hex (i2cAddress)
                   + " register:" + hex (i2cRegister) + " value:" + hex (i2cValue));
        return juce::Result::ok();
    }

    // A write sends the byte held in i2cValue through a pointer.
    if (api.ZTQ_writeI2C (i2cModuleSelect, i2cAddress, i2cRegister, i2cAddressSize, &i2cValue) != 0)
        return printedFailure ("I2C write failed");

    printLine ("I2C write module:" + juce::String (i2cModuleSelect) + " address: " + hex (i2cAddress)
               + " command: " + hex (i2cRegister) + " value:" + hex (i2cValue));

    // Read back from the same module that was written, or the check proves nothing.
    uint8_t readBack = 0;

    // The read-back is printed for comparison; the result does not depend on it matching the
    // written value.
    if (api.ZTQ_readI2C (i2cModuleSelect, i2cAddress, i2cRegister, i2cAddressSize, &readBack) != 0)
        return printedFailure ("I2C verify failed");

    printLine ("I2C verify: " + hex (readBack));
    return juce::Result::ok();
}

} // namespace velto::cli
