/*
 * Tests the Settings store against files in a private temporary folder: when the file reaches
 * disk, which stored trees are taken or replaced by defaults, how files that cannot be read are
 * moved aside or left alone, the channels-tab accessors and group states, change notifications,
 * and where the default file lives. The SettingsFile fixture gives each test its own path and
 * helpers that write raw or wrapped files and read back the saved Settings element. failingWith
 * and readWithNoDescriptorLeft are passed as FileReader functions so read failures happen on
 * demand. Most tests build Settings in an inner scope so its destructor has written the file
 * before it is inspected.
 */
#include "helpers/PanelIds.h"
#include "panel/core/IdentifierTable.h"
#include "panel/core/Settings.h"

#include "helpers/LogCapture.h"
#include "helpers/ScopedEnvironment.h"
#include "helpers/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using velto::test::ScopedEnvironmentVariable;
using velto::test::TempFolder;

namespace
{

// Each test gets a fresh TempFolder; the settings path sits two folders below it, so writeRaw has
// to create them first.
class SettingsFile : public ::testing::Test
{
protected:
    TempFolder folder;
    // Declared after folder on purpose: members are built in declaration order, and this path is
    // made from folder.
    juce::File file{juce::String (folder / "config/Velto/VeltoQVMControlPanel.xml")};

    /** Writes a settings file holding the given Settings element, as an earlier run would. */
    void writeStored (const juce::String& settingsElement) const
    {
        // The Settings element is wrapped in PROPERTIES and a VALUE named Settings, the same
        // layout that readSaved unpicks.
        writeRaw ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"Settings\">\n    "
                  + settingsElement + "\n  </VALUE>\n</PROPERTIES>\n");
    }

    void writeRaw (const juce::String& text) const
    {
        // An ASSERT in a void helper returns only from the helper; the calling test keeps running.
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        // No Unicode header is written and a null line-ending argument leaves line endings as
        // given, so the file holds exactly the test's bytes.
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
    }

    /** The Settings element in the file as saved. */
    std::unique_ptr<juce::XmlElement> readSaved() const
    {
        auto document = juce::parseXML (file);
        // Null on a missing file, unparsable XML or another root tag, so callers can simply assert
        // on nullptr.
        if (document == nullptr || !document->hasTagName ("PROPERTIES"))
            return {};

        auto* value = document->getChildByAttribute ("name", "Settings");
        // A VALUE holding only a val attribute, as in the "a text value" case, has no child
        // element and gives null.
        if (value == nullptr || value->getFirstChildElement() == nullptr)
            return {};

        // Copied because the parsed document owns the element and is freed when this returns.
        return std::make_unique<juce::XmlElement> (*value->getFirstChildElement());
    }
};

/** Counts property-changed calls of one tree. */
struct ChangeCounter : juce::ValueTree::Listener
{
    // The listener is added here and removed in the destructor, so the tree never calls a
    // destroyed counter.
    explicit ChangeCounter (juce::ValueTree treeToWatch) : tree (std::move (treeToWatch)) { tree.addListener (this); }
    ~ChangeCounter() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        // Names are kept in call order with duplicates, so a property set twice shows twice.
        changed.add (property.toString());
    }

    juce::ValueTree tree;
    juce::StringArray changed;
};

/** A read of the settings file that fails with the system error, as a bad disk or a busy
    system makes it fail. errno is something else again once it returns, as the calls
    after a failed one may leave it.
*/
Settings::FileReader failingWith (int systemError)
{
    // The path and size limit are ignored; no file is opened.
    return [systemError] (const std::string&, size_t)
    {
        velto::RegularFileRead read;
        read.systemError = systemError;
        read.error = std::strerror (systemError);
        // errno is changed after the result is filled, so the store passes only if it takes the
        // error from systemError rather than errno.
        errno = EAGAIN;
        return read;
    };
}

