// Module registers, module flash and reset (entity 164), the unit's flash sector
// buffer and its calibration block (entity 161).
#include "QVMXUInterfaceWindows.h"

#include "Crc32Words.h"
#include "LittleEndian.h"

namespace
{
// Entity 161 is the unit itself, carrying the flash sector buffer and the calibration block; these
// selectors take no slot bits.
constexpr juce::uint8 unitEntity = 161;
// Entity 164 carries the module functions: register access, module flash and reset.
constexpr juce::uint8 moduleEntity = 164;

namespace Selector
{
    // Module functions; the slot adds slot << 7.
    constexpr juce::uint8 moduleReset = 1, moduleRegister = 3, moduleFlashAddress = 4, moduleFlashData = 5;

    constexpr juce::uint8 sectorPage = 18, sectorBase = 19, calibrationBlock = 137;
} // namespace Selector

// Channel byte sent with every calibration block read.
constexpr juce::uint8 calibrationChannel = 127;
// Firmware versions below this get a "Not supported" failure from getCalibrationFlashBlock.
constexpr juce::uint32 calibrationFirmware = 112;
// Below this firmware family readCalibrationBlock reads nothing and leaves storedName as it was.
constexpr juce::uint16 calibrationFamily = 0x3000;
// The stored name takes up to 16 bytes from offset 4; the block's CRC is the little-endian 32-bit
// word at offset 28.
constexpr int storedNameOffset = 4;
constexpr int storedNameLength = 16;
constexpr int crcOffset = 28;

bool isSlot (int slot) { return slot == 0 || slot == 1; }

// Only slots 0 and 1 exist; any other number would land on a real slot's selector.
juce::Result invalidSlot (int slot)
{
    return juce::Result::fail ("Invalid module slot " + juce::String (slot));
}

// Packs the slot into the top bit: slot 0 with moduleRegister (3) gives 3, and slot 1 gives 0x83.
// Callers check the slot first, because a larger slot would run past 8 bits and be cut off by the
// cast.
juce::uint8 moduleSelector (int slot, juce::uint8 function)
{
    return static_cast<juce::uint8> ((slot << 7) | function);
}

// Shared by module flash reads and writes. The count later travels as both the 8-bit channel and
// the length, so it is held to 0..maxModuleFlashBytes; a zero count passes even with a null
// buffer.
juce::Result checkFlashRequest (int slot, const void* data, int byteCount)
{
    if (!isSlot (slot))
        return invalidSlot (slot);

    if (byteCount < 0 || byteCount > QVMXUInterfaceWindows::maxModuleFlashBytes)
        return juce::Result::fail ("Module flash data of " + juce::String (byteCount) + " bytes refused: at most 255 per request");

    if (data == nullptr && byteCount > 0)
        return juce::Result::fail ("No module flash buffer");

    return juce::Result::ok();
}
} // namespace

//==============================================================================
juce::Result QVMXUInterfaceWindows::getModuleRegister (int slot, int registerIndex, juce::uint16& value)
{
    if (!isSlot (slot))
        return invalidSlot (slot);

    // The register index goes out as the channel byte, hence 0..255. The two-byte reply is
    // little-endian, and value is written only on success.
    if (registerIndex < 0 || registerIndex > 255)
        return juce::Result::fail ("Invalid module register " + juce::String (registerIndex));

    juce::uint8 bytes[2] = {};
    const auto result = getControl (moduleEntity, moduleSelector (slot, Selector::moduleRegister), static_cast<juce::uint8> (registerIndex), bytes, sizeof (bytes), "module register");

    if (result.wasOk())
        value = static_cast<juce::uint16> (LittleEndian::read (bytes, 2));

    return result;
}

juce::Result QVMXUInterfaceWindows::setModuleRegister (int slot, int registerIndex, juce::uint16 value)
{
    if (!isSlot (slot))
        return invalidSlot (slot);

    if (registerIndex < 0 || registerIndex > 255)
        return juce::Result::fail ("Invalid module register " + juce::String (registerIndex));

    // Writes run under the unit's register lock; when the hold fails its result is returned and
    // nothing is sent.
    const UnitRegisterLock::ScopedHold hold (getRegisterLock());

    if (!hold.isHeld())
        return hold.getResult();

    juce::uint8 bytes[2];
    LittleEndian::write (value, bytes, 2);
    return setControl (moduleEntity, moduleSelector (slot, Selector::moduleRegister), static_cast<juce::uint8> (registerIndex), bytes, sizeof (bytes), "module register");
}

juce::Result QVMXUInterfaceWindows::updateModuleRegister (int slot, int registerIndex, const std::function<juce::Result (juce::uint16&)>& change)
{
    // One hold spans the read, the caller's change and the write, so the change applies to the
    // value just read. Any failure stops the chain: if change fails, the register is not written.
    const UnitRegisterLock::ScopedHold hold (getRegisterLock());

    if (!hold.isHeld())
        return hold.getResult();

    juce::uint16 word = 0;
    auto result = getModuleRegister (slot, registerIndex, word);

    if (result.wasOk())
        result = change (word);

    if (result.wasOk())
        result = setModuleRegister (slot, registerIndex, word);

    return result;
}

