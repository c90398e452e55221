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
    auto onChosen = [weakThis = juce::WeakReference<FolderPropertyComponent> (this)] (const juce::File& chosen)
    {
        if (weakThis != nullptr && chosen != juce::File())
            weakThis->setText (chosen.getFullPathName());
    };

    const juce::String title ("Choose a folder...");
    const auto start = juce::File::isAbsolutePath (getText()) ? juce::File (getText()) : juce::File();

    if (folderChooser)
        folderChooser (title, start, std::move (onChosen));
    else
        chooseWithFramework (title, start, std::move (onChosen));
}

void FolderPropertyComponent::chooseWithFramework (const juce::String& title, const juce::File& startFolder, OnChosen onChosen)
{
    chooser = std::make_unique<juce::FileChooser> (title, startFolder, juce::String(), true);
    const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories
                              | juce::FileBrowserComponent::useTreeView;

    auto onClosed = [weakThis = juce::WeakReference<FolderPropertyComponent> (this), onChosen = std::move (onChosen)] (const juce::FileChooser& finished)
    {
        const auto chosen = finished.getResult();

        // The framework is still inside the chooser while it calls back: it goes with a
        // posted message.
        if (weakThis != nullptr && weakThis->chooser.get() == &finished)
        {
            std::shared_ptr<juce::FileChooser> doomed (std::move (weakThis->chooser));
            juce::MessageManager::callAsync ([doomed] {});
        }

        onChosen (chosen);
    };

    chooser->launchAsync (chooserFlags, std::move (onClosed));
}

void FolderPropertyComponent::resized()
{
    juce::TextPropertyComponent::resized();

    const auto editor = getLookAndFeel().getPropertyComponentContentPosition (*this);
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