/** The real bounded read, run while the process may open no further descriptor. */
velto::RegularFileRead readWithNoDescriptorLeft (const std::string& path, size_t maxBytes)
{
    // The current limits are kept to be restored right after the read.
    rlimit saved = {};
    ::getrlimit (RLIMIT_NOFILE, &saved);
    // open returns the lowest free descriptor; it is closed again at once, so every descriptor
    // below it is in use.
    const int lowestFree = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close (lowestFree);

    auto tight = saved;
    // Descriptors must be below the soft limit: if 0 to 4 are open and /dev/null got 5, a limit of
    // 5 makes the next open fail with EMFILE.
    tight.rlim_cur = (rlim_t) lowestFree;
    ::setrlimit (RLIMIT_NOFILE, &tight);
    // The store's own bounded read runs under the tight limit, so the EMFILE comes from the system
    // itself.
    auto read = velto::readRegularFile (path, maxBytes);
    ::setrlimit (RLIMIT_NOFILE, &saved);
    return read;
}

// Checks the default shape of one group list: a single Modules child holding three Module
// elements, each with only Expanded="1".
void expectDefaultGroups (const juce::XmlElement* groups, const juce::String& type)
{
    ASSERT_NE (groups, nullptr) << type;
    EXPECT_EQ (groups->getTagName(), type);
    ASSERT_EQ (groups->getNumChildElements(), 1) << type;
    const auto* modules = groups->getChildElement (0);
    EXPECT_EQ (modules->getTagName(), "Modules");
    ASSERT_EQ (modules->getNumChildElements(), 3) << type;

    for (auto* module : modules->getChildIterator())
    {
        EXPECT_EQ (module->getTagName(), "Module");
        EXPECT_EQ (module->getNumAttributes(), 1);
        EXPECT_EQ (module->getStringAttribute ("Expanded"), "1");
    }
}
} // namespace

// Nothing reaches the disk before save or the destructor; the first file then holds
// every default, element by element.
TEST_F (SettingsFile, FirstStartWritesEveryDefaultOnlyWhenSaved)
{
    {
        Settings settings (file);
        settings.getTree().setProperty (ids.SelectedTab, "Options", nullptr);
        // Construction and edits alone write nothing while the store is alive.
        EXPECT_FALSE (file.exists());
    }

    const auto saved = readSaved();
    ASSERT_NE (saved, nullptr) << file.loadFileAsString();
    EXPECT_EQ (saved->getTagName(), "Settings");

    const std::pair<const char*, const char*> expected[] = {
        {"HardwareRenderer", "1"},
        {"ShowTrayIcon", "1"},
        {"ShowMainWindowOnDeviceArrival", "1"},
        {"DiagnosticLoggingEnabled", "0"},
        {"ShowInverseUnits", "1"},
        {"AutoFirmwareUpdate", "1"},
        {"SettingsVersion", "2"},
        {"SelectedTab", "Options"},
    };
    // One attribute more than the list: DiagnosticLoggingDirectory, checked below because it
    // depends on the home folder.
    EXPECT_EQ (saved->getNumAttributes(), (int) std::size (expected) + 1);
    for (const auto& [name, value] : expected)
        EXPECT_EQ (saved->getStringAttribute (name), value) << name;

    const auto logFolder = saved->getStringAttribute ("DiagnosticLoggingDirectory");
    EXPECT_TRUE (juce::File::isAbsolutePath (logFolder)) << logFolder;
    // Only the end is checked; the start of the path depends on the machine.
    EXPECT_TRUE (logFolder.endsWith ("/Velto Control Panel")) << logFolder;

    ASSERT_EQ (saved->getNumChildElements(), 1);
    const auto* userInterface = saved->getChildElement (0);
    EXPECT_EQ (userInterface->getTagName(), "UserInterface");
    ASSERT_EQ (userInterface->getNumChildElements(), 1);
    const auto* channelsTab = userInterface->getChildElement (0);
    EXPECT_EQ (channelsTab->getTagName(), "ChannelsTab");
    // Four children in a fixed order, with Outputs before Inputs.
    ASSERT_EQ (channelsTab->getNumChildElements(), 4);
    expectDefaultGroups (channelsTab->getChildElement (0), "InputGroups");
    expectDefaultGroups (channelsTab->getChildElement (1), "OutputGroups");

    // The strip lists start empty: no entries and no attributes.
    for (const auto& [index, type] : {std::pair{2, "Outputs"}, std::pair{3, "Inputs"}})
    {
        const auto* list = channelsTab->getChildElement (index);
        EXPECT_EQ (list->getTagName(), type);
        EXPECT_EQ (list->getNumChildElements(), 0);
        EXPECT_EQ (list->getNumAttributes(), 0);
    }
}

