/*
 * Tests the behaviour that module session configurations share, against an emulated unit. It
 * covers where a configuration's tree attaches, that a reset with no defaults leaves everything
 * alone, and the order of listener calls and how duplicates are handled. It also covers refusing a
 * subtree of the wrong type, and which module type code creates which configuration. Every test
 * gets its context, message Value and request log from EmulatedUnitContext, so a check can see
 * both the message that was set and whether any request reached the emulated unit.
 */
#include "EmulatedUnitContext.h"

#include "helpers/PanelIds.h"
#include "panel/core/ComboSessionConfiguration.h"
#include "panel/core/HeadphoneSessionConfiguration.h"
#include "panel/core/IdentifierTable.h"
#include "panel/core/TDMSessionConfiguration.h"
#include "panel/core/ZTQAnalogSessionConfiguration.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velto::test;

namespace
{
// Appends its name to a shared log on each call. When removesItself is set, it unregisters from
// inside the callback, which tests removal while the configuration is looping over its listeners.
struct CallRecorder : ModuleSessionConfiguration::Listener
{
    CallRecorder (juce::StringArray& callLog, juce::String listenerName, bool removeWhenCalled = false)
        : calls (callLog), name (std::move (listenerName)), removesItself (removeWhenCalled)
    {
    }

    void moduleRegistersChanged (ModuleSessionConfiguration& configuration) override
    {
        calls.add (name);

        if (removesItself)
            configuration.removeListener (this);
    }

    // A reference to a log the test owns, so the log must outlive the recorder.
    juce::StringArray& calls;
    juce::String name;
    bool removesItself;
};

class ModuleConfigurationBase : public ::testing::Test
{
protected:
    EmulatedUnitContext unit{"default"};
};
} // namespace

TEST_F (ModuleConfigurationBase, TheSubtreeKeepsItsFirstParent)
{
    ModuleSessionConfiguration::Ptr configuration = new ModuleSessionConfiguration (unit.context, 0, &unit.message, juce::ValueTree (ids.Module));
    juce::ValueTree first (ids.Modules), second (ids.Modules);

    // An invalid parent leaves the tree without a parent. The first valid parent then takes the
    // tree and a later one is ignored, so first ends with one child and second with none.
    configuration->buildTreeFromHardware (unit.getUnit(), {}, false);
    EXPECT_FALSE (configuration->getTree().getParent().isValid());

    configuration->buildTreeFromHardware (unit.getUnit(), first, false);
    configuration->buildTreeFromHardware (unit.getUnit(), second, false);

    EXPECT_EQ (configuration->getTree().getParent(), first);
    EXPECT_EQ (first.getNumChildren(), 1);
    EXPECT_EQ (second.getNumChildren(), 0);
}

TEST_F (ModuleConfigurationBase, ResetWithoutDefaultsChangesNothing)
{
    const auto tree = juce::ValueTree (ids.Module).setProperty (ids.Name, "kept", nullptr);
    ModuleSessionConfiguration::Ptr configuration = new ModuleSessionConfiguration (unit.context, 0, &unit.message, tree);
    unit.message = "untouched";

    // This configuration is a plain base object with a tree of one property, so the reset has
    // nothing to apply.
    configuration->resetToDefaults();

    EXPECT_TRUE (configuration->getTree().isEquivalentTo (juce::ValueTree (ids.Module).setProperty (ids.Name, "kept", nullptr)));
    EXPECT_EQ (unit.getMessage(), "untouched");
    // An empty request log shows the reset sent nothing to the unit.
    EXPECT_TRUE (unit.emulator().requestLog().empty());
    // Without firmware data, the base configuration reports no update, version 0 and empty text.
    EXPECT_FALSE (configuration->canUpdateFirmware());
    EXPECT_EQ (configuration->getFirmwareVersion(), 0);
    EXPECT_EQ (configuration->getFirmwareText(), "");
}

TEST_F (ModuleConfigurationBase, ListenersAreCalledInOrderOnceEachAndMayRemoveThemselves)
{
    ModuleSessionConfiguration::Ptr configuration = new ModuleSessionConfiguration (unit.context, 0, &unit.message, juce::ValueTree (ids.Module));
    juce::StringArray calls;
    CallRecorder first (calls, "first", true), second (calls, "second"), third (calls, "third");

    configuration->addListener (&first);
    configuration->addListener (&second);
    // second is added twice but is called once per round, so adding a listener again does not
    // duplicate it.
    configuration->addListener (&second);
    configuration->addListener (&third);

    configuration->callListeners();
    configuration->callListeners();

    // Round one calls first, second and third, and first removes itself there. Round two therefore
    // calls only second and third.
    EXPECT_EQ (calls.joinIntoString (" "), "first second third second third");

    // The recorders are declared after the configuration and are destroyed before it, so they are
    // removed here while they still exist.
    configuration->removeListener (&second);
    configuration->removeListener (&third);
}

