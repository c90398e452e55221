// The channel strips in a window on the (virtual) display: the TEDS read opening its
// viewer in a call-out box, copying a TEDS value, and the boxes of failed requests.
#include "helpers/ControllerTestSupport.h"
#include "helpers/GuiTestSupport.h"

#include "device/TEDSIdentifiers.h"
#include "panel/core/IdentifierTable.h"
#include "panel/modules/TEDSComponent.h"
#include "panel/ui/ChannelsTabComponent.h"
#include "panel/ui/InputChannelComponent.h"
#include "panel/ui/OutputChannelComponent.h"

#include <gtest/gtest.h>

namespace
{
using ControllerFixture = velto::test::TestController;
using velto::test::pumpMessages;
using velto::test::pumpUntil;

// The channels tab of the selected unit in a main window, with the task queue's boxes over it.
struct TabWindow : ControllerFixture
{
    // Builds the fixture's controller on the given emulator profiles (one "default" unit unless
    // told otherwise), then shows a channels tab of that controller in a 1000 by 600 document
    // window.
    explicit TabWindow (const std::vector<std::string>& profiles = {"default"})
        : ControllerFixture (profiles),
          window ("Velto Control Panel", juce::Colours::black, 0)
    {
        // The tab gets its size before the window takes ownership of it with resize-to-fit on, so
        // the window starts at 1000 by 600; rebuild() then runs on a tab that is already in the
        // window.
        auto* tab = new ChannelsTabComponent (*controller);
        tab->setSize (1000, 600);
        window.setContentOwned (tab, true);
        tab->rebuild();
        window.centreWithSize (1000, 600);
        window.setVisible (true);
        // Error boxes from the task queue are placed over the tab, and the failure tests find them
        // through currentBox().
        controller->getTaskQueue().setAlertParent (tab);
        // Lets the messages posted while the tab was built and the window shown run before any
        // test looks at the strips.
        pumpMessages (100);
    }

    ~TabWindow()
    {
        // Queued tasks are cancelled before the modal boxes are cleared, then any call-out box
        // still on the desktop is dismissed; the last pump lets those dismissals run while the
        // window still exists.
        controller->getTaskQueue().cancelAll();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        closeCallOutBoxes();
        pumpMessages (50);
    }

    // The window owns the tab handed over in the constructor, so this cast returns that
    // ChannelsTabComponent.
    ChannelsTabComponent& tab() { return *dynamic_cast<ChannelsTabComponent*> (window.getContentComponent()); }

    // Returns the strip whose unitChannel matches, searching the input groups when input is true
    // and the output groups otherwise, as the type the caller names:
    // strip<OutputChannelComponent>(false, 3) is the output strip with unitChannel 3.
    template <typename Strip>
    Strip& strip (bool input, int unitChannel)
    {
        auto& content = tab().getContent();
        for (auto* group : input ? content.getInputGroups() : content.getOutputGroups())
            for (auto* s : group->getChannels())
                if (s->getAddress().unitChannel == unitChannel)
                    return *dynamic_cast<Strip*> (s);
        // No strip carries that channel: the exception fails the test that asked.
        throw std::runtime_error ("no such strip");
    }

    // Returns the first CallOutBox among the desktop's top-level components, or null when none is
    // shown; it is static so that pumpUntil lambdas can call it without a fixture.
    static juce::CallOutBox* findCallOutBox()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
                return box;
        return nullptr;
    }

    // Dismisses the boxes one at a time and pumps after each, so the dismissed box can leave the
    // desktop before the next search; without the pump the loop could keep finding the same box.
    static void closeCallOutBoxes()
    {
        while (auto* box = findCallOutBox())
            box->dismiss(), pumpMessages (20);
    }

    // Titled, with a black background; the 0 gives the window no title-bar buttons.
    juce::DocumentWindow window;
};
} // namespace

// Clicking the TEDS button of input 0 on the default profile opens a viewer inside a call-out box,
// named after the channel and 480 wide.
TEST (ChannelWindow, TEDSButtonOpensTheViewerOfTheMicrophone)
{
    TabWindow w;
    auto& strip = w.strip<InputChannelComponent> (true, 0);

    velto::test::clickOn (strip.getTEDSButton());
    ASSERT_TRUE (pumpUntil ([]
                            { return TabWindow::findCallOutBox() != nullptr; }));
    pumpMessages (200);

    auto* viewer = dynamic_cast<TEDSComponent*> (strip.getOpenViewer());
    ASSERT_NE (viewer, nullptr);
    EXPECT_EQ (viewer->getParentComponent(), TabWindow::findCallOutBox());
    EXPECT_EQ (viewer->getName(), strip.getChannelName());
    EXPECT_TRUE (viewer->getDecodeError().isEmpty());
    EXPECT_TRUE (viewer->getTreeComponent().isVisible());
    EXPECT_GT (viewer->getTEDS().getNumChildren(), 2);
    EXPECT_EQ (viewer->getBounds().getWidth(), 480);
    velto::test::writeSnapshot (*TabWindow::findCallOutBox(), "panel-gui/teds-viewer-callout.png");

    // Dismissing the box deletes the viewer.
    TabWindow::findCallOutBox()->dismiss();
    EXPECT_TRUE (pumpUntil ([&]
                            { return strip.getOpenViewer() == nullptr; }));
}

