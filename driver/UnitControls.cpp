/*
 * Answers the control requests of one emulated unit. answerControl first consumes any injected
 * fault that matches the request. It then accepts only current-value requests and hands an
 * Exchange to the unit, module or Ztq handler, chosen by entity. Handlers validate through
 * Exchange::check and keep written values in unit.controls under controlKey, falling back to
 * defaults. Register values live in unit.controls as well, while flash contents go through the
 * StateStore, so the flash paths must run inside a transaction's change. crc32Words serves both
 * calibration blocks and the check of a module firmware image on restart.
 */
#include "UnitControls.h"
#include "DriverApi.h"
#include "ModuleTable.h"
#include "StateStore.h"

#include <algorithm>
#include <cmath>

namespace velto::emu
{

namespace
{
    // Bit flags tested with & in check: readWrite is readOnly | writeOnly.
    enum Access
    {
        readOnly = 1,
        writeOnly = 2,
        readWrite = 3
    };

    // Levels, as fractions of full scale, that meterLevel returns when the unit holds no level for
    // a channel.
    constexpr double defaultInputLevel = 0.2, defaultOutputLevel = 0.1;

    // Least significant byte first, keeping only size bytes; for example 0x1234 with size 2 gives
    // {0x34, 0x12}.
    Bytes littleEndian (uint64_t value, size_t size)
    {
        Bytes bytes (size);

        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t (value >> (8 * i));

        return bytes;
    }

    // Reads at most 4 bytes, so a size of 3 yields a 24-bit value; the caller must provide size
    // readable bytes.
    uint32_t readLittleEndian (const uint8_t* data, size_t size)
    {
        uint32_t value = 0;

        for (size_t i = 0; i < size && i < 4; ++i)
            value |= uint32_t (data[i]) << (8 * i);

        return value;
    }

    /** The request being answered, with the unit and state it acts on. */
    struct Exchange
    {
        StateStore& store;
        EmulatorState& state;
        UnitState& unit;
        const ControlRequest& request;
        Bytes& reply;
        // Set by any handler that alters the unit or state; nothing here ever resets it to false.
        bool& changed;

        int inputs() const { return countInputs (unit.moduleTypes); }
        int outputs() const { return countOutputs (unit.moduleTypes); }
        uint32_t key() const { return controlKey (request.entity, request.selector, request.channel); }
        // Copies request.length bytes; answerControl has already refused a set with null data and
        // a positive length.
        Bytes written() const { return Bytes (request.data, request.data + request.length); }

        /** Checks direction, channel and length in that order. */
        uint32_t check (int access, bool channelValid, uint32_t length) const
        {
            // A set on a control without the write bit stalls as read-only before channel or
            // length is looked at.
            if (request.isSet && (access & writeOnly) == 0)
                return statusStallReadOnly;

            if (!request.isSet && (access & readOnly) == 0)
                return statusStallWriteOnly;

            if (!channelValid)
                return statusStallChannel;

            // The length must match exactly; for example a 1-byte control asked with length 2
            // stalls on length.
            return request.length == length ? statusOk : statusStallLength;
        }

        /** A control that keeps what was written and reads it back. */
        uint32_t plain (int access, bool channelValid, const Bytes& initial)
        {
            // The size of initial is both the required length and the size of the default reply.
            if (const auto status = check (access, channelValid, uint32_t (initial.size())); status != statusOk)
                return status;

            if (request.isSet)
                keep (written());
            else
                reply = stored (initial);

            return statusOk;
        }

        Bytes stored (const Bytes& initial) const
        {
            // A stored value counts only when its size matches initial, so a value of another
            // length reads as the default.
            const auto found = unit.controls.find (key());
            return found != unit.controls.end() && found->second.size() == initial.size() ? found->second : initial;
        }

