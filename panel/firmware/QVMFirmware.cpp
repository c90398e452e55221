/*
 * Drives the firmware prompts for the selected unit and its TDM modules. A check of the unit's
 * version opens a chain of task-queue boxes (update, then disconnect outputs) that ends in a
 * download on interfaceDFU. A Session hook subscribes this object to each new TDM configuration,
 * so that configuration's first completed register read can open a single module question, which
 * tModuleDFU answers. Every box callback holds only a weak reference to this object and a copy of
 * the asked unit, so an answer after destruction does nothing and an answer after a re-plug still
 * finds the unit by its path. unitOfferOpen spans the whole unit chain, and firmwareDone() re-runs
 * the unit check after each report.
 */
#include "QVMFirmware.h"

#include "core/Controller.h"
#include "core/IdentifierTable.h"
#include "core/TDMSessionConfiguration.h"
#include "core/TreeValues.h"

namespace
{
/** The question that offers an image, with its version in lower-case hexadecimal. */
juce::String outOfDateQuestion (const juce::String& what, juce::uint16 version)
{
    // For example, version 0x6805 gives "... Update to version 6805?"; the cast to int keeps the
    // value, since a uint16 always fits.
    return "The firmware for " + what + " is out of date. Update to version " + juce::String::toHexString ((int) version) + "?";
}

/** The answer to a question about a unit that has gone while another is selected. */
const char* const askedUnitGoneText = "The unit this question was about is no longer connected.";
} // namespace

// Members are built in declaration order, so the three strategies come before the controller
// reference is bound; that is why they take owner rather than controller.
QVMFirmware::QVMFirmware (Controller& owner)
    : interfaceDFU (owner.getTaskQueue(), owner.getUnitList()),
      tModuleDFU (owner.getTaskQueue()),
      armModuleDFU (owner.getTaskQueue()),
      controller (owner)
{
    // The hook is assigned, not chained, so this object is the Session's receiver of new module
    // configurations until the destructor resets it.
    controller.getSession().onModuleConfigurationCreated = [this] (ModuleSessionConfiguration& configuration)
    { moduleConfigurationCreated (configuration); };
}

QVMFirmware::~QVMFirmware()
{
    // Without this, the Session would keep a lambda that calls through a dangling this.
    controller.getSession().onModuleConfigurationCreated = nullptr;

    // Entries are weak: configurations already destroyed are skipped, and only the ones still
    // alive get removeListener().
    for (auto& configuration : joined)
        if (auto* stillThere = configuration.get())
            stillThere->removeListener (this);

    // Clearing the master makes every weakThis held by a pending box or download completion read
    // null, so late answers and reports return at once.
    masterReference.clear();
}

void QVMFirmware::setTimings (const FirmwareTimings& timings)
{
    // All three strategies receive the same limits, so a shortened timing affects unit, TDM and
    // ARM tasks alike.
    interfaceDFU.setTimings (timings);
    tModuleDFU.setTimings (timings);
    armModuleDFU.setTimings (timings);
}

bool QVMFirmware::isAutoUpdateOn() const
{
    // The flag is read fresh on every call, so turning it off stops new offers and new
    // subscriptions at once; a configuration already joined still asks.
    return readFlag (controller.getSettingsTree()[getIdentifierTable().AutoFirmwareUpdate]);
}

//==============================================================================
void QVMFirmware::checkFirmwareVersions()
{
    // A unit that returns from a firmware task's reboot is refreshed before the task has
    // ended; the task's report checks again once it has shown how the task went.
    if (controller.getTaskQueue().isQuitDeferred())
        return;

    offerUnitUpdate();
}

void QVMFirmware::offerUnitUpdate()
{
    // unitOfferOpen stays true from the first box until the download's report or a refusal, so
    // repeated refreshes ask only once.
    if (!isAutoUpdateOn() || unitOfferOpen)
        return;

    const auto unit = controller.getSelectedUnit();

    if (unit == nullptr)
        return;

    // The comparisons below use the full version, lock bit included.
    const auto version = unit->getFirmwareVersion();
    const auto locked = (version & firmwareLockBit) != 0;
    auto& session = controller.getSession();

    // The product ID separates the two kinds; each kind is skipped while the Session holds the
    // other kind, and each is compared with its own built-in image.
    if (unit->getProductId() == QVMXUInterfaceWindows::ztqProductId)
    {
        const auto image = getZTQInterfaceImage();

        // Any one condition ends the check; for example, a locked unit whose version equals
        // image.version is already current and gets no question.
        if (session.isUnitConnected (Session::qvmUnit) || !locked || version >= image.version)
            return;

        // The unit and its path are recorded now, so the answer acts on this unit even if another
        // unit is selected later.
        askToUpdateUnit (recordUnit (unit), image);
    }
    else
    {
        const auto image = getQVMInterfaceImage();

        // This kind also needs a version of at least 0x3000; a unit below that is never offered
        // the image.
        if (session.isUnitConnected (Session::ztqUnit) || version < 0x3000 || !locked || version >= image.version)
            return;

        askToUpdateUnit (recordUnit (unit), image);
    }
}

