#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace velto::cli
{

class Library;

/** The module settings that VeltoAPI writes only when it shuts down, and the check
    that they arrived.

    VeltoAPI caches a TDM module's registers and writes them back when its state is
    destroyed; a failure there has no export to report it. So every such setting is
    noted here when it is made, and confirm() shuts the library down (which writes
    them), initialises it again and reads each one back from the module.
*/
class DeferredWrites
{
public:
    /** Notes a module setting written at shutdown. A later note for the same slot and
        parameter replaces the earlier one. failureText is the line printed when the
        module does not hold the value afterwards.
    */
    void expect (int slot, int parameterId, int value, const juce::String& failureText);

    /** True when no setting waits for the shutdown. */
    bool isEmpty() const noexcept { return expected.empty(); }

    /** Shuts VeltoAPI down, initialises it again and reads every noted setting back.
        Prints one line for each setting the module does not hold (the read's failure
        text appended when it could not be read) and fails when there was any. Does
        nothing when no setting was noted.
    */
    juce::Result confirm (Library& api);

private:
    struct Setting
    {
        int slot;
        int parameterId;
        int value;
        juce::String failureText;
    };

    std::vector<Setting> expected;
};

} // namespace velto::cli
