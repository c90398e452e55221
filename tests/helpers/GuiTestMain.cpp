// Test main for tests that put windows on a display (run under xvfb-run). Outside a
// JUCEApplication, JUCE installs no X error handler of its own, and the default one
// ends the process on harmless errors that bare Xvfb raises ("BadAtom" from
// X_ChangeProperty when a window joins the desktop), so a tolerant one goes in first.
//
// The tests see the program's own file dialogs also on a machine with a desktop file
// chooser (zenity, kdialog), which would wait for a user: the framework asks the system
// once per process whether there is one, here while no program can be found.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>

namespace velto::test
{
void installTolerantXErrorHandler();
}

namespace
{
void leaveOutTheDesktopFileChooser()
{
    const auto* path = std::getenv ("PATH");
    const std::string kept = path != nullptr ? path : "";
    ::setenv ("PATH", "/nonexistent", 1);
    juce::FileChooser::isPlatformDialogAvailable();
    ::setenv ("PATH", kept.c_str(), 1);
}
} // namespace

int main (int argc, char** argv)
{
    leaveOutTheDesktopFileChooser();
    velto::test::installTolerantXErrorHandler();
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