QVMFirmware::AskedUnit QVMFirmware::recordUnit (QVMXUInterfaceWindows::Ptr unit)
{
    // A null unit is recorded with an empty path, which later turns off the search by path.
    const auto path = unit != nullptr ? unit->getDeviceInstanceId() : juce::String();
    return {std::move (unit), path};
}

QVMXUInterfaceWindows::Ptr QVMFirmware::findListedUnit (const AskedUnit& asked) const
{
    auto& units = controller.getUnitList();
    // The lock is held across both scans, so the count read here stays valid for every index.
    const juce::ScopedLock lock (units.getLock());
    const auto count = units.getNumUnits();

    // Identity comes first: the very object asked about, if it is still listed.
    for (int i = 0; i < count; ++i)
        if (auto listed = units.getUnit (i); listed != nullptr && listed == asked.unit)
            return listed;

    // Unplugged and plugged in again, or re-enumerated after a firmware task: the unit
    // has a new object under the same path.
    if (asked.devicePath.isNotEmpty())
        for (int i = 0; i < count; ++i)
            if (auto listed = units.getUnit (i); listed != nullptr && listed->getDeviceInstanceId() == asked.devicePath)
                return listed;

    // Null here means neither the object nor its path is listed; callers use hasAskedUnitGone() to
    // decide whether to stop or to pass the null on to the task.
    return nullptr;
}

// Example: unit A was asked about. If A is unplugged and B is selected, this is true and the
// answer is reported. If A is unplugged and nothing is selected, it is false and the task starts
// with a null unit.
bool QVMFirmware::hasAskedUnitGone (const AskedUnit& asked) const
{
    // With no unit at all, the task says "No unit selected" itself.
    return findListedUnit (asked) == nullptr && controller.getSelectedUnit() != nullptr;
}

void QVMFirmware::reportAskedUnitGone (const juce::String& completionText)
{
    // This goes through firmwareDone(), so the warning box is followed by the same refresh,
    // heartbeat start and new unit check as a finished task.
    firmwareDone (askedUnitGoneText, completionText);
}

void QVMFirmware::askToUpdateUnit (const AskedUnit& asked, const FirmwareImage& image)
{
    // The flag is set before the box is shown, so a check run while the box is open returns early.
    unitOfferOpen = true;
    controller.getTaskQueue().showOkCancelBox (outOfDateQuestion ("this unit", image.version), "Update", "Don't update", [weakThis = juce::WeakReference<QVMFirmware> (this), asked, image] (int answer)
                                               {
                                                   if (weakThis == nullptr)
                                                       return;

                                                   // Moving on to the outputs box keeps unitOfferOpen
                                                   // set, so the flag covers the whole chain.
                                                   if (answer == 1)
                                                       weakThis->askToDisconnectOutputs (asked, image);
                                                   else
                                                       weakThis->unitOfferOpen = false; });
}

void QVMFirmware::askToDisconnectOutputs (QVMXUInterfaceWindows::Ptr unit, const FirmwareImage& image)
{
    // The path is read here, when asking, not when the task starts.
    askToDisconnectOutputs (recordUnit (std::move (unit)), image);
}

void QVMFirmware::askToDisconnectOutputs (const AskedUnit& asked, const FirmwareImage& image)
{
    // This uses the same weak capture as the update box: if the object is destroyed before the
    // answer, nothing is left to do.
    controller.getTaskQueue().showOkCancelBox ("Please disconnect all outputs from this unit.", "Continue", "Stop", [weakThis = juce::WeakReference<QVMFirmware> (this), asked, image] (int answer)
                                               {
                                                   if (weakThis == nullptr)
                                                       return;

                                                   if (answer != 1)
                                                   {
                                                       // Any answer other than 1 ends the chain and allows
                                                       // later offers.
                                                       weakThis->unitOfferOpen = false;
                                                       return;
                                                   }

                                                   if (weakThis->hasAskedUnitGone (asked))
                                                   {
                                                       // Closed first: the report offers the selected unit's update anew.
                                                       weakThis->unitOfferOpen = false;
                                                       weakThis->reportAskedUnitGone ("Firmware update complete.");
                                                       return;
                                                   }

                                                   // The unit is looked up again at answer time, so a
                                                   // re-plugged unit gets the download on its new
                                                   // object; a null here occurs only when no unit is
                                                   // selected.
                                                   weakThis->interfaceDFU.updateFromImage (weakThis->findListedUnit (asked), -1, image, [weakThis] (const juce::String& result)
                                                                                           {
                                                                                               if (weakThis == nullptr)
                                                                                                   return;

                                                                                               // The flag is cleared before firmwareDone(), so its
                                                                                               // own offerUnitUpdate() can ask again, for example
                                                                                               // when the unit is still older than the image.
                                                                                               weakThis->unitOfferOpen = false;
                                                                                               weakThis->firmwareDone (result, "Firmware update complete.");
                                                                                           }); });
}

