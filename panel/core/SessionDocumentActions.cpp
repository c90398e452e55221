#include "SessionDocumentActions.h"

#include "TaskQueue.h"

#include <utility>

namespace
{
/** The folder the dialogs start in: that of the document's file, else that of the last
    session file, when it exists; else the documents folder when it exists; else home.
*/
juce::File getStartFolder (Session::Document& document)
{
    for (const auto& file : {document.getFile(), document.getLastDocumentOpened()})
        if (file != juce::File() && file.getParentDirectory().isDirectory())
            return file.getParentDirectory();

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

/** A path with line breaks after its separators, so that no line is longer than about
    60 characters: a box breaks its text only at spaces, and a long path would make it
    wider than the window. A name longer than a line is broken into pieces of equal size.
*/
juce::String breakIntoLines (const juce::String& path)
{
    constexpr int lineLength = 60;
    juce::String lines, line;

    for (auto rest = path; rest.isNotEmpty();)
    {
        const auto separator = rest.indexOfChar (juce::File::getSeparatorChar());
        auto part = separator < 0 ? rest : rest.substring (0, separator + 1);
        rest = rest.substring (part.length());

        if (line.isNotEmpty() && line.length() + part.length() > lineLength)
            lines << std::exchange (line, {}) << "\n";

        const auto pieces = (part.length() + lineLength - 1) / lineLength;
        const auto pieceLength = (part.length() + pieces - 1) / juce::jmax (1, pieces);

        for (; part.length() > lineLength; part = part.substring (pieceLength))
            lines << part.substring (0, pieceLength) << "\n";

        line << part;
    }

    return lines + line;
}

class DialogDocumentActions : public SessionDocumentActions
{
public:
    DialogDocumentActions (TaskQueue& queue, ChooseFile chooser)
        : boxes (queue),
          chooseFile (std::move (chooser))
    {
        if (!chooseFile)
            chooseFile = [this] (const FileDialog::Options& options, FileDialog::Callback onChosen)
            { launcher.launch (options, std::move (onChosen)); };
    }

    ~DialogDocumentActions() override { masterReference.clear(); }

    void saveIfNeededAndUserAgrees (Session::Document& document, SaveCallback callback) override
    {
        if (!document.hasChangedSinceSaved())
        {
            callback (juce::FileBasedDocument::savedOk);
            return;
        }

        auto onAnswered = [weakThis = juce::WeakReference<DialogDocumentActions> (this), weakDocument = juce::WeakReference<Session::Document> (&document), callback] (int answer)
        {
            if (weakThis == nullptr || weakDocument == nullptr)
                return;

            if (answer == 1)
                weakThis->save (*weakDocument, callback);
            else
                callback (answer == 2 ? juce::FileBasedDocument::savedOk : juce::FileBasedDocument::userCancelledSave);
        };

        juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon, "Closing document...", "Do you want to save the changes to \"" + getNameOf (document) + "\"?", "Save", "Discard changes", "Cancel", nullptr, juce::ModalCallbackFunction::create (std::move (onAnswered)));
    }

    void save (Session::Document& document, SaveCallback callback) override
    {
        if (document.getFile() == juce::File())
            saveAsInteractive (document, std::move (callback));
        else
            saveTo (document, document.getFile(), std::move (callback));
    }

    void saveAsInteractive (Session::Document& document, SaveCallback callback) override
    {
        const FileDialog::Options options{FileDialog::Purpose::saveFile, Session::Document::saveDialogTitle, proposeSaveFile (document), document.getFileWildcard(), true};

        chooseFile (options, [weakThis = juce::WeakReference<DialogDocumentActions> (this), weakDocument = juce::WeakReference<Session::Document> (&document), callback] (const juce::File& chosen)
                    {
                        if (weakThis != nullptr && weakDocument != nullptr)
                            weakThis->saveChosenFile (*weakDocument, chosen, callback); });
    }

    void loadFromUserSpecifiedFile (Session::Document& document, LoadCallback callback) override
    {
        const auto last = document.getLastDocumentOpened();
        const FileDialog::Options options{FileDialog::Purpose::openFile, Session::Document::loadDialogTitle, last.existsAsFile() ? last : getStartFolder (document), document.getFileWildcard(), false};

        chooseFile (options, [weakDocument = juce::WeakReference<Session::Document> (&document), callback] (const juce::File& chosen)
                    {
                        if (weakDocument == nullptr)
                            return;

                        if (chosen == juce::File())
                            callback (juce::Result::fail ("User cancelled"));
                        else
                            weakDocument->loadFromAsync (chosen, true, callback); });
    }

    juce::Result loadFrom (Session::Document& document, const juce::File& file) override
    {
        return document.loadFrom (file, true);
    }

private:
    /** The document's title, or "unnamed" for a document without a file. */
    static juce::String getNameOf (Session::Document& document)
    {
        const auto title = juce::File::createLegalFileName (document.getDocumentTitle());
        return title.isNotEmpty() ? title : juce::String ("unnamed");
    }

    static juce::File proposeSaveFile (Session::Document& document)
    {
        const auto name = getNameOf (document);

        // As the framework suggests: the document's extension, and a name no file has yet.
        return getStartFolder (document).getChildFile (name).withFileExtension (document.getFileExtension()).getNonexistentSibling (true);
    }

    void saveChosenFile (Session::Document& document, juce::File chosen, const SaveCallback& callback)
    {
        if (chosen == juce::File())
        {
            callback (juce::FileBasedDocument::userCancelledSave);
            return;
        }

        // The dialog asked about an existing file under the name as typed; with the
        // extension added it may name another one.
        if (chosen.getFileExtension().isEmpty())
        {
            chosen = chosen.withFileExtension (document.getFileExtension());

            if (chosen.exists())
            {
                askToOverwrite (document, chosen, callback);
                return;
            }
        }

        saveToChosenFile (document, chosen, callback);
    }

    void askToOverwrite (Session::Document& document, const juce::File& file, const SaveCallback& callback)
    {
        auto onAnswered = [weakThis = juce::WeakReference<DialogDocumentActions> (this), weakDocument = juce::WeakReference<Session::Document> (&document), file, callback] (int answer)
        {
            if (weakThis == nullptr || weakDocument == nullptr)
                return;

            if (answer != 1)
            {
                callback (juce::FileBasedDocument::userCancelledSave);
                return;
            }

            weakThis->saveToChosenFile (*weakDocument, file, callback);
        };

        boxes.showOkCancelBox ("There's already a file called: " + file.getFullPathName() + "\n\nAre you sure you want to overwrite it?",
                               "Overwrite",
                               "Cancel",
                               std::move (onAnswered));
    }

    /** Saves to a file the user chose, which becomes the last session file only once the
        save succeeded: a failed one leaves the last session file as it was.
    */
    void saveToChosenFile (Session::Document& document, const juce::File& file, const SaveCallback& callback)
    {
        saveTo (document, file, [weakDocument = juce::WeakReference<Session::Document> (&document), file, callback] (SaveResult result)
                {
                    if (result == juce::FileBasedDocument::savedOk && weakDocument != nullptr)
                        weakDocument->setLastDocumentOpened (file);

                    callback (result); });
    }

    void saveTo (Session::Document& document, const juce::File& file, const SaveCallback& callback)
    {
        document.saveAsAsync (file, false, false, false, [weakThis = juce::WeakReference<DialogDocumentActions> (this), file, callback] (SaveResult result)
                              {
                                  // The framework's own box would name the document by its title,
                                  // which is empty until the first save succeeds.
                                  if (result == juce::FileBasedDocument::failedToWriteToFile && weakThis != nullptr)
                                      weakThis->boxes.showMessageBox ("Unable to save '" + breakIntoLines (file.getFullPathName()) + "'", juce::MessageBoxIconType::WarningIcon);

                                  callback (result); });
    }

    TaskQueue& boxes;
    ChooseFile chooseFile;
    FileChooserLauncher launcher;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DialogDocumentActions)
};
} // namespace

std::unique_ptr<SessionDocumentActions> SessionDocumentActions::createWithDialogs (TaskQueue& boxes, ChooseFile chooseFile)
{
    return std::make_unique<DialogDocumentActions> (boxes, std::move (chooseFile));
}
