// Session files: the document that saves and loads them, applying a session tree to
// the unit, and the reset of a new session.
#include "Session.h"

#include "IdentifierTable.h"
#include "SessionValues.h"
#include "Settings.h"

#include "session/SessionText.h"

namespace
{
constexpr int defaultBufferSize = 512;
constexpr int defaultSampleRate = 48000;

const juce::String invalidFileFormat ("Invalid file format");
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
        juce::Logger::writeToLog (invalidFileFormat);
        return juce::Result::fail (invalidFileFormat);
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
    {
        loaded.removeChild (userInterface, nullptr);

        // Only the groups' Expanded flags are taken; the rest of the settings stay.
        if (session.getSelectedUnit() != nullptr)
            session.context.settings.storeGroupStates (userInterface);
    }

    session.applyToUnit (loaded);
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
void Session::applyToUnit (const juce::ValueTree& source)
{
    setMessageText ({});

    // Later steps report their success in the message too, which would hide an earlier
    // failure; a failure met on the way is put back at the end.
    juce::String firstFailure;
    const auto noteFailure = [this, &firstFailure]
    {
        if (firstFailure.isEmpty())
            firstFailure = message.toString();
    };

    if (!applyBufferSize (source))
        return;

    noteFailure();
    const auto& ids = getIdentifierTable();
    const auto wasapi = readSessionFlag (source[ids.WASAPIEnabled]);
    writeWASAPIEnabled (wasapi);
    tree.setProperty (ids.WASAPIEnabled, wasapi, nullptr);

    if (!applyClockSource (source))
        return;

    noteFailure();
    applyInputs (source);
    applyOutputs (source);
    noteFailure();
    applyModules (source);
    noteFailure();
    applyZTQSettings (source);
    noteFailure();

    if (message.toString().isEmpty() && firstFailure.isNotEmpty())
        setMessageText (firstFailure);

    if (document != nullptr)
    {
        document->sendChangeMessage();
        document->setChangedFlag (false);
    }
}

bool Session::applyBufferSize (const juce::ValueTree& source)
{
    const auto& ids = getIdentifierTable();
    const auto size = readSessionInt (source[ids.ASIOBufferSize]);
    const auto safeMode = readSessionFlag (source[ids.ASIOSafeMode]);

    switch (checkBufferSize (size))
    {
        case BufferSizeCheck::notListed:
            setMessageText (bufferSizeOutOfRange);
            return false;

        case BufferSizeCheck::noList:
            return true; // nothing to check against: the size is left as it is

        case BufferSizeCheck::listed:
        default:
            writeASIOBufferSize (size, safeMode);
            tree.setProperty (ids.ASIOBufferSize, size, nullptr);
            tree.setProperty (ids.ASIOSafeMode, safeMode, nullptr);
            return true;
    }
}

bool Session::applyClockSource (const juce::ValueTree& source)
{
    const auto clock = readSessionInt (source[getIdentifierTable().ClockSource]);
    auto accepted = clock >= 1 && clock <= 4;

    // A ZTQ unit on word clock saves 5; what the unit offers is taken back.
    if (const auto unit = getSelectedUnit(); unit != nullptr && !accepted)
        for (const auto& offered : unit->getClockSources())
            accepted = accepted || offered.id == clock;

    if (!accepted)
    {
        setMessageText ("Invalid file format - unsupported clock source");
        return false;
    }

    writeClockSource (clock);
    tree.setProperty (getIdentifierTable().ClockSource, clock, nullptr);
    return true;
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

        if (bothHave (ids.MicGain))
        {
            const auto value = readSessionDouble (fromFile[ids.MicGain]);
            const auto gain = isValidGainCode (value) ? (float) value : -1.0f;

            // A gain that is no gain code would reach the unit wrapped or undefined.
            if (!isValidGainCode (gain))
            {
                setMessageText (invalidFileFormat);
                return;
            }

            setMicGain (address, gain);
        }

        if (bothHave (ids.ConstantCurrent) && !failed())
            setConstantCurrent (address, readSessionFlag (fromFile[ids.ConstantCurrent]));

        if (bothHave (ids.DCCoupling) && !failed())
            setDCCoupling (address, readSessionFlag (fromFile[ids.DCCoupling]));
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

void Session::applyModules (const juce::ValueTree& source)
{
    // Matched by position; a configuration refuses a subtree of another kind itself.
    const auto modules = source.getChildWithName (getIdentifierTable().Modules);

    for (int slot = 0; slot < modules.getNumChildren(); ++slot)
        if (auto configuration = moduleConfigurations[slot])
            configuration->applyTree (modules.getChild (slot));
}

void Session::applyZTQSettings (const juce::ValueTree& source)
{
    const auto& ids = getIdentifierTable();
    auto own = tree.getChildWithName (ids.VeltoZTQ);
    const auto fromFile = source.getChildWithName (ids.VeltoZTQ);

    if (!isZTQUnit() || !own.isValid() || !fromFile.isValid())
        return;

    if (fromFile.hasProperty (ids.DigitalIOMode))
    {
        const auto mode = readSessionDouble (fromFile[ids.DigitalIOMode]);

        if (mode != 0.0 && mode != 1.0)
        {
            setMessageText (invalidFileFormat);
            return;
        }
    }

    // Each value that differs (a text from a file always does) reaches the unit
    // through the tree listener.
    for (int i = 0; i < fromFile.getNumProperties(); ++i)
    {
        const auto property = fromFile.getPropertyName (i);
        own.setProperty (property, fromFile[property], nullptr);
    }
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
    applyToUnit (tree);
}