//==============================================================================
void QVMFirmware::firmwareDone (const juce::String& result, const juce::String& completionText)
{
    juce::Logger::writeToLog ("QVMFirmware::firmwareDone " + completionText + " result:'" + result + "'");

    // An empty result means the task succeeded; any text is the failure reason and replaces the
    // completion text.
    if (result.isEmpty())
        controller.getTaskQueue().showMessageBox (completionText, juce::MessageBoxIconType::InfoIcon);
    else
        controller.getTaskQueue().showMessageBox (result, juce::MessageBoxIconType::WarningIcon);

    // Refresh, heartbeat and re-check run after the box is queued, whatever the result.
    controller.getSession().refresh();
    controller.getHeartbeat().start();
    offerUnitUpdate();
}

//==============================================================================
void QVMFirmware::moduleConfigurationCreated (ModuleSessionConfiguration& configuration)
{
    // Only TDM configurations are tracked; other kinds are ignored here.
    auto* tdm = dynamic_cast<TDMSessionConfiguration*> (&configuration);

    // With the setting off nothing is joined, so no module question can come from this
    // configuration.
    if (tdm == nullptr || !isAutoUpdateOn())
        return;

    tdm->addListener (this);
    // Configurations are held weakly, so the destructor can skip any that were destroyed in the
    // meantime.
    joined.add (tdm);
}

void QVMFirmware::leave (ModuleSessionConfiguration& configuration)
{
    configuration.removeListener (this);
    // The same pass also prunes entries whose configuration no longer exists.
    joined.removeIf ([&configuration] (const juce::WeakReference<TDMSessionConfiguration>& entry)
                     { return entry.get() == nullptr || entry.get() == &configuration; });
}

void QVMFirmware::moduleRegistersChanged (ModuleSessionConfiguration& configuration)
{
    juce::Logger::writeToLog ("QVMFirmware::moduleRegistersChanged()");
    auto* tdm = dynamic_cast<TDMSessionConfiguration*> (&configuration);

    // Told before its read has ended (a session applied meanwhile): the version is not known yet.
    if (tdm != nullptr && tdm->isReadingRegisters())
        return;

    // Each registration yields at most one question.
    leave (configuration);

    if (tdm == nullptr)
        return;

    const auto imageVersion = getTDMModuleImage().version;
    // Tracing the wrap-around test below with an image version of 0x0228: module 0x0300 gives
    // 0x00D8, which is below 0xFDD7, so it returns; 0x0200 gives 0xFFD8, which is not below, so it
    // asks; 0xFFFF gives exactly 0xFDD7, so it asks.
    const auto version = tdm->getFirmwareVersion();

    // Older than the image, or unknown (0xFFFF: the module has no firmware that answers).
    if (juce::uint16 (version - imageVersion) < juce::uint16 (0xFFFF - imageVersion))
        return;

    // The unit recorded is the one selected at notification time, and tdm's slot picks the module
    // on it.
    askToUpdateTDMModule (recordUnit (controller.getSelectedUnit()), tdm->getSlot());
}

void QVMFirmware::askToUpdateTDMModule (const AskedUnit& asked, int slot)
{
    // There is no unitOfferOpen here; module questions are limited only by leaving the
    // configuration after its first completed read.
    controller.getTaskQueue().showOkCancelBox (outOfDateQuestion ("your QVM-T module", getTDMModuleImage().version), "Update", "Don't update", [weakThis = juce::WeakReference<QVMFirmware> (this), asked, slot] (int answer)
                                               {
                                                   // A refusal or destruction ends silently, with no
                                                   // report.
                                                   if (answer != 1 || weakThis == nullptr)
                                                       return;

                                                   if (weakThis->hasAskedUnitGone (asked))
                                                   {
                                                       weakThis->reportAskedUnitGone ("TDM firmware update complete.");
                                                       return;
                                                   }

                                                   // getTDMModuleImage() is read again at answer time,
                                                   // and the slot becomes the task's module index.
                                                   weakThis->tModuleDFU.updateFromImage (weakThis->findListedUnit (asked), slot, getTDMModuleImage(), [weakThis] (const juce::String& result)
                                                                                         {
                                                                                             // The report runs only while this object still
                                                                                             // exists.
                                                                                             if (weakThis != nullptr)
                                                                                                 weakThis->firmwareDone (result, "TDM firmware update complete.");
                                                                                         }); });
}
