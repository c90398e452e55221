#pragma once

#include "core/Session.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Controller;
class MainWindowContent;

//==============================================================================
/**
    The program's one top-level window with the Commander's menu bar and its content
    (MainWindowContent: the unit panel, or "No unit connected").

    The title names the unit: its stored name, else "Velto " and its model name; with a
    session document that has a file, the document's title, "*" while it has unsaved
    changes, and " - " go before it. Without a unit the title stays as it was.

    The close button runs "Close main window" when the tray icon is on (the program
    stays in the tray) and "Exit" otherwise; Ctrl+W runs "Close main window". The
    command keys (Ctrl+N, Ctrl+O, Ctrl+S) work in the window. Gaining the focus starts
    the heartbeat when it was stopped.

    The window's position and size are kept in the setting MainWindowState: restored
    when it opens (else centred at 960 x 720; at the origin while the window system
    reports no display), stored when it closes. It cannot be made smaller than
    400 x 150. The setting HardwareRenderer picks the rendering engine of
    the window's peer, where the peer offers that engine (Linux offers only the
    software one; the setting is still stored).

    Made visible by its constructor; the application creates it when shown and deletes
    it when closed. Message thread only.
*/
class MainWindow : public juce::DocumentWindow,
                   private juce::ChangeListener,
                   private juce::ValueTree::Listener
{
public:
    /** The window's size when no stored state can be restored. */
    static constexpr int defaultWidth = 960, defaultHeight = 720;

    /** The smallest size the user can give the window. */
    static constexpr int minimumWidth = 400, minimumHeight = 150;

    /** Creates the window (restored or centred), titles it and shows it. */
    explicit MainWindow (Controller& controller);

    /** Stops listening and stores the window state in MainWindowState. */
    ~MainWindow() override;

    /** "Close main window" with the tray icon on, else "Exit". */
    void closeButtonPressed() override;

    /** Ctrl+W runs "Close main window"; other keys are not used here. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Starts the heartbeat when it is stopped. */
    void focusGained (FocusChangeType cause) override;

    /** The window title for a unit and a session document (either may be missing):
        see the class description. Empty without a unit.
    */
    static juce::String makeTitle (const QVMXUInterfaceWindows* unit, Session::Document* document);

    /** The rendering engine the setting HardwareRenderer asks of a peer that offers the
        given engines: 1 (hardware) or 0 (software); -1 when the peer lacks that engine.
    */
    static int chooseRenderingEngine (bool hardware, const juce::StringArray& offeredEngines);

    /** The content. */
    MainWindowContent& getContent() const;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void updateTitle();
    void applyRenderingEngine();
    void restoreWindowState();

    Controller& controller;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ValueTree settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
