/*
 * Builds unit profiles from text of the form name:key=value:key=value. A fixed table pairs each
 * profile name with a description and a function that edits a fresh UnitProfile. profile() starts
 * from the defaults, adds a microphone TEDS image on input 0, applies the named function, drops
 * the TEDS when slot 0 holds no analog module, and then applies each option in order. Bad names,
 * letters, numbers or options throw EmulatorError with a message naming the accepted values.
 */
#include "EmulatorControl.h"
#include "TEDSImageWriter.h"

#include <cstdlib>

namespace velto::emu
{

namespace
{
    struct NamedProfile
    {
        const char* name;
        const char* description;
        void (*apply) (UnitProfile&);
    };

    // Sets both the configured and the actual module types, so a profile that needs them to differ
    // must set actualModuleTypes afterwards.
    void setSlots (UnitProfile& p, uint8_t slot0, uint8_t slot1)
    {
        p.moduleTypes = {slot0, slot1};
        p.actualModuleTypes = {slot0, slot1};
    }

    // Plain constant data with nothing to destroy at exit: the driver's watcher thread may
    // still read the table (building a default unit) while a process ends.
    const NamedProfile namedProfiles[]{
        {"default", "QVM unit, analog + combination module, microphone TEDS on input 1 (channel 0), firmware 0x5038", [] (UnitProfile&) {}},
        {"mic", "QVM unit, analog + microphone module", [] (UnitProfile& p)
         { setSlots (p, moduleAnalog, moduleMicrophone); }},
        {"line", "QVM unit, line + analog module", [] (UnitProfile& p)
         { setSlots (p, moduleLine, moduleAnalog); }},
        {"speaker", "QVM unit, speaker + analog module", [] (UnitProfile& p)
         { setSlots (p, moduleSpeaker, moduleAnalog); }},
        {"headphone", "QVM unit, analog + headphone module", [] (UnitProfile& p)
         { setSlots (p, moduleAnalog, moduleHeadphone); }},
        {"tdm", "QVM unit, TDM (type 6) + analog module", [] (UnitProfile& p)
         { setSlots (p, moduleTdm, moduleAnalog); }},
        {"bluetooth", "QVM unit, analog + Bluetooth module", [] (UnitProfile& p)
         { setSlots (p, moduleAnalog, moduleBluetooth); }},
        {"empty-slot", "QVM unit, analog module and an empty slot 1", [] (UnitProfile& p)
         { setSlots (p, moduleAnalog, moduleNone); }},
        {"ztq", "ZTQ unit (product id 176), ZTQ analog + ZTQ digital module, firmware 0x6805", [] (UnitProfile& p)
         {
             p.productId = ztqProductId;
             p.firmwareVersion = 0x6805;
             setSlots (p, moduleZtqAnalog, moduleZtqDigital);
         }},
        {"fw-below-112", "QVM unit with firmware 100 (module status byte, no calibration block), analog module only", [] (UnitProfile& p)
         { p.firmwareVersion = 100; setSlots (p, moduleAnalog, moduleNone); }},
        {"fw-below-3000", "QVM unit with firmware 0x2037 (family below 0x3000)", [] (UnitProfile& p)
         { p.firmwareVersion = 0x2037; }},
        {"fw-below-4820", "QVM unit with firmware 0x4037 (no actual module types, no mean-square meters)", [] (UnitProfile& p)
         { p.firmwareVersion = 0x4037; }},
        {"fw-6000", "QVM unit with firmware 0x6010 (at or above 0x6000)", [] (UnitProfile& p)
         { p.firmwareVersion = 0x6010; }},
        {"locked", "locked QVM unit (firmware 0x4836: bit 0x800 set, older than 0x4838)", [] (UnitProfile& p)
         { p.firmwareVersion = 0x4836; }},
        {"usb-mode", "QVM unit in USB mode 1 (enumerated, not served)", [] (UnitProfile& p)
         { p.usbMode = 1; }},
    };

    // Letters are case-sensitive, so 'A' throws.
    uint8_t moduleFromLetter (char letter)
    {
        switch (letter)
        {
            case 'a':
                return moduleAnalog;
            case 's':
                return moduleSpeaker;
            case 'm':
                return moduleMicrophone;
            case 'l':
                return moduleLine;
            case 't':
                return moduleTdm;
            case 'c':
                return moduleCombination;
            case 'h':
                return moduleHeadphone;
            case 'b':
                return moduleBluetooth;
            case 'z':
                return moduleZtqAnalog;
            case 'd':
                return moduleZtqDigital;
            case '-':
                return moduleNone;
            default:
                throw EmulatorError (std::string ("unknown module letter '") + letter + "' (use a s m l t c h b z d or -)");
        }
    }