        void keep (const Bytes& bytes)
        {
            auto& value = unit.controls[key()];

            // changed flips only when the bytes differ, so writing the same value again leaves the
            // flag as it was.
            if (value != bytes)
            {
                value = bytes;
                changed = true;
            }
        }
    };

    //==============================================================================
    std::vector<uint8_t> clockSources (const UnitState& unit)
    {
        // Id 1 is always offered, 2 on a non-Ztq family of 0x3000 or above, and 5 on a Ztq. A TDM
        // module adds 3 for slot 0 or 4 for slot 1. For example a non-Ztq 0x3000 unit with TDM in
        // slot 1 gives {1, 2, 4}.
        std::vector<uint8_t> ids{1};

        if (unit.family() >= 0x3000 && !unit.isZtq())
            ids.push_back (2);

        if (unit.isZtq())
            ids.push_back (5);

        for (int slot = 0; slot < 2; ++slot)
            if (isTdmType (unit.moduleTypes[size_t (slot)]))
                ids.push_back (uint8_t (3 + slot));

        return ids;
    }

    double meterLevel (const UnitState& unit, bool input, int channel)
    {
        // The key sets 0x100 for an input and keeps the channel in the low bits; input 3 is 0x103
        // and output 3 is 0x003.
        const auto found = unit.meterLevels.find ((input ? 0x100u : 0u) | uint32_t (channel));
        return found != unit.meterLevels.end() ? found->second : (input ? defaultInputLevel : defaultOutputLevel);
    }

    /** Meters swing between 60 % and 100 % of their level, each channel in its own phase. */
    double meterValue (const EmulatorState& state, const UnitState& unit, bool input, int channel)
    {
        auto level = std::clamp (meterLevel (unit, input, channel), 0.0, 1.0);

        if (state.metersMove)
        {
            // Seconds within the current hour. |sin| of pi/2 per second repeats every 2 seconds,
            // shifted by 0.7 per channel and 0.3 for inputs. A level of 0.2 then swings between
            // 0.12 and 0.2.
            const auto seconds = double (StateStore::nowMs() % 3600000) / 1000.0;
            level *= 0.6 + 0.4 * std::fabs (std::sin (3.14159265358979 * 0.5 * seconds + channel * 0.7 + (input ? 0.3 : 0.0)));
        }

        return level;
    }

    /** The mean-square word of a sine whose peak is the level (a fraction of full scale):
        its mean square, level^2 / 2, in units where full scale squared is 2^63. A full-scale
        sine gives 2^62, and the square root of word / 2^63 is the sine's RMS level,
        peak / sqrt 2.
    */
    uint64_t meanSquareWord (double level)
    {
        // ldexp multiplies by 2^63; a level of 0.2 gives 0.02 x 2^63, and 1.0 gives 2^62.
        return uint64_t (std::ldexp (level * level / 2.0, 63));
    }

    uint32_t answerMeters (Exchange& x, bool input, bool meanSquare)
    {
        const int count = input ? x.inputs() : x.outputs();
        const uint32_t width = meanSquare ? 8 : 4;

        // The firmware gate for mean-square meters comes before direction, channel and length are
        // checked.
        if (meanSquare && x.unit.firmwareVersion < 0x4820)
            return statusStallFirmware;

        // One word per channel on channel 0 only; for example 4 inputs asked for mean squares need
        // a length of 32.
        if (const auto status = x.check (readOnly, x.request.channel == 0, width * uint32_t (count)); status != statusOk)
            return status;

        x.reply.clear();

        for (int channel = 0; channel < count; ++channel)
        {
            const auto level = meterValue (x.state, x.unit, input, channel);
            // Peak meters scale to 2147483647 for full scale, so a level of 0.2 reads 429496729.
            const auto value = meanSquare ? meanSquareWord (level) : uint64_t (level * 2147483647.0);
            const auto bytes = littleEndian (value, width);
            x.reply.insert (x.reply.end(), bytes.begin(), bytes.end());
        }

        return statusOk;
    }

