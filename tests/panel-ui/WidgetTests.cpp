#include "PaintSupport.h"

#include "core/FastProgressBar.h"
#include "core/IdentifierTable.h"
#include "core/ThreadedTask.h"
#include "ui/ExpandButton.h"
#include "ui/MouseWatcher.h"
#include "ui/MovingMouseTooltips.h"
#include "ui/SVGButton.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
bool isLit (juce::Colour c)
{
    return c.getAlpha() > 128;
}

// The chevron of a closed button points right, so it is taller than wide; an open
// one points down: wider than tall, with its tip (the bottom row) in the middle.
TEST (ExpandButton, DrawsAnEightByFiveChevronThatPointsDownOnceClicked)
{
    ExpandButton button;
    button.setBounds (100, 100, 20, 20); // away from where a display-less mouse sits

    EXPECT_EQ (button.getName(), "ExpandButton");
    for (auto quarterTurns : {0, 2})
    {
        const auto bounds = button.createChevron ({0, 0, 20, 20}, quarterTurns, juce::RectanglePlacement::centred).getBounds();
        EXPECT_NEAR (bounds.getWidth(), 8.0f, 1e-4f) << quarterTurns;
        EXPECT_NEAR (bounds.getHeight(), 5.0f, 1e-4f) << quarterTurns;
        EXPECT_LT (bounds.getCentre().getDistanceFrom ({10.0f, 10.0f}), 1e-4f) << quarterTurns;
    }

    const auto closed = velto::test::findPixels (velto::test::paintToImage (button), isLit);
    EXPECT_LT (closed.getWidth(), closed.getHeight());

    // A click shows the button pressed until it has been painted once and its timer ran.
    button.triggerClick();
    ASSERT_TRUE (velto::test::pumpUntil ([&]
                                         { return button.getToggleState(); }));
    velto::test::paintToImage (button);
    ASSERT_TRUE (velto::test::pumpUntil ([&]
                                         { return !button.isDown(); }));

    const auto image = velto::test::paintToImage (button);
    const auto open = velto::test::findPixels (image, isLit);
    EXPECT_GT (open.getWidth(), open.getHeight());
    EXPECT_NEAR (open.getCentreX(), 10, 1);
    EXPECT_NEAR (open.getCentreY(), 10, 1);

    const auto tipRow = velto::test::findPixels (image.getClippedImage (open.withY (open.getBottom() - 1).withHeight (1)), isLit);
    EXPECT_NEAR (open.getX() + tipRow.getCentreX(), 10, 1);
    EXPECT_LE (tipRow.getWidth(), 4);
}

//==============================================================================
// A red square filling its box, so every drawn pixel tells who drew it.
constexpr auto redSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="#ff0000"/></svg>)";

struct TestButton : public SVGButton
{
    using SVGButton::paintButton;
    using SVGButton::SVGButton;
};

juce::Image paintButton (TestButton& button, bool highlighted, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, highlighted, down);
    return image;
}

TEST (SVGButton, FadesTheNormalPictureWithoutBackgroundWhenDisabledOrMissingItsAlternate)
{
    const SkinnedIcon icon (getIdentifierTable().BluetoothModule, redSquare, 0.5f);
    juce::Component parent;
    TestButton button ("Test", icon);
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 40, 40);

    const auto expectFaded = [&] (const char* what, bool underTheMouse)
    {
        const auto image = paintButton (button, underTheMouse, false);
        EXPECT_TRUE (image.getPixelAt (1, 1).isTransparent()) << what << ": no background";
        const auto centre = image.getPixelAt (20, 20);
        EXPECT_NEAR (centre.getAlpha(), 51, 2) << what;
        EXPECT_GT (centre.getRed(), 250) << what;
    };

    button.setEnabled (false);
    expectFaded ("disabled", true);

    button.setEnabled (true);
    parent.setEnabled (false);
    expectFaded ("disabled parent", true);

    parent.setEnabled (true);
    button.setToggleState (true, juce::dontSendNotification);
    expectFaded ("toggled without alternate", false);
}

TEST (SVGButton, FramesThePictureUnderTheMouseAndWhilePressed)
{
    const SkinnedIcon icon (getIdentifierTable().BluetoothModule, redSquare, 0.5f);
    TestButton button ("Test", icon);
    button.setBounds (0, 0, 40, 40);

    const auto idle = paintButton (button, false, false);
    EXPECT_TRUE (idle.getPixelAt (5, 5).isTransparent());
    EXPECT_EQ (velto::test::findPixels (idle, isLit), juce::Rectangle<int> (10, 10, 20, 20));

    const auto over = paintButton (button, true, false);
    EXPECT_EQ (over.getPixelAt (1, 20).getARGB(), 0xff666666u); // ButtonOutlineColor
    EXPECT_EQ (over.getPixelAt (5, 5).getARGB(), 0xff454545u);  // ButtonOverColor
    EXPECT_EQ (velto::test::findPixels (over, [] (juce::Colour c)
                                        { return c.getRed() > 200; }),
               juce::Rectangle<int> (9, 9, 22, 22));

    const auto down = paintButton (button, true, true);
    EXPECT_EQ (down.getPixelAt (5, 5).getARGB(), 0xff383838u); // ButtonDownColor
}

