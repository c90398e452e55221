#include "FirmwareFileChooser.h"

namespace
{
class NativeFirmwareFileChooser : public FirmwareFileChooser
{
public:
    ~NativeFirmwareFileChooser() override { masterReference.clear(); }

    void chooseFile (const juce::String& title, const juce::File& startLocation, const juce::String& filePatterns, Callback callback) override
    {
        chooser = std::make_unique<juce::FileChooser> (title, startLocation, filePatterns, true);
        const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

        auto onClosed = [weakThis = juce::WeakReference<NativeFirmwareFileChooser> (this), callback = std::move (callback)] (const juce::FileChooser& finished)
        {
            const auto chosen = finished.getResult();

            if (weakThis != nullptr)
                weakThis->disposeOf (finished);

            if (callback)
                callback (chosen);
        };

        chooser->launchAsync (flags, std::move (onClosed));
    }

private:
    // The framework is still inside the chooser while it calls back, so the chooser
    // goes with a posted message rather than at once.
    void disposeOf (const juce::FileChooser& finished)
    {
        if (chooser.get() != &finished)
            return;

        std::shared_ptr<juce::FileChooser> doomed (std::move (chooser));
        juce::MessageManager::callAsync ([doomed] {});
    }

    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NativeFirmwareFileChooser)
};
} // namespace

std::unique_ptr<FirmwareFileChooser> FirmwareFileChooser::createNative()
{
    return std::make_unique<NativeFirmwareFileChooser>();
}
