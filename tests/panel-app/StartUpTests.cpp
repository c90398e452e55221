// VeltoControlPanel started as a new user would, on settings files and folders that a
// user or a broken disk may leave behind: the program never hangs, never dies, never
// loses the file, ends normally on "quit" and prints nothing. Where root would pass
// every permission, the programs run as user nobody. Pictures of the screen (the box in
// the main window) go to test-artifacts/screenshots/start-up/.
#include "helpers/ProgramProcess.h"

#include "panel/core/IdentifierTable.h"
#include "panel/core/Settings.h"

#include "driver/EmulatorControl.h"
#include "helpers/GuiTestSupport.h"
#include "helpers/ProcessRunner.h"
#include "helpers/TempFolder.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace
{
const IdentifierTable& ids = getIdentifierTable();
const char* const setpriv = "/usr/bin/setpriv";

/** Saves what $DISPLAY shows as a PNG below the screenshot folder, for review by eye. */
void saveScreen (const juce::String& relativePath)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    const auto root = DefaultRootWindow (display);
    XWindowAttributes attributes{};
    XGetWindowAttributes (display, root, &attributes);

    if (auto* image = XGetImage (display, root, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap))
    {
        juce::Image picture (juce::Image::RGB, attributes.width, attributes.height, false);

        for (int y = 0; y < attributes.height; ++y)
        {
            for (int x = 0; x < attributes.width; ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                picture.setPixelAt (x, y, juce::Colour ((juce::uint8) (pixel >> 16), (juce::uint8) (pixel >> 8), (juce::uint8) pixel));
            }
        }

        XDestroyImage (image);
        const auto file = velto::test::getScreenshotFolder().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }

    XCloseDisplay (display);
}

/** Gives a folder and everything in it to a user. */
void giveTo (const std::string& folder, uid_t user, gid_t group)
{
    ::lchown (folder.c_str(), user, group);

    for (const auto& entry : std::filesystem::recursive_directory_iterator (folder))
        ::lchown (entry.path().c_str(), user, group);
}

/** One user's session on the default emulated unit, with the program at hand. As root,
    the session belongs to user nobody and the programs run as nobody.
*/
class StartUp : public ::testing::Test
{
protected:
    StartUp() : emulatorFolder ({"default"})
    {
        emulatorFolder.emulator().setMetersMoving (false);
    }

    void SetUp() override
    {
        if (::geteuid() == 0 && ::access (setpriv, X_OK) != 0)
            GTEST_SKIP() << "running as root, whose rights would pass every check, and without " << setpriv << " to run as nobody";
    }

    bool asNobody() const { return ::geteuid() == 0; }

    /** The session's folders; the display's key copied where nobody may read it; in a
        sanitizer build the leak checker's suppressions.
    */
    std::map<std::string, std::string> environment() const
    {
        auto variables = emulatorFolder.getProgramEnvironment();
        variables["HOME"] = folder.getPath();
        variables["ASAN_OPTIONS"] = inherited ("ASAN_OPTIONS") + ":fast_unwind_on_malloc=0";
        variables["LSAN_OPTIONS"] = inherited ("LSAN_OPTIONS") + ":suppressions=" VELTO_LSAN_SUPPRESSIONS;

        if (!inherited ("XAUTHORITY").empty())
            variables["XAUTHORITY"] = folder / "Xauthority";

        return variables;
    }

    juce::File settingsFile() const
    {
        return juce::File (juce::String (environment().at ("XDG_CONFIG_HOME"))).getChildFile ("Velto/VeltoQVMControlPanel.xml");
    }

    juce::File logFolder() const { return juce::File (juce::String (folder / "logs")); }

    /** Everything the program wrote into its log files. */
    juce::String readLog() const
    {
        juce::String text;
        for (const auto& file : logFolder().findChildFiles (juce::File::findFiles, false))
            text << file.loadFileAsString();
        return text;
    }

    /** Stores settings as an earlier run would, with the log file on in logFolder(). */
    void storeSettingsWithLogFile() const
    {
        Settings stored (settingsFile());
        stored.getTree().setProperty (ids.DiagnosticLoggingEnabled, true, nullptr);
        stored.getTree().setProperty (ids.DiagnosticLoggingDirectory, logFolder().getFullPathName(), nullptr);
    }

