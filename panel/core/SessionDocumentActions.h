#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

//==============================================================================
/**
    The framework's operations on the session document that may ask the user
    something (save the changes? which file?) or show an error box, as the
    Commander's session commands use them.

    The program uses the framework's own asynchronous operations (createFramework());
    tests put one in its place that answers as a user would, so the commands' paths
    run without boxes or choosers.

    Message thread only. Callbacks run on the message thread, possibly before the call
    returns.
*/
class SessionDocumentActions
{
public:
    using SaveResult = juce::FileBasedDocument::SaveResult;
    using SaveCallback = std::function<void (SaveResult)>;
    using LoadCallback = std::function<void (juce::Result)>;

    virtual ~SessionDocumentActions() = default;

    /** Without unsaved changes: savedOk at once. Otherwise asks whether to save: "save"
        saves (savedOk, or failedToWriteToFile), "discard" gives savedOk, "cancel" gives
        userCancelledSave.
    */
    virtual void saveIfNeededAndUserAgrees (juce::FileBasedDocument& document, SaveCallback callback) = 0;

    /** Saves to the document's file, asking for one when it has none. */
    virtual void save (juce::FileBasedDocument& document, SaveCallback callback) = 0;

    /** Asks for a file (warning before an overwrite) and saves there. */
    virtual void saveAsInteractive (juce::FileBasedDocument& document, SaveCallback callback) = 0;

    /** Asks for a file and loads it; a cancelled choice is a failure. */
    virtual void loadFromUserSpecifiedFile (juce::FileBasedDocument& document, LoadCallback callback) = 0;

    /** Loads a given file and returns the result; a failure is also shown to the user. */
    virtual juce::Result loadFrom (juce::FileBasedDocument& document, const juce::File& file) = 0;

    /** The framework's own operations, each showing its errors in a box. */
    static std::unique_ptr<SessionDocumentActions> createFramework();
};
