#include "Settings.h"

#include "IdentifierTable.h"
#include "TreeValues.h"

#include "platform/RegularFile.h"
#include "session/SessionText.h"
#include "session/TextFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
// The framework's XML properties format, which earlier versions wrote through its
// PropertiesFile: the file is kept byte for byte as that wrote it.
const char* const fileTag = "PROPERTIES";
const char* const valueTag = "VALUE";
const char* const nameAttribute = "name";
const char* const valueAttribute = "val";

// The settings carry the same UserInterface subtree as a session file, so the session
// file's limits fit them too.
constexpr size_t maximumFileBytes = velto::session::maximumFileBytes;

// Appends what is missing below the list so that child number index exists.
juce::ValueTree getOrAppendItem (juce::ValueTree list, const juce::Identifier& itemType, int index)
{
    if (!list.isValid() || index < 0)
        return {};

    while (list.getNumChildren() <= index)
        list.appendChild (juce::ValueTree (itemType), nullptr);

    return list.getChild (index);
}

// A file where a folder of the path should be makes the system say only "File exists".
juce::String describeFailure (const juce::File& folder, const juce::Result& result)
{
    auto existing = folder;

    while (!existing.exists() && existing.getParentDirectory() != existing)
        existing = existing.getParentDirectory();

    return existing.existsAsFile() ? existing.getFullPathName() + " is a file, not a folder" : result.getErrorMessage();
}

std::unique_ptr<juce::XmlElement> parseBounded (const juce::String& text)
{
    return velto::session::isSafeToParse (text) ? juce::parseXML (text) : nullptr;
}

constexpr juce::juce_wchar utf8ByteOrderMark = 0xfeff;

// A file that will never read as it is, whatever is tried again: refused for its kind or
// size, or closed to this user. Anything else may be a failure of the moment (a bad
// sector, no descriptor or memory to spare) and must not cost the user the file.
bool isLastingReadFailure (const velto::RegularFileRead& read)
{
    return read.systemError == 0 || read.systemError == EACCES || read.systemError == EPERM;
}
} // namespace

//==============================================================================
Settings::Settings() : Settings (getDefaultFile())
{
}

Settings::Settings (const juce::File& settingsFile, FileReader fileReader)
    : file (settingsFile),
      reader (fileReader != nullptr ? std::move (fileReader) : FileReader ([] (const std::string& path, size_t maxBytes)
                                                                           { return velto::readRegularFile (path, maxBytes); })),
      tree (getIdentifierTable().Settings)
{
    load();

    if (mayWrite)
        checkFolderTakesFiles();

    setDefaults();
}

Settings::~Settings()
{
    save();
}

juce::File Settings::getDefaultFile()
{
    // JUCE's own choice on Linux would be ~/Velto/..., and its application data folder
    // ignores XDG_CONFIG_HOME, so the folder is worked out here.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = juce::File::isAbsolutePath (configHome)
                          ? juce::File (configHome)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");

    return base.getChildFile ("Velto").getChildFile ("VeltoQVMControlPanel.xml");
}

juce::File Settings::getFile() const
{
    return file;
}

void Settings::load()
{
    // A file that is not there, or empty, holds nothing to lose.
    if (!file.exists())
        return;

    // Not the framework's own read, which blocks for good on a named pipe and recurses
    // once per element level of whatever the file holds.
    const auto read = reader (file.getFullPathName().toStdString(), maximumFileBytes);

    if (!read.ok)
    {
        if (read.systemError == ENOENT)
            return; // gone since it was seen

        if (isLastingReadFailure (read))
            return setAside (read.error);

        return keepForNow (read.error);
    }

    if (read.content.empty())
        return;

    // An editor may have put a byte-order mark or blank lines before the declaration.
    auto text = juce::String::fromUTF8 (read.content.data(), (int) read.content.size());

    if (text.startsWithChar (utf8ByteOrderMark))
        text = text.substring (1);

    loadText (text.trimStart());
}

