#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    The content of the About window: the program's name, build date and version next
    to the logo, the maker's link below the logo and the maker's notice at the bottom.
    The "About Control Panel" command shows it at 380 x 150 pixels in a dialog window
    titled "Velto".

    Message thread only.
*/
class AboutDialog : public juce::Component
{
public:
    /** Reads the application's version (the suite's when no application runs) and makes
        the logo and the link.
    */
    AboutDialog();

    /** A build date as the dialog shows it: "Feb  5 2026" (the compiler's form) becomes
        "5 Feb 2026"; a text of another form is returned unchanged.
    */
    static juce::String formatBuildDate (const juce::String& compilerDate);

    /** Where the logo goes: 70 % of its size, 20 pixels from the top and the right edge. */
    juce::Rectangle<float> getLogoBounds() const;

    /** The maker's link. */
    juce::HyperlinkButton& getMakerLink() noexcept { return makerLink; }

    void paint (juce::Graphics& g) override;

    /** The link goes 10 pixels below the logo, as wide as it and 20 pixels high. */
    void resized() override;

private:
    juce::String versionText;
    std::unique_ptr<juce::Drawable> logo;
    juce::HyperlinkButton makerLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutDialog)
};
