// The TEDS viewer, headless: rows of the emulated microphone's image, the inverse
// switch shared through the settings, and the page without a TEDS device.
#include "device/TEDSIdentifiers.h"
#include "driver/EmulatorControl.h"
#include "helpers/GuiTestSupport.h"
#include "panel/core/IdentifierTable.h"
#include "panel/modules/TEDSComponent.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Copies the first TEDS image of the emulator's "default" profile into a MemoryBlock, so every
// viewer here decodes the same microphone bytes.
juce::MemoryBlock microphoneImage()
{
    const auto image = velto::emu::profile ("default").tedsImages.at (0);
    return {image.data(), image.size()};
}

// Builds a standalone Settings tree holding only ShowInverseUnits. Copies of a juce::ValueTree
// refer to one shared tree, so viewers given this value see each other's writes.
juce::ValueTree makeSettings (bool showInverse)
{
    juce::ValueTree settings ("Settings");
    settings.setProperty (getIdentifierTable().ShowInverseUnits, showInverse, nullptr);
    return settings;
}

// Every row of a viewer in display order, with its depth.
void collectRows (const TEDSTreeItem& parent, int depth, std::vector<std::pair<TEDSTreeItem*, int>>& rows)
{
    // Pre-order walk: each item is pushed before its children, so the vector's order matches the
    // rows from top to bottom. The root itself is never included.
    for (auto* item : parent.getSubItems())
    {
        rows.emplace_back (item, depth);
        collectRows (*item, depth + 1, rows);
    }
}

// Starts at the content's root with depth 0, so top-level items get depth 0 and their children
// depth 1.
std::vector<std::pair<TEDSTreeItem*, int>> rowsOf (TEDSComponent& viewer)
{
    std::vector<std::pair<TEDSTreeItem*, int>> rows;
    collectRows (viewer.getTreeComponent().getViewport().getContent().getRoot(), 0, rows);
    return rows;
}

// Returns the first row in display order whose tree matches, or nullptr when none does.
TEDSTreeItem* findRow (TEDSComponent& viewer, const std::function<bool (const juce::ValueTree&)>& matches)
{
    for (auto& [row, depth] : rowsOf (viewer))
        if (matches (row->getTree()))
            return row;
    return nullptr;
}

// Button::triggerClick only posts a message, so the dispatch loop runs for 30 ms to let the click,
// and the setting change it causes, be handled before the checks.
void pump()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}
} // namespace

TEST (TEDSViewer, RowsOfTheMicrophoneAreIndentedAndAligned)
{
    TEDSComponent viewer (microphoneImage(), makeSettings (false));
    viewer.setName ("MIC 1");
    viewer.setSize (480, 500);

    // An empty decode error means the image parsed; without that, every layout check below would
    // be meaningless.
    ASSERT_TRUE (viewer.getDecodeError().isEmpty());
    EXPECT_TRUE (viewer.getTreeComponent().isVisible());

    const auto rows = rowsOf (viewer);
    ASSERT_GT (rows.size(), 10u);

    // Depth first, 20 pixels a row from y = 8, 20 pixels of indent a level.
    for (size_t k = 0; k < rows.size(); ++k)
    {
        // Example: the third row (k = 2), one level down, must sit at y = 8 + 40 = 48 and x = 20.
        // Its right edge stays at the viewport's width whatever the indent.
        const auto& [row, depth] = rows[k];
        EXPECT_EQ (row->getY(), 8 + 20 * (int) k);
        EXPECT_EQ (row->getX(), 20 * depth);
        EXPECT_EQ (row->getRowIndex(), (int) k);
        EXPECT_EQ (row->getRight(), viewer.getTreeComponent().getViewport().getWidth());
    }

    // Siblings share the readout column; each field row has a copy button beside it.
    const auto& tedsIds = getTEDSIdentifiers();
    std::map<const TEDSTreeItem*, int> readoutXOfParent;
    // Within one parent, the first item with a readout fixes the column x, and every later
    // sibling's readout must match it. The copy button must start 3 px past the readout's right
    // edge. The walk then recurses into each item's own children.
    std::function<void (const TEDSTreeItem&)> checkSiblings = [&] (const TEDSTreeItem& parent)
    {
        std::optional<int> x;
        for (auto* item : parent.getSubItems())
        {
            if (auto* readout = item->getReadout())
            {
                if (!x.has_value())
                    x = readout->getX();
                EXPECT_EQ (readout->getX(), *x) << item->getTree()[tedsIds.Description].toString();
                EXPECT_EQ (item->getCopyButton()->getX(), readout->getRight() + 3);
            }
            checkSiblings (*item);
        }
    };
    checkSiblings (viewer.getTreeComponent().getViewport().getContent().getRoot());

    // Names: the Basic TEDS fields, the transducer by its name.
    EXPECT_NE (findRow (viewer, [&] (const juce::ValueTree& t)
                        { return t[tedsIds.Description].toString() == "Manufacturer ID"; }),
               nullptr);
    EXPECT_NE (findRow (viewer, [&] (const juce::ValueTree& t)
                        { return t.hasType (tedsIds.Transducer); }),
               nullptr);

    velto::test::writeSnapshot (viewer, "panel-modules/teds-viewer.png");
}

