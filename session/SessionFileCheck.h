#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

namespace velto::session
{

//==============================================================================
/**
    What a unit offers to the values of a session file, as far as SessionFileCheck needs
    to know it.

    Each program fills it from its own side: the control panel from its unit objects and
    session tree, VeltoCLI from VeltoAPI's exports. Apart from the values a module holds
    now, it is plain data; those values are asked for only when a file's value depends
    on them, so that checking a file that does not need them makes no request.
*/
struct UnitDescription
{
    /** The kinds of module whose settings a session file carries. */
    enum class ModuleKind
    {
        none, /**< an empty slot, or a module without settings of its own */
        tdm,
        combination,
        headphone,
        ztqAnalog
    };

    /** One input channel of the unit. */
    struct Input
    {
        bool hasGainControl = false;
        bool hasConstantCurrentControl = false;
        bool hasDCCoupling = false;

        /** The gain codes the input takes. Empty for an input whose gain control takes
            none (a combination module's): a file may then only hold the code it has.
        */
        std::vector<int> gainCodes;
    };

    /** The clock source codes the unit can be set to. */
    std::vector<int> clockSources;

    /** The unit's input channels in unit order; a file's inputs beyond them are not applied. */
    std::vector<Input> inputs;

    /** The kind of module in each slot, in slot order; a file's modules beyond them are not applied. */
    std::vector<ModuleKind> modules;

    /** Whether a file's VeltoZTQ settings are applied (a ZTQ unit's). */
    bool hasZTQSettings = false;

    /** Whether the driver lists a buffer size for ASIO. Empty when the driver lists none:
        a file's buffer size and safe mode are then not applied, so not checked.
    */
    std::function<bool (int size)> isBufferSizeListed;

    /** The gain code held by an input whose gain control takes none. A failure ends the
        check with its text.
    */
    std::function<juce::Result (int input, int& code)> readFixedGainCode;

    /** The current range index of the combination module in a slot: the range that bounds
        a threshold of a subtree without a range. Empty: range 0.
    */
    std::function<juce::Result (int slot, int& range)> readCurrentRange;

    /** The frame length of the TDM module in a slot: the one that bounds the values of a
        subtree without a frame length. Empty: 256 bits.
    */
    std::function<juce::Result (int slot, int& bitsPerFrame)> readBitsPerFrame;
};

//==============================================================================
/**
    The check of a whole session file against a unit, before anything of it is applied:
    the one both programs make, so a file one of them refuses the other refuses too, for
    the same value and with the same words.

    Every value a load could apply is read as both programs read it (ValueReaders) and
    held against the unit: the clock sources it offers, the gain codes its inputs take,
    the value rules of its modules' settings (ModuleSettingChecks), the driver's buffer
    sizes, the flags and numbers of a ZTQ unit. Inputs and modules are matched to the unit
    by position; what lies beyond the unit's inputs and modules, values for controls an
    input lacks, and a module subtree of another kind than its slot's module are passed
    over: a loader decides what to do with the latter.

    A refusal's text names the value: "Invalid <key>: '<value>'" for the root's values
    and a ZTQ unit's settings, "Invalid <key> of input <n>: '<value>'" and
    "Invalid <key> of the module in slot <n>: <why>", counted from 1.

    Pure: it makes no request of its own, only through the description's readers.
*/
struct SessionFileCheck
{
    /** What a refusal is about, for a loader that words the kinds differently. */
    enum class Problem
    {
        none,
        bufferSize,  /**< a buffer size the driver does not list */
        clockSource, /**< a clock source the unit does not offer */
        value,       /**< any other value */
        unitRead     /**< a value of the unit could not be read; the text is the read's */
    };

    /** Checks every value of a session tree (as velto::session::readFile() gives it, or one
        built from a unit) that a load applies to the unit described. Ok, or the first value
        it cannot take; problem, when given, tells what the refusal is about.
    */
    static juce::Result check (const juce::ValueTree& session, const UnitDescription& unit, Problem* problem = nullptr);

    /** Checks one module subtree for the module kind in a slot (0 or 1): ok, or
        "Invalid <key> of the module in slot <n>: <why>". A subtree of another kind passes,
        except that any subtree holding a headphone module's key is checked for it.
        The unit's readers bound values the subtree leaves to the module.
    */
    static juce::Result checkModule (UnitDescription::ModuleKind kind, const juce::ValueTree& subtree, int slot, const UnitDescription& unit = {});
};

} // namespace velto::session
