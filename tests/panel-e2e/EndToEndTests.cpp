// The control panel end to end on each emulated profile, under one Xvfb.
//
// First the application object runs in this process, started as the program starts it
// (its initialise(), then the message loop), in private emulator, settings and runtime
// folders: every tab of the unit panel, the About dialog, the TEDS viewer of input 1 on
// `default`, and on `locked` the firmware question, the update and its completion box.
// Each window's picture goes to e2e/<profile>/<page>.png in the screenshot folder with
// the inspector's view of the session tree beside it; a picture of one colour fails.
//
// Then the real VeltoControlPanel starts on the same units and settings and a second
// start with "quit" ends it: both end with 0 and print nothing (the first one logs into
// its diagnostic log file). Its time to the main window is printed beside the same
// time of a minimal JUCE window program on the same display.
#include "panel/core/CommandIds.h"
#include "panel/core/Controller.h"
#include "panel/core/IdentifierTable.h"
#include "panel/core/QVMControlPanelApplication.h"
#include "panel/core/Settings.h"
#include "panel/ui/InputChannelComponent.h"
#include "panel/ui/MainWindow.h"
#include "panel/ui/MainWindowContent.h"
#include "panel/ui/QVMComponent.h"
#include "panel/ui/TrayIcon.h"
#include "panel/ui/ValueTreeDisplay.h"

#include "driver/EmulatorControl.h"
#include "helpers/GuiTestSupport.h"
#include "helpers/ProcessRunner.h"
#include "helpers/ProgramProcess.h"
#include "helpers/ScopedEnvironment.h"
#include "helpers/TaskTestSupport.h"
#include "helpers/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using velto::test::boxSays;
using velto::test::currentBox;
using velto::test::isOneColour;
using velto::test::pumpPending;
using velto::test::pumpUntil;

namespace velto::test
{
void installTolerantXErrorHandler();
}

namespace
{
//==============================================================================
/** A profile of the pass: the emulator's profile texts, one per unit (none: no unit). */
struct Profile
{
    std::string text;

    std::vector<std::string> getUnits() const
    {
        std::vector<std::string> units;
        for (const auto& unit : juce::StringArray::fromTokens (text, " ", ""))
            units.push_back (unit.toStdString());
        return units;
    }

    /** The profile as a file name: "default:slots=cc" is "default-slots-cc", none "none". */
    juce::String getFolderName() const
    {
        return text.empty() ? juce::String ("none") : juce::String (text).replaceCharacters (": =", "---");
    }
};

/** How test failures name a profile. */
void PrintTo (const Profile& profile, std::ostream* out)
{
    *out << "\"" << profile.text << "\"";
}

const Profile profiles[] = {
    {"default"},
    {"ztq"},
    {"tdm"},
    {"headphone"},
    {"mic"},
    {"bluetooth"},
    {"empty-slot"},
    {"default:slots=cc"},
    {"fw-below-4820"},
    {"locked"},
    {"default ztq"},
    {""},
};

//==============================================================================
/** The emulated units of a profile and one user's folders, also for this process. */
class UserSession
{
public:
    explicit UserSession (const Profile& profile)
        : emulatorFolder (profile.getUnits()),
          stateHome ("XDG_STATE_HOME", environment().at ("XDG_STATE_HOME")),
          configHome ("XDG_CONFIG_HOME", environment().at ("XDG_CONFIG_HOME"))
    {
        // Both the application object here and the program log into a file of the
        // session, not onto the test's output.
        Settings settings (getSettingsFile());
        settings.getTree().setProperty (getIdentifierTable().DiagnosticLoggingEnabled, true, nullptr);
        settings.getTree().setProperty (getIdentifierTable().DiagnosticLoggingDirectory, getLogFolder().getFullPathName(), nullptr);
    }