TEST (TEDSViewer, InverseValuesFollowTheSharedSetting)
{
    auto settings = makeSettings (false);
    // Both viewers get copies of one settings tree, so a write through either is seen by the
    // other.
    TEDSComponent first (microphoneImage(), settings);
    TEDSComponent second (microphoneImage(), settings);
    const auto& tedsIds = getTEDSIdentifiers();

    // Rows are taken only from the second viewer; the first is used just for its button, so the
    // change has to cross from one viewer to the other.
    auto* withInverse = findRow (second, [&] (const juce::ValueTree& t)
                                 { return t.hasProperty (tedsIds.InverseFriendlyValue); });
    auto* withoutInverse = findRow (second, [&] (const juce::ValueTree& t)
                                    { return t.hasType (tedsIds.FieldValue) && !t.hasProperty (tedsIds.InverseFriendlyValue); });
    ASSERT_NE (withInverse, nullptr);
    ASSERT_NE (withoutInverse, nullptr);

    // The expected readouts are rebuilt from the row's own properties as value, space, units, so
    // these checks do not rely on the microphone's actual numbers.
    const auto normal = withInverse->getTree()[tedsIds.FriendlyValue].toString() + " " + withInverse->getTree()[tedsIds.Units].toString();
    const auto inverse = withInverse->getTree()[tedsIds.InverseFriendlyValue].toString() + " " + withInverse->getTree()[tedsIds.InverseUnits].toString();
    const auto plain = withoutInverse->getShownReadoutText();
    ASSERT_NE (normal, inverse);
    EXPECT_EQ (withInverse->getShownReadoutText(), normal);

    // A click in one viewer writes the setting; the other viewer shows the inverse form.
    first.getShowInverseButton().triggerClick();
    pump();
    EXPECT_TRUE ((bool) settings[getIdentifierTable().ShowInverseUnits]);
    EXPECT_TRUE (second.getShowInverseButton().getToggleState());
    EXPECT_EQ (withInverse->getShownReadoutText(), inverse);
    EXPECT_EQ (withoutInverse->getShownReadoutText(), plain);

    // Clicking the second viewer's button sets the shared value back to false, which returns the
    // first readout to its normal form.
    second.getShowInverseButton().triggerClick();
    pump();
    EXPECT_FALSE ((bool) settings[getIdentifierTable().ShowInverseUnits]);
    EXPECT_EQ (withInverse->getShownReadoutText(), normal);
}

TEST (TEDSViewer, AllOnesImageShowsNoDevice)
{
    juce::MemoryBlock ones (128);
    ones.fillWith (0xff);
    // The setting starts true, so the click below must turn it false; this shows the toggle still
    // writes although no fields are shown.
    auto settings = makeSettings (true);
    TEDSComponent viewer (ones, settings);
    viewer.setName ("MIC 2");

    EXPECT_EQ (viewer.getDecodeError(), "TEDS device not detected");
    EXPECT_FALSE (viewer.getTreeComponent().isVisible());
    EXPECT_EQ (viewer.getTEDS().getNumChildren(), 0);

    // The toggle stays usable and changes only the setting.
    viewer.getShowInverseButton().triggerClick();
    pump();
    EXPECT_FALSE ((bool) settings[getIdentifierTable().ShowInverseUnits]);

    velto::test::writeSnapshot (viewer, "panel-modules/teds-viewer-no-device.png");
}

TEST (TEDSViewer, NavigationKeysStayInTheList)
{
    TEDSComponent viewer (microphoneImage(), makeSettings (false));
    auto& content = viewer.getTreeComponent().getViewport().getContent();

    // Plain Down and End are consumed by the list. Shift+Down and a letter key are passed on, as
    // the false results show.
    EXPECT_TRUE (content.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (content.keyPressed (juce::KeyPress (juce::KeyPress::endKey)));
    EXPECT_FALSE (content.keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (content.keyPressed (juce::KeyPress ('a')));
}
