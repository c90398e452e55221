/*
 * Maps TDM framing parameters onto bit fields of two cached module registers. A lookup table gives
 * each identifier its register, shift and width. load reads both registers once. A get decodes a
 * field from the cache; a set encodes into the cache and records the field's bits in a
 * per-register set mask. writeBack, run from the destructor, merges only those masked bits into
 * freshly read register values. The module-ID register is never cached and is read anew on each
 * request.
 */
#include "TModuleAPI.h"

#include "capi/VeltoAPI.h"

namespace velto::api
{

namespace
{
    // Register indices on the module: 0 holds the module ID, 1 the control word and 2 the FSYNC
    // word.
    constexpr int moduleIdRegister = 0, controlRegisterIndex = 1, fsyncRegisterIndex = 2;

    /** One framing field inside the cached control or FSYNC word. */
    struct TField
    {
        int parameterId;
        bool fsync;
        int shift;
        int mask;
    };

    using namespace QVMParameter;

    // Masks are in field units, before shifting. For example, ShiftBits occupies control bits
    // 12–14 (0x07 << 12 = 0x7000), and WIDTH occupies FSYNC bits 8–15.
    constexpr TField tFields[] = {
        {BitsPerWord, false, 0, 0x03},
        {BitsPerFrame, false, 2, 0x03},
        {PhaseDelay, false, 4, 0x01},
        {SCLK_POL, false, 5, 0x01},
        {ShiftEnabled, false, 7, 0x01},
        {CLOCK_SINK, false, 9, 0x01},
        {ShiftBits, false, 12, 0x07},
        {LogicLevelToggle, false, 15, 0x01},
        {POSITION, true, 0, 0xFF},
        {WIDTH, true, 8, 0xFF},
    };

    // A linear search over the table. TDMRegister0 is absent from it, so a get handles it before
    // this lookup, and a set refuses it as an invalid parameter.
    const TField* findField (int parameterId) noexcept
    {
        for (const auto& field : tFields)
            if (field.parameterId == parameterId)
                return &field;

        return nullptr;
    }

    // Word-length and frame-length codes and the sizes they stand for; code 0 means none.
    constexpr int bitsPerWordByCode[] = {0, 0, 24, 32};
    // In the word table both codes 0 and 1 map to 0, so only 24 and 32 can be set or read; every
    // frame code except 0 has a size.
    constexpr int bitsPerFrameByCode[] = {0, 64, 128, 256};

