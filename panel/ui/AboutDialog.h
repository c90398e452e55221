#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    The content of the About window: the program's name, build date and version next
    to the logo. The "About Control Panel" command shows it at 380 x 150 pixels in a
    dialog window titled "Velto".
*/
class AboutDialog : public juce::Component
{
public:
    /** Reads the version and makes the logo. */
    AboutDialog();

    void paint (juce::Graphics& g) override;

    /** A build date as the dialog shows it: "Feb  5 2026" (the compiler's form) becomes
        "5 Feb 2026"; a text of another form is returned unchanged.
    */
    static juce::String formatBuildDate (const juce::String& compilerDate);

private:
    juce::String versionText;
    std::unique_ptr<juce::Drawable> logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutDialog)
};
