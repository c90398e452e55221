/*
 * Keeps a TDM module's settings as a tree with a ControlRegister and a FsyncFormatRegister child,
 * and moves them to and from the module's registers through background tasks. A read goes from
 * readRegisters to ReadControlFsyncTask (version, then control, then FSYNC) to registersRead,
 * which decodes the words into the tree. A write encodes the tree with controlWordOf and
 * fsyncWordOf and hands both words to WriteControlFsyncTask. isAdoptingSettings marks changes
 * brought by the module or a file, which the property listener then does not report as user edits.
 */
#include "TDMSessionConfiguration.h"

#include "IdentifierTable.h"
#include "TDMBitsPerFrame.h"
#include "TreeValues.h"

#include "session/SessionFileCheck.h"

namespace TDMMap = TDMRegisterMap;

namespace
{
// Clamps in 64 bits before narrowing, so a stored number beyond int range still lands on low or
// high; for example, POSITION 5000 in a 256-bit frame gives 255.
int readLimited (const juce::ValueTree& tree, const juce::Identifier& key, int low, int high)
{
    return (int) juce::jlimit ((juce::int64) low, (juce::int64) high, readWholeNumber (tree[key]));
}

juce::String hex (juce::uint16 word)
{
    // Lower-case digits, with no padding and no prefix.
    return juce::String::toHexString ((int) word);
}

// FSYNC's width as the frame allows it: at most half the frame, and at least 1.
int limitWidth (juce::int64 width, int bitsPerFrame)
{
    // For example, width 200 in a 256-bit frame gives 128, width 40 in a 64-bit frame gives 32,
    // and width 0 or below gives 1.
    return width <= 0 ? 1 : (int) juce::jmin (width, (juce::int64) bitsPerFrame / 2);
}

using KeyKinds = ModuleSessionConfiguration::KeyKinds;

/** The keys of the ControlRegister child of a loaded subtree, with how each is read. */
const KeyKinds& controlKeys()
{
    using Kind = ModuleSessionConfiguration::ValueKind;
    const auto& ids = getIdentifierTable();
    // Built on the first call only; applyTree passes it to withValuesRead, so each value from a
    // loaded file is read as its kind before it is copied.
    static const KeyKinds keys{{ids.CLOCK_SINK, Kind::flag},
                               {ids.OutputShiftEnabled, Kind::flag},
                               {ids.InputShiftEnabled, Kind::flag},
                               {ids.OutputShiftBits, Kind::wholeNumber},
                               {ids.InputShiftBits, Kind::wholeNumber},
                               {ids.OutputPhaseDelay, Kind::flag},
                               {ids.InputPhaseDelay, Kind::flag},
                               {ids.SCLK_POL, Kind::flag},
                               {ids.BitsPerFrame, Kind::wholeNumber},
                               {ids.BitsPerWord, Kind::wholeNumber},
                               {ids.DebugOutput, Kind::flag},
                               {ids.LogicLevelToggle, Kind::flag}};
    return keys;
}

/** The keys of the FsyncFormatRegister child. */
const KeyKinds& fsyncKeys()
{
    using Kind = ModuleSessionConfiguration::ValueKind;
    const auto& ids = getIdentifierTable();
    static const KeyKinds keys{{ids.WIDTH, Kind::wholeNumber}, {ids.POSITION, Kind::wholeNumber}};
    return keys;
}
} // namespace

// The listener is on the whole TDM tree, so property changes in either register child reach
// valueTreePropertyChanged; the destructor removes it from the same watchedTree handle.
TDMSessionConfiguration::TDMSessionConfiguration (CoreContext& coreContext, int moduleSlot, juce::Value* messageValue)
    : ModuleSessionConfiguration (coreContext, moduleSlot, messageValue, createDefaultTree()),
      watchedTree (getTree())
{
    watchedTree.addListener (this);
}

TDMSessionConfiguration::~TDMSessionConfiguration()
{
    watchedTree.removeListener (this);
}

juce::String TDMSessionConfiguration::getFirmwareText() const
{
    // Empty until a read has stored a version that isVersionKnown accepts.
    return isVersionKnown() ? hex (versionWord) : juce::String();
}

