// Test main for tests that put windows on a display (run under xvfb-run). Outside a
// JUCEApplication, JUCE installs no X error handler of its own, and the default one
// ends the process on harmless errors that bare Xvfb raises ("BadAtom" from
// X_ChangeProperty when a window joins the desktop), so a tolerant one goes in first.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace velto::test
{
void installTolerantXErrorHandler();
}

int main (int argc, char** argv)
{
    velto::test::installTolerantXErrorHandler();
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
