// Session files: the document that saves and loads them, applying a session tree to
// the unit, and the reset of a new session.
#include "Session.h"

#include "IdentifierTable.h"
#include "Settings.h"

#include "session/SessionText.h"
#include "session/ValueReaders.h"

namespace
{
constexpr int defaultBufferSize = 512;
constexpr int defaultSampleRate = 48000;

const juce::String bufferSizeOutOfRange ("ASIO buffer size out of range");
} // namespace

//==============================================================================
Session::Document::Document (Session& owner, const juce::String& extension, const juce::String& wildcard)
    : juce::FileBasedDocument (extension, wildcard, loadDialogTitle, saveDialogTitle),
      session (owner),
      fileExtension (extension),
      fileWildcard (wildcard)
{
}

juce::String Session::Document::getDocumentTitle()
{
    return getFile().getFileNameWithoutExtension();
}

juce::Result Session::Document::loadDocument (const juce::File& file)
{
    const auto& ids = getIdentifierTable();
    const auto path = file.getFullPathName();
    juce::Logger::writeToLog ("\r\nLoad session file " + path);

    auto loaded = velto::session::readFile (file);

    if (!loaded.isValid())
    {
        juce::Logger::writeToLog (ModuleSessionConfiguration::invalidFileFormat);
        return juce::Result::fail (ModuleSessionConfiguration::invalidFileFormat);
    }

    // The same model, or no model on either side (a session never built from a unit).
    const auto hasModel = loaded.hasProperty (ids.QVMModel);

    if (hasModel != session.tree.hasProperty (ids.QVMModel) || loaded[ids.QVMModel].toString() != session.tree[ids.QVMModel].toString())
    {
        const juce::String otherModel ("This session is for a different QVM type.");
        juce::Logger::writeToLog (otherModel);
        return juce::Result::fail (otherModel);
    }

    const auto userInterface = loaded.getChildWithName (ids.UserInterface);

    if (userInterface.isValid())
        loaded.removeChild (userInterface, nullptr);

    // A load that does not go through is no load: the framework keeps the document's
    // file and shows the text in its box, so the message must not show it again.
    if (const auto applied = session.applyToUnit (loaded); applied.failed())
    {
        session.setMessageText ({});
        return applied;
    }

    // Only the groups' Expanded flags are taken; the rest of the settings stay.
    if (userInterface.isValid() && session.getSelectedUnit() != nullptr)
        session.context.settings.storeGroupStates (userInterface);

    juce::Logger::writeToLog ("   load OK");
    return juce::Result::ok();
}

juce::Result Session::Document::saveDocument (const juce::File& file)
{
    auto copy = session.tree.createCopy();
    const auto userInterface = session.context.settings.getUserInterface();

    if (userInterface.isValid())
        copy.appendChild (userInterface.createCopy(), nullptr);

    const auto path = file.getFullPathName();

    // The old file is replaced only by a completely written new one, never deleted first.
    if (!velto::session::writeFile (file, copy))
    {
        juce::Logger::writeToLog ("\r\nFailed to save " + path + "\r\n");
        return juce::Result::fail ("Unable to save '" + path + "'");
    }

    juce::Logger::writeToLog ("\r\nSaved " + path + "\r\n");
    return juce::Result::ok();
}

