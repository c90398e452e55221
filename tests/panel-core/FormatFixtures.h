#pragma once

// The files that pin the formats of the settings file and of session files: written
// once by a build and checked in under fixtures/, then read by every later build. A
// fixture changes only when its format is meant to change. To write them again, run
//   panel_core_tests --gtest_also_run_disabled_tests --gtest_filter='*FileFormat.DISABLED_*'
// and review the difference before committing it.

#include "SessionTestSupport.h"

#include "panel/core/ComboSessionConfiguration.h"
#include "panel/core/TDMSessionConfiguration.h"

#include <string>
#include <vector>

namespace velto::test
{

/** The folder of the format fixtures in the source tree. */
inline juce::File getFormatFixtures()
{
    return juce::File (VELTO_FORMAT_FIXTURES);
}

/** Adds a line to differences for each place where actual differs from expected. */
inline void addXmlDifferences (const juce::XmlElement& expected, const juce::XmlElement& actual, const juce::String& path, juce::StringArray& differences)
{
    if (actual.getTagName() != expected.getTagName())
    {
        differences.add (path + ": " + actual.getTagName() + " in place of " + expected.getTagName());
        return;
    }

    for (int i = 0; i < expected.getNumAttributes(); ++i)
    {
        const auto name = expected.getAttributeName (i);

        if (!actual.hasAttribute (name))
            differences.add (path + ": no " + name);
        else if (actual.getStringAttribute (name) != expected.getAttributeValue (i))
            differences.add (path + ": " + name + " is '" + actual.getStringAttribute (name) + "', not '" + expected.getAttributeValue (i) + "'");
    }

    for (int i = 0; i < actual.getNumAttributes(); ++i)
        if (!expected.hasAttribute (actual.getAttributeName (i)))
            differences.add (path + ": " + actual.getAttributeName (i) + " besides");

    const auto count = juce::jmax (expected.getNumChildElements(), actual.getNumChildElements());

    for (int i = 0; i < count; ++i)
    {
        const auto* expectedChild = expected.getChildElement (i);
        const auto* actualChild = actual.getChildElement (i);
        const auto childPath = path + "/" + juce::String (i) + ":";

        if (actualChild == nullptr)
            differences.add (childPath + expectedChild->getTagName() + " missing");
        else if (expectedChild == nullptr)
            differences.add (childPath + actualChild->getTagName() + " besides");
        else
            addXmlDifferences (*expectedChild, *actualChild, childPath + expectedChild->getTagName(), differences);
    }
}

/** Where an XML text differs from the expected one, a line per difference: element
    names, attribute names and values in any order, children in order. Each line starts
    with the element's path ("VeltoQVMSession/0:Inputs/2:Input"). Empty when they agree;
    a text that is not XML is one difference.
*/
inline std::string describeDifferences (const juce::String& expectedText, const juce::String& actualText)
{
    const auto expected = juce::parseXML (expectedText);
    const auto actual = juce::parseXML (actualText);

    if (expected == nullptr || actual == nullptr)
        return expected == nullptr ? "the expected text is not XML" : "not XML: " + actualText.toStdString();

    juce::StringArray differences;
    addXmlDifferences (*expected, *actual, expected->getTagName(), differences);
    return differences.joinIntoString ("\n").toStdString();
}

//==============================================================================
/** A session fixture: the emulated profile it was saved from and its file name. */
struct SessionFixture
{
    std::string profile;
    juce::String fileName;
    bool tdmClockSource = false; ///< the TDM module as clock source, else as clock sink
};

/** One session fixture per emulated profile the control panel serves, and one more
    with the TDM module in its other clock mode, whose keys the module keeps then. A
    unit in USB mode 1 is not served, so it has none.
*/
inline const std::vector<SessionFixture>& getSessionFixtures()
{
    static const std::vector<SessionFixture> fixtures{
        {"default", "default.qvmsession"},
        {"mic", "mic.qvmsession"},
        {"line", "line.qvmsession"},
        {"speaker", "speaker.qvmsession"},
        {"headphone", "headphone.qvmsession"},
        {"tdm", "tdm.qvmsession"},
        {"tdm", "tdm-clock-source.qvmsession", true},
        {"bluetooth", "bluetooth.qvmsession"},
        {"empty-slot", "empty-slot.qvmsession"},
        {"ztq", "ztq.ztqsession"},
        {"fw-below-112", "fw-below-112.qvmsession"},
        {"fw-below-3000", "fw-below-3000.qvmsession"},
        {"fw-below-4820", "fw-below-4820.qvmsession"},
        {"fw-6000", "fw-6000.qvmsession"},
        {"locked", "locked.qvmsession"},
    };

    return fixtures;
}

/** The fixture's file in the source tree. */
inline juce::File getSessionFixtureFile (const SessionFixture& fixture)
{
    return getFormatFixtures().getChildFile ("sessions").getChildFile (fixture.fileName);
}

/** Runs the message loop until no module task is current or pending. */
inline void waitForModuleTasks (EmulatedSession& s)
{
    EXPECT_TRUE (pumpUntil ([&s]
                            { return !s.taskQueue.hasCurrentTask(); }));
}

/** Replaces the session by a new one, built from what the unit holds now, its module
    reads done (without their pauses).
*/
inline void buildFromTheUnit (EmulatedSession& s)
{
    s.session = std::make_unique<Session> (s.context);
    s.session->onModuleConfigurationCreated = [] (ModuleSessionConfiguration& configuration)
    {
        if (auto* combo = dynamic_cast<ComboSessionConfiguration*> (&configuration))
            combo->setReadPauses ({0, 0});

        if (auto* tdm = dynamic_cast<TDMSessionConfiguration*> (&configuration))
            tdm->setPauses ({0, 0});
    };
    s.session->connect();
    s.session->refresh();
    waitForModuleTasks (s);
}

/** The text the session's document saves. */
inline juce::String saveSession (EmulatedSession& s)
{
    const auto file = fileIn (s, "saved" + s.document().getFileExtension());
    EXPECT_TRUE (s.document().saveDocument (file).wasOk());
    return file.loadFileAsString();
}

} // namespace velto::test
