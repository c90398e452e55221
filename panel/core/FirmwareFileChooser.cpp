#include "FirmwareFileChooser.h"

#include "ui/FileDialog.h"

namespace
{
class DialogFirmwareFileChooser : public FirmwareFileChooser
{
public:
    void chooseFile (const juce::String& title, const juce::File& startLocation, const juce::String& filePatterns, Callback callback) override
    {
        FileDialog::showIn (dialog, {FileDialog::Purpose::openFile, title, startLocation, filePatterns, false}, std::move (callback));
    }

private:
    std::unique_ptr<FileDialog> dialog;
};
} // namespace

std::unique_ptr<FirmwareFileChooser> FirmwareFileChooser::createDialog()
{
    return std::make_unique<DialogFirmwareFileChooser>();
}