TEST_F (SettingsFile, StoredTreeIsTakenOnlyFromVersionTwoOn)
{
    struct Case
    {
        const char* name;
        const char* stored;
        bool trayIconAfterwards;
        bool unknownKeyKept;
    };

    // A version below 2, missing or not a number discards the whole stored tree, so ShowTrayIcon
    // returns to its default and the unknown key is gone; 2 and above keep every stored key.
    const Case cases[] = {
        {"version 1", R"(<Settings SettingsVersion="1" ShowTrayIcon="0" Unknown="x"/>)", true, false},
        {"no version", R"(<Settings ShowTrayIcon="0" Unknown="x"/>)", true, false},
        {"version not a number", R"(<Settings SettingsVersion="two" ShowTrayIcon="0" Unknown="x"/>)", true, false},
        {"version 2", R"(<Settings SettingsVersion="2" ShowTrayIcon="0" Unknown="x"/>)", false, true},
        {"version 3", R"(<Settings SettingsVersion="3" ShowTrayIcon="0" Unknown="x"/>)", false, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case overwrites the same file, including the one the previous case's store saved.
        writeStored (c.stored);

        {
            Settings settings (file);
            const auto tree = settings.getTree();
            EXPECT_EQ (static_cast<bool> (tree[ids.ShowTrayIcon]), c.trayIconAfterwards);
            EXPECT_EQ (tree.hasProperty ("Unknown"), c.unknownKeyKept);
            // Even a stored "3" is read back and saved as version 2.
            EXPECT_EQ (static_cast<int> (tree[ids.SettingsVersion]), 2);
            EXPECT_TRUE (static_cast<bool> (tree[ids.AutoFirmwareUpdate]));
            // User-interface defaults are added in every case, whether or not the stored tree was
            // taken.
            EXPECT_TRUE (settings.getInputGroupState (2).isValid());
        }

        const auto saved = readSaved();
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->hasAttribute ("Unknown"), c.unknownKeyKept);
        EXPECT_EQ (saved->getStringAttribute ("SettingsVersion"), "2");
    }
}