    /** Hands the session to nobody (as root), after which modes set by the test count. */
    void handOver()
    {
        if (const auto key = inherited ("XAUTHORITY"); !key.empty())
            juce::File (key).copyFileTo (juce::File (juce::String (environment().at ("XAUTHORITY"))));

        if (!asNobody())
            return;

        const auto* nobody = ::getpwnam ("nobody");
        ASSERT_NE (nobody, nullptr);
        giveTo (folder.getPath(), nobody->pw_uid, nobody->pw_gid);
        giveTo (juce::File (juce::String (environment().at ("VELTO_EMU_STATE_DIR"))).getParentDirectory().getFullPathName().toStdString(), nobody->pw_uid, nobody->pw_gid);
    }

    std::string program() const { return asNobody() ? setpriv : VELTO_PANEL_PROGRAM; }

    std::vector<std::string> arguments (std::vector<std::string> own = {}) const
    {
        if (asNobody())
            own.insert (own.begin(), {"--reuid=nobody", "--regid=nogroup", "--clear-groups", VELTO_PANEL_PROGRAM});

        return own;
    }

    /** Starts the program, waits for its main window, takes a picture of the screen
        (unless picture is empty) and ends it with a second start's "quit" in the given
        environment (none: the session's): it must end normally, having printed nothing.
    */
    void runTheProgram (const juce::String& picture, std::map<std::string, std::string> quitEnvironment = {})
    {
        velto::test::ProgramProcess panel (program(), arguments(), environment(), folder / "panel.txt");
        const auto giveUpAt = std::chrono::steady_clock::now() + 60s;

        while (velto::test::countShownWindows ("Velto QVM-AC") < 1 && panel.isRunning() && std::chrono::steady_clock::now() < giveUpAt)
            std::this_thread::sleep_for (20ms);

        ASSERT_EQ (velto::test::countShownWindows ("Velto QVM-AC"), 1) << "exit " << panel.waitForExit (0ms) << ", signal "
                                                                       << panel.getTerminatingSignal() << ":\n"
                                                                       << panel.readOutput();
        if (picture.isNotEmpty())
        {
            std::this_thread::sleep_for (1s); // the first paint, with the box
            saveScreen ("start-up/program-" + picture + ".png");
        }

        const auto quit = velto::test::runProcess (program(), arguments ({"quit"}), quitEnvironment.empty() ? environment() : quitEnvironment);
        EXPECT_EQ (quit.exitStatus, 0);
        EXPECT_EQ (quit.standardError, "");
        EXPECT_EQ (panel.waitForExit (30s), 0) << "signal " << panel.getTerminatingSignal();
        EXPECT_EQ (panel.readOutput(), "") << "the program printed on its terminal";
    }

    static std::string inherited (const char* name)
    {
        const char* value = std::getenv (name);
        return value != nullptr ? value : "";
    }

    velto::test::TempFolder folder;
    velto::emu::ScopedEmulatorFolder emulatorFolder;
};

juce::String readWhole (const juce::File& file)
{
    return file.loadFileAsString();
}

/** The Settings tree a settings file holds (invalid when it holds none). */
juce::ValueTree readStoredTree (const juce::File& file)
{
    const auto document = juce::parseXML (file);
    const auto* value = document != nullptr ? document->getChildByAttribute ("name", "Settings") : nullptr;
    return value != nullptr && value->getFirstChildElement() != nullptr ? juce::ValueTree::fromXml (*value->getFirstChildElement()) : juce::ValueTree();
}

bool isNamedPipe (const juce::File& file)
{
    struct stat info = {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}
} // namespace