//==============================================================================
TEST (MouseWatcher, ClearsAStaleHoverOnItsCheck)
{
    juce::Component component;
    component.setSize (50, 50);
    MouseWatcher watcher;
    watcher.watch (component);

    // An enter without an exit, as when the pointer leaves through a vanished child.
    watcher.mouseEnter (velto::test::makeMouseEvent (component));
    EXPECT_TRUE (watcher.isMouseOver());

    EXPECT_TRUE (velto::test::pumpUntil ([&]
                                         { return !watcher.isMouseOver(); }));
}

TEST (MouseWatcher, DoesNothingOnceTheComponentIsDeleted)
{
    auto component = std::make_unique<juce::Component>();
    juce::Component bystander;
    const auto event = velto::test::makeMouseEvent (bystander);

    {
        MouseWatcher watcher;
        watcher.watch (*component);
        watcher.mouseEnter (event);
        ASSERT_TRUE (watcher.isMouseOver());

        component.reset(); // while the check runs
        juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
        EXPECT_TRUE (watcher.isMouseOver()); // the check did nothing

        watcher.mouseExit (event);
        EXPECT_TRUE (watcher.isMouseOver()); // and so did the exit
    }
}

//==============================================================================
// The tooltip window (which polls the mouse while it exists) is there only from a move
// over the panel or a child until the mouse has rested for the rest time; each move
// starts the rest time again.
TEST (MovingMouseTooltips, WindowOnlyWhileTheMouseMovesOverThePanel)
{
    juce::Component panel;
    juce::TextButton button ("TEDS");
    panel.setSize (200, 100);
    button.setBounds (10, 10, 45, 20);
    button.setTooltip ("Read TEDS data");
    panel.addAndMakeVisible (button);

    constexpr juce::uint32 rest = 2000; // a whole second to spare on a busy machine
    MovingMouseTooltips tooltips (panel, rest);
    EXPECT_EQ (tooltips.getTooltipWindow(), nullptr);

    const auto waitAndCheck = [&] (int milliseconds)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
        tooltips.removeWhenIdle();
        return tooltips.getTooltipWindow() != nullptr;
    };

    tooltips.mouseMove (velto::test::makeMouseEvent (button));
    ASSERT_NE (tooltips.getTooltipWindow(), nullptr);
    EXPECT_EQ (tooltips.getTooltipWindow()->getParentComponent(), &panel);

    // A drag 1 s later keeps it past the first move's rest time, for a rest time of its own.
    EXPECT_TRUE (waitAndCheck (1000));
    tooltips.mouseDrag (velto::test::makeMouseEvent (panel));
    EXPECT_TRUE (waitAndCheck (1000));
    EXPECT_FALSE (waitAndCheck (1200));
    EXPECT_EQ (panel.getNumChildComponents(), 1);

    tooltips.mouseEnter (velto::test::makeMouseEvent (button));
    EXPECT_NE (tooltips.getTooltipWindow(), nullptr);
}

//==============================================================================
// The percentage reads on what it is drawn over: on the filled part (a full bar) and on
// the track (an empty one), with light and with dark bar colours (the panel's light
// scheme and the framework's dark one), at the contrast of well readable text.
TEST (FastProgressBar, PercentageContrastsWithThePartItIsDrawnOver)
{
    struct Case
    {
        juce::uint32 track, fill;
        double progress;
    };

    const Case cases[] = {
        {0xffffffff, 0xff42a2c8, 0.0}, {0xffffffff, 0xff42a2c8, 1.0}, {0xff3b4248, 0xff1a2024, 0.0}, {0xff3b4248, 0xff1a2024, 1.0}};

    for (const auto& c : cases)
    {
        juce::ValueTree state ("Task");
        state.setProperty (ThreadedTask::runningProperty, true, nullptr);
        FastProgressBar bar (state);
        bar.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (c.track));
        bar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (c.fill));
        bar.setSize (200, 22);
        bar.setProgress (c.progress);

        const auto image = velto::test::paintToImage (bar);
        const juce::Colour under (c.progress > 0.5 ? c.fill : c.track);
        double best = 1.0;

        // The text's middle rows, clear of the bar's rounded ends.
        for (int y = 6; y < 16; ++y)
            for (int x = 30; x < 170; ++x)
                best = juce::jmax (best, velto::test::contrastRatio (image.getPixelAt (x, y), under));

        EXPECT_GE (best, 4.5) << std::hex << c.track << " " << c.fill << " " << c.progress;
    }
}
} // namespace