// A file that will never read starts the defaults like a missing one, but is first renamed
// aside whole, with a warning: a text the parser is not given (it would recurse once per
// level, or loop for ever on a processing instruction before text), a file too large, a
// named pipe, which is never opened for reading, and a file its user may not read (as
// root only the read can say so).
TEST_F (SettingsFile, UnreadableFileGivesDefaultsAndIsMovedAside)
{
    // 100000 nested elements, deep enough that the file must be refused before parsing.
    const auto nested = "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"Settings\">" + juce::String::repeatedString ("<a>", 100000)
                        + juce::String::repeatedString ("</a>", 100000) + "</VALUE></PROPERTIES>\n";
    const auto stored = "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"Settings\"><Settings SettingsVersion=\"2\" ShowTrayIcon=\"0\"/></VALUE></PROPERTIES>\n";

    struct Case
    {
        const char* name;
        juce::String text; // none: a named pipe
        juce::String reason;
        // Left empty for the cases the store reads through its own reader.
        Settings::FileReader reader = {};
    };

    const Case cases[] = {
        {"not XML", "this is not XML", "not a settings file"},
        {"a text value", "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"Settings\" val=\"plain text\"/></PROPERTIES>", "no settings tree in it"},
        {"deeply nested", nested, "not a settings file"},
        {"instruction before text", "<PROPERTIES><VALUE name=\"Settings\"><?pi?>text</VALUE></PROPERTIES>", "not a settings file"},
        {"too large", stored + juce::String::repeatedString (" ", 1 << 20), "larger than 1048576 bytes"},
        {"named pipe", {}, "not a regular file"},
        {"no permission", stored, std::strerror (EACCES), failingWith (EACCES)},
        {"not permitted", stored, std::strerror (EPERM), failingWith (EPERM)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folderOfFile = file.getParentDirectory();
        // The folder is emptied each case so an earlier aside file neither gets a numbered
        // successor nor changes the file count.
        ASSERT_TRUE (folderOfFile.deleteRecursively() && folderOfFile.createDirectory().wasOk());

        // An empty text marks the pipe case; mkfifo makes a pipe at the settings path.
        if (c.text.isEmpty())
            ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        else
            writeRaw (c.text);

        {
            Settings settings (file, c.reader);
            EXPECT_TRUE (static_cast<bool> (settings.getTree()[ids.ShowTrayIcon]));
            EXPECT_EQ (settings.getStartUpWarnings(),
                       juce::StringArray ("The settings file " + file.getFullPathName() + " is unreadable (" + c.reason
                                          + "). It was moved to VeltoQVMControlPanel unreadable.xml; the program starts with its default settings."));
        }

        // After the destructor a fresh settings file stands in place of the unreadable one.
        EXPECT_NE (readSaved(), nullptr);
        const auto aside = file.getSiblingFile ("VeltoQVMControlPanel unreadable.xml");
        // Exactly two files: the new settings and the renamed original.
        EXPECT_EQ (folderOfFile.getNumberOfChildFiles (juce::File::findFiles), 2);

        struct stat info = {};
        // lstat only reads the entry; reading a pipe that has no writer would block, so its type
        // is checked instead of its content.
        ASSERT_EQ (::lstat (aside.getFullPathName().toRawUTF8(), &info), 0);
        if (c.text.isEmpty())
            EXPECT_TRUE (S_ISFIFO (info.st_mode));
        else
            EXPECT_EQ (aside.loadFileAsString(), c.text);
    }
}

// A second unreadable file goes beside the first; an empty one holds nothing to keep.
TEST_F (SettingsFile, EarlierUnreadableFilesStay)
{
    writeRaw ("first");
    // The temporary store is destroyed at the end of the statement, so the fresh defaults are on
    // disk before the next write.
    Settings (file).save();
    writeRaw ("second");
    Settings (file).save();
    writeRaw ("");
    // An empty file gives no warning and is not moved aside, so no third aside file appears.
    EXPECT_TRUE (Settings (file).getStartUpWarnings().isEmpty());

    EXPECT_EQ (file.getSiblingFile ("VeltoQVMControlPanel unreadable.xml").loadFileAsString(), "first");
    // The second aside file gets "(2)" because the first name is taken.
    EXPECT_EQ (file.getSiblingFile ("VeltoQVMControlPanel unreadable(2).xml").loadFileAsString(), "second");
    EXPECT_NE (readSaved(), nullptr);
}

// A read that fails only for the moment (a bad sector, no descriptor or memory to spare)
// leaves the file where it is, and this run never saves over it, not even at the end: the
// user's settings are back on the next start. The box gives the read's own error.
TEST_F (SettingsFile, ReadFailingForNowKeepsTheFileAndNeverSavesOverIt)
{
    struct Case
    {
        const char* name;
        int systemError;
        Settings::FileReader reader;
    };

    // Only the EMFILE case uses a real failing read; the others inject their error.
    const Case cases[] = {
        {"input/output error", EIO, failingWith (EIO)},
        {"no descriptor left", EMFILE, readWithNoDescriptorLeft},
        {"no descriptor left in the system", ENFILE, failingWith (ENFILE)},
        {"no memory", ENOMEM, failingWith (ENOMEM)},
        {"interrupted", EINTR, failingWith (EINTR)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folderOfFile = file.getParentDirectory();
        ASSERT_TRUE (folderOfFile.deleteRecursively());
        writeStored (R"(<Settings SettingsVersion="2" ShowTrayIcon="0" SelectedTab="TDM"/>)");
        // A byte-for-byte snapshot, compared after the store is gone.
        const auto before = file.loadFileAsString();
        // Captures log output for the check after the loop body's store is destroyed.
        velto::test::LogCapture log;

        {
            Settings settings (file, c.reader);
            EXPECT_TRUE (static_cast<bool> (settings.getTree()[ids.ShowTrayIcon]));
            EXPECT_EQ (settings.getStartUpWarnings(),
                       juce::StringArray ("The settings file " + file.getFullPathName() + " could not be read now (" + juce::String (std::strerror (c.systemError))
                                          + "). It stays as it is: the program starts with its default settings and does not save them this time."));

            settings.getTree().setProperty (ids.SelectedTab, "Options", nullptr);
            // Even an explicit save after a change must leave the file untouched.
            settings.save();
        }

        EXPECT_EQ (file.loadFileAsString(), before);
        // One entry only: nothing was moved aside and no temporary file was left.
        EXPECT_EQ (folderOfFile.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        EXPECT_TRUE (log.contains ("Settings not saved: " + file.getFullPathName()));
    }
}

// Editors may put a byte-order mark or blank lines before the XML declaration: the file
// still reads, and nothing is moved aside.
TEST_F (SettingsFile, ByteOrderMarkAndBlankLinesBeforeTheDeclarationRead)
{
    const std::string stored = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"Settings\">"
                               "<Settings SettingsVersion=\"2\" ShowTrayIcon=\"0\"/></VALUE></PROPERTIES>\n";
    const std::pair<const char*, std::string> cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF" + stored},
        {"blank lines", "\n\r\n \t\n" + stored},
        {"both", "\xEF\xBB\xBF\n\n" + stored},
    };

    for (const auto& [name, content] : cases)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (file.getParentDirectory().deleteRecursively() && file.getParentDirectory().createDirectory().wasOk());
        // Written in binary so the mark and line endings reach the file unchanged; the temporary
        // stream closes before Settings reads.
        std::ofstream (file.getFullPathName().toStdString(), std::ios::binary) << content;

        {
            Settings settings (file);
            // ShowTrayIcon false shows the stored tree was taken rather than the defaults.
            EXPECT_FALSE (static_cast<bool> (settings.getTree()[ids.ShowTrayIcon]));
            EXPECT_TRUE (settings.getStartUpWarnings().isEmpty()) << settings.getStartUpWarnings().joinIntoString ("\n");
        }

        // Still one file: nothing was moved aside.
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
        const auto saved = readSaved();
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute ("ShowTrayIcon"), "0");
    }
}