    // The whole text must be a number: an empty value or any trailing character, as in "12k",
    // throws, and so does a value above 32 bits where unsigned long is wider. Base 0 lets strtoul
    // take 0x for hex and a leading 0 for octal.
    uint32_t parseNumber (const std::string& key, const std::string& value, int base)
    {
        char* end = nullptr;
        const auto number = std::strtoul (value.c_str(), &end, base);

        if (value.empty() || *end != 0 || number > 0xffffffffUL)
            throw EmulatorError ("bad value \"" + value + "\" for option " + key);

        return static_cast<uint32_t> (number);
    }

    void applyOption (UnitProfile& p, const std::string& option)
    {
        // Splits at the first '=', so a value may itself contain '='; an option with no '='
        // throws.
        const auto equals = option.find ('=');

        if (equals == std::string::npos)
            throw EmulatorError ("option \"" + option + "\" needs key=value");

        const auto key = option.substr (0, equals), value = option.substr (equals + 1);

        // fw is always hexadecimal, with or without a leading 0x, so fw=5038 and fw=0x5038 both
        // give 0x5038. mode and teds are decimal, and pid and serial follow strtoul's base-0
        // rules. name keeps at most 16 characters and cuts longer ones rather than rejecting them.
        // teds=N puts a microphone image on input channel N, replacing any image already there.
        if (key == "fw")
            p.firmwareVersion = parseNumber (key, value.rfind ("0x", 0) == 0 ? value.substr (2) : value, 16);
        else if (key == "mode")
            p.usbMode = parseNumber (key, value, 10);
        else if (key == "pid")
            p.productId = static_cast<uint16_t> (parseNumber (key, value, 0));
        else if (key == "serial")
            p.serialNumber = parseNumber (key, value, 0);
        else if (key == "name")
            p.storedName = value.substr (0, 16);
        else if (key == "teds")
            p.tedsImages[static_cast<int> (parseNumber (key, value, 10))] = makeMicrophoneTEDSImage();
        else if (key == "slots")
        {
            // Example: slots=a- gives an analog module in slot 0 and an empty slot 1.
            if (value.size() != 2)
                throw EmulatorError ("slots needs two letters, e.g. slots=ac");

            setSlots (p, moduleFromLetter (value[0]), moduleFromLetter (value[1]));
        }
        else if (key == "actual")
        {
            // The type codes the unit reports as the slots' actual modules (a TDM module
            // can report 11 where its slot says 6); slots= sets both kinds, so this goes after it.
            const auto comma = value.find (',');

            if (comma == std::string::npos)
                throw EmulatorError ("actual needs two type codes, e.g. actual=11,1");

            // Type codes are decimal and must fit a byte; actual=11,1 reports 11 for slot 0 and 1
            // for slot 1 and leaves moduleTypes as they are.
            const auto code = [&key] (const std::string& text)
            {
                const auto number = parseNumber (key, text, 10);

                if (number > 255)
                    throw EmulatorError ("bad value \"" + text + "\" for option " + key);

                return static_cast<uint8_t> (number);
            };
            p.actualModuleTypes = {code (value.substr (0, comma)), code (value.substr (comma + 1))};
        }
        else
            throw EmulatorError ("unknown profile option \"" + key + "\" (fw, mode, pid, serial, name, teds, slots, actual)");
    }
} // namespace

// Pairs of name and description, in table order.
std::vector<std::pair<std::string, std::string>> profileDescriptions()
{
    std::vector<std::pair<std::string, std::string>> list;

    for (const auto& named : namedProfiles)
        list.emplace_back (named.name, named.description);

    return list;
}

// The name ends at the first colon; with no colon the whole text is the name and no options run.
UnitProfile profile (const std::string& text)
{
    const auto colon = text.find (':');
    const auto name = text.substr (0, colon);

    for (const auto& named : namedProfiles)
    {
        if (name != named.name)
            continue;

        UnitProfile p;
        p.name = named.name;
        p.tedsImages[0] = makeMicrophoneTEDSImage();
        // The named function runs after the TEDS image is added, so the slot check below sees its
        // slots. Options run after that check, so teds= can place an image on any slot, and a
        // later slots= leaves the images as they were.
        named.apply (p);

        // The microphone sits on an analog input; other modules' first input carries none.
        if (p.moduleTypes[0] != moduleAnalog && p.moduleTypes[0] != moduleZtqAnalog)
            p.tedsImages.clear();

        // Example: for "mic:fw=0x4037:serial=12" the colon is at 3. The first pass finds the next
        // colon at 13 and applies the 9 characters "fw=0x4037"; the second finds none and applies
        // the rest, "serial=12". A trailing colon yields an empty option, which throws.
        for (auto start = colon; start != std::string::npos;)
        {
            const auto next = text.find (':', start + 1);
            applyOption (p, text.substr (start + 1, next == std::string::npos ? std::string::npos : next - start - 1));
            start = next;
        }

        return p;
    }

    throw EmulatorError ("unknown unit profile \"" + name + "\"");
}

} // namespace velto::emu