TEST_F (ModuleConfigurationBase, SubtreesOfAnotherKindAreRefusedExceptByTheHeadphoneConfiguration)
{
    using Make = std::function<ModuleSessionConfiguration::Ptr (CoreContext&, juce::Value*)>;

    struct Case
    {
        const char* name;
        Make make;
        juce::Identifier foreignType;
    };

    // Each maker builds its configuration for slot 1. foreignType is a subtree type that this
    // configuration must refuse, and the last case is a plain Module tree.
    const Case cases[] = {
        {"combination given a TDM subtree", [] (auto& c, auto* m)
         { return new ComboSessionConfiguration (c, 1, m); },
         ids.TDM},
        {"TDM given a combination subtree", [] (auto& c, auto* m)
         { return new TDMSessionConfiguration (c, 1, m); },
         ids.ComboModule},
        {"ZTQ analog given a headphone subtree", [] (auto& c, auto* m)
         { return new ZTQAnalogSessionConfiguration (c, 1, m); },
         ids.HeadphoneModule},
        {"combination given an empty module", [] (auto& c, auto* m)
         { return new ComboSessionConfiguration (c, 1, m); },
         ids.Module},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto configuration = c.make (unit.context, &unit.message);
        // A deep copy taken before the call, so the later comparison catches any partial change.
        const auto before = configuration->getTree().createCopy();
        // The foreign tree carries values that the combination and headphone configurations read,
        // so a refusal that still copied a value would show up in the tree comparison.
        auto foreign = juce::ValueTree (c.foreignType).setProperty (ids.AUX_OUTPUT, 1, nullptr).setProperty (ids.HeadphoneImpedanceSelect, 2, nullptr);
        unit.message = "untouched";
        unit.emulator().clearRequestLog();

        // Both a tree of the wrong type and an invalid tree set the message. The message is reset
        // between the two calls so that each call is shown to set it on its own.
        configuration->applyTree (foreign);
        EXPECT_EQ (unit.getMessage(), "Invalid file format");
        unit.message = "untouched";
        configuration->applyTree ({});
        EXPECT_EQ (unit.getMessage(), "Invalid file format");

        EXPECT_TRUE (configuration->getTree().isEquivalentTo (before));
        EXPECT_TRUE (unit.emulator().requestLog().empty());
    }

    HeadphoneSessionConfiguration::Ptr headphone = new HeadphoneSessionConfiguration (unit.context, 1, &unit.message);
    // The headphone configuration accepts a ComboModule subtree and takes its impedance select: 2
    // goes in and 2 reads back.
    headphone->applyTree (juce::ValueTree (ids.ComboModule).setProperty (ids.HeadphoneImpedanceSelect, 2, nullptr));
    EXPECT_EQ ((int) headphone->getTree()[ids.HeadphoneImpedanceSelect], 2);
}

TEST_F (ModuleConfigurationBase, TheActualTypeCodeChoosesTheKind)
{
    // Pairs a module type code with the tree type it must create. nullptr marks codes that must
    // create nothing. Codes 6 and 11 are both expected to give TDM.
    const std::pair<int, const char*> cases[] = {{6, "TDM"}, {11, "TDM"}, {7, "ComboModule"}, {9, "HeadphoneModule"}, {14, "ZTQAnalogModule"}, {5, nullptr}, {0, nullptr}, {1, nullptr}, {10, nullptr}, {15, nullptr}};

    for (const auto& [code, type] : cases)
    {
        SCOPED_TRACE (code);
        auto configuration = createModuleSessionConfiguration (unit.context, code, 1, &unit.message);

        if (type == nullptr)
        {
            EXPECT_EQ (configuration, nullptr);
            continue;
        }

        ASSERT_NE (configuration, nullptr);
        EXPECT_EQ (configuration->getTree().getType().toString(), type);
        // The slot and the message pointer passed in are kept by the configuration that is
        // created.
        EXPECT_EQ (configuration->getSlot(), 1);
        EXPECT_EQ (configuration->getMessageValue(), &unit.message);
    }
}