//==============================================================================
void TDMSessionConfiguration::buildTreeFromHardware (QVMXUInterfaceWindows::Ptr unit, juce::ValueTree parent, bool quiet)
{
    juce::Logger::writeToLog ("TDMConfiguration::buildTreeFromHardware " + juce::String ((int) quiet));
    ModuleSessionConfiguration::buildTreeFromHardware (unit, parent, quiet);

    // Both words hold 0xFFFF until a full read of this module succeeds, so words from an earlier
    // read do not linger.
    controlWord = 0xFFFF;
    fsyncWord = 0xFFFF;

    // A full read, not version-only. When quiet is set its result text is dropped, and the weak
    // reference keeps a late completion from touching a deleted configuration.
    readRegisters (false, [weakThis = juce::WeakReference<TDMSessionConfiguration> (this), quiet] (const juce::String& result)
                   {
                       if (auto* configuration = weakThis.get(); configuration != nullptr && !quiet)
                           configuration->setMessage (result); });
}

void TDMSessionConfiguration::applyTree (const juce::ValueTree& loaded)
{
    const auto& ids = getIdentifierTable();

    // Rejects a subtree that is missing, of another type, or that fails the session file check for
    // this slot; the current settings stay as they are.
    if (!loaded.isValid() || loaded.getType() != ids.TDM || checkTree (loaded).failed())
    {
        setMessage (invalidFileFormat);
        return;
    }

    // A missing child in the file leaves the own child without properties.
    {
        // While this is set, the listener still makes its own corrections but does not call the
        // edit listeners.
        const juce::ScopedValueSetter<bool> adopting (isAdoptingSettings, true);
        copyPropertiesExactly (getControlTree(), withValuesRead (loaded.getChildWithName (ids.ControlRegister), controlKeys()));
        copyPropertiesExactly (getFsyncTree(), withValuesRead (loaded.getChildWithName (ids.FsyncFormatRegister), fsyncKeys()));
    }

    // Write only to a module whose version register answers; a failed read or write is
    // reported, since the session would otherwise say it loaded settings the module lacks.
    const juce::WeakReference<TDMSessionConfiguration> weakThis (this);

    // The version-only read comes first, and only an empty read result leads on to the write. The
    // words are encoded from the new tree when writeRegisters runs, and each step checks the weak
    // reference again, since the configuration may be gone by the time a task ends.
    readRegisters (true, [weakThis] (const juce::String& readResult)
                   {
                       auto* configuration = weakThis.get();

                       if (configuration == nullptr)
                           return;

                       if (readResult.isNotEmpty())
                       {
                           configuration->setMessage (readResult);
                           return;
                       }

                       configuration->writeRegisters ([weakThis] (const juce::String& writeResult)
                                                      {
                                                          if (auto* stillThere = weakThis.get())
                                                              stillThere->setMessage (writeResult);
                                                      }); });

    // Listeners hear of the new tree at once, before the module has been read or written.
    callListeners();
}

juce::Result TDMSessionConfiguration::checkTree (const juce::ValueTree& loaded) const
{
    return velto::session::SessionFileCheck::checkModule (velto::session::UnitDescription::ModuleKind::tdm, loaded, getSlot());
}

juce::ValueTree TDMSessionConfiguration::getDefaultTree() const
{
    return createDefaultTree();
}

// A fresh tree on each call, so the constructor and getDefaultTree never share one.
juce::ValueTree TDMSessionConfiguration::createDefaultTree()
{
    const auto& ids = getIdentifierTable();

    juce::ValueTree control (ids.ControlRegister);
    control.setProperty (ids.CLOCK_SINK, true, nullptr)
        .setProperty (ids.OutputShiftEnabled, false, nullptr)
        .setProperty (ids.InputShiftEnabled, false, nullptr)
        .setProperty (ids.OutputShiftBits, 1, nullptr)
        .setProperty (ids.InputShiftBits, 1, nullptr)
        .setProperty (ids.OutputPhaseDelay, false, nullptr)
        .setProperty (ids.InputPhaseDelay, false, nullptr)
        .setProperty (ids.SCLK_POL, false, nullptr)
        .setProperty (ids.BitsPerFrame, 256, nullptr)
        .setProperty (ids.BitsPerWord, 32, nullptr)
        .setProperty (ids.DebugOutput, false, nullptr)
        .setProperty (ids.LogicLevelToggle, false, nullptr);

    juce::ValueTree fsync (ids.FsyncFormatRegister);
    fsync.setProperty (ids.WIDTH, 32, nullptr).setProperty (ids.POSITION, 0, nullptr);

    juce::ValueTree tdm (ids.TDM);
    tdm.appendChild (control, nullptr);
    tdm.appendChild (fsync, nullptr);
    return tdm;
}

//==============================================================================
juce::uint16 TDMSessionConfiguration::getControlRegisterValue() const
{
    return controlWordOf (getTree());
}

juce::uint16 TDMSessionConfiguration::getFsyncRegisterValue() const
{
    return fsyncWordOf (getTree());
}