TEST_F (SettingsFile, StoredChannelsTabGainsWhatIsMissingAndKeepsTheRest)
{
    writeStored (R"(<Settings SettingsVersion="2"><UserInterface><ChannelsTab><InputGroups><Modules>)"
                 R"(<Module Expanded="0"/><Module Expanded="1"/></Modules></InputGroups></ChannelsTab></UserInterface></Settings>)");

    Settings settings (file);
    const auto tab = settings.getChannelsTab();
    // The missing lists are added and the four children end in the default order.
    ASSERT_EQ (tab.getNumChildren(), 4);
    EXPECT_EQ (tab.getChild (0).getType(), ids.InputGroups);
    EXPECT_EQ (tab.getChild (1).getType(), ids.OutputGroups);
    EXPECT_EQ (tab.getChild (2).getType(), ids.Outputs);
    EXPECT_EQ (tab.getChild (3).getType(), ids.Inputs);

    const auto inputGroups = tab.getChild (0).getChildWithName (ids.Modules);
    // The two stored modules are kept as they are, not padded to the default three.
    ASSERT_EQ (inputGroups.getNumChildren(), 2);
    EXPECT_FALSE (static_cast<bool> (inputGroups.getChild (0)[ids.Expanded]));
    EXPECT_TRUE (static_cast<bool> (inputGroups.getChild (1)[ids.Expanded]));
    EXPECT_TRUE (tab.getChild (1).isEquivalentTo (Settings::createDefaultGroups (ids.OutputGroups)));

    // Called again before each rebuild of the channel view: nothing changes.
    const auto before = settings.getTree().createCopy();
    // Calling it again must change nothing in the tree.
    settings.ensureUserInterfaceDefaults();
    EXPECT_TRUE (settings.getTree().isEquivalentTo (before));
}

