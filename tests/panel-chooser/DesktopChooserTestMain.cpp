// Test main of the desktop chooser tests: before anything asks, a stand-in for the
// desktop's file chooser (zenity) comes first on PATH, so the framework finds it when it
// looks for one, once for the process, and no chooser of the machine is ever run. Then
// as the window tests' main (GuiTestMain.cpp).
#include "DesktopChooserStandIn.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace velto::test
{
void installTolerantXErrorHandler();
}

int main (int argc, char** argv)
{
    velto::test::DesktopChooserStandIn standIn;
    velto::test::DesktopChooserStandIn::instance = &standIn;

    velto::test::installTolerantXErrorHandler();
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();

    velto::test::DesktopChooserStandIn::instance = nullptr;
    return result;
}