// Static, so isSameForModule can encode any tree. The frame and word lengths pass through the same
// fallbacks as the page, and the shift count is clamped to 1..maxShiftBits.
juce::uint16 TDMSessionConfiguration::controlWordOf (const juce::ValueTree& tdm)
{
    const auto& ids = getIdentifierTable();
    const auto control = tdm.getChildWithName (ids.ControlRegister);

    TDMMap::ControlSettings settings;
    settings.bitsPerWord = getTDMBitsPerWord (tdm);
    settings.bitsPerFrame = getTDMBitsPerFrame (tdm);
    settings.clockSink = readFlag (control[ids.CLOCK_SINK]);

    // One shift and one phase delay reach the module: which ones depends on the clock mode.
    const auto& shiftEnabled = settings.clockSink ? ids.OutputShiftEnabled : ids.InputShiftEnabled;
    const auto& shiftBits = settings.clockSink ? ids.OutputShiftBits : ids.InputShiftBits;
    const auto& phaseDelay = settings.clockSink ? ids.InputPhaseDelay : ids.OutputPhaseDelay;

    // For example, with CLOCK_SINK true the word carries OutputShiftEnabled, OutputShiftBits and
    // InputPhaseDelay; the input shift and the output delay are left out.
    settings.shiftEnabled = readFlag (control[shiftEnabled]);
    settings.shiftBits = readLimited (control, shiftBits, 1, TDMMap::maxShiftBits);
    settings.phaseDelay = readFlag (control[phaseDelay]);
    settings.sclkInverted = readFlag (control[ids.SCLK_POL]);
    settings.debugOutput = readFlag (control[ids.DebugOutput]);
    settings.logicLevelHigh = readFlag (control[ids.LogicLevelToggle]);
    return TDMMap::encodeControl (settings);
}

// Width and position are limited to the frame before encoding; in a 128-bit frame, a stored width
// of 100 becomes 64 and a position of 200 becomes 127.
juce::uint16 TDMSessionConfiguration::fsyncWordOf (const juce::ValueTree& tdm)
{
    const auto& ids = getIdentifierTable();
    const auto fsync = tdm.getChildWithName (ids.FsyncFormatRegister);
    const auto bitsPerFrame = getTDMBitsPerFrame (tdm);

    TDMMap::FsyncSettings settings;
    settings.width = limitWidth (readWholeNumber (fsync[ids.WIDTH]), bitsPerFrame);
    settings.position = readLimited (fsync, ids.POSITION, 0, bitsPerFrame - 1);
    return TDMMap::encodeFsync (settings, bitsPerFrame);
}

// Compares what the module would receive, not the trees, so trees that differ only in the other
// mode's shift or delay, or in values clamped alike, count as the same.
bool TDMSessionConfiguration::isSameForModule (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    return first.getType() == second.getType() && controlWordOf (first) == controlWordOf (second) && fsyncWordOf (first) == fsyncWordOf (second);
}

void TDMSessionConfiguration::applyControlRegister (juce::uint16 word)
{
    const auto& ids = getIdentifierTable();
    const auto settings = TDMMap::decodeControl (word);
    auto control = getControlTree();
    const juce::ScopedValueSetter<bool> adopting (isAdoptingSettings, true);

    // BitsPerWord is set before BitsPerFrame, so when the frame is not 256, the listener's reset
    // of the word length to 32 comes last and wins.
    control.setProperty (ids.BitsPerWord, settings.bitsPerWord, nullptr);
    control.setProperty (ids.BitsPerFrame, settings.bitsPerFrame, nullptr);
    control.setProperty (ids.CLOCK_SINK, settings.clockSink, nullptr);

    // The other mode's shift and delay keep their values.
    if (settings.clockSink)
    {
        control.setProperty (ids.OutputShiftEnabled, settings.shiftEnabled, nullptr);
        control.setProperty (ids.OutputShiftBits, settings.shiftBits, nullptr);
        control.setProperty (ids.InputPhaseDelay, settings.phaseDelay, nullptr);
    }
    else
    {
        control.setProperty (ids.InputShiftEnabled, settings.shiftEnabled, nullptr);
        control.setProperty (ids.InputShiftBits, settings.shiftBits, nullptr);
        control.setProperty (ids.OutputPhaseDelay, settings.phaseDelay, nullptr);
    }

    control.setProperty (ids.SCLK_POL, settings.sclkInverted, nullptr);
    control.setProperty (ids.DebugOutput, settings.debugOutput, nullptr);
    control.setProperty (ids.LogicLevelToggle, settings.logicLevelHigh, nullptr);
}

