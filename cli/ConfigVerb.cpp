/*
 * Wires the config command's two options, load and save, to a session file resolved from the typed
 * name with the qvmsession extension. Validation only checks that a file to load exists, and the
 * work itself is done by SessionFile, whose result is returned unchanged.
 */
#include "ConfigVerb.h"

#include "Identifiers.h"
#include "SessionFile.h"

namespace velto::cli
{

ConfigVerb::ConfigVerb (Library::Ptr libraryToUse, const juce::ArgumentList& commandArguments)
    : Verb (std::move (libraryToUse), {"config", "configure", "cfg", "configuration"}, "Load or save the QVM configuration", commandArguments, createOptions (*this), true)
{
}

Verb::OptionList ConfigVerb::createOptions (ConfigVerb& verb)
{
    const auto& ids = getIdentifiers();

    Option load (ids.LoadFile, "Load", "Load an QVM session file and configure the unit", "=<file name>", OptionType::Text, {"--load-file", "--load"});
    load.validate = [&verb] (const juce::String& text)
    { return verb.validateLoadFile (text); };
    load.apply = [&verb] (const Option& o)
    { return verb.load (o); };

    // Save has no validate, so any file name goes straight to SessionFile::save.
    Option save (ids.SaveFile, "Save", "Save the entire unit configuration to an QVM session file", "=<file name>", OptionType::Text, {"--save-file", "--save"});
    save.apply = [&verb] (const Option& o)
    { return verb.save (o); };

    return {load, save};
}

void ConfigVerb::getHelpText() const
{
    printLine ({});
    printLine ("For example, to save the the entire unit configuration to a session file:");
    printLine ({});
    printLine ("   veltocli config --save=configuration.qvmsession");
    printLine ({});
    printLine ("To load a session file and configure the unit:");
    printLine ({});
    printLine ("   veltocli config --load=configuration.qvmsession");
}

juce::Result ConfigVerb::validateLoadFile (const juce::String& text) const
{
    const auto file = resolveFile (text, extension);

    // An empty resolved path is rejected, and so is a path that names no file, such as a
    // directory, since existsAsFile is false for those.
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return juce::Result::fail ("File '" + file.getFullPathName() + "'does not exist");

    return juce::Result::ok();
}

juce::Result ConfigVerb::load (const Option& option)
{
    // A fresh SessionFile is built for each call with the verb's library pointer.
    return SessionFile (resolveFile (option.value.toString(), extension), getLibraryPointer()).load();
}

juce::Result ConfigVerb::save (const Option& option)
{
    return SessionFile (resolveFile (option.value.toString(), extension), getLibraryPointer()).save();
}

} // namespace velto::cli