    uint32_t answerUnitControl (Exchange& x)
    {
        const auto& r = x.request;
        auto& unit = x.unit;
        const bool channelZero = r.channel == 0;
        const bool inputChannel = r.channel < x.inputs();

        switch (r.selector)
        {
            // Selectors 130 to 132 are plain per-channel controls: 130 and 131 are per input, and
            // 132 is per output with default 255.
            case 130:
                return x.plain (readWrite, inputChannel, {1});
            case 131:
                return x.plain (readWrite, inputChannel, {0});
            case 132:
                return x.plain (readWrite, r.channel < x.outputs(), {255});

            case 133:
            {
                // A stored TEDS image is returned only when it has exactly 128 bytes; otherwise
                // the reply is all 0xFF, the image of an input without TEDS memory.
                if (const auto status = x.check (readOnly, inputChannel, 128); status != statusOk)
                    return status;

                const auto found = unit.tedsImages.find (r.channel);
                x.reply = found != unit.tedsImages.end() && found->second.size() == 128 ? found->second : Bytes (128, 0xff);
                return statusOk;
            }

            case 129:
            case 138:
            case 145:
            {
                if (r.selector == 145 && unit.firmwareVersion < 0x4820)
                    return statusStallFirmware;

                if (const auto status = x.check (readOnly, channelZero, 1); status != statusOk)
                    return status;

                const auto& types = r.selector == 145 ? unit.actualTypes : unit.moduleTypes;

                // Selector 129 sets bit 1 for an empty slot 0 and bit 0 for an empty slot 1, so
                // only slot 1 empty gives 1. Selectors 138 and 145 pack slot 0's type in the low
                // nibble and slot 1's in the high nibble; 145 reads actualTypes instead.
                if (r.selector == 129)
                    x.reply = {uint8_t ((isEmptyType (unit.moduleTypes[0]) ? 2 : 0) | (isEmptyType (unit.moduleTypes[1]) ? 1 : 0))};
                else
                    x.reply = {uint8_t ((types[0] & 15) | ((types[1] & 15) << 4))};

                return statusOk;
            }

            case 139:
            {
                if (unit.family() < 0x3000)
                    return statusStallFirmware;

                // Only a set of length 1 has its value checked, and an unlisted id stalls on value
                // only on channel 0. For example a non-Ztq 0x3000 unit without TDM offers {1, 2},
                // so writing 3 stalls. Other channels or lengths reach plain, which stalls them on
                // channel or length.
                if (r.isSet && r.length == 1)
                {
                    const auto ids = clockSources (unit);

                    if (std::find (ids.begin(), ids.end(), r.data[0]) == ids.end() && channelZero)
                        return statusStallValue;
                }

                return x.plain (readWrite, channelZero, {1});
            }

            case 141:
                return unit.family() < 0x3000 ? uint32_t (statusStallFirmware) : x.plain (readOnly, channelZero, {1});

            case 143:
            {
                // The channel names a slot, and the control exists only on slot 0 or 1 holding a
                // headphone module.
                const bool headphoneSlot = r.channel < 2 && unit.moduleTypes[r.channel] == moduleHeadphone;
                return x.plain (readWrite, headphoneSlot, {0});
            }

            case 160:
                return answerMeters (x, false, false);
            case 161:
                return answerMeters (x, true, false);
            case 162:
                return answerMeters (x, false, true);
            case 163:
                return answerMeters (x, true, true);

            case 137:
            {
                if (unit.firmwareVersion < 112)
                    return statusStallFirmware;

                // Channel 127 only, 32 bytes; the default is a valid calibration block with an
                // empty name.
                return x.plain (readWrite, r.channel == 127, makeCalibrationBlock ({}));
            }

            case 18:
            {
                // 64 channels of 64 bytes fill the 4096-byte sector buffer; for example channel 2
                // writes bytes 128 to 191.
                if (const auto status = x.check (writeOnly, r.channel < 64, 64); status != statusOk)
                    return status;

                x.store.writeFlash (unit.instanceId, StateStore::sectorBuffer, uint32_t (r.channel) * 64, x.written());
                return statusOk;
            }

            case 19:
            {
                // Copies the whole 4096-byte sector buffer to unit flash at the 32-bit address in
                // the data. Unwritten buffer bytes arrive as 0xFF, and the buffer keeps its
                // contents afterwards. Only flash changes here, and changed is left as it was.
                if (const auto status = x.check (writeOnly, channelZero, 4); status != statusOk)
                    return status;

                const auto sector = x.store.readFlash (unit.instanceId, StateStore::sectorBuffer, 0, 4096);
                x.store.writeFlash (unit.instanceId, StateStore::unitFlash, readLittleEndian (r.data, 4), sector);
                return statusOk;
            }

            default:
                return statusStallSelector;
        }
    }