void TDMSessionConfiguration::applyFsyncRegister (juce::uint16 word)
{
    const auto& ids = getIdentifierTable();
    // Decoded against the frame length already in the tree, so applyControlRegister must run
    // first; registersRead keeps that order.
    const auto settings = TDMMap::decodeFsync (word, getTDMBitsPerFrame (getTree()));
    auto fsync = getFsyncTree();
    const juce::ScopedValueSetter<bool> adopting (isAdoptingSettings, true);

    fsync.setProperty (ids.POSITION, settings.position, nullptr);
    fsync.setProperty (ids.WIDTH, settings.width, nullptr);
}

juce::Value TDMSessionConfiguration::getLogicLevelValue()
{
    // A Value bound to the control child's LogicLevelToggle property; setting it goes through
    // valueTreePropertyChanged and so counts as an edit.
    return getControlTree().getPropertyAsValue (getIdentifierTable().LogicLevelToggle, nullptr);
}

//==============================================================================
void TDMSessionConfiguration::readRegisters (bool versionOnly, Completion completion)
{
    juce::Logger::writeToLog ("TDMConfiguration::readRegisters");

    auto unit = getSelectedUnit();

    // Without a unit, or with one reporting no modules, the completion runs at once with an empty
    // text and no task is added.
    if (unit == nullptr || unit->hasNoModules())
    {
        if (completion)
            completion ({});

        return;
    }

    // Counts reads not yet finished; registersRead lowers it and never takes it below zero.
    ++readsPending;
    addTask (new ReadControlFsyncTask (*this, unit, getSlot(), getTaskState(), std::move (completion), versionOnly, pauses.afterRead));
}

void TDMSessionConfiguration::writeRegisters (Completion completion)
{
    auto unit = getSelectedUnit();

    // Only a missing unit skips the write here; a unit without modules still gets a task.
    if (unit == nullptr)
    {
        if (completion)
            completion ({});

        return;
    }

    // Encoded now on the message thread, so edits made while the task runs do not reach this
    // write.
    const auto fsync = getFsyncRegisterValue();
    const auto control = getControlRegisterValue();
    addTask (new WriteControlFsyncTask (unit, getSlot(), getTaskState(), std::move (completion), control, fsync, pauses.afterWrite));
}

void TDMSessionConfiguration::registersRead (bool succeeded, bool versionOnly, juce::uint16 version, juce::uint16 control, juce::uint16 fsync)
{
    readsPending = juce::jmax (0, readsPending - 1);

    if (succeeded)
    {
        // The version is kept after any successful read, a version-only one included; control and
        // FSYNC are adopted only from a full read of a module with a known version.
        versionWord = version;

        if (isVersionKnown() && !versionOnly)
        {
            controlWord = control;
            fsyncWord = fsync;
            applyControlRegister (controlWord);
            applyFsyncRegister (fsyncWord);
        }
    }

    // Listeners hear of every finished read, whether it failed or not.
    callListeners();
}

//==============================================================================
void TDMSessionConfiguration::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    const auto& ids = getIdentifierTable();

    // The setProperty calls below come back into this method. JUCE sends no notice for an
    // unchanged value, so, for example, going from 256 to 64 bits with width 40 re-enters only for
    // WIDTH (trimmed to 32) and, if it was 24, for BitsPerWord.
    if (property == ids.BitsPerFrame)
    {
        const auto bitsPerFrame = getTDMBitsPerFrame (getTree());
        auto fsync = getFsyncTree();
        fsync.setProperty (ids.WIDTH, limitWidth (readWholeNumber (fsync[ids.WIDTH]), bitsPerFrame), nullptr);

        // 24-bit words fit only the 256-bit frame.
        if (bitsPerFrame != 256)
            changedTree.setProperty (ids.BitsPerWord, 32, nullptr);
    }
    else if (property == ids.BitsPerWord && readWholeNumber (changedTree[ids.BitsPerWord]) == 24)
    {
        // Turns input shifting off whenever the word length becomes 24.
        changedTree.setProperty (ids.InputShiftEnabled, false, nullptr);
    }

    // What the module or a file brings is no edit; anything else changing the subtree is
    // the page, as the user set it.
    if (!isAdoptingSettings)
        callEditListeners();
}

juce::ValueTree TDMSessionConfiguration::getControlTree() const
{
    return getTree().getChildWithName (getIdentifierTable().ControlRegister);
}

juce::ValueTree TDMSessionConfiguration::getFsyncTree() const
{
    return getTree().getChildWithName (getIdentifierTable().FsyncFormatRegister);
}

