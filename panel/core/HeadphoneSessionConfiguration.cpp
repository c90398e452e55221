/*
 * Keeps a headphone module's measuring-output selection in its session subtree and on the unit.
 * Hardware reads, loaded session trees and user edits all end in a tree write. Only values that
 * have passed through limitSelection are sent to the unit, while the subtree may hold the raw
 * number. Each hardware read or write stores its result text as the message and logs one line.
 */
#include "HeadphoneSessionConfiguration.h"

#include "IdentifierTable.h"
#include "TreeValues.h"

#include "device/HeadphoneRegisterMap.h"
#include "session/SessionFileCheck.h"
#include "session/ValueReaders.h"

namespace
{
// Clamps to the range from leftOutput to rightOutput. With the outputs 1 and 2, a value of 0
// becomes 1 and 7 becomes 2. Taking int64 lets a whole number read from a tree be clamped before
// it is narrowed.
int limitSelection (juce::int64 selection)
{
    return (int) juce::jlimit ((juce::int64) HeadphoneRegisterMap::leftOutput, (juce::int64) HeadphoneRegisterMap::rightOutput, selection);
}
} // namespace

HeadphoneSessionConfiguration::HeadphoneSessionConfiguration (CoreContext& coreContext, int moduleSlot, juce::Value* messageValue)
    : ModuleSessionConfiguration (coreContext, moduleSlot, messageValue, createDefaultTree())
{
}

void HeadphoneSessionConfiguration::buildTreeFromHardware (QVMXUInterfaceWindows::Ptr unit, juce::ValueTree parent, bool quiet)
{
    // Runs first, so the subtree is attached under parent before the selection is stored. Without
    // a unit the default value stays.
    ModuleSessionConfiguration::buildTreeFromHardware (unit, parent, quiet);

    if (unit == nullptr)
        return;

    int selection = 0;
    const auto result = unit->getHeadphoneMonitor (getSlot(), selection);
    // The message is set whether or not the read failed.
    setMessage (result.getErrorMessage());

    const auto line = "Get headphone channel select " + juce::String (getSlot());

    if (result.failed())
    {
        juce::Logger::writeToLog (line + " error: " + result.getErrorMessage());
        return;
    }

    // Stored as the unit reported it, without passing through limitSelection.
    getTree().setProperty (getIdentifierTable().HeadphoneImpedanceSelect, selection, nullptr);
    juce::Logger::writeToLog (line + " select: " + juce::String (selection));
}

void HeadphoneSessionConfiguration::applyTree (const juce::ValueTree& loaded)
{
    // Any subtree that carries the key is applied: the key alone says what it is.
    const auto& key = getIdentifierTable().HeadphoneImpedanceSelect;

    if (!loaded.hasProperty (key))
        return;

    // Validation runs after the key check, so a subtree without the key stays silent instead of
    // reporting an invalid format.
    if (checkTree (loaded).failed())
    {
        setMessage (invalidFileFormat);
        return;
    }

    // Dereferences without a check, relying on checkTree having accepted the value as a whole
    // number. It calls writeImpedanceSelect rather than setImpedanceSelect, so loading does not
    // call the edit listeners.
    writeImpedanceSelect (limitSelection (*velto::session::readWholeNumber (loaded[key])));
}

juce::Result HeadphoneSessionConfiguration::checkTree (const juce::ValueTree& loaded) const
{
    return velto::session::SessionFileCheck::checkModule (velto::session::UnitDescription::ModuleKind::headphone, loaded, getSlot());
}

bool HeadphoneSessionConfiguration::isSameForModule (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    const auto& key = getIdentifierTable().HeadphoneImpedanceSelect;
    // Both sides are limited before comparing, so 0 and 1 count as the same left selection, and 5
    // matches 2.
    return first.getType() == second.getType() && limitSelection (readWholeNumber (first[key])) == limitSelection (readWholeNumber (second[key]));
}

juce::ValueTree HeadphoneSessionConfiguration::getDefaultTree() const
{
    return createDefaultTree();
}

juce::ValueTree HeadphoneSessionConfiguration::createDefaultTree()
{
    const auto& ids = getIdentifierTable();
    // setProperty returns the tree itself, so the tree is built and returned in one expression.
    return juce::ValueTree (ids.HeadphoneModule).setProperty (ids.HeadphoneImpedanceSelect, 0, nullptr);
}

void HeadphoneSessionConfiguration::setImpedanceSelect (int selection)
{
    writeImpedanceSelect (selection);
    // Listeners hear of the edit only after the tree and the unit have been written.
    callEditListeners();
}

void HeadphoneSessionConfiguration::writeImpedanceSelect (int selection)
{
    getTree().setProperty (getIdentifierTable().HeadphoneImpedanceSelect, selection, nullptr);

    auto unit = getSelectedUnit();

    if (unit == nullptr)
        return;

    // The tree keeps the raw selection; only the clamped value is sent and logged.
    const auto sent = limitSelection (selection);
    auto text = unit->setHeadphoneMonitor (getSlot(), sent).getErrorMessage();
    setMessage (text);

    // When a message value exists, the log shows whatever it holds after setMessage, rather than
    // the raw result text.
    if (auto* messageValue = getMessageValue())
        text = messageValue->toString();

    auto line = "Set headphone " + juce::String (getSlot()) + " selector: " + juce::String (sent);

    if (text.isNotEmpty())
        line << " error '" << text << "'";

    juce::Logger::writeToLog (line);
}

int HeadphoneSessionConfiguration::getImpedanceSelect() const
{
    const auto selection = readWholeNumber (getTree()[getIdentifierTable().HeadphoneImpedanceSelect]);
    // Clamps the int64 into int range so that a huge stored number cannot wrap on the cast. It
    // does not limit the value to the two outputs.
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(), selection);
}
