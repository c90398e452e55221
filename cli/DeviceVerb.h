#pragma once

#include "Verb.h"

namespace velto::cli
{

/** The device command: clock source, device calibration signal and WASAPI of the
    whole unit, and raw access to one register of an I2C device on the unit.

    Its run first does the ordinary option processing, then the I2C transaction
    that the I2C options describe (a read, or a write followed by a verifying read).
*/
class DeviceVerb : public Verb
{
public:
    DeviceVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments);

    /** The option processing, then the I2C transaction (also when the processing failed). */
    juce::Result run() override;

    void getHelpText() const override;

    /** Sets the unit's clock source (1 internal, 2 USB, 3 and 4 the module clocks)
        and prints "Set clock to <name>". Also used when a session file is loaded.
    */
    static juce::Result setClock (Library& library, int clockCode);

    /** The display name of a clock code; code 4 is "TDM" only with a TDM module in slot 2. */
    static juce::String clockName (Library& library, int clockCode);

private:
    static OptionList createOptions (DeviceVerb& verb);

    juce::Result validateClockName (const juce::String& text) const;
    juce::Result queryClock();
    juce::Result applyClock (const Option& option);
    juce::Result queryCalibration();
    juce::Result applyCalibration (const Option& option);
    juce::Result queryWASAPI();
    juce::Result applyWASAPI (const Option& option);
    juce::Result storeI2CSetting (const Option& option);
    juce::Result runI2CTransaction();

    juce::StringArray clockNames{"internal", "usb", "tdm"};
    int32_t i2cModuleSelect = -1;
    int32_t i2cAddress = -1;
    int32_t i2cRegister = -1;
    int32_t i2cAddressSize = 1;
    uint8_t i2cValue = 0;
    bool i2cValueGiven = false;
};

} // namespace velto::cli