    /** The folders of the session, and in a sanitizer build the leak checker's suppressions. */
    std::map<std::string, std::string> environment() const
    {
        auto variables = emulatorFolder.getProgramEnvironment();
        variables["ASAN_OPTIONS"] = inherited ("ASAN_OPTIONS") + ":fast_unwind_on_malloc=0";
        variables["LSAN_OPTIONS"] = inherited ("LSAN_OPTIONS") + ":print_suppressions=0:suppressions=" VELTO_LSAN_SUPPRESSIONS;
        return variables;
    }

    juce::File getSettingsFile() const
    {
        return juce::File (juce::String (environment().at ("XDG_CONFIG_HOME"))).getChildFile ("Velto/VeltoQVMControlPanel.xml");
    }

    std::string getOutputFile (const std::string& name) const { return folder / name; }

    juce::File getLogFolder() const { return juce::File (getOutputFile ("logs")); }

private:
    static std::string inherited (const char* name)
    {
        const char* value = std::getenv (name);
        return value != nullptr ? value : "";
    }

    velto::test::TempFolder folder;
    velto::emu::ScopedEmulatorFolder emulatorFolder;
    velto::test::ScopedEnvironmentVariable stateHome, configHome;
};

//==============================================================================
/** The inspector's view of a tree, as tall as a page. */
juce::Image inspect (const juce::ValueTree& tree, int height)
{
    ValueTreeDisplay inspector (tree, {"Modules"});
    inspector.setSize (480, juce::jmax (height, 400));
    pumpPending(); // the tree view lays its rows out asynchronously
    return inspector.createComponentSnapshot (inspector.getLocalBounds());
}

/** The application object of the program, started and ended as the framework does it. */
class RunningApplication
{
public:
    RunningApplication()
    {
        application->initialise ({});
    }

    ~RunningApplication()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();

        if (auto* controller = application->getController())
            controller->getTaskQueue().cancelAll();

        pumpPending();
        application->shutdown();
        application.reset();
        pumpPending();
    }

    Controller* controller() const { return application->getController(); }
    MainWindow* window() const { return application->getMainWindow(); }
    TrayIcon* trayIcon() const { return application->getTrayIcon(); }

    QVMComponent* unitPanel() const
    {
        return window() != nullptr ? window()->getContent().getUnitPanel() : nullptr;
    }

    /** Waits until the window is up and the module reads have ended, or a box asks something. */
    bool waitUntilSettled()
    {
        return pumpUntil ([this]
                          { return window() != nullptr && window()->isShowing()
                                   && (!controller()->getTaskQueue().hasCurrentTask() || currentBox() != nullptr); });
    }

private:
    std::unique_ptr<QVMControlPanelApplication> application = std::make_unique<QVMControlPanelApplication>();
};

/** Writes the pictures of one profile's pages. */
class PagePictures
{
public:
    PagePictures (RunningApplication& application, const Profile& profile) : app (application), folder ("e2e/" + profile.getFolderName()) {}