    //==============================================================================
    bool isReadOnlyRegister (uint8_t type, int reg)
    {
        // On a combination module only registers 3, 4, 6 and 7 take writes; on TDM every register
        // but 0 does; on other modules none do.
        if (type == moduleCombination)
            return !(reg == 3 || reg == 4 || reg == 6 || reg == 7);

        if (isTdmType (type))
            return reg == 0;

        return true;
    }

    uint16_t storedRegister (const UnitState& unit, int slot, int reg)
    {
        // The key is the one a function-3 request for this slot and register builds, so requests
        // and internal reads share one value. A value counts only when it holds 2 bytes.
        const auto found = unit.controls.find (controlKey (entityModules, uint8_t ((slot << 7) | 3), uint8_t (reg)));

        if (found != unit.controls.end() && found->second.size() == 2)
            return uint16_t (found->second[0] | (found->second[1] << 8));

        return uint16_t (defaultModuleRegister (unit.moduleTypes[size_t (slot)], reg));
    }

    void storeRegister (Exchange& x, int slot, int reg, uint16_t value)
    {
        x.unit.controls[controlKey (entityModules, uint8_t ((slot << 7) | 3), uint8_t (reg))] = littleEndian (value, 2);
        x.changed = true;
    }

    /** Registers whose reading depends on others: supply voltage, current and over-current. */
    uint16_t readRegister (Exchange& x, int slot, int reg)
    {
        const auto type = x.unit.moduleTypes[size_t (slot)];
        auto value = storedRegister (x.unit, slot, reg);

        if (type != moduleCombination)
            return value;

        if (reg == 5)
        {
            const auto power = storedRegister (x.unit, slot, 4);
            // Register 5 is derived from register 4. With bit 14 set it reads the low 13 bits;
            // otherwise with bit 15 set it reads 5000; otherwise 0. The default 0x1388 therefore
            // reads 0.
            return uint16_t ((power & 0x4000) != 0 ? (power & 0x1FFF) : ((power & 0x8000) != 0 ? 5000 : 0));
        }

        // When the low 12 bits of register 7 exceed those of register 6, bit 15 is set and stored,
        // so a read can change state. The defaults, 100 against 4000, raise no flag.
        if (reg == 7 && value != 0xFFFF && (value & 0x8000) == 0
            && (value & 0xFFF) > (storedRegister (x.unit, slot, 6) & 0xFFF))
        {
            value = uint16_t (value | 0x8000);
            storeRegister (x, slot, reg, value); // the flag stays until written 0
        }

        return value;
    }

    uint32_t writeRegister (Exchange& x, int slot, int reg, uint16_t value)
    {
        const auto type = x.unit.moduleTypes[size_t (slot)];

        // Only the high byte of register 3 is writable; for example stored 0x0012 written with
        // 0xAB34 becomes 0xAB12.
        if (type == moduleCombination && reg == 3)
            value = uint16_t ((value & 0xFF00) | (storedRegister (x.unit, slot, 3) & 0x00FF));

        if (type == moduleCombination && reg == 7)
        {
            // Register 7 accepts only 0, which clears bits 12 to 15 and keeps the 12-bit reading.
            if (value != 0)
                return statusStallValue;

            value = uint16_t (storedRegister (x.unit, slot, 7) & 0x0FFF);
        }

        storeRegister (x, slot, reg, value);
        return statusOk;
    }

