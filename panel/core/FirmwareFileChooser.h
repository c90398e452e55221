#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

//==============================================================================
/**
    Asks the user for a firmware image file, for the Commander's firmware commands.

    The program asks with its file choosers (createDialog(): the desktop's, else its
    own); tests put one in its place that answers with the paths they choose.

    Message thread only.
*/
class FirmwareFileChooser
{
public:
    /** Receives the chosen file, or a default File when the user chose nothing. */
    using Callback = std::function<void (const juce::File& chosen)>;

    virtual ~FirmwareFileChooser() = default;

    /** Opens a chooser for one existing file and returns at once. The callback runs
        later, once, on the message thread. Starting a new choice abandons one still
        open: its callback never runs.
    */
    virtual void chooseFile (const juce::String& title,
                             const juce::File& startLocation,
                             const juce::String& filePatterns,
                             Callback callback) = 0;

    /** The program's file chooser (FileChooserLauncher), launched asynchronously. Each
        chooser is let go of once it has closed, before the callback runs.
    */
    static std::unique_ptr<FirmwareFileChooser> createDialog();
};
