/*
 * Supplies the base behaviour shared by every module configuration, the listener dispatch, the
 * helpers that copy and normalise subtree properties, and the factory that picks a subclass by
 * module type code. The base defaults change nothing, so a kind that overrides none of them only
 * attaches its subtree when built and accepts any tree. Listener calls go through one dispatcher
 * that keeps the configuration alive for the whole round. The static helpers work only on the
 * trees passed in and touch no member state.
 */
#include "ModuleSessionConfiguration.h"

#include "ComboSessionConfiguration.h"
#include "HeadphoneSessionConfiguration.h"
#include "TDMSessionConfiguration.h"
#include "TaskQueue.h"
#include "ZTQAnalogSessionConfiguration.h"

#include "SessionValues.h"

#include "session/ValueReaders.h"

const juce::String ModuleSessionConfiguration::invalidFileFormat ("Invalid file format");

// The message pointer is stored as given and may be null, in which case setMessage() drops every
// text.
ModuleSessionConfiguration::ModuleSessionConfiguration (CoreContext& coreContext, int moduleSlot, juce::Value* messageValue, juce::ValueTree moduleTree)
    : context (coreContext),
      tree (std::move (moduleTree)),
      slot (moduleSlot),
      message (messageValue)
{
}

ModuleSessionConfiguration::~ModuleSessionConfiguration() = default;

bool ModuleSessionConfiguration::isFirmwareOutOfDate (int) const
{
    return false;
}

void ModuleSessionConfiguration::buildTreeFromHardware (QVMXUInterfaceWindows::Ptr, juce::ValueTree parent, bool)
{
    // The subtree is attached once; a later build keeps the parent it has.
    if (!tree.getParent().isValid() && parent.isValid())
        parent.appendChild (tree, nullptr);
}

void ModuleSessionConfiguration::applyTree (const juce::ValueTree&)
{
}

juce::Result ModuleSessionConfiguration::checkTree (const juce::ValueTree&) const
{
    return juce::Result::ok();
}

// Checking the counts first means the property loop only has to confirm that each key of first
// exists in second for the key sets to match, so property order does not matter, while children
// are compared by index, so their order does.
bool ModuleSessionConfiguration::isSameForModule (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    if (first.getType() != second.getType() || first.getNumProperties() != second.getNumProperties() || first.getNumChildren() != second.getNumChildren())
        return false;

    for (int i = 0; i < first.getNumProperties(); ++i)
    {
        const auto key = first.getPropertyName (i);

        if (!second.hasProperty (key) || !isSameSessionValue (first[key], second[key]))
            return false;
    }

    for (int i = 0; i < first.getNumChildren(); ++i)
        if (!isSameForModule (first.getChild (i), second.getChild (i)))
            return false;

    return true;
}

// With the base getDefaultTree() and applyTree() this does nothing, since an invalid tree is
// handed to an empty method.
void ModuleSessionConfiguration::resetToDefaults()
{
    applyTree (getDefaultTree());
}

//==============================================================================
void ModuleSessionConfiguration::addListener (Listener* listener)
{
    // Because duplicates are never added, removeFirstMatchingValue() removes a listener
    // completely.
    listeners.addIfNotAlreadyThere (listener);
}

void ModuleSessionConfiguration::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void ModuleSessionConfiguration::callListeners()
{
    callEachListener (&Listener::moduleRegistersChanged);
}

void ModuleSessionConfiguration::callEditListeners()
{
    callEachListener (&Listener::moduleSettingsEdited);
}

void ModuleSessionConfiguration::callEachListener (void (Listener::*callback) (ModuleSessionConfiguration&))
{
    // A listener may drop the last other reference (a Session refresh), so keep this alive.
    const Ptr keepAlive (this);

    // In the order of adding; a listener removed during the round is not called after that.
    for (auto* listener : juce::Array<Listener*> (listeners))
        if (listeners.contains (listener))
            (listener->*callback) (*this);
}

//==============================================================================
QVMXUInterfaceWindows::Ptr ModuleSessionConfiguration::getSelectedUnit() const
{
    // The lock is held only while the counted reference is taken; the returned pointer keeps the
    // unit alive after the lock is released.
    const juce::ScopedLock hold (context.unitList.getLock());
    return context.unitList.getSelectedUnit();
}

void ModuleSessionConfiguration::setMessage (const juce::String& text)
{
    if (message != nullptr)
        message->setValue (text);
}

juce::ValueTree ModuleSessionConfiguration::getTaskState() const
{
    return context.taskQueue.getModuleState (slot);
}

void ModuleSessionConfiguration::addTask (Task::Ptr task)
{
    context.taskQueue.addTask (std::move (task));
}

void ModuleSessionConfiguration::copyPropertiesExactly (juce::ValueTree target, const juce::ValueTree& source)
{
    // Two handles to the same shared tree already hold the same properties.
    if (target == source)
        return;

    // The loop runs backwards because each removal shifts the indices of the properties after it.
    for (int i = target.getNumProperties(); --i >= 0;)
    {
        const auto name = target.getPropertyName (i);

        if (!source.hasProperty (name))
            target.removeProperty (name, nullptr);
    }

    // Stale properties are removed before values are copied, so afterwards target holds exactly
    // source's property set.
    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto name = source.getPropertyName (i);
        target.setProperty (name, source.getProperty (name), nullptr);
    }
}

namespace
{
// Returns a void var when the reader rejects the value or the kind is not handled, and
// withValuesRead() treats that as a sign to keep the copied value.
juce::var readAs (const juce::var& value, ModuleSessionConfiguration::ValueKind kind)
{
    using Kind = ModuleSessionConfiguration::ValueKind;

    switch (kind)
    {
        case Kind::flag:
            if (const auto flag = velto::session::readFlag (value))
                return *flag;
            break;

        case Kind::wholeNumber:
            if (const auto number = velto::session::readWholeNumber (value))
                return *number;
            break;

        case Kind::decimal:
            if (const auto number = velto::session::readDecimal (value))
                return *number;
            break;

        default:
            break;
    }

    return {};
}
} // namespace

// An invalid subtree gives an invalid tree. Otherwise the result starts as a childless copy of
// every property, and only keys whose value readAs() can read are overwritten with the typed
// value.
juce::ValueTree ModuleSessionConfiguration::withValuesRead (const juce::ValueTree& subtree, const KeyKinds& keys)
{
    if (!subtree.isValid())
        return {};

    juce::ValueTree read (subtree.getType());
    read.copyPropertiesFrom (subtree, nullptr);

    for (const auto& [key, kind] : keys)
        if (const auto value = readAs (subtree[key], kind); !value.isVoid())
            read.setProperty (key, value, nullptr);

    return read;
}

//==============================================================================
ModuleSessionConfiguration::Ptr createModuleSessionConfiguration (CoreContext& context, int actualTypeCode, int slot, juce::Value* message)
{
    // Two codes map to the TDM kind. Any other code yields an empty pointer, so callers must check
    // the result before using it.
    switch (actualTypeCode)
    {
        case 6:
        case 11:
            return new TDMSessionConfiguration (context, slot, message);
        case 7:
            return new ComboSessionConfiguration (context, slot, message);
        case 9:
            return new HeadphoneSessionConfiguration (context, slot, message);
        case 14:
            return new ZTQAnalogSessionConfiguration (context, slot, message);
        default:
            return {};
    }
}