    /** The main window, with another window (a dialog, a call-out box) drawn over it
        where it is on the screen, and the inspector's view of the session beside them.
    */
    void take (const juce::String& page, juce::Component* otherWindow = nullptr)
    {
        auto& window = *app.window();
        velto::test::pumpMessages (100); // repaints and meter ticks

        const auto windowImage = window.createComponentSnapshot (window.getLocalBounds());
        EXPECT_FALSE (isOneColour (windowImage)) << page << ": the main window is of one colour";

        auto area = window.getScreenBounds();
        juce::Image otherImage;

        if (otherWindow != nullptr)
        {
            otherImage = otherWindow->createComponentSnapshot (otherWindow->getLocalBounds());
            EXPECT_FALSE (isOneColour (otherImage)) << page << ": " << otherWindow->getName() << " is of one colour";
            area = area.getUnion (otherWindow->getScreenBounds());
        }

        const auto inspector = inspect (app.controller()->getSession().getTree(), area.getHeight());
        constexpr int gap = 8;
        juce::Image picture (juce::Image::RGB, area.getWidth() + gap + inspector.getWidth(), juce::jmax (area.getHeight(), inspector.getHeight()), true);

        {
            juce::Graphics g (picture);
            g.fillAll (juce::Colour (0xff808080));
            g.drawImageAt (windowImage, window.getScreenX() - area.getX(), window.getScreenY() - area.getY());

            if (otherWindow != nullptr)
            {
                // Bare Xvfb draws no window frames: a line marks where the other window ends.
                const auto otherArea = otherWindow->getScreenBounds() - area.getPosition();
                g.drawImageAt (otherImage, otherArea.getX(), otherArea.getY());
                g.setColour (juce::Colour (0xff808080));
                g.drawRect (otherArea.expanded (1), 1);
            }

            g.drawImageAt (inspector, area.getWidth() + gap, 0);
        }

        const auto file = velto::test::getScreenshotFolder().getChildFile (folder + "/" + page + ".png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (picture, out)) << file.getFullPathName();
        ++taken;
    }

    int taken = 0;

private:
    RunningApplication& app;
    juce::String folder;
};

//==============================================================================
/** Waits for a box saying the text; false at the limit. */
bool waitForBox (const juce::String& text, int limitMs = 20000)
{
    return pumpUntil ([&text]
                      { return boxSays (text); },
                      limitMs);
}

/** Answers the box shown now and waits until it has gone. */
void answer (const juce::String& button)
{
    ASSERT_TRUE (velto::test::answerShownBox (button)) << "no box to answer with " << button;
}

/** The locked unit's offer: the question, Update, the outputs' warning, Continue, the
    download and its completion box.
*/
void updateTheLockedUnit (RunningApplication& app, PagePictures& pictures)
{
    ASSERT_TRUE (waitForBox ("The firmware for this unit is out of date. Update to version 4838?"));
    pictures.take ("firmware-question");
    answer ("Update");

    ASSERT_TRUE (waitForBox ("Please disconnect all outputs from this unit."));
    pictures.take ("firmware-disconnect-outputs");
    answer ("Continue");

    ASSERT_TRUE (waitForBox ("Firmware update complete.", 60000));
    pictures.take ("firmware-complete");
    answer ("Close");

    // The check after the update finds the unit up to date.
    ASSERT_TRUE (app.waitUntilSettled());
    EXPECT_EQ (currentBox(), nullptr);
    EXPECT_EQ (app.controller()->getSelectedUnit()->getFirmwareVersion(), 0x4838u);
}

/** Boxes the start put up (questions about old module firmware, say): pictured, then
    declined with their last button.
*/
void declineBoxes (RunningApplication& app, PagePictures& pictures)
{
    for (int count = 1; app.waitUntilSettled() && currentBox() != nullptr; ++count)
    {
        auto* box = currentBox();
        pictures.take ("box-" + juce::String (count));
        std::cout << "[ e2e      ] a box at the start: " << box->getDescription() << std::endl;
        juce::String lastButton;
        for (auto* child : box->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                lastButton = button->getButtonText();
        ASSERT_TRUE (lastButton.isNotEmpty());
        answer (lastButton);
    }
}

/** The strip of the unit's first input below a component, or null. */
InputChannelComponent* findInput1 (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* strip = dynamic_cast<InputChannelComponent*> (child); strip != nullptr && strip->getAddress().unitChannel == 0)
            return strip;

        if (auto* found = findInput1 (*child))
            return found;
    }

    return nullptr;
}

void pictureTheTEDSViewerOfInput1 (RunningApplication& app, PagePictures& pictures)
{
    auto& panel = *app.unitPanel();
    panel.getTabs().setCurrentTabIndex (panel.getTabNames().indexOf ("Channels"));
    pumpPending();

    auto* input1 = findInput1 (panel);

    ASSERT_NE (input1, nullptr);
    ASSERT_TRUE (input1->getTEDSButton().isShowing());
    velto::test::clickOn (input1->getTEDSButton());
    ASSERT_TRUE (pumpUntil ([input1]
                            { return input1->getOpenViewer() != nullptr && input1->getOpenViewer()->isShowing(); }));

    pictures.take ("TEDS-input-1", input1->getOpenViewer()->getTopLevelComponent());
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pumpUntil ([input1]
               { return input1->getOpenViewer() == nullptr; });
}

