#include "SessionDocumentActions.h"

namespace
{
class FrameworkDocumentActions : public SessionDocumentActions
{
public:
    void saveIfNeededAndUserAgrees (juce::FileBasedDocument& document, SaveCallback callback) override
    {
        document.saveIfNeededAndUserAgreesAsync (std::move (callback));
    }

    void save (juce::FileBasedDocument& document, SaveCallback callback) override
    {
        document.saveAsync (true, true, std::move (callback));
    }

    void saveAsInteractive (juce::FileBasedDocument& document, SaveCallback callback) override
    {
        document.saveAsInteractiveAsync (true, std::move (callback));
    }

    void loadFromUserSpecifiedFile (juce::FileBasedDocument& document, LoadCallback callback) override
    {
        document.loadFromUserSpecifiedFileAsync (true, std::move (callback));
    }

    juce::Result loadFrom (juce::FileBasedDocument& document, const juce::File& file) override
    {
        return document.loadFrom (file, true);
    }
};
} // namespace

std::unique_ptr<SessionDocumentActions> SessionDocumentActions::createFramework()
{
    return std::make_unique<FrameworkDocumentActions>();
}
