#pragma once

#include "FileChooserLauncher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

//==============================================================================
/**
    A settings row that holds a folder: a one-line text field with a browse button
    ("…") to its left.

    The text shows the bound value. A typed text is stored only when it names an
    existing folder; otherwise the field returns to the stored folder. The browse
    button opens a folder chooser starting at the shown folder; a chosen folder is
    stored at once, a cancelled choice changes nothing.

    The chooser is the program's (FileChooserLauncher: the desktop's folder chooser,
    else the program's own) unless setFolderChooser() puts another in its place (tests
    answer it themselves). Message thread only.
*/
class FolderPropertyComponent : public juce::TextPropertyComponent,
                                private juce::Button::Listener,
                                private juce::Value::Listener
{
public:
    /** Receives the chosen folder, or a default File when nothing was chosen. */
    using OnChosen = std::function<void (const juce::File& chosen)>;

    /** Opens a chooser titled title at startFolder and returns at once; onChosen runs
        later, once, on the message thread.
    */
    using FolderChooser = std::function<void (const juce::String& title, const juce::File& startFolder, OnChosen onChosen)>;

    /** A row named name that edits value (a folder's full path). */
    FolderPropertyComponent (const juce::Value& value, const juce::String& name);
    ~FolderPropertyComponent() override;

    /** Stores the text when it names an existing folder, drops it otherwise; then shows
        the stored value again.
    */
    void setText (const juce::String& newText) override;

    /** The stored value as text. */
    juce::String getText() const override;

    /** Replaces the program's folder chooser (an empty function restores it). */
    void setFolderChooser (FolderChooser chooser);

    /** Opens the chooser, as a click on the browse button does. */
    void browse();

    /** The browse button. */
    juce::TextButton& getBrowseButton() noexcept { return browseButton; }

    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void valueChanged (juce::Value&) override;
    void chooseWithLauncher (const juce::String& title, const juce::File& startFolder, OnChosen onChosen);

    juce::TextButton browseButton{juce::String::fromUTF8 ("\xe2\x80\xa6")};
    juce::Value value;
    FileChooserLauncher chooser;
    FolderChooser folderChooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FolderPropertyComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderPropertyComponent)
};