//==============================================================================
TDMSessionConfiguration::ReadControlFsyncTask::ReadControlFsyncTask (TDMSessionConfiguration& owner, QVMXUInterfaceWindows::Ptr unitToRead, int moduleSlot, juce::ValueTree taskState, Completion onCompletion, bool readVersionOnly, int pause)
    : ThreadedBackgroundTask ("QVM-T module", taskState, std::move (onCompletion)),
      configuration (&owner),
      unit (std::move (unitToRead)),
      slot (moduleSlot),
      versionOnly (readVersionOnly),
      pauseMilliseconds (pause)
{
}

TDMSessionConfiguration::ReadControlFsyncTask::~ReadControlFsyncTask()
{
    // Waits for the thread, so the task is never destroyed while runThreadedTask still uses its
    // members.
    waitForThreadToEnd();
}

bool TDMSessionConfiguration::ReadControlFsyncTask::pause (double progress)
{
    wait (pauseMilliseconds);
    setProgress (progress);
    // False once the thread has been asked to exit, which tells the caller to stop.
    return !threadShouldExit();
}

void TDMSessionConfiguration::ReadControlFsyncTask::runThreadedTask()
{
    juce::Logger::writeToLog ("ReadControlFsyncTask::runThreadedTask");

    auto request = unit->getModuleRegister (slot, TDMMap::versionRegister, version);
    // Each step stores its request's error text, so the result is the latest step's error, and it
    // is empty when every step so far succeeded.
    setResult (request.getErrorMessage());

    // The pause comes before the failure check, so a failed version read still waits
    // pauseMilliseconds.
    if (!pause (0.33))
        return;

    if (request.failed())
    {
        ended = true;
        return;
    }

    juce::Logger::writeToLog ("   TDM version register " + hex (version));

    // A noVersion answer, or a version-only read, ends here with no error, which counts as a
    // successful read.
    if (version == TDMMap::noVersion || versionOnly)
    {
        ended = true;
        return;
    }

    request = unit->getModuleRegister (slot, TDMMap::controlRegister, control);
    setResult (request.getErrorMessage());

    if (request.failed())
    {
        ended = true;
        return;
    }

    juce::Logger::writeToLog ("   Read TDM control register " + hex (control));

    if (!pause (0.66))
        return;

    request = unit->getModuleRegister (slot, TDMMap::fsyncRegister, fsync);
    setResult (request.getErrorMessage());
    juce::Logger::writeToLog ("      Read TDM FSYNC register " + hex (fsync));
    // Set before the last pause, so a cancel during that pause still counts the read as complete.
    ended = true;
    pause (1.0);
}

void TDMSessionConfiguration::ReadControlFsyncTask::threadedTaskFinished()
{
    // A read cut short by a cancel has no error text, yet read nothing complete.
    if (auto* owner = configuration.get())
        owner->registersRead (ended && getResult().isEmpty(), versionOnly, version, control, fsync);

    // Runs after registersRead, so the tree holds the read values before the base's own finishing
    // step.
    ThreadedBackgroundTask::threadedTaskFinished();
}

//==============================================================================
TDMSessionConfiguration::WriteControlFsyncTask::WriteControlFsyncTask (QVMXUInterfaceWindows::Ptr unitToWrite, int moduleSlot, juce::ValueTree taskState, Completion onCompletion, juce::uint16 control, juce::uint16 fsync, int pause)
    : ThreadedBackgroundTask ("QVM-T module", taskState, std::move (onCompletion)),
      unit (std::move (unitToWrite)),
      slot (moduleSlot),
      pauseMilliseconds (pause),
      controlWord (control),
      fsyncWord (fsync)
{
}

TDMSessionConfiguration::WriteControlFsyncTask::~WriteControlFsyncTask()
{
    waitForThreadToEnd();
}

void TDMSessionConfiguration::WriteControlFsyncTask::runThreadedTask()
{
    juce::Logger::writeToLog ("Write control register " + hex (controlWord));

    // Control is written before FSYNC; a failed control write or a cancel skips the FSYNC write
    // and leaves the control write's error as the result.
    auto request = unit->setModuleRegister (slot, TDMMap::controlRegister, controlWord);
    setResult (request.getErrorMessage());
    setProgress (0.5);
    wait (pauseMilliseconds);

    if (request.failed() || threadShouldExit())
        return;

    juce::Logger::writeToLog ("   Write FSYNC register " + hex (fsyncWord));

    request = unit->setModuleRegister (slot, TDMMap::fsyncRegister, fsyncWord);
    setResult (request.getErrorMessage());
    setProgress (1.0);
    // The module is left untouched for the pause after the FSYNC write before the task ends.
    wait (pauseMilliseconds);
}