juce::File Session::Document::getLastDocumentOpened()
{
    const auto unit = session.getSelectedUnit();

    if (unit == nullptr)
        return {};

    // The settings file may hold anything under the key; only an absolute path names a file.
    const auto path = session.context.settings.getTree()[Settings::getLastSessionFileKey (unit->getModelName())].toString();
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void Session::Document::setLastDocumentOpened (const juce::File& file)
{
    if (const auto unit = session.getSelectedUnit())
        session.context.settings.getTree().setProperty (Settings::getLastSessionFileKey (unit->getModelName()), file.getFullPathName(), nullptr);
}

//==============================================================================
juce::Result Session::applyToUnit (const juce::ValueTree& source)
{
    setMessageText ({});

    // A refusal's first line says what kind it is, the second which value it is.
    if (const auto checked = checkSource (source); checked.failed())
        return checked;

    // Later steps report their success in the message too, which would hide an earlier
    // failure; the first failure met on the way is what the load ends with.
    juce::String failure;
    const auto noteFailure = [this, &failure]
    {
        if (failure.isEmpty())
            failure = message.toString();
    };

    const auto& ids = getIdentifierTable();
    applyBufferSize (source);
    noteFailure();

    const auto wasapi = velto::session::readFlag (source[ids.WASAPIEnabled]).value_or (false);
    writeWASAPIEnabled (wasapi);
    tree.setProperty (ids.WASAPIEnabled, wasapi, nullptr);

    applyClockSource (source);
    noteFailure();
    applyInputs (source);
    applyOutputs (source);
    noteFailure();

    // A module subtree of another kind is its slot's own report, not a failed request.
    const auto moduleFailure = applyModules (source);
    const auto slotReport = message.toString();

    if (failure.isEmpty())
        failure = moduleFailure;

    if (const auto ztqFailure = applyZTQSettings (source); failure.isEmpty())
        failure = ztqFailure;

    if (failure.isNotEmpty())
    {
        setMessageText (failure);
        juce::Logger::writeToLog (failure);
        return juce::Result::fail (failure);
    }

    setMessageText (slotReport);

    if (document != nullptr)
    {
        document->sendChangeMessage();
        document->setChangedFlag (false);
    }

    return juce::Result::ok();
}

void Session::applyBufferSize (const juce::ValueTree& source)
{
    const auto& ids = getIdentifierTable();
    const auto size = velto::session::readWholeNumber (source[ids.ASIOBufferSize]).value_or (0);
    const auto safeMode = velto::session::readFlag (source[ids.ASIOSafeMode]).value_or (false);

    // Without a list from the driver there is nothing to check against: the size is left as it is.
    if (checkBufferSize (size) != BufferSizeCheck::listed)
        return;

    writeASIOBufferSize (size, safeMode);
    tree.setProperty (ids.ASIOBufferSize, size, nullptr);
    tree.setProperty (ids.ASIOSafeMode, safeMode, nullptr);
}

void Session::applyClockSource (const juce::ValueTree& source)
{
    const auto& key = getIdentifierTable().ClockSource;
    const auto clock = velto::session::readWholeNumber (source[key]).value_or (1);
    writeClockSource (clock);
    const auto result = message.toString();

    // A changed value is sent again by the tree listener; the first answer counts.
    tree.setProperty (key, clock, nullptr);

    if (result.isNotEmpty())
        setMessageText (result);
}

void Session::applyInputs (const juce::ValueTree& source)
{
    const auto& ids = getIdentifierTable();
    const auto ownInputs = tree.getChildWithName (ids.Inputs);
    const auto fileInputs = source.getChildWithName (ids.Inputs);
    const auto failed = [this]
    { return message.toString().isNotEmpty(); };

    // A failed write stops the inputs: the next write's success must not hide it.
    for (int i = 0; i < juce::jmin (ownInputs.getNumChildren(), fileInputs.getNumChildren()) && !failed(); ++i)
    {
        const auto own = ownInputs.getChild (i);
        const auto fromFile = fileInputs.getChild (i);

        // Without a unit the search gives all zeros; the tree's input is still number i.
        auto address = findInputChannel (i);
        address.unitChannel = i;
        const auto bothHave = [&] (const juce::Identifier& property)
        { return own.hasProperty (property) && fromFile.hasProperty (property); };
        const auto flag = [&] (const juce::Identifier& property)
        { return velto::session::readFlag (fromFile[property]).value_or (false); };

        // Checked before: a gain code, which the input takes.
        if (bothHave (ids.MicGain))
            setMicGain (address, (float) velto::session::readDecimal (fromFile[ids.MicGain]).value_or (1.0));

        if (bothHave (ids.ConstantCurrent) && !failed())
            setConstantCurrent (address, flag (ids.ConstantCurrent));

        if (bothHave (ids.DCCoupling) && !failed())
            setDCCoupling (address, flag (ids.DCCoupling));
    }
}

void Session::applyOutputs (const juce::ValueTree& source)
{
    // Every output's amplifier goes to full gain; the file's output modes are not applied.
    const auto& ids = getIdentifierTable();
    const auto count = juce::jmin (tree.getChildWithName (ids.Outputs).getNumChildren(), source.getChildWithName (ids.Outputs).getNumChildren());

    for (int i = 0; i < count && message.toString().isEmpty(); ++i)
        writeAmpGain (findOutputChannel (i));
}

juce::String Session::applyModules (const juce::ValueTree& source)
{
    // Matched by position; a configuration refuses a subtree of another kind itself and
    // says so in the message, which is kept for the end.
    const auto modules = source.getChildWithName (getIdentifierTable().Modules);
    juce::String failure, slotReport;

    for (int slot = 0; slot < modules.getNumChildren(); ++slot)
    {
        if (auto configuration = moduleConfigurations[slot])
        {
            setMessageText ({});
            configuration->applyTree (modules.getChild (slot));
            const auto text = message.toString();

            if (text == ModuleSessionConfiguration::invalidFileFormat)
                slotReport = text;
            else if (failure.isEmpty())
                failure = text;
        }
    }

    setMessageText (slotReport);
    return failure;
}

juce::String Session::applyZTQSettings (const juce::ValueTree& source)
{
    const auto& ids = getIdentifierTable();
    auto own = tree.getChildWithName (ids.VeltoZTQ);
    const auto fromFile = source.getChildWithName (ids.VeltoZTQ);
    juce::String failure;

    if (source == tree || !isZTQUnit() || !own.isValid() || !fromFile.isValid())
        return failure;

    // Checked before. Every value of a file reaches the unit through the tree listener,
    // also one the tree holds already, in the file's order.
    for (int i = 0; i < fromFile.getNumProperties(); ++i)
    {
        const auto property = fromFile.getPropertyName (i);
        auto value = fromFile[property];

        if (property == ids.DigitalIOMode)
            value = velto::session::readWholeNumber (value).value_or (0);
        else if (property == ids.WordClockTerminated || property == ids.ImpedanceMode)
            value = velto::session::readFlag (value).value_or (false);

        setMessageText ({});

        if (own[property].equalsWithSameType (value))
            own.sendPropertyChangeMessage (property);
        else
            own.setProperty (property, value, nullptr);

        if (failure.isEmpty())
            failure = message.toString();
    }

    return failure;
}

//==============================================================================
void Session::reset()
{
    const auto& ids = getIdentifierTable();
    juce::Logger::writeToLog ("Session reset");
    setMessageText ({});

    tree.setProperty (ids.SampleRate, defaultSampleRate, nullptr);
    tree.setProperty (ids.ASIOBufferSize, defaultBufferSize, nullptr);

    if (tree.hasProperty (ids.ClockSource))
        tree.setProperty (ids.ClockSource, 1, nullptr);

    if (getSelectedUnit() == nullptr)
        return;

    // The tree only: applying the session afterwards sends the inputs to the unit.
    for (auto input : tree.getChildWithName (ids.Inputs))
    {
        if (input.hasProperty (ids.MicGain))
            input.setProperty (ids.MicGain, 1, nullptr);

        if (input.hasProperty (ids.ConstantCurrent))
            input.setProperty (ids.ConstantCurrent, false, nullptr);

        if (input.hasProperty (ids.DCCoupling))
            input.setProperty (ids.DCCoupling, false, nullptr);
    }

    for (auto* configuration : moduleConfigurations)
        if (configuration != nullptr)
            configuration->resetToDefaults();
}

void Session::newSession()
{
    // A driver that would refuse the default size refuses the new session before
    // anything changes, so the tree never holds values the unit does not have.
    if (checkBufferSize (defaultBufferSize) == BufferSizeCheck::notListed)
    {
        setMessageText (bufferSizeOutOfRange);
        return;
    }

    if (document != nullptr)
    {
        if (document->getFile() != juce::File())
            document->setFile ({});

        document->setLastDocumentOpened ({});
    }

    reset();

    if (const auto applied = applyToUnit (tree); applied.failed())
        setMessageText (applied.getErrorMessage());
}
