#include "Settings.h"

#include "IdentifierTable.h"
#include "TreeValues.h"

namespace
{
juce::PropertiesFile::Options createFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "VeltoQVMControlPanel";
    options.folderName = "Velto";
    options.filenameSuffix = "xml";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

// Appends what is missing below the list so that child number index exists.
juce::ValueTree getOrAppendItem (juce::ValueTree list, const juce::Identifier& itemType, int index)
{
    if (!list.isValid() || index < 0)
        return {};

    while (list.getNumChildren() <= index)
        list.appendChild (juce::ValueTree (itemType), nullptr);

    return list.getChild (index);
}
} // namespace

//==============================================================================
Settings::Settings() : Settings (getDefaultFile())
{
}

Settings::Settings (const juce::File& file)
    : tree (getIdentifierTable().Settings),
      propertiesFile (std::make_unique<juce::PropertiesFile> (file, createFileOptions()))
{
    load();
    setDefaults();
}

Settings::~Settings()
{
    save();
    propertiesFile.reset();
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
    return propertiesFile->getFile();
}

void Settings::load()
{
    const auto& ids = getIdentifierTable();
    const auto storedText = propertiesFile->getValue (ids.Settings.toString());
    const auto xml = juce::parseXML (storedText);

    if (!propertiesFile->isValidFile() || (xml == nullptr && storedText.isNotEmpty()))
    {
        keepUnreadableFile();
        return;
    }

    if (xml == nullptr)
        return;

    const auto stored = juce::ValueTree::fromXml (*xml);

    // Trees of the first format are not taken over; the next save replaces them.
    if (readWholeNumber (stored[ids.SettingsVersion]) > 1)
        tree.copyPropertiesAndChildrenFrom (stored, nullptr);
}

void Settings::keepUnreadableFile()
{
    // The next save replaces the file, so a copy keeps what the user had.
    const auto file = getFile();
    if (file.getSize() == 0)
        return;

    const auto copy = file.getSiblingFile (file.getFileNameWithoutExtension() + " unreadable.xml").getNonexistentSibling (true);

    if (file.copyFileTo (copy))
        juce::Logger::writeToLog ("Settings file " + file.getFullPathName() + " is unreadable; kept as " + copy.getFileName());
    else
        juce::Logger::writeToLog ("Settings file " + file.getFullPathName() + " is unreadable");
}

void Settings::save()
{
    const auto xml = tree.createXml();
    if (xml == nullptr)
        return;

    propertiesFile->setValue (getIdentifierTable().Settings.toString(), xml.get());

    if (!propertiesFile->save())
        juce::Logger::writeToLog ("Unable to save settings to " + getFile().getFullPathName());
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
