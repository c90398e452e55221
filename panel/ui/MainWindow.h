#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Controller;

//==============================================================================
/**
    The program's one top-level window, titled "Velto Control Panel", with the
    Commander's menu bar and its content (MainWindowContent).

    The close button runs "Close main window" when the tray icon is on (the program
    stays in the tray) and "Exit" otherwise; Ctrl+W runs "Close main window". The
    command keys (Ctrl+N, Ctrl+O, Ctrl+S) work in the window.

    Made visible by its constructor; the application creates it when shown and deletes
    it when closed. Message thread only.
*/
class MainWindow : public juce::DocumentWindow
{
public:
    /** The window's size when first shown. */
    static constexpr int defaultWidth = 960, defaultHeight = 720;

    /** Creates the window centred on the screen and shows it. */
    explicit MainWindow (Controller& controller);

    ~MainWindow() override;

    /** "Close main window" with the tray icon on, else "Exit". */
    void closeButtonPressed() override;

    /** Ctrl+W runs "Close main window"; other keys are not used here. */
    bool keyPressed (const juce::KeyPress& key) override;

private:
    Controller& controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
