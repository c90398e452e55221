/*
 * Provides the program's firmware file chooser, which passes each request to a FileChooserLauncher
 * as an open-file dialog and hands the user's choice to the callback.
 */
#include "FirmwareFileChooser.h"

#include "ui/FileChooserLauncher.h"

namespace
{
class LaunchedFirmwareFileChooser : public FirmwareFileChooser
{
public:
    void chooseFile (const juce::String& title, const juce::File& startLocation, const juce::String& filePatterns, Callback callback) override
    {
        // The launcher owns the dialog it opens, so this object must live until the callback has
        // run.
        chooser.launch ({FileDialog::Purpose::openFile, title, startLocation, filePatterns, false}, std::move (callback));
    }

private:
    FileChooserLauncher chooser;
};
} // namespace

std::unique_ptr<FirmwareFileChooser> FirmwareFileChooser::createDialog()
{
    return std::make_unique<LaunchedFirmwareFileChooser>();
}