// Input 1 has no TEDS device: the viewer still opens, with the decode error in place of the tree,
// and no error box appears.
TEST (ChannelWindow, InputWithoutMicrophoneShowsNoDevice)
{
    TabWindow w;
    auto& strip = w.strip<InputChannelComponent> (true, 1);

    strip.showTEDS();
    ASSERT_TRUE (pumpUntil ([&]
                            { return strip.getOpenViewer() != nullptr; }));
    auto* viewer = dynamic_cast<TEDSComponent*> (strip.getOpenViewer());
    EXPECT_EQ (viewer->getDecodeError(), "TEDS device not detected");
    EXPECT_FALSE (viewer->getTreeComponent().isVisible());
    EXPECT_EQ (velto::test::currentBox(), nullptr);
}

// With a control fault injected into the emulator, showTEDS() on input 0 ends in an error box,
// with no viewer and no call-out box.
TEST (ChannelWindow, FailedTEDSReadQueuesItsErrorAndOpensNothing)
{
    TabWindow w;
    auto& strip = w.strip<InputChannelComponent> (true, 0);
    velto::emu::ControlFault fault;
    fault.entity = 161;
    fault.selector = 133;
    w.emulator().injectFault (fault);

    strip.showTEDS();
    ASSERT_TRUE (pumpUntil ([]
                            { return velto::test::currentBox() != nullptr && velto::test::currentBox()->isShowing(); }));

    // The box reads the request's error text, the driver's status text after it.
    const auto text = velto::test::currentBox()->getDescription();
    EXPECT_TRUE (text.endsWith ("Error getting TEDS 0: Injected failure")) << text;
    EXPECT_EQ (strip.getOpenViewer(), nullptr);
    EXPECT_EQ (TabWindow::findCallOutBox(), nullptr);

    // One box: none follows once it is closed.
    velto::test::currentBox()->exitModalState (0);
    pumpMessages (200);
    // After the single box closes, 200 pumps show that no second box was queued and no call-out
    // box opened late.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (TabWindow::findCallOutBox(), nullptr);
}

// Builds a TEDSComponent straight from the default profile's first TEDS image, with
// ShowInverseUnits on, outside any window.
TEST (ChannelWindow, CopyPutsTheFriendlyValueOnTheClipboard)
{
    TabWindow w;
    const auto& ids = getTEDSIdentifiers();
    auto settings = w.controller->getSettingsTree();
    settings.setProperty (getIdentifierTable().ShowInverseUnits, true, nullptr);

    const auto image = velto::emu::profile ("default").tedsImages.at (0);
    TEDSComponent viewer (juce::MemoryBlock (image.data(), image.size()), settings);
    viewer.setSize (480, 500);

    // A row shown in its inverse form still copies its normal value, without units.
    std::function<TEDSTreeItem*(const TEDSTreeItem&)> findInverse = [&] (const TEDSTreeItem& parent) -> TEDSTreeItem*
    {
        for (auto* item : parent.getSubItems())
        {
            if (item->getTree().hasProperty (ids.InverseFriendlyValue))
                return item;
            if (auto* found = findInverse (*item))
                return found;
        }
        return nullptr;
    };
    // Searches depth first from the root for the first row holding an inverse friendly value; the
    // assert then checks that the readout shows that inverse text first.
    auto* row = findInverse (viewer.getTreeComponent().getViewport().getContent().getRoot());
    ASSERT_NE (row, nullptr);
    ASSERT_TRUE (row->getShownReadoutText().startsWith (row->getTree()[ids.InverseFriendlyValue].toString()));

    // The clipboard is seeded with "before" so that an unchanged clipboard can be told apart from
    // a copy.
    juce::SystemClipboard::copyTextToClipboard ("before");
    row->getCopyButton()->triggerClick();
    pumpMessages (50);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), row->getTree()[ids.FriendlyValue].toString());

    // A row without a value copies nothing.
    juce::SystemClipboard::copyTextToClipboard ("before");
    // The root's last sub-item is taken as the row that has no value to copy.
    viewer.getTreeComponent().getViewport().getContent().getRoot().getSubItems().getLast()->copyToClipboard();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "before");
}

TEST (ChannelWindow, FailingClearKeepsTheAlarmAndSaysWhy)
{
    // On ztq, the status given to readMeters sets overcurrent2 on amplifiers[1], and the assert
    // below requires this to give output strip 3 a status component with a Clear button.
    TabWindow w ({"ztq"});
    auto& strip = w.strip<OutputChannelComponent> (false, 3);
    QVMXUInterfaceWindows::DeviceStatus status{};
    status.amplifiers[1].overcurrent2 = true;
    w.tab().getContent().readMeters (&status);
    ASSERT_NE (strip.getStatusComponent(), nullptr);
    pumpMessages (50);
    velto::test::writeSnapshot (w.window, "panel-gui/ztq-alarm.png");

    // With a fault injected, clicking Clear shows an error box ending with the request's failure
    // text, and the alarm component stays in place.
    velto::emu::ControlFault fault;
    fault.entity = 176;
    fault.selector = 145;
    w.emulator().injectFault (fault);
    velto::test::clickOn (strip.getStatusComponent()->getClearButton());

    ASSERT_TRUE (pumpUntil ([]
                            { return velto::test::currentBox() != nullptr && velto::test::currentBox()->isShowing(); }));
    EXPECT_TRUE (velto::test::currentBox()->getDescription().endsWith ("Error setting Clear Alarm AMP1: Injected failure"));
    EXPECT_NE (strip.getStatusComponent(), nullptr) << "the alarm stays on display";
}