void pictureTheAboutDialog (RunningApplication& app, PagePictures& pictures)
{
    app.controller()->getCommander().getCommandManager().invokeDirectly (CommandIds::about, false);
    juce::DialogWindow* about = nullptr;
    ASSERT_TRUE (pumpUntil ([&about]
                            {
                                about = dynamic_cast<juce::DialogWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
                                return about != nullptr && about->isShowing(); }));
    pictures.take ("About", about);
    about->exitModalState (0);
    pumpPending();
}

void pictureEveryTab (RunningApplication& app, PagePictures& pictures)
{
    auto* panel = app.unitPanel();

    if (panel == nullptr)
    {
        pictures.take ("no-unit");
        return;
    }

    const auto names = panel->getTabNames();

    for (int i = 0; i < names.size(); ++i)
    {
        panel->getTabs().setCurrentTabIndex (i);
        velto::test::pumpMessages (100);
        // Two modules of a kind give two tabs of one name: the second is "<name>-2".
        int earlier = 0;
        for (int j = 0; j < i; ++j)
            earlier += names[j] == names[i] ? 1 : 0;
        pictures.take (earlier == 0 ? names[i] : names[i] + "-" + juce::String (earlier + 1));
    }
}

//==============================================================================
/** Milliseconds from the start of a program to its window of that name on the screen
    (-1 when none came); the program keeps running.
*/
double timeToWindow (velto::test::ProgramProcess& process, const std::string& windowName, Clock::time_point started)
{
    int shown = 0;

    while ((shown = velto::test::countShownWindows (windowName)) < 1 && process.isRunning() && Clock::now() - started < 60s)
        std::this_thread::sleep_for (1ms);

    return shown < 1 ? -1.0 : std::chrono::duration<double, std::milli> (Clock::now() - started).count();
}

/** The minimal JUCE window's start-up on this display, measured once for the pass. */
double minimalWindowStartUp()
{
    static const double milliseconds = []
    {
        UserSession session (Profile{""});
        const auto started = Clock::now();
        velto::test::ProgramProcess process (VELTO_MINIMAL_WINDOW_PROGRAM, {}, session.environment(), session.getOutputFile ("minimal.txt"));
        const auto time = timeToWindow (process, "Minimal JUCE window", started);
        ::kill (process.getProcessId(), SIGTERM);
        process.waitForExit (30s);
        return time;
    }();

    return milliseconds;
}

/** The real program on the session's units: started, its window awaited, ended by a
    second start with "quit". It prints nothing: its lines go to its diagnostic log file
    (see UserSession), and those logged before that file opens (the unit list's start-up
    lines) to a debugger only.
*/
void runTheProgram (const Profile& profile, UserSession& session, const std::string& windowName)
{
    const auto logFolder = session.getLogFolder();
    logFolder.deleteRecursively();

    const auto minimal = minimalWindowStartUp();
    const auto started = Clock::now();
    velto::test::ProgramProcess program (VELTO_PANEL_PROGRAM, {}, session.environment(), session.getOutputFile ("program.txt"));
    const auto startUp = timeToWindow (program, windowName, started);
    EXPECT_GE (startUp, 0.0) << "no window named " << windowName << ":\n"
                             << program.readOutput();

    const auto quit = velto::test::runProcess (VELTO_PANEL_PROGRAM, {"quit"}, session.environment());
    EXPECT_EQ (quit.exitStatus, 0);
    EXPECT_EQ (quit.standardError, "");
    EXPECT_EQ (program.waitForExit (60s), 0);
    EXPECT_EQ (program.readOutput(), "") << "the program printed on stdout or stderr";
    EXPECT_GT (logFolder.getNumberOfChildFiles (juce::File::findFiles), 0) << "no diagnostic log in " << logFolder.getFullPathName();

    std::printf ("[ start-up ] %-18s VeltoControlPanel %7.1f ms to its window, minimal JUCE window %7.1f ms (ratio %.2f)\n",
                 profile.getFolderName().toRawUTF8(),
                 startUp,
                 minimal,
                 minimal > 0 ? startUp / minimal : 0.0);
}

