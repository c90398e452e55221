// The program's file and folder dialogs on the display, used as a user would: an entry
// highlighted in the list, a name typed into the file box, then a click on the button.
#include "panel/ui/CustomLookAndFeel.h"
#include "panel/ui/FileDialog.h"

#include "helpers/GuiTestSupport.h"
#include "helpers/TaskTestSupport.h"
#include "helpers/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>

using velto::test::pumpUntil;

namespace
{
/** The first component of type T below parent, depth first, that passes the check. */
template <typename T>
T* findChild (juce::Component& parent, const std::function<bool (T&)>& check = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child); found != nullptr && (!check || check (*found)))
            return found;

        if (auto* below = findChild<T> (*child, check))
            return below;
    }

    return nullptr;
}

juce::File makeFile (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<VeltoQVMSession/>");
    return file;
}

/** A dialog on the display whose answer the test waits for. */
struct ShownDialog
{
    explicit ShownDialog (const FileDialog::Options& options) : dialog (options)
    {
        dialog.show ([this] (const juce::File& chosen)
                     { answer = chosen; });
    }

    /** Runs the message loop until the browser lists the file (its folder is read on a thread). */
    bool waitUntilListed (const juce::File& file)
    {
        return pumpUntil ([this, file]
                          {
                              dialog.getBrowser().getDisplayComponent()->setSelectedFile (file);
                              return dialog.getBrowser().getHighlightedFile() == file; });
    }

    /** Types a text into the file box, as a user replacing what it shows. */
    void type (const juce::String& text)
    {
        auto* box = findChild<juce::TextEditor> (dialog.getBrowser());
        ASSERT_NE (box, nullptr);
        box->grabKeyboardFocus();
        box->setText (text, true);
        velto::test::pumpMessages (50);
    }

    /** Clicks the dialog's button with this text and waits for the answer: the chosen
        full path, "" for a cancel, or a note when no answer came.
    */
    juce::String click (const juce::String& buttonText)
    {
        auto* button = findChild<juce::TextButton> (dialog.getDialogBox(), [&] (juce::TextButton& b)
                                                    { return b.getButtonText() == buttonText; });

        if (button == nullptr)
            return "(no button " + buttonText + ")";

        velto::test::clickOn (*button);
        pumpUntil ([this]
                   { return answer.has_value(); });
        return answer.has_value() ? answer->getFullPathName() : juce::String ("(no answer)");
    }

    FileDialog dialog;
    std::optional<juce::File> answer;
};
} // namespace

//==============================================================================
// What the user typed into the file box is chosen, though an earlier entry is still
// highlighted in the list; an entry clicked last, with nothing typed since, is chosen too.
TEST (FileDialog, TypedNameWinsOverTheHighlightedEntry)
{
    CustomLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    velto::test::TempFolder folder;
    const juce::File listed (juce::String (folder / "listed")), elsewhere (juce::String (folder / "elsewhere"));
    const auto first = makeFile (listed.getChildFile ("first.qvmsession"));
    const auto second = makeFile (listed.getChildFile ("second.qvmsession"));
    const auto other = makeFile (elsewhere.getChildFile ("other.qvmsession"));
    const auto inner = listed.getChildFile ("inner");
    inner.createDirectory();

    struct Case
    {
        FileDialog::Purpose purpose;
        juce::File highlighted;
        juce::String typed; ///< nothing typed when empty
        juce::String button;
        juce::File expected;
    };

    const Case cases[] = {
        {FileDialog::Purpose::openFile, first, other.getFullPathName(), "Open", other},
        {FileDialog::Purpose::openFile, first, "second.qvmsession", "Open", second},
        {FileDialog::Purpose::openFile, first, {}, "Open", first},
        {FileDialog::Purpose::saveFile, first, elsewhere.getChildFile ("new.qvmsession").getFullPathName(), "Save", elsewhere.getChildFile ("new.qvmsession")},
        {FileDialog::Purpose::chooseFolder, inner, elsewhere.getFullPathName(), "Open", elsewhere},
    };

    for (const auto& c : cases)
    {
        ShownDialog shown ({c.purpose, "Choose", listed, "*.qvmsession", false});
        ASSERT_TRUE (shown.waitUntilListed (c.highlighted)) << c.typed;

        if (c.typed.isNotEmpty())
            shown.type (c.typed);

        EXPECT_EQ (shown.click (c.button), c.expected.getFullPathName()) << c.typed;
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