void Settings::loadText (juce::String text)
{
    const auto document = parseBounded (text);

    if (document == nullptr || !document->hasTagName (fileTag))
        return setAside ("not a settings file");

    for (auto* value : document->getChildWithTagNameIterator (valueTag))
    {
        const auto name = value->getStringAttribute (nameAttribute);
        const auto* child = value->getFirstChildElement();

        if (name.isNotEmpty())
            storedValues.set (name, child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : value->getStringAttribute (valueAttribute));
    }

    const auto& ids = getIdentifierTable();
    const auto storedText = storedValues[ids.Settings.toString()];

    if (storedText.isEmpty())
        return;

    const auto xml = parseBounded (storedText);

    if (xml == nullptr)
        return setAside ("no settings tree in it");

    const auto stored = juce::ValueTree::fromXml (*xml);

    // Trees of the first format are not taken over; the next save replaces them.
    if (readWholeNumber (stored[ids.SettingsVersion]) > 1)
        tree.copyPropertiesAndChildrenFrom (stored, nullptr);
}

void Settings::setAside (const juce::String& reason)
{
    storedValues.clear();

    // Renaming needs only the folder, not the file: it works on a file the user may not
    // read, and on a pipe or device, whose content is never touched.
    const auto aside = file.getSiblingFile (file.getFileNameWithoutExtension() + " unreadable.xml").getNonexistentSibling (true);
    const auto unreadable = "The settings file " + file.getFullPathName() + " is unreadable (" + reason + ").";
    const auto from = file.getFullPathName(), to = aside.getFullPathName();
    const int renameError = std::rename (from.toRawUTF8(), to.toRawUTF8()) == 0 ? 0 : errno; // before any other call may change it

    if (renameError == 0)
    {
        startUpWarnings.add (unreadable + " It was moved to " + aside.getFileName() + "; the program starts with its default settings.");
        return;
    }

    mayWrite = false;
    startUpWarnings.add (unreadable + " It could not be moved aside either (" + juce::String (std::strerror (renameError))
                         + "), so it stays as it is: the program starts with its default settings and does not save them.");
}

void Settings::keepForNow (const juce::String& reason)
{
    storedValues.clear();
    mayWrite = false;
    startUpWarnings.add ("The settings file " + file.getFullPathName() + " could not be read now (" + reason
                         + "). It stays as it is: the program starts with its default settings and does not save them this time.");
}

void Settings::checkFolderTakesFiles()
{
    const auto folder = file.getParentDirectory();
    auto created = folder.createDirectory();
    std::string whyNot;

    if (created.wasOk() && !velto::canCreateFileIn (folder.getFullPathName().toStdString(), whyNot))
        created = juce::Result::fail (whyNot);

    if (created.failed())
        startUpWarnings.add ("Unable to save settings to " + file.getFullPathName() + ": " + describeFailure (folder, created) + ".");
}

void Settings::save()
{
    auto xml = tree.createXml();
    if (xml == nullptr)
        return;

    if (!mayWrite)
    {
        juce::Logger::writeToLog ("Settings not saved: " + file.getFullPathName() + " could not be read and was left as it is");
        return;
    }

    const auto settingsKey = getIdentifierTable().Settings.toString();

    if (!storedValues.containsKey (settingsKey))
        storedValues.set (settingsKey, {});

    juce::XmlElement document (fileTag);

    for (int i = 0; i < storedValues.size(); ++i)
    {
        const auto key = storedValues.getAllKeys()[i];
        auto* value = document.createNewChildElement (valueTag);
        value->setAttribute (nameAttribute, key);

        // As the framework stores them: a value that is XML as an element, else as text.
        if (key == settingsKey)
            value->addChildElement (xml.release());
        else if (auto element = parseBounded (storedValues.getAllValues()[i]))
            value->addChildElement (element.release());
        else
            value->setAttribute (valueAttribute, storedValues.getAllValues()[i]);
    }

    if (file.getParentDirectory().createDirectory().failed() || !velto::session::replaceFileWithText (file, document.toString()))
        juce::Logger::writeToLog ("Unable to save settings to " + file.getFullPathName());
}

//==============================================================================
void Settings::setDefaults()
{
    const auto& ids = getIdentifierTable();

    setDefault (ids.HardwareRenderer, true);
    setDefault (ids.ShowTrayIcon, true);
    setDefault (ids.ShowMainWindowOnDeviceArrival, true);
    setDefault (ids.DiagnosticLoggingEnabled, false);
    setDefault (ids.ShowInverseUnits, true);
    setDefault (ids.AutoFirmwareUpdate, true);

    tree.getOrCreateChildWithName (ids.UserInterface, nullptr);
    ensureUserInterfaceDefaults();

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    setDefault (ids.DiagnosticLoggingDirectory, documents.getChildFile ("Velto Control Panel").getFullPathName());

    tree.setProperty (ids.SettingsVersion, currentVersion, nullptr);
}

