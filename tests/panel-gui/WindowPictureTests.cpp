// Pictures of the whole main window with its menu bar, one per page of the emulated
// units, and of the About dialog, for review by eye (test-artifacts/screenshots/shell).
#include "ShellWindow.h"

#include "panel/core/CommandIds.h"

#include <gtest/gtest.h>

using velto::test::pumpPending;
using velto::test::pumpUntil;
using velto::test::ShellWindow;
using velto::test::texts;
using velto::test::Texts;

namespace
{
/** Shows each tab in turn and writes the window's picture as <prefix>-<tab>.png. */
void pictureEveryTab (ShellWindow& shell, const juce::String& prefix)
{
    ASSERT_NE (shell.panel(), nullptr);
    auto& panel = *shell.panel();

    for (int i = 0; i < panel.getTabs().getNumTabs(); ++i)
    {
        panel.getTabs().setCurrentTabIndex (i);
        velto::test::pumpMessages (150); // meters, polls and repaints
        const auto name = panel.getTabNames()[i];
        EXPECT_TRUE (velto::test::writeSnapshot (*shell.window, "shell/" + prefix + "-" + name + ".png").existsAsFile()) << name;
    }
}
} // namespace

TEST (WindowPictures, EveryPage)
{
    {
        ShellWindow none (velto::test::noUnits);
        EXPECT_TRUE (velto::test::writeSnapshot (*none.window, "shell/no-unit.png").existsAsFile());
    }

    {
        ShellWindow shell ({"default"});
        shell.waitForModuleReads();
        EXPECT_EQ (texts (shell.panel()->getTabNames()), Texts ({"Channels", "QVM-C", "Options"}));
        pictureEveryTab (shell, "default");
    }

    ShellWindow shell ({"ztq:serial=25000042"});
    shell.waitForModuleReads();
    EXPECT_EQ (texts (shell.panel()->getTabNames()), Texts ({"Channels", "AUX", "Options"}));
    pictureEveryTab (shell, "ztq");

    // The ZTQ unit on its word clock: the clock rows with the lock lamp.
    shell.program().getSession().getDigitalIOModeValue() = 1;
    shell.program().getSession().getClockSourceValue() = 5;
    pumpPending();
    velto::test::pumpMessages (400);
    EXPECT_TRUE (velto::test::writeSnapshot (*shell.window, "shell/ztq-Options-word-clock.png").existsAsFile());

    shell.program().getCommander().getCommandManager().invokeDirectly (CommandIds::about, false);
    juce::DialogWindow* about = nullptr;
    ASSERT_TRUE (pumpUntil ([&about]
                            {
                                about = dynamic_cast<juce::DialogWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
                                return about != nullptr && about->isShowing(); }));
    velto::test::pumpMessages (100);
    EXPECT_TRUE (velto::test::writeSnapshot (*about, "shell/about.png").existsAsFile());
    about->exitModalState (0);
    pumpPending();
}
