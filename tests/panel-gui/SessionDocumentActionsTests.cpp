// The program's document operations with the file dialog answered through the chooser
// hook; the queue's boxes wait behind a task that never lets them show.
#include "panel/core/SessionDocumentActions.h"

#include "helpers/ControllerTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using velto::test::pumpUntil;
using velto::test::TempFolder;
using velto::test::TestController;

// Save As makes the chosen file the last session file of the unit's model only once it
// was written: a failed save leaves the one before, so the next dialog starts there.
TEST (SessionDocumentActions, OnlyASavedFileBecomesTheLastSessionFile)
{
    TestController controller ({"default"});
    controller->getTaskQueue().addTask (new velto::test::RecordingTask ("holds the boxes", velto::test::makeEventLog(), true));
    auto& document = *controller->getSession().getDocument();
    TempFolder folder;
    const juce::File sessions (juce::String (folder.getPath()));
    const auto earlier = sessions.getChildFile ("earlier.qvmsession");
    document.setLastDocumentOpened (earlier);

    juce::File chosen;
    auto actions = SessionDocumentActions::createWithDialogs (controller->getTaskQueue(), [&chosen] (const FileDialog::Options&, FileDialog::Callback onChosen)
                                                              { onChosen (chosen); });

    using Result = juce::FileBasedDocument::SaveResult;

    struct Case
    {
        juce::File chosen;
        Result result;
        juce::File last; ///< the last session file afterwards
    };

    const auto unwritable = sessions.getChildFile ("missing").getChildFile ("new.qvmsession");
    const auto bench = sessions.getChildFile ("bench.qvmsession");
    const auto plain = sessions.getChildFile ("plain");

    const Case cases[] = {
        {unwritable, juce::FileBasedDocument::failedToWriteToFile, earlier},
        {bench, juce::FileBasedDocument::savedOk, bench},
        {plain, juce::FileBasedDocument::savedOk, plain.withFileExtension ("qvmsession")},
        {unwritable, juce::FileBasedDocument::failedToWriteToFile, plain.withFileExtension ("qvmsession")},
        {{}, juce::FileBasedDocument::userCancelledSave, plain.withFileExtension ("qvmsession")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen.getFullPathName());
        chosen = c.chosen;
        std::optional<Result> result;
        actions->saveAsInteractive (document, [&result] (Result r)
                                    { result = r; });

        ASSERT_TRUE (pumpUntil ([&result]
                                { return result.has_value(); }));
        EXPECT_EQ (*result, c.result);
        EXPECT_EQ (document.getLastDocumentOpened().getFullPathName(), c.last.getFullPathName());
    }
}