void Settings::setDefault (const juce::Identifier& property, const juce::var& value)
{
    if (!tree.hasProperty (property))
        tree.setProperty (property, value, nullptr);
}

juce::Identifier Settings::getLastSessionFileKey (const juce::String& modelName)
{
    return juce::Identifier ("LastSessionFile" + modelName);
}

//==============================================================================
juce::ValueTree Settings::getUserInterface() const
{
    return tree.getChildWithName (getIdentifierTable().UserInterface);
}

juce::ValueTree Settings::getChannelsTab() const
{
    return getUserInterface().getChildWithName (getIdentifierTable().ChannelsTab);
}

juce::ValueTree Settings::getChannelsTabChild (const juce::Identifier& listType, const juce::Identifier& itemType, int index)
{
    return getOrAppendItem (getChannelsTab().getChildWithName (listType), itemType, index);
}

juce::ValueTree Settings::getInputGroupState (int index) const
{
    const auto& ids = getIdentifierTable();
    return getChannelsTab().getChildWithName (ids.InputGroups).getChildWithName (ids.Modules).getChild (index);
}

juce::ValueTree Settings::getOutputGroupState (int index) const
{
    const auto& ids = getIdentifierTable();
    return getChannelsTab().getChildWithName (ids.OutputGroups).getChildWithName (ids.Modules).getChild (index);
}

void Settings::ensureUserInterfaceDefaults()
{
    const auto& ids = getIdentifierTable();
    auto channelsTab = tree.getOrCreateChildWithName (ids.UserInterface, nullptr)
                           .getOrCreateChildWithName (ids.ChannelsTab, nullptr);

    for (const auto* groups : {&ids.InputGroups, &ids.OutputGroups})
        if (!channelsTab.getChildWithName (*groups).isValid())
            channelsTab.appendChild (createDefaultGroups (*groups), nullptr);

    channelsTab.getOrCreateChildWithName (ids.Outputs, nullptr);
    channelsTab.getOrCreateChildWithName (ids.Inputs, nullptr);
}

juce::ValueTree Settings::createDefaultGroups (const juce::Identifier& type)
{
    const auto& ids = getIdentifierTable();
    juce::ValueTree modules (ids.Modules);

    for (int i = 0; i < 3; ++i)
        modules.appendChild (juce::ValueTree (ids.Module, {{ids.Expanded, true}}), nullptr);

    juce::ValueTree groups (type);
    groups.appendChild (modules, nullptr);
    return groups;
}

void Settings::storeGroupStates (const juce::ValueTree& userInterface)
{
    const auto& ids = getIdentifierTable();
    const auto loadedTab = userInterface.getChildWithName (ids.ChannelsTab);
    if (!loadedTab.isValid())
        return;

    const auto ownTab = getChannelsTab();

    for (const auto* groups : {&ids.OutputGroups, &ids.InputGroups})
    {
        const auto destination = ownTab.getChildWithName (*groups).getChildWithName (ids.Modules);
        if (destination.isValid())
            copyExpandedFlags (destination, loadedTab.getChildWithName (*groups));
    }
}

//==============================================================================
void copyExpandedFlags (juce::ValueTree destination, const juce::ValueTree& sourceParent)
{
    const auto& ids = getIdentifierTable();
    const auto source = sourceParent.getChildWithName (destination.getType());
    if (!source.isValid())
        return;

    const auto count = juce::jmin (destination.getNumChildren(), source.getNumChildren());

    for (int i = 0; i < count; ++i)
        if (const auto* flag = source.getChild (i).getPropertyPointer (ids.Expanded))
            destination.getChild (i).setProperty (ids.Expanded, static_cast<bool> (*flag), nullptr);
}

void setPropertyAlwaysNotify (juce::ValueTree tree, const juce::Identifier& property, const juce::var& value)
{
    const auto* current = tree.getPropertyPointer (property);

    if (current != nullptr && current->equalsWithSameType (value))
        tree.sendPropertyChangeMessage (property);
    else
        tree.setProperty (property, value, nullptr);
}