    /** A module takes what its flash holds when it restarts. */
    void restartModule (Exchange& x, int slot)
    {
        const auto type = x.unit.moduleTypes[size_t (slot)];

        if (isTdmType (type))
        {
            // The TDM image at 0x30000 starts with a 4-byte CRC, a 2-byte length at offset 4 and a
            // 2-byte version at offset 6. The CRC covers the words from byte 4 through byte length
            // + 7; for example length 8 gives 3 words, bytes 4 to 15. A match puts the version in
            // register 0, and a mismatch stores 0xFFFF.
            const auto header = x.store.readFlash (x.unit.instanceId, StateStore::unitFlash, 0x30000, 8);
            const uint32_t length = header[4] | (header[5] << 8);
            const auto image = x.store.readFlash (x.unit.instanceId, StateStore::unitFlash, 0x30000, length + 8);
            std::vector<uint32_t> words ((length + 8) / 4 - 1);

            for (size_t i = 0; i < words.size(); ++i)
                words[i] = readLittleEndian (image.data() + 4 + i * 4, 4);

            if (crc32Words (words.data(), words.size()) == readLittleEndian (header.data(), 4))
                storeRegister (x, slot, 0, uint16_t (header[6] | (header[7] << 8)));
            else
                storeRegister (x, slot, 0, 0xFFFF);

            return;
        }

        // An image whose first bytes were wiped after a failed write leaves no valid firmware.
        const auto start = x.store.readFlash (x.unit.instanceId, slot, 0x2000, 8);
        // Wiped means the 8 bytes at 0x2000 are all 0xFF. Wiped with data at 0x2008 marks register
        // 0 as 0xFFFF. Not wiped after a 0xFFFF restores the default. A fully erased start leaves
        // register 0 unchanged.
        const bool wiped = std::all_of (start.begin(), start.end(), [] (uint8_t b)
                                        { return b == 0xFF; });
        const auto previous = storedRegister (x.unit, slot, 0);

        if (wiped && x.store.readFlash (x.unit.instanceId, slot, 0x2008, 8) != Bytes (8, 0xFF))
            storeRegister (x, slot, 0, 0xFFFF);
        else if (!wiped && previous == 0xFFFF)
            storeRegister (x, slot, 0, uint16_t (defaultModuleRegister (type, 0)));
    }

