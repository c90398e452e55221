/*
 * Keeps a list of module settings expected after VeltoAPI's shutdown and checks them by restarting
 * the library and reading each one back.
 */
#include "DeferredWrites.h"

#include "Library.h"
#include "Verb.h"

namespace velto::cli
{

void DeferredWrites::expect (int slot, int parameterId, int value, const juce::String& failureText)
{
    // A repeated slot and parameter is erased and appended again, so only the latest value is
    // checked and it moves to the end.
    const auto same = std::find_if (expected.begin(), expected.end(), [&] (const Setting& s)
                                    { return s.slot == slot && s.parameterId == parameterId; });

    if (same != expected.end())
        expected.erase (same);

    expected.push_back ({slot, parameterId, value, failureText});
}

juce::Result DeferredWrites::confirm (Library& api)
{
    if (expected.empty())
        return juce::Result::ok();

    // The shutdown writes the settings (and announces the change); a fresh state then
    // reads what the module holds instead of the old state's cache.
    api.QVM_shutdown();
    api.QVM_initialize();

    juce::StringArray failures;

    for (const auto& setting : expected)
    {
        int held = 0;
        const auto code = api.QVM_getModuleIntParameter (setting.slot, setting.parameterId, &held);

        if (code != 0)
            failures.add (setting.failureText + ": " + Verb::failureFor (code).getErrorMessage());
        else if (held != setting.value)
            failures.add (setting.failureText);
    }

    // Cleared before printing, so a second confirm does nothing.
    expected.clear();

    for (const auto& line : failures)
        Verb::printLine (line);

    // Each failure is also one line of the joined message.
    return failures.isEmpty() ? juce::Result::ok() : juce::Result::fail (failures.joinIntoString ("\n"));
}

} // namespace velto::cli
