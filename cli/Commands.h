#pragma once

#include "Verb.h"

#include <memory>

namespace velto::cli
{

/** One command of the program: how the dispatcher registers it and where the
    help list shows it.
*/
struct Command
{
    using Factory = std::function<std::unique_ptr<Verb> (Library::Ptr, const juce::ArgumentList&)>;

    juce::String label; /**< names the registration; never printed */
    int helpPosition;   /**< place in the help list, which has an order of its own */
    bool isDefault;     /**< runs when no command word matches (help) */
    Factory create;
};

/** Every command, in the dispatcher's registration order. */
const std::vector<Command>& getCommands();

/** One verb of each command, in the order of the help list. */
std::vector<std::unique_ptr<Verb>> createVerbsInHelpOrder (Library::Ptr library, const juce::ArgumentList& arguments);

} // namespace velto::cli
