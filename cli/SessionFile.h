#pragma once

#include "Library.h"
#include "SessionReader.h"

namespace velto::cli
{

/** Saves the connected unit's configuration as a session file, and loads one into it.

    The file is the control panel's session format, of which this program writes
    and reads a subset: input gains and constant-current states, the TDM,
    combination and headphone module subtrees and the clock source. The unit model
    is neither written nor compared, and module subtrees are applied by position.

    A save writes a complete new file beside the old one and only then replaces
    it, so a failed save leaves the old file as it was. A load reads and checks the
    whole file against the unit before the first write, so a file that is not a
    session file, is cut short, is for modules the unit lacks or holds a value the
    unit cannot take changes nothing. A failure the unit reports on the way stops the
    load there, and what was written before it stays.

    Every applied value prints one confirmation line; failures are returned.
*/
class SessionFile
{
public:
    SessionFile (juce::File sessionFile, Library::Ptr libraryToUse);

    /** Reads the unit into a session tree and writes it to the file.

        Prints "Wrote QVM configuration to '<path>'" on success. A unit whose module
        types VeltoAPI could not read is refused with that read's text, and the file
        is left alone.
    */
    juce::Result save();

    /** Reads, checks and applies the file to the unit.

        The file must be a regular file of at most velto::session::maximumFileBytes; it
        is read without blocking, so a device, a pipe or a huge file ends the load at
        once with "Unable to read <path>". TDM settings are noted for the check at the
        end of the program, as VeltoAPI writes them when it shuts down.
    */
    juce::Result load();

    /** The session tree of the connected unit, as save() writes it. */
    juce::Result readUnit (juce::ValueTree& session);

private:
    juce::Result readInputs (juce::ValueTree& session);
    juce::Result readModule (int slot, juce::ValueTree& modules);
    juce::Result readTDM (int slot, juce::ValueTree& module);
    juce::Result readCombination (int slot, juce::ValueTree& module);
    juce::Result readClockSource (juce::ValueTree& session);

    juce::Result applyStep (const SessionReader::Step& step);
    juce::Result applyGain (const SessionReader::Step& step);
    juce::Result requireReadableUnit() const;

    Library& api() const { return *library; }

    juce::File file;
    Library::Ptr library;
};

} // namespace velto::cli