    uint32_t answerModuleControl (Exchange& x)
    {
        const auto& r = x.request;

        // Selector 4 sets the 24-bit flash address that functions 5 of both slots share.
        if (r.selector == 4)
        {
            if (const auto status = x.check (writeOnly, r.channel == 0, 3); status != statusOk)
                return status;

            x.unit.moduleFlashAddress = readLittleEndian (r.data, 3);
            x.changed = true;
            return statusOk;
        }

        // The top bit chooses the slot and the low 7 bits the function; for example 0x83 is slot
        // 1, function 3.
        const int slot = r.selector >> 7, function = r.selector & 0x7F;

        if (function != 1 && function != 3 && function != 5)
            return statusStallSelector;

        const auto type = x.unit.moduleTypes[size_t (slot)];

        if (isEmptyType (type))
            return statusStallEmptySlot;

        if (function == 1)
        {
            if (const auto status = x.check (writeOnly, r.channel == 0, 1); status != statusOk)
                return status;

            restartModule (x, slot);
            return statusOk;
        }

        if (function == 3)
        {
            const int reg = r.channel;
            // A register exists when its default is not negative. check runs first, so a set on
            // TDM register 0 passes it and then stalls as read-only.
            const bool exists = defaultModuleRegister (type, reg) >= 0;

            if (const auto status = x.check (readWrite, exists, 2); status != statusOk)
                return status;

            if (r.isSet && isReadOnlyRegister (type, reg))
                return statusStallReadOnly;

            if (r.isSet)
                return writeRegister (x, slot, reg, uint16_t (readLittleEndian (r.data, 2)));

            x.reply = littleEndian (readRegister (x, slot, reg), 2);
            return statusOk;
        }

        // For flash data the channel carries the length: it must be positive and equal to
        // request.length.
        if (const auto status = x.check (readWrite, r.channel > 0, r.channel); status != statusOk)
            return status;

        if (r.isSet)
        {
            auto bytes = x.written();

            // Each pending flash write fault inverts the first byte of one write and is used up;
            // the length check guarantees at least one byte.
            if (x.state.flashWriteFaults > 0)
            {
                --x.state.flashWriteFaults;
                bytes[0] = uint8_t (~bytes[0]);
            }

            x.store.writeFlash (x.unit.instanceId, slot, x.unit.moduleFlashAddress, bytes);
        }
        else
            x.reply = x.store.readFlash (x.unit.instanceId, slot, x.unit.moduleFlashAddress, r.length);

        // Reads and writes both advance the address, wrapping at 24 bits; for example 0xFFFFF0
        // plus 32 gives 0x000010.
        x.unit.moduleFlashAddress = (x.unit.moduleFlashAddress + r.length) & 0xFFFFFF;
        x.changed = true;
        return statusOk;
    }

    //==============================================================================
    uint32_t answerI2C (Exchange& x)
    {
        const auto& r = x.request;

        // Channels 0 and 1 select a module's bus; 255 (no module selected) is the unit's own.
        if (r.channel > 1 && r.channel != 255)
            return statusStallChannel;

        if (r.length < 1 || r.length > 32)
            return statusStallLength;

        // Setup written through Ztq selector 16: byte 0 is the device address and bytes 2 and 3
        // the register pointer. Without a stored setup both are 0.
        const auto setupKey = controlKey (entityZtq, 16, 0);
        auto found = x.unit.controls.find (setupKey);
        Bytes address = found != x.unit.controls.end() && found->second.size() == 6 ? found->second : Bytes (6, 0);
        uint32_t reg = address[2] | (address[3] << 8);

        for (uint32_t i = 0; i < r.length; ++i, reg = (reg + 1) & 0xFFFF)
        {
            // The channel sits in bits 24 and up, the device address in bits 16 to 23 and the
            // 16-bit register below them; the register wraps from 0xFFFF to 0.
            const auto key = (uint32_t (r.channel) << 24) | (uint32_t (address[0]) << 16) | reg;

            if (r.isSet)
                x.unit.i2cMemory[key] = r.data[i];
            else
            {
                const auto byte = x.unit.i2cMemory.find (key);
                x.reply.push_back (byte != x.unit.i2cMemory.end() ? byte->second : 0xFF);
            }
        }

        // The pointer after the last byte is stored back so the next transfer continues there;
        // reads also set changed.
        address[2] = uint8_t (reg);
        address[3] = uint8_t (reg >> 8);
        x.unit.controls[setupKey] = address;
        x.changed = true;
        return statusOk;
    }