// A settings file that cannot be read is renamed aside whole, and the program starts with
// the defaults: a named pipe (which would block for good), a file nested too deeply for
// the XML parser (which would overflow the stack), a file its user may not read (which
// would be overwritten by the defaults at exit). Its new file holds the defaults.
TEST_F (StartUp, UnreadableSettingsFileIsMovedAside)
{
    struct Case
    {
        const char* picture;
        std::function<void (const juce::File&)> spoil;
        std::function<void (const juce::File& aside)> check;
    };

    const auto nested = juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000);
    const auto stored = "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"Settings\"><Settings SettingsVersion=\"2\" ShowTrayIcon=\"0\"/></VALUE></PROPERTIES>\n";

    const Case cases[] = {
        {"settings-file-a-pipe",
         [] (const juce::File& file)
         { ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0); },
         [] (const juce::File& aside)
         { EXPECT_TRUE (isNamedPipe (aside)); }},
        {"settings-file-deeply-nested",
         [&] (const juce::File& file)
         { ASSERT_TRUE (file.replaceWithText (nested)); },
         [&] (const juce::File& aside)
         { EXPECT_EQ (readWhole (aside), nested); }},
        {"settings-file-unreadable",
         [&] (const juce::File& file)
         { ASSERT_TRUE (file.replaceWithText (stored, false, false, nullptr) && ::chmod (file.getFullPathName().toRawUTF8(), 0) == 0); },
         [&] (const juce::File& aside)
         { EXPECT_EQ (readWhole (aside), stored); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.picture);
        const auto file = settingsFile();
        ASSERT_TRUE (file.getParentDirectory().deleteRecursively() && file.getParentDirectory().createDirectory().wasOk());
        c.spoil (file);
        handOver();
        runTheProgram (c.picture);

        c.check (file.getSiblingFile ("VeltoQVMControlPanel unreadable.xml"));
        const auto saved = readStoredTree (file);
        EXPECT_EQ ((int) saved[ids.SettingsVersion], Settings::currentVersion);
        EXPECT_TRUE ((bool) saved[ids.ShowTrayIcon]);
    }
}

// Where the settings file cannot even be moved aside, it is never saved over; a settings
// folder that takes no file gets its box (read here from the log), and the program runs on.
TEST_F (StartUp, SettingsFolderThatTakesNoFile)
{
    struct Case
    {
        const char* picture;
        std::function<juce::File()> spoil; // returns the folder it made read-only
        std::function<void (const juce::String& settingsBefore)> check;
    };

    const auto unchanged = [this] (const juce::String& before)
    {
        EXPECT_EQ (readWhole (settingsFile()), before);
        EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    };

    const Case cases[] = {
        {"settings-file-unreadable-in-a-read-only-folder",
         [this]
         {
             storeSettingsWithLogFile();
             ::chmod (settingsFile().getFullPathName().toRawUTF8(), 0);
             return settingsFile().getParentDirectory(); },
         unchanged},
        {"settings-folder-read-only",
         [this]
         {
             storeSettingsWithLogFile();
             return settingsFile().getParentDirectory(); },
         [&] (const juce::String& before)
         {
             unchanged (before);
             EXPECT_TRUE (readLog().contains ("Unable to save settings to " + settingsFile().getFullPathName() + ": " + juce::String (std::strerror (EACCES)) + ".")) << readLog(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.picture);
        settingsFile().getParentDirectory().deleteRecursively();

        const auto readOnly = c.spoil();
        const auto before = readWhole (settingsFile());
        handOver();
        ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0555), 0);

        runTheProgram (c.picture);
        c.check (before);
        ::chmod (readOnly.getFullPathName().toRawUTF8(), 0755);
    }
}

// Without a connection to the display (on a loaded machine the X server may refuse one)
// a first start says so and ends with 1, instead of dying as it places its window or
// running on unseen, where every later start would hand over to it. "quit" given where
// there is no display still ends a running copy.
TEST_F (StartUp, NoConnectionToTheDisplay)
{
    handOver();
    auto withoutDisplay = environment();
    withoutDisplay["DISPLAY"] = ":65535";

    const auto alone = velto::test::runProcess (program(), arguments(), withoutDisplay);
    EXPECT_EQ (alone.exitStatus, 1);
    EXPECT_EQ (alone.standardOutput, "");
    EXPECT_EQ (alone.standardError, "Velto Control Panel: no connection to the display \":65535\"\n");

    runTheProgram ("", withoutDisplay);
}
