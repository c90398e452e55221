#pragma once

#include "Session.h"

#include "ui/FileChooserLauncher.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

class TaskQueue;

//==============================================================================
/**
    The operations on the session document that may ask the user something (save the
    changes? which file?) or show an error box, as the Commander's session commands
    use them.

    The program's operations (createWithDialogs()) ask through the program's file
    choosers (FileChooserLauncher: the desktop's, else the program's own); tests put
    others in their place that answer as a user would, so the commands' paths run
    without boxes or dialogs.

    Message thread only. Callbacks run on the message thread, possibly before the call
    returns; none runs once the document has been deleted.
*/
class SessionDocumentActions
{
public:
    using SaveResult = juce::FileBasedDocument::SaveResult;
    using SaveCallback = std::function<void (SaveResult)>;
    using LoadCallback = std::function<void (juce::Result)>;

    /** Shows a file chooser and later calls back with the choice (none: cancelled). */
    using ChooseFile = std::function<void (const FileDialog::Options& options, FileDialog::Callback onChosen)>;

    virtual ~SessionDocumentActions() = default;

    /** Without unsaved changes: savedOk at once. Otherwise asks whether to save: "save"
        saves (savedOk, or failedToWriteToFile), "discard" gives savedOk, "cancel" gives
        userCancelledSave.
    */
    virtual void saveIfNeededAndUserAgrees (Session::Document& document, SaveCallback callback) = 0;

    /** Saves to the document's file, asking for one when it has none. */
    virtual void save (Session::Document& document, SaveCallback callback) = 0;

    /** Asks for a file (warning before an overwrite) and saves there. */
    virtual void saveAsInteractive (Session::Document& document, SaveCallback callback) = 0;

    /** Asks for a file and loads it; a cancelled choice is a failure. */
    virtual void loadFromUserSpecifiedFile (Session::Document& document, LoadCallback callback) = 0;

    /** Loads a given file and returns the result; a failure is also shown to the user. */
    virtual juce::Result loadFrom (Session::Document& document, const juce::File& file) = 0;

    //==============================================================================
    /** The program's operations. Files are chosen with chooseFile (a FileChooserLauncher
        when empty): the open dialog starts at the last session file, Save As
        proposes a file named after the document (else "unnamed") beside the document's
        file or the last session file, else in the documents folder, else in the home
        folder, always in a folder that exists. A name chosen without an extension gets
        the document's; when that names an existing file, a question in boxes asks
        before it is overwritten. A failed save is reported as a warning box in boxes
        reading "Unable to save '<full path>'" (a long path broken into lines after its
        separators, so the box fits the window); a failed load shows the framework's box.
    */
    static std::unique_ptr<SessionDocumentActions> createWithDialogs (TaskQueue& boxes, ChooseFile chooseFile = {});
};