TEST_F (SettingsFile, UserInterfaceAccessors)
{
    Settings settings (file);

    // Asking for index 5 creates entries 0 to 5, so the list then holds six.
    const auto sixth = settings.getChannelsTabChild (ids.Inputs, ids.Input, 5);
    const auto inputs = settings.getChannelsTab().getChildWithName (ids.Inputs);
    ASSERT_EQ (inputs.getNumChildren(), 6);
    EXPECT_EQ (sixth, inputs.getChild (5));
    EXPECT_EQ (sixth.getType(), ids.Input);
    EXPECT_EQ (settings.getChannelsTabChild (ids.Inputs, ids.Input, 2), inputs.getChild (2));
    // Asking for an existing index adds nothing.
    EXPECT_EQ (inputs.getNumChildren(), 6);

    EXPECT_FALSE (settings.getChannelsTabChild ("Missing", ids.Input, 0).isValid());
    // A negative index gives an invalid tree and creates no entry, so Outputs stays empty.
    EXPECT_FALSE (settings.getChannelsTabChild (ids.Outputs, ids.Output, -1).isValid());
    EXPECT_EQ (settings.getChannelsTab().getChildWithName (ids.Outputs).getNumChildren(), 0);

    for (auto state : {&Settings::getInputGroupState, &Settings::getOutputGroupState})
    {
        // Three groups exist by default: index 2 is the last valid one, 3 and -1 are invalid.
        EXPECT_TRUE ((settings.*state) (2).isValid());
        EXPECT_TRUE (static_cast<bool> ((settings.*state) (2)[ids.Expanded]));
        EXPECT_FALSE ((settings.*state) (3).isValid());
        EXPECT_FALSE ((settings.*state) (-1).isValid());
    }

    settings.getTree().removeChild (settings.getUserInterface(), nullptr);
    // Once UserInterface is removed the accessors return invalid trees instead of rebuilding it.
    EXPECT_FALSE (settings.getChannelsTab().isValid());
    EXPECT_FALSE (settings.getInputGroupState (0).isValid());
    EXPECT_FALSE (settings.getChannelsTabChild (ids.Inputs, ids.Input, 0).isValid());
}

TEST_F (SettingsFile, GroupStatesFromASessionFile)
{
    struct Case
    {
        const char* name;
        const char* userInterface;
        std::vector<bool> outputsAfterwards, inputsAfterwards;
    };

    // The settings start with output group 0 collapsed, everything else expanded.
    const Case cases[] = {
        {"output group 1 collapsed",
         R"(<UserInterface><ChannelsTab><OutputGroups><Modules><Module/><Module Expanded="0"/><Module/></Modules></OutputGroups></ChannelsTab></UserInterface>)",
         {false, false, true},
         {true, true, true}},
        {"more groups than the settings have, input groups only",
         R"(<UserInterface><ChannelsTab><InputGroups><Modules><Module Expanded="0"/><Module Expanded="1"/><Module Expanded="0"/><Module Expanded="0"/></Modules></InputGroups></ChannelsTab></UserInterface>)",
         {false, true, true},
         {false, true, false}},
        {"no ChannelsTab", R"(<UserInterface><OutputGroups><Modules><Module Expanded="1"/></Modules></OutputGroups></UserInterface>)", {false, true, true}, {true, true, true}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removed so each case starts from defaults; the previous case's store saved when it went
        // out of scope.
        file.deleteFile();
        Settings settings (file);
        settings.getOutputGroupState (0).setProperty (ids.Expanded, false, nullptr);

        settings.storeGroupStates (juce::ValueTree::fromXml (c.userInterface));

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (static_cast<bool> (settings.getOutputGroupState (i)[ids.Expanded]), c.outputsAfterwards[(size_t) i]) << i;
            EXPECT_EQ (static_cast<bool> (settings.getInputGroupState (i)[ids.Expanded]), c.inputsAfterwards[(size_t) i]) << i;
        }
        // The fourth module of the second case added no group.
        EXPECT_FALSE (settings.getInputGroupState (3).isValid());
    }
}

TEST_F (SettingsFile, DefaultsAndNotificationsReachListenersOnlyOnChange)
{
    Settings settings (file);
    auto tree = settings.getTree();
    ChangeCounter counter (tree);

    // A key that already has a value keeps it and sends no notification, and setDefaults then
    // changes nothing either.
    settings.setDefault (ids.ShowTrayIcon, false);
    settings.setDefaults();
    EXPECT_TRUE (static_cast<bool> (tree[ids.ShowTrayIcon]));
    EXPECT_TRUE (counter.changed.isEmpty()) << counter.changed.joinIntoString (",");

    // A key without a value takes the default and notifies once.
    settings.setDefault (ids.LastFolder, "/data");
    EXPECT_EQ (counter.changed, juce::StringArray ("LastFolder"));

    counter.changed.clear();
    // Notifies even though the value is unchanged, so both calls are counted.
    setPropertyAlwaysNotify (tree, ids.LastFolder, "/data");
    setPropertyAlwaysNotify (tree, ids.LastFolder, "/other");
    EXPECT_EQ (counter.changed, juce::StringArray ("LastFolder", "LastFolder"));
    EXPECT_EQ (tree[ids.LastFolder].toString(), "/other");
}

