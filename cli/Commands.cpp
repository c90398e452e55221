/*
 * Keeps one static table of commands, each with a factory that builds a fresh verb from the
 * library and arguments, and derives from that table a list of verbs in help order.
 */
#include "Commands.h"

#include "ComboVerb.h"
#include "ConfigVerb.h"
#include "DeviceVerb.h"
#include "HeadphoneVerb.h"
#include "HelpVerb.h"
#include "MicVerb.h"
#include "TDMVerb.h"
#include "ZTQVerb.h"

#include <algorithm>

namespace velto::cli
{

namespace
{
    // The factory lambda captures nothing, so every call builds a new VerbType from the library
    // and arguments it is given.
    template <typename VerbType>
    Command makeCommand (const char* label, int helpPosition, bool isDefault = false)
    {
        return {label, helpPosition, isDefault, [] (Library::Ptr library, const juce::ArgumentList& arguments) -> std::unique_ptr<Verb>
                { return std::make_unique<VerbType> (std::move (library), arguments); }};
    }
} // namespace

const std::vector<Command>& getCommands()
{
    // Registration order decides the dispatcher's command list; helpPosition the help list.
    static const std::vector<Command> commands{
        makeCommand<HelpVerb> ("help", 0, true),
        makeCommand<ConfigVerb> ("config", 3),
        makeCommand<MicVerb> ("mic", 1),
        makeCommand<TDMVerb> ("tdm", 4),
        makeCommand<ComboVerb> ("c", 5),
        makeCommand<HeadphoneVerb> ("headphone", 2),
        makeCommand<DeviceVerb> ("device", 6),
        makeCommand<ZTQVerb> ("ztq", 7),
    };

    return commands;
}

std::vector<std::unique_ptr<Verb>> createVerbsInHelpOrder (Library::Ptr library, const juce::ArgumentList& arguments)
{
    std::vector<const Command*> ordered;

    for (const auto& command : getCommands())
        ordered.push_back (&command);

    // stable_sort by helpPosition gives help 0, mic 1, headphone 2, config 3 and so on; the
    // pointers stay valid because the table is static.
    std::stable_sort (ordered.begin(), ordered.end(), [] (auto* a, auto* b)
                      { return a->helpPosition < b->helpPosition; });

    std::vector<std::unique_ptr<Verb>> verbs;

    for (auto* command : ordered)
        verbs.push_back (command->create (library, arguments));

    return verbs;
}

} // namespace velto::cli