UnitRegisterLock& QVMXUInterfaceWindows::getRegisterLock()
{
    const juce::ScopedLock scopedLock (getLock());

    // Created on first use under the unit lock, keyed to the device instance id, and kept from
    // then on.
    if (registerLock == nullptr)
        registerLock = std::make_unique<UnitRegisterLock> (getDeviceInstanceId());

    return *registerLock;
}

juce::Result QVMXUInterfaceWindows::setModuleFlashAddress (juce::uint32 address)
{
    // Not per slot: the address goes to entity 164 with the bare selector and channel 0, as three
    // little-endian bytes.
    juce::uint8 bytes[3];
    LittleEndian::write (address, bytes, 3);
    return setControl (moduleEntity, Selector::moduleFlashAddress, 0, bytes, sizeof (bytes), "module flash address");
}

juce::Result QVMXUInterfaceWindows::writeModuleFlash (int slot, const void* data, int byteCount)
{
    const auto check = checkFlashRequest (slot, data, byteCount);

    if (check.failed())
        return check;

    return setControl (moduleEntity, moduleSelector (slot, Selector::moduleFlashData), static_cast<juce::uint8> (byteCount), data, static_cast<juce::uint16> (byteCount), "module flash data");
}

juce::Result QVMXUInterfaceWindows::readModuleFlash (int slot, void* data, int byteCount)
{
    const auto check = checkFlashRequest (slot, data, byteCount);

    if (check.failed())
        return check;

    // Same framing as the write: data receives byteCount bytes of reply.
    return getControl (moduleEntity, moduleSelector (slot, Selector::moduleFlashData), static_cast<juce::uint8> (byteCount), data, static_cast<juce::uint16> (byteCount), "module flash data");
}

juce::Result QVMXUInterfaceWindows::resetModule (int slot)
{
    if (!isSlot (slot))
        return invalidSlot (slot);

    // The reset carries a single zero byte as payload.
    const juce::uint8 zero = 0;
    return setControl (moduleEntity, moduleSelector (slot, Selector::moduleReset), 0, &zero, 1, "module reset");
}

//==============================================================================
juce::Result QVMXUInterfaceWindows::setFlashSectorBase (juce::uint32 value)
{
    juce::uint8 bytes[4];
    // Four little-endian bytes on channel 0.
    LittleEndian::write (value, bytes, 4);
    return setControl (unitEntity, Selector::sectorBase, 0, bytes, sizeof (bytes), "extended flash sector buffer");
}

juce::Result QVMXUInterfaceWindows::writeFlashPage (int byteOffset, const void* page)
{
    // The page index is the offset divided by flashPageSize, sent as the channel byte, so an
    // offset that is not a page multiple rounds down: 2 * flashPageSize + 5 writes page 2. The
    // upper bound keeps the whole page inside the sector.
    if (byteOffset > flashSectorSize - flashPageSize)
        return juce::Result::fail ("Page offset too high");

    if (byteOffset < 0)
        return juce::Result::fail ("Invalid page offset " + juce::String (byteOffset));

    // page must point to flashPageSize bytes.
    return setControl (unitEntity, Selector::sectorPage, static_cast<juce::uint8> (byteOffset / flashPageSize), page, flashPageSize, "extended flash sector buffer");
}

juce::Result QVMXUInterfaceWindows::getCalibrationFlashBlock (void* block)
{
    if (getFirmwareVersion() < calibrationFirmware)
        return juce::Result::fail ("Not supported");

    // block must hold calibrationBlockSize bytes.
    return getControl (unitEntity, Selector::calibrationBlock, calibrationChannel, block, calibrationBlockSize, "calibration flash block");
}

juce::Result QVMXUInterfaceWindows::readCalibrationBlock()
{
    if (getFirmwareFamily() < calibrationFamily)
        return juce::Result::ok();

    // The block is read whole and checked before anything is kept; storedName changes only when
    // both the CRC and the name pass.
    juce::uint8 block[calibrationBlockSize] = {};
    const auto result = getCalibrationFlashBlock (block);

    if (result.failed())
        return result;

    // A block with a wrong CRC, or a name that is not 7-bit text, is ignored silently.
    if (computeCalibrationCRC (block) != LittleEndian::read (block + crcOffset, 4))
        return juce::Result::ok();

    int length = 0;

    // The scan stops at the first zero byte or after 16 bytes. A name that fills all 16 bytes
    // needs no terminator, because the string is built from the counted length.
    while (length < storedNameLength && block[storedNameOffset + length] != 0)
    {
        if (block[storedNameOffset + length] >= 0x80)
            return juce::Result::ok();

        ++length;
    }

    const auto name = juce::String (reinterpret_cast<const char*> (block + storedNameOffset), static_cast<size_t> (length));

    // storedName is read by other holders of the unit lock, so it is set under it.
    const juce::ScopedLock scopedLock (getLock());
    storedName = name;
    return juce::Result::ok();
}
