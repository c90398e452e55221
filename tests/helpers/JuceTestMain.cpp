// Test main for tests that use JUCE: timers, change broadcasters and PropertiesFile
// need a MessageManager, which this sets up without any display. The program and
// what it starts keep to private runtime, state and settings folders.
#include "ScopedPrivateFolders.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    velto::test::ScopedPrivateFolders folders;
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
