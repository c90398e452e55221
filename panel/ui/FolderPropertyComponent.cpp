/*
 * Binds a text property row to a Value holding a folder path, and keeps the field, the Value and
 * the browse button in step. Typed text and chosen folders both pass through setText. It stores
 * only an absolute path to an existing folder, then refreshes the field from the Value, so
 * rejected text disappears. Changes made to the Value elsewhere reach the field through
 * valueChanged.
 */
#include "FolderPropertyComponent.h"

namespace
{
constexpr int maxPathCharacters = 1000;
} // namespace

FolderPropertyComponent::FolderPropertyComponent (const juce::Value& valueToEdit, const juce::String& name)
    : juce::TextPropertyComponent (name, maxPathCharacters, false, true)
{
    setColour (juce::TextPropertyComponent::outlineColourId, juce::Colour (0xffd3d3d3));

    // The text field stays child 0, which the property's own layout places.
    addAndMakeVisible (browseButton);
    browseButton.addListener (this);

    value.referTo (valueToEdit);
    value.addListener (this);
    refresh();
}

FolderPropertyComponent::~FolderPropertyComponent()
{
    value.removeListener (this);
    browseButton.removeListener (this);
    masterReference.clear();
}

void FolderPropertyComponent::setText (const juce::String& newText)
{
    // Empty, relative or non-folder text leaves the Value as it was; the refresh that follows puts
    // the stored path back into the field.
    if (newText.isNotEmpty() && juce::File::isAbsolutePath (newText) && juce::File (newText).isDirectory())
        value = newText;

    refresh();
}

juce::String FolderPropertyComponent::getText() const
{
    return value.toString();
}

void FolderPropertyComponent::setFolderChooser (FolderChooser chooserToUse)
{
    folderChooser = std::move (chooserToUse);
}

void FolderPropertyComponent::browse()
{
    // The chooser may answer after this row is gone; the weak reference is then null and the
    // answer is dropped. A cancel, a default File, changes nothing either.
    auto onChosen = [weakThis = juce::WeakReference<FolderPropertyComponent> (this)] (const juce::File& chosen)
    {
        if (weakThis != nullptr && chosen != juce::File())
            weakThis->setText (chosen.getFullPathName());
    };

    const juce::String title ("Choose a folder...");
    // Relative or empty stored text starts the chooser with a default File, that is, with no start
    // given.
    const auto start = juce::File::isAbsolutePath (getText()) ? juce::File (getText()) : juce::File();

    if (folderChooser)
        folderChooser (title, start, std::move (onChosen));
    else
        chooseWithLauncher (title, start, std::move (onChosen));
}

void FolderPropertyComponent::chooseWithLauncher (const juce::String& title, const juce::File& startFolder, OnChosen onChosen)
{
    chooser.launch ({FileDialog::Purpose::chooseFolder, title, startFolder, {}, false}, std::move (onChosen));
}

void FolderPropertyComponent::resized()
{
    juce::TextPropertyComponent::resized();

    const auto editor = getLookAndFeel().getPropertyComponentContentPosition (*this);
    // The button takes the 40 px left of the field's content area: 35 px wide with a 5 px gap
    // before the field.
    browseButton.setBounds (editor.getX() - 40, editor.getY(), 35, editor.getHeight());
}

void FolderPropertyComponent::buttonClicked (juce::Button*)
{
    browse();
}

void FolderPropertyComponent::valueChanged (juce::Value&)
{
    refresh();
}