    uint32_t answerZtqControl (Exchange& x)
    {
        const auto& r = x.request;
        auto& unit = x.unit;
        const bool channelZero = r.channel == 0;
        const bool inputChannel = r.channel < x.inputs();

        switch (r.selector)
        {
            // The serial number and selectors 34 to 64 answer on every unit; the selectors of the
            // second switch answer only on a Ztq.
            case 128:
            {
                if (const auto status = x.check (readOnly, channelZero, 4); status != statusOk)
                    return status;

                x.reply = littleEndian (unit.serialNumber, 4);
                return statusOk;
            }

            case 34:
                return x.plain (readWrite, channelZero, {0});
            case 48:
                return x.plain (readWrite, inputChannel, {0});
            case 49:
                return x.plain (readWrite, inputChannel, {1, 0, 0, 0});
            case 50:
                return x.plain (readWrite, inputChannel, {0});
            case 64:
                return x.plain (readWrite, r.channel < x.outputs(), {0, 0, 0, 0});
            default:
                break;
        }

        if (!unit.isZtq())
            return statusStallSelector;

        switch (r.selector)
        {
            case 112:
                return x.plain (readWrite, channelZero, {0});
            case 113:
                return x.plain (readOnly, channelZero, {0});
            case 144:
                return x.plain (readOnly, channelZero, {0, 0, 0, 0, 0x80, 0xBB, 0, 0});
            case 146:
                return x.plain (readWrite, channelZero, {0});
            case 147:
                return x.plain (readWrite, channelZero, {0});
            case 148:
                return x.plain (readWrite, channelZero, {0});
            case 16:
                return x.plain (writeOnly, channelZero, Bytes (6, 0));
            case 17:
                return answerI2C (x);

            case 145:
            {
                // Clears the low 3 bits of status byte 0 or 1, as the data byte selects, starting
                // from the default status when none is stored.
                if (const auto status = x.check (writeOnly, channelZero, 1); status != statusOk)
                    return status;

                if (r.data[0] > 1)
                    return statusStallValue;

                const auto statusKey = controlKey (entityZtq, 144, 0);
                auto found = unit.controls.find (statusKey);
                Bytes bytes = found != unit.controls.end() && found->second.size() == 8 ? found->second : Bytes{0, 0, 0, 0, 0x80, 0xBB, 0, 0};
                bytes[r.data[0]] &= uint8_t (~7u);
                unit.controls[statusKey] = bytes;
                x.changed = true;
                return statusOk;
            }

            default:
                return statusStallSelector;
        }
    }