    // Returns the code for a size. For example, 128 in the frame table gives 2, and 16 gives -1. A
    // size of 0 never matches, because zero entries are skipped.
    int codeOf (const int (&sizes)[4], int size) noexcept
    {
        for (int code = 0; code < 4; ++code)
            if (sizes[code] != 0 && sizes[code] == size)
                return code;

        return -1;
    }
} // namespace

TModuleAPI::TModuleAPI (UnitPtr unitToUse, juce::String* lastErrorText, juce::uint8 slotIndex, bool* changedFlag)
    : ModuleAPI (std::move (unitToUse), lastErrorText, slotIndex, changedFlag)
{
}

TModuleAPI::~TModuleAPI()
{
    writeBack();
}

void TModuleAPI::writeBack()
{
    // An object that was never loaded or only read never touches the module.
    if (!loaded || (controlSetBits == 0 && fsyncSetBits == 0))
        return;

    const UnitRegisterLock::ScopedHold hold (unit->getRegisterLock());

    // If the lock cannot be taken, the cached changes are dropped without any write.
    if (!hold.isHeld())
        return;

    // What the module holds now, with only this object's fields replaced.
    const auto merged = [] (juce::uint16 current, juce::uint16 cached, juce::uint16 setBits)
    { return static_cast<juce::uint16> ((current & ~setBits) | (cached & setBits)); };

    juce::uint16 control = 0, fsync = 0;

    // Both registers are read before either is written, so a failed read leaves the module
    // entirely unchanged.
    if (unit->getModuleRegister (slot, controlRegisterIndex, control).failed()
        || unit->getModuleRegister (slot, fsyncRegisterIndex, fsync).failed())
        return;

    // An example of merged: with set mask 0x000C, module value 0xFFF0 and cache 0x0008, the result
    // is (0xFFF0 & 0xFFF3) | 0x0008 = 0xFFF8. A failed control write stops the FSYNC write,
    // keeping the control-first order.
    if (controlSetBits != 0 && unit->setModuleRegister (slot, controlRegisterIndex, merged (control, controlRegister, controlSetBits)).failed())
        return;

    if (fsyncSetBits != 0)
        unit->setModuleRegister (slot, fsyncRegisterIndex, merged (fsync, fsyncRegister, fsyncSetBits));
}

bool TModuleAPI::load()
{
    // loaded becomes true only when both reads succeed; after any failure the next get or set
    // tries both reads again.
    if (!loaded)
        loaded = unit->getModuleRegister (slot, controlRegisterIndex, controlRegister).wasOk()
                 && unit->getModuleRegister (slot, fsyncRegisterIndex, fsyncRegister).wasOk();

    return loaded;
}

int TModuleAPI::getModuleIntParameter (int parameterId, int* value)
{
    *value = 0;

    // The load is needed even for TDMRegister0, so a failed load refuses that identifier too.
    if (!load())
        return QVM_ERROR_USB_COMMAND_FAILED;

    if (parameterId == QVMParameter::TDMRegister0)
    {
        juce::uint16 word = 0;

        if (unit->getModuleRegister (slot, moduleIdRegister, word).failed())
            return QVM_ERROR_USB_COMMAND_FAILED;

        *value = word;
        return 0;
    }

    const auto* field = findField (parameterId);

    if (field == nullptr)
        return QVM_ERROR_INVALID_PARAMETER;

    // For example, with a cached control word of 0x7000, ShiftBits gives raw (0x7000 >> 12) & 0x07
    // = 7.
    const int raw = (cachedWord (field->fsync) >> field->shift) & field->mask;

    switch (parameterId)
    {
        case QVMParameter::BitsPerWord:
        case QVMParameter::BitsPerFrame:
        {
            const int size = (parameterId == QVMParameter::BitsPerWord ? bitsPerWordByCode : bitsPerFrameByCode)[raw];

            // Word codes 0 and 1 have no size, so they report an invalid parameter even though the
            // register read succeeded; *value stays 0.
            if (size == 0)
                return QVM_ERROR_INVALID_PARAMETER;

            *value = size;
            return 0;
        }

        case QVMParameter::ShiftBits:
            *value = raw == 0 ? 1 : raw; // the module shifts by at least one bit
            return 0;

        default:
            *value = raw;
            return 0;
    }
}

int TModuleAPI::setModuleIntParameter (int parameterId, int value)
{
    if (!load())
        return QVM_ERROR_USB_COMMAND_FAILED;

    const auto* field = findField (parameterId);

    if (field == nullptr)
        return QVM_ERROR_INVALID_PARAMETER;

    // Other fields take the value as given, cut to the field's width below. For example,
    // PhaseDelay 3 is stored as 1, and ShiftBits 8 is stored as 0, which then reads back as 1.
    int raw = value;

    if (parameterId == QVMParameter::BitsPerWord || parameterId == QVMParameter::BitsPerFrame)
    {
        raw = codeOf (parameterId == QVMParameter::BitsPerWord ? bitsPerWordByCode : bitsPerFrameByCode, value);

        if (raw < 0)
            return QVM_ERROR_INVALID_VALUE;
    }

    auto& word = cachedWord (field->fsync);
    const int fieldMask = field->mask << field->shift;
    // Clears the field's bits in the cached word and puts in the new ones; bits outside the field
    // keep their cached values.
    word = static_cast<juce::uint16> (((raw & field->mask) << field->shift) | (word & ~fieldMask));
    // Set masks only grow, and the change is marked even when the new value equals the old one.
    setBits (field->fsync) |= static_cast<juce::uint16> (fieldMask);

    markChanged();
    return 0;
}

} // namespace velto::api
