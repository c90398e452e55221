/*
 * Maps a device instance path to a lock-file name and pairs a re-entrant in-process section with a
 * file lock that only the outermost enter takes, so the last matching exit frees it for other
 * processes.
 */
#include "UnitRegisterLock.h"

namespace
{
constexpr int readablePartLength = 80;

juce::uint64 fnv1a (const juce::String& text)
{
    juce::uint64 hash = 0xcbf29ce484222325ull;

    for (auto* byte = text.toRawUTF8(); *byte != 0; ++byte)
        hash = (hash ^ (juce::uint8) *byte) * 0x100000001b3ull;

    return hash;
}
} // namespace

UnitRegisterLock::UnitRegisterLock (const juce::String& deviceInstancePath, int waitLimit)
    : fileLock (lockNameFor (deviceInstancePath).toStdString()), waitLimitMs (waitLimit)
{
}

UnitRegisterLock::~UnitRegisterLock()
{
    jassert (depth == 0); // a ScopedHold outlived the unit
}

juce::String UnitRegisterLock::lockNameFor (const juce::String& deviceInstancePath)
{
    juce::String readable;

    // Keeps only the first 80 characters, with ASCII letters and digits kept and all others turned
    // to '_' (USB\VID becomes USB_VID); the appended hash of the whole path keeps apart paths that
    // collapse alike.
    for (auto c : deviceInstancePath.substring (0, readablePartLength))
        readable += juce::CharacterFunctions::isLetterOrDigit (c) && c < 128 ? c : juce::juce_wchar ('_');

    return "unit-" + readable + "-" + juce::String::toHexString ((juce::int64) fnv1a (deviceInstancePath)).paddedLeft ('0', 16);
}

juce::Result UnitRegisterLock::enter()
{
    threadSection.enter();

    // On failure the section is left again, so a failed enter holds nothing.
    if (depth == 0 && !fileLock.acquire (waitLimitMs))
    {
        threadSection.exit();
        return juce::Result::fail ("Unable to lock the unit's registers: " + juce::String (fileLock.getError()));
    }

    ++depth;
    return juce::Result::ok();
}

void UnitRegisterLock::exit()
{
    jassert (depth > 0);

    if (--depth == 0)
        fileLock.release();

    threadSection.exit();
}

//==============================================================================
UnitRegisterLock::ScopedHold::ScopedHold (UnitRegisterLock& lockToHold)
    : lock (lockToHold), result (lock.enter())
{
}

UnitRegisterLock::ScopedHold::~ScopedHold()
{
    // A failed enter has already undone itself, so calling exit here would unbalance depth.
    if (result.wasOk())
        lock.exit();
}
