#include "helpers/GuiTestSupport.h"

#include <gtest/gtest.h>

// Proves the window test set-up: a real window on the (virtual) display, a click
// delivered to a button in it, and a picture of it written for review.
TEST (GuiSetUp, WindowShowsClicksAndSnapshots)
{
    juce::DocumentWindow window ("Velto test window", juce::Colours::darkgrey, 0);
    auto* button = new juce::TextButton ("Press me");
    button->setClickingTogglesState (true);
    button->setSize (200, 40);
    window.setContentOwned (button, true);
    window.centreWithSize (320, 120);
    window.setVisible (true);
    velto::test::pumpMessages (200);

    ASSERT_TRUE (window.isOnDesktop());
    EXPECT_EQ (window.getName(), "Velto test window");

    velto::test::clickOn (*button);
    velto::test::pumpMessages (100);
    EXPECT_TRUE (button->getToggleState());

    const auto picture = velto::test::writeSnapshot (window, "setup/smoke-window.png");
    ASSERT_TRUE (picture.existsAsFile());
    EXPECT_GT (picture.getSize(), 100);
}