//==============================================================================
class EndToEnd : public ::testing::TestWithParam<Profile>
{
};

TEST_P (EndToEnd, EveryPageThenTheProgram)
{
    const auto& profile = GetParam();
    UserSession session (profile);
    std::string windowName;

    {
        RunningApplication app;
        ASSERT_NE (app.controller(), nullptr) << "the application handed over to another instance";
        ASSERT_TRUE (app.waitUntilSettled());
        PagePictures pictures (app, profile);

        if (profile.text == "locked")
            updateTheLockedUnit (app, pictures);

        declineBoxes (app, pictures);
        pictureEveryTab (app, pictures);
        pictureTheAboutDialog (app, pictures);

        if (profile.text == "default")
            pictureTheTEDSViewerOfInput1 (app, pictures);

        windowName = app.window()->getName().toStdString();
        std::cout << "[ e2e      ] " << pictures.taken << " pictures in " << velto::test::getScreenshotFolder().getChildFile ("e2e/" + profile.getFolderName()).getFullPathName() << std::endl;
    }

    runTheProgram (profile, session, windowName);
}

// "Show system tray icon" works while the program runs: ticked, the icon appears and
// Ctrl+W leaves the program in the tray; unticked, the icon goes (and Ctrl+W would end
// the program, which this process cannot try and go on).
TEST (Application, TrayIconFollowsTheSetting)
{
    UserSession session (Profile{"default:slots=aa"});
    {
        Settings stored (session.getSettingsFile());
        stored.getTree().setProperty (getIdentifierTable().ShowTrayIcon, false, nullptr);
    }

    RunningApplication app;
    ASSERT_TRUE (app.waitUntilSettled());
    auto settings = app.controller()->getSettingsTree();
    EXPECT_EQ (app.trayIcon(), nullptr);

    settings.setProperty (getIdentifierTable().ShowTrayIcon, true, nullptr);
    ASSERT_NE (app.trayIcon(), nullptr);
    EXPECT_TRUE (app.trayIcon()->isOnDesktop());

    EXPECT_TRUE (velto::test::pressKey (*app.window(), juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier, 0)));
    pumpPending();
    EXPECT_EQ (app.window(), nullptr);
    EXPECT_NE (app.trayIcon(), nullptr);
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());

    app.controller()->getApplication().showMainWindow();
    settings.setProperty (getIdentifierTable().ShowTrayIcon, false, nullptr);
    EXPECT_EQ (app.trayIcon(), nullptr);
    EXPECT_NE (app.window(), nullptr);
}

INSTANTIATE_TEST_SUITE_P (Profiles, EndToEnd, ::testing::ValuesIn (profiles), [] (const ::testing::TestParamInfo<Profile>& parameter)
                          { return parameter.param.getFolderName().replaceCharacters ("-", "_").toStdString(); });

juce::JUCEApplicationBase* createApplication()
{
    return new QVMControlPanelApplication();
}
} // namespace

//==============================================================================
int main (int argc, char** argv)
{
    // Outside the framework's own start, nobody else installs a tolerant X error handler.
    velto::test::installTolerantXErrorHandler();
    // The framework treats the process as the program's only when this is set.
    juce::JUCEApplicationBase::createInstance = &createApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);

    std::cout << "[ e2e      ] pictures of every page go to " << velto::test::getScreenshotFolder().getChildFile ("e2e").getFullPathName() << std::endl;
    const auto result = RUN_ALL_TESTS();
    std::cout << "[ e2e      ] pictures of every page are in " << velto::test::getScreenshotFolder().getChildFile ("e2e").getFullPathName() << std::endl;
    return result;
}