TEST_F (SettingsFile, EachUnitModelKeepsItsOwnLastSessionFile)
{
    // The key is LastSessionFile followed by the model name, one per model.
    EXPECT_EQ (Settings::getLastSessionFileKey ("ZTQ").toString(), "LastSessionFileZTQ");

    {
        Settings settings (file);
        settings.getTree().setProperty (Settings::getLastSessionFileKey ("QVM-AC"), "/s/a.qvmsession", nullptr);
        settings.getTree().setProperty (Settings::getLastSessionFileKey ("ZTQ"), "/s/b.ztqsession", nullptr);
    }

    // Reads back what the inner store saved when it was destroyed.
    Settings reloaded (file);
    EXPECT_EQ (reloaded.getTree()[Settings::getLastSessionFileKey ("QVM-AC")].toString(), "/s/a.qvmsession");
    EXPECT_EQ (reloaded.getTree()[Settings::getLastSessionFileKey ("ZTQ")].toString(), "/s/b.ztqsession");
}

// A folder that takes no settings file is found at start-up, when a warning can still
// tell the user; a save then costs nothing but a log line. /proc takes no new file even
// from root.
TEST_F (SettingsFile, FolderThatTakesNoFileIsToldAtStartUp)
{
    // A plain file where the settings folder must be created.
    ASSERT_TRUE (juce::File (juce::String (folder / "blocker")).replaceWithText ("a file, not a folder"));
    velto::test::LogCapture log;

    const std::pair<juce::String, juce::String> cases[] = {
        {folder / "blocker/Velto/VeltoQVMControlPanel.xml", ": " + folder / "blocker is a file, not a folder."},
        {"/proc/VeltoQVMControlPanel.xml", ": "}, // then the system's reason
    };

    for (const auto& [path, reason] : cases)
    {
        SCOPED_TRACE (path);
        // Braces avoid the parse of parentheses as a function declaration.
        Settings settings{juce::File (path)};
        ASSERT_EQ (settings.getStartUpWarnings().size(), 1);
        // Only the start is compared; for /proc the system's own reason follows.
        EXPECT_TRUE (settings.getStartUpWarnings()[0].startsWith ("Unable to save settings to " + path + reason)) << settings.getStartUpWarnings()[0];

        settings.getTree().setProperty (ids.ShowTrayIcon, false, nullptr);
        settings.save();
        // The failed save keeps the value in memory.
        EXPECT_FALSE (static_cast<bool> (settings.getTree()[ids.ShowTrayIcon]));
        EXPECT_TRUE (log.contains ("Unable to save settings to " + path));
    }

    // The fixture's normal path gives no warning.
    EXPECT_TRUE (Settings (file).getStartUpWarnings().isEmpty());
}

// The file lives in XDG_CONFIG_HOME when that is absolute, else in ~/.config; never in
// ~/Velto, where JUCE would put it by itself.
TEST (SettingsLocation, FollowsXdgConfigHome)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> configHome; // relative to the fake home when not absolute
        const char* expectedBelowHome;
    };

    TempFolder home;
    const Case cases[] = {
        {"absolute", home / "elsewhere", "elsewhere/Velto/VeltoQVMControlPanel.xml"},
        {"relative", std::string ("relative/config"), ".config/Velto/VeltoQVMControlPanel.xml"},
        {"empty", std::string(), ".config/Velto/VeltoQVMControlPanel.xml"},
        {"unset", std::nullopt, ".config/Velto/VeltoQVMControlPanel.xml"},
    };

    // HOME points at the temporary folder so the default file resolves inside it; it is restored
    // when the test ends.
    const ScopedEnvironmentVariable fakeHome ("HOME", home.getPath());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set or unset per case, and restored at the end of each case.
        const ScopedEnvironmentVariable configHome ("XDG_CONFIG_HOME", c.configHome);
        const juce::File expected (juce::String (home / c.expectedBelowHome));

        EXPECT_EQ (Settings::getDefaultFile(), expected);
        // The default constructor uses the default file; the temporary store saves immediately.
        Settings().save();
        EXPECT_TRUE (expected.existsAsFile());
        // Deleted so the next case checks only its own file.
        EXPECT_TRUE (expected.deleteFile());
    }

    // No case created a Velto folder directly under home.
    EXPECT_FALSE (juce::File (juce::String (home / "Velto")).exists());
}