    // Count must be positive. Unit id 0 and negative entity, selector or channel match anything.
    // Direction 0 matches both, 1 gets and 2 sets.
    bool faultMatches (const ControlFault& fault, uint32_t unitId, const ControlRequest& r)
    {
        return fault.count > 0
               && (fault.unitId == 0 || fault.unitId == unitId)
               && (fault.entity < 0 || fault.entity == r.entity)
               && (fault.selector < 0 || fault.selector == r.selector)
               && (fault.channel < 0 || fault.channel == r.channel)
               && (fault.direction == 0 || fault.direction == (r.isSet ? 2 : 1));
    }
} // namespace

//==============================================================================
uint32_t answerControl (StateStore& store, EmulatorState& state, UnitState& unit, const ControlRequest& request, Bytes& reply, bool& changed)
{
    // Injected faults come before every check, even the request type, and consuming one alters
    // state.
    if (const auto injected = takeControlFault (state, unit.instanceId, request); injected != 0)
    {
        changed = true;
        return injected;
    }

    if (request.request != driverControlRequestCur)
        return statusStallRequest;

    if (request.isSet && request.data == nullptr && request.length > 0)
        return statusInvalidParameter;

    Exchange exchange{store, state, unit, request, reply, changed};
    // Cleared before dispatch because the meter and I2C handlers append to the reply.
    reply.clear();

    switch (request.entity)
    {
        case entityUnit:
            return answerUnitControl (exchange);
        case entityModules:
            return answerModuleControl (exchange);
        case entityZtq:
            return answerZtqControl (exchange);
        default:
            return statusStallEntity;
    }
}

uint32_t takeControlFault (EmulatorState& state, uint32_t unitId, const ControlRequest& request)
{
    // The first matching fault in list order wins; its count drops by one and it is erased at 0,
    // and the loop returns right after so the erased iterator is never reused.
    for (auto it = state.faults.begin(); it != state.faults.end(); ++it)
    {
        if (!faultMatches (*it, unitId, request))
            continue;

        const auto status = it->status;

        if (--it->count <= 0)
            state.faults.erase (it);

        return status;
    }

    return 0;
}

uint32_t takeCallFault (EmulatorState& state, const char* entryPoint)
{
    for (auto it = state.callFaults.begin(); it != state.callFaults.end(); ++it)
    {
        // Takes the first entry for this entry point whose count is still positive, with the same
        // count rules as control faults.
        if (it->entryPoint != entryPoint || it->count <= 0)
            continue;

        const auto status = it->status;

        if (--it->count <= 0)
            state.callFaults.erase (it);

        return status;
    }

    return 0;
}

uint32_t crc32Words (const uint32_t* words, size_t count) noexcept
{
    // Starts from all ones and takes each word's bits lowest first into the top, folding
    // 0xEDB88320 when a 1 leaves the bottom; no final inversion. With count 0 the result is
    // 0xFFFFFFFF.
    uint32_t crc = 0xFFFFFFFFu;

    for (size_t i = 0; i < count; ++i)
    {
        for (int bit = 0; bit < 32; ++bit)
        {
            const bool low = (crc & 1u) != 0;
            crc = (crc >> 1) | (((words[i] >> bit) & 1u) << 31);

            if (low)
                crc ^= 0xEDB88320u;
        }
    }

    return crc;
}

Bytes makeCalibrationBlock (const std::string& name)
{
    // Layout: bytes 0 to 3 zero, 4 to 19 the name (at most 16 characters, 7 bits each), 20 to 27
    // zero, 28 to 31 the CRC of words 0 to 6.
    Bytes block (32, 0);

    for (size_t i = 0; i < name.size() && i < 16; ++i)
        block[4 + i] = uint8_t (name[i] & 0x7F);

    uint32_t words[7];

    for (size_t i = 0; i < 7; ++i)
        words[i] = readLittleEndian (block.data() + i * 4, 4);

    const auto crc = littleEndian (crc32Words (words, 7), 4);
    std::copy (crc.begin(), crc.end(), block.begin() + 28);
    return block;
}

std::string nameOfCalibrationBlock (const Bytes& block)
{
    // Wrong size, a CRC mismatch or a name byte of 0x80 or above give an empty name, as does a
    // valid block whose name is empty. The name ends at the first zero or after 16 bytes.
    if (block.size() != 32)
        return {};

    uint32_t words[7];

    for (size_t i = 0; i < 7; ++i)
        words[i] = readLittleEndian (block.data() + i * 4, 4);

    if (crc32Words (words, 7) != readLittleEndian (block.data() + 28, 4))
        return {};

    std::string name;

    for (size_t i = 4; i < 20 && block[i] != 0; ++i)
    {
        if (block[i] >= 0x80)
            return {};

        name += char (block[i]);
    }

    return name;
}

int defaultModuleRegister (uint8_t moduleType, int reg) noexcept
{
    // -1 means no such register: combination modules have 13, TDM modules 3, empty slots none, and
    // other modules only register 0 with 0x0100.
    if (moduleType == moduleCombination)
    {
        // Register 4: the variable supply targets 5000 mV, both supplies off, as a module leaves the factory.
        static constexpr int values[] = {0x0105, 0x0001, 0x2345, 0x0000, 0x1388, 0x0000, 0x2FA0, 0x0064, 0x0000, 0x0000, 1013, 0x015C, 45};
        return reg >= 0 && reg < 13 ? values[reg] : -1;
    }

    if (isTdmType (moduleType))
    {
        static constexpr int values[] = {0x0228, 0x020F, 0x2001};
        return reg >= 0 && reg < 3 ? values[reg] : -1;
    }

    if (isEmptyType (moduleType))
        return -1;

    return reg == 0 ? 0x0100 : -1;
}

} // namespace velto::emu
