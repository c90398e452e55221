// Session files against emulated units: the bytes a save writes, what a load applies
// and refuses, new sessions, and saves that fail.
#include "SessionTestSupport.h"

#include "helpers/PanelIds.h"
#include "session/SessionText.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velto::test;

namespace
{

using Strings = std::vector<std::string>;
using Edit = std::function<void (juce::ValueTree&)>;

// Saves under the given name in the session's folder through the document's saveAs and expects
// savedOk. It returns the file even when the save failed, so the caller can still look at what is
// on disk.
juce::File save (EmulatedSession& s, const juce::String& name)
{
    const auto file = fileIn (s, name);
    EXPECT_EQ (s.document().saveAs (file, false, false, false), juce::FileBasedDocument::savedOk);
    return file;
}

// Hands back the Result of the document's loadFrom without checking it, so each test decides
// whether it expects success or a refusal.
juce::Result load (EmulatedSession& s, const juce::File& file)
{
    return s.document().loadFrom (file, false, false);
}

// The child at a channel index under the session's Inputs. An index past the last input gives an
// invalid tree, and setProperty on that tree changes nothing.
juce::ValueTree inputOf (juce::ValueTree& session, int channel)
{
    return session.getChildWithName (ids.Inputs).getChild (channel);
}

/** Checks write number n (from 1) of a list, which must have that many. */
void expectNthWrite (const Strings& writes, size_t n, const std::string& expected)
{
    // An ASSERT inside a helper returns from the helper, not from the calling test, so the test
    // goes on after a short list. The check still keeps the n - 1 index within the list.
    ASSERT_GE (writes.size(), n);
    EXPECT_EQ (writes[n - 1], expected);
}

/** The files in a folder, hidden ones too. */
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    // The iterator is not recursive, and the wildcard takes files and folders alike, so a
    // temporary file or folder left beside the target shows up in the names.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    // Sorting case-sensitively makes the names comparable with a fixed list whatever order the
    // directory yields them in.
    names.sort (false);
    return names;
}
} // namespace

// Sets values, saves, checks the file's bytes, changes every value on the unit, loads the file
// back, and checks that the writes restore the saved values and that a second save matches the
// first byte for byte.
TEST (SessionFiles, SaveAndLoadGiveBackTheUnitByteForByte)
{
    EmulatedSession s ({"default:slots=al"});
    s.session->refresh();
    auto& session = *s.session;

    // Gains set by the panel are doubles; one loaded from a file is set the same way.
    for (int channel = 0; channel < 8; ++channel)
        session.setMicGain (session.findInputChannel (channel), channel == 0 ? 10.0f : 1.0f);

    // Each value set here is changed again before the load, so any write or buffer size that
    // matches it afterwards can only have come from the file.
    session.setConstantCurrent (session.findInputChannel (1), true);
    session.getClockSourceValue() = 2;
    session.getWASAPIEnabledValue() = false;
    session.getASIOBufferSizeValue() = 256;

    LogCapture log;
    // CR LF on both sides of the path means the save's report is a whole log line of its own.
    const auto file = save (s, "lab.qvmsession");
    EXPECT_TRUE (log.contains ("\r\nSaved " + file.getFullPathName() + "\r\n"));

    // The format: declaration, blank line, CR LF only, the settings' groups last.
    const auto bytes = bytesOf (file);
    // Starting rfind at position 0 only matches at the very start, so this is a starts-with test:
    // the declaration, one empty line, then the root element with the model as its first
    // attribute.
    EXPECT_EQ (bytes.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VeltoQVMSession QVMModel=\"QVM-AL\"", 0), 0u) << bytes;
    // 20 is the closing tag's 18 characters plus CR LF, so the file ends with the root's end tag
    // and exactly one line break.
    EXPECT_EQ (bytes.substr (bytes.size() - 20), "</VeltoQVMSession>\r\n");

    // Each LF must follow a CR and each CR must precede an LF. ASSERT stops at the first stray
    // byte, so a bad file gives one failure rather than one per line.
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] == '\n')
        {
            ASSERT_TRUE (i > 0 && bytes[i - 1] == '\r') << "a line feed without CR at " << i;
        }

        if (bytes[i] == '\r')
        {
            ASSERT_TRUE (i + 1 < bytes.size() && bytes[i + 1] == '\n') << "a CR without line feed at " << i;
        }
    }

    const auto saved = velto::session::parse (bytes.data(), bytes.size());
    ASSERT_TRUE (saved.isValid());
    // The file carries the UserInterface group as the root's last child, while the live session
    // tree has no such child.
    EXPECT_TRUE (saved.getChild (saved.getNumChildren() - 1).hasType (ids.UserInterface));
    EXPECT_FALSE (session.getTree().getChildWithName (ids.UserInterface).isValid());

    // Change the unit, then load: the file's settings come back.
    session.setMicGain (session.findInputChannel (0), 100.0f);
    session.setConstantCurrent (session.findInputChannel (1), false);
    session.getClockSourceValue() = 1;
    session.getWASAPIEnabledValue() = true;
    session.getASIOBufferSizeValue() = 512;
    // Clearing both logs here leaves only the load's own requests and lines to check.
    s.emulator().clearRequestLog();
    log.clear();

    ASSERT_TRUE (load (s, file).wasOk());
    EXPECT_TRUE (log.contains ("\r\nLoad session file " + file.getFullPathName()));
    EXPECT_TRUE (log.contains ("   load OK"));
    EXPECT_EQ (s.messageText(), "");

    // sent looks for an exact request anywhere in the log, so neither the order of the writes nor
    // repeated writes are checked here.
    const auto writes = s.requests();
    const auto sent = [&writes] (const std::string& request)
    { return std::find (writes.begin(), writes.end(), request) != writes.end(); };
    // These are the saved values coming back: gain 10 on input 0, constant current on input 1 and
    // clock source 2, each in the form the unit's log records.
    EXPECT_TRUE (sent ("SET 161/130/0 0a"));
    EXPECT_TRUE (sent ("SET 161/131/1 01"));
    EXPECT_TRUE (sent ("SET 161/139/0 02"));
    EXPECT_TRUE (sent ("SET 161/132/0 ff")) << "every output's amplifier to full gain";
    // The file's 256 replaces the 512 set just before, both at the emulated driver and in the
    // WASAPI flag read from the unit.
    EXPECT_EQ (s.emulator().getAsioSettings().preferredBufferSize, 256u);
    EXPECT_FALSE (session.readWASAPIEnabled());

    // After a successful load the document counts as unchanged and is titled after the file name
    // without its extension. The file's absolute path becomes both the last file for this model
    // and the document's last opened file.
    EXPECT_FALSE (s.document().hasChangedSinceSaved());
    EXPECT_EQ (s.document().getDocumentTitle(), "lab");
    EXPECT_EQ (s.settings.getTree()[Settings::getLastSessionFileKey ("QVM-AL")].toString(), file.getFullPathName());
    EXPECT_EQ (s.document().getLastDocumentOpened(), file);

    // What was loaded saves as the same bytes.
    EXPECT_EQ (bytesOf (save (s, "again.qvmsession")), bytes);
}

// Each case edits a saved file and loads the edited copy, then compares the gain writes, the count
// of output writes and the driver's buffer size with what the case expects.
TEST (SessionFiles, LoadingAppliesWhatTheFileAndTheUnitAllow)
{
    // gainWrites is the exact ordered list of input gain writes; outputsWritten expects four
    // output writes when true and none when false.
    struct Case
    {
        const char* name;
        Edit edit;
        juce::String message;
        Strings gainWrites;  // SET 161/130
        bool outputsWritten; // SET 161/132 for the outputs
        juce::uint32 bufferSize;
    };

    // Builds an Edit that sets one input's gain to a var, which may be a string as it would be
    // read from a file.
    const auto gain = [] (int channel, const juce::var& value)
    { return [channel, value] (juce::ValueTree& t)
      { inputOf (t, channel).setProperty (ids.MicGain, value, nullptr); }; };

    // The gain writes to the first `count` inputs: the first one's code, then code 1;
    // an input the file leaves without a gain is skipped.
    const auto gainWrites = [] (const std::string& first, int count, int skipped = -1)
    {
        // For example, gainWrites ("0a", 3) gives "SET 161/130/0 0a", "SET 161/130/1 01" and "SET
        // 161/130/2 01", and a skipped channel simply gets no entry.
        Strings writes;

        for (int channel = 0; channel < count; ++channel)
            if (channel != skipped)
                writes.push_back ("SET 161/130/" + std::to_string (channel) + " " + (channel == 0 ? first : "01"));

        return writes;
    };

    // Values the unit cannot take refuse the whole file (SessionFileCheckTests).
    const Case cases[] = {
        {"as saved", [] (juce::ValueTree&) {}, "", gainWrites ("0a", 8), true, 256},
        {"a 64-sample buffer the driver lists", [] (juce::ValueTree& t)
         { t.setProperty (ids.ASIOBufferSize, 64, nullptr); },
         "",
         gainWrites ("0a", 8),
         true,
         64},
        {"three inputs change three", [] (juce::ValueTree& t)
         {
             // Keeps only the first three inputs, so the load writes gains to those three alone.
             auto inputs = t.getChildWithName (ids.Inputs);
             while (inputs.getNumChildren() > 3)
                 inputs.removeChild (3, nullptr);
         },
         "",
         gainWrites ("0a", 3),
         true,
         256},
        {"an input without gain keeps its gain", [] (juce::ValueTree& t)
         { inputOf (t, 1).removeProperty (ids.MicGain, nullptr); },
         "",
         gainWrites ("0a", 8, 1),
         true,
         256},
        {"a gain that is a decimal", gain (0, "100.7"), "", gainWrites ("64", 8), true, 256},
        {"a gain written with an exponent", gain (0, "1e1"), "", gainWrites ("0a", 8), true, 256},
        {"inputs beyond the unit's are not read", [] (juce::ValueTree& t)
         { t.getChildWithName (ids.Inputs).appendChild (juce::ValueTree (ids.Input, {{ids.MicGain, "loud"}}), nullptr); },
         "",
         gainWrites ("0a", 8),
         true,
         256},
    };

    // Each case builds a fresh session, so no case's load leaves state behind for the next one.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EmulatedSession s ({"default:slots=al"});
        s.session->refresh();
        // Gain 10 and buffer 256 go into the saved file. The buffer is then set to 512 before
        // loading, so an expected 256 or 64 can only have come from the file.
        s.session->setMicGain (s.session->findInputChannel (0), 10.0f);
        s.session->getASIOBufferSizeValue() = 256;
        const auto file = edited (s, save (s, "saved.qvmsession"), "edited.qvmsession", c.edit);

        s.session->getASIOBufferSizeValue() = 512;
        s.emulator().clearRequestLog();
        ASSERT_TRUE (load (s, file).wasOk());

        EXPECT_EQ (s.messageText(), c.message);
        // writesTo compares the whole ordered list, so an extra write, a missing write or a
        // reordering all fail.
        EXPECT_EQ (s.writesTo (161, 130), c.gainWrites);
        EXPECT_EQ (s.writesTo (161, 132).size(), c.outputsWritten ? 4u : 0u);
        EXPECT_EQ (s.emulator().getAsioSettings().preferredBufferSize, c.bufferSize);
    }
}

// A write that fails stops the inputs, and the module's successful write after it does
// not hide it: the load fails with it, and the document keeps its file.
TEST (SessionFiles, AFailedWriteFailsTheLoad)
{
    EmulatedSession s ({"ztq"});
    s.session->refresh();
    // The second save leaves other as the document's file. Checking for other after the failed
    // load shows that the failed file was never taken on.
    const auto file = save (s, "saved.ztqsession");
    const auto other = save (s, "other.ztqsession");
    s.emulator().clearRequestLog();
    // Arms one injected failure in the emulator; the failure's message below names CCP 1.
    s.emulator().injectFault ({0, 161, 131, 1, 2, 1});
    LogCapture log;

    // The load's Result carries the failing write's own message rather than a generic one.
    EXPECT_EQ (load (s, file).getErrorMessage(), "Error setting CCP 1: Injected failure");
    EXPECT_EQ (s.messageText(), "") << "the framework's box shows the failure, not a second one";
    EXPECT_TRUE (log.contains ("Error setting CCP 1: Injected failure"));
    EXPECT_FALSE (log.contains ("load OK"));
    EXPECT_EQ (s.document().getFile(), other);
    EXPECT_TRUE (s.document().hasChangedSinceSaved()) << "the unit took part of the file";
    // Only inputs 0 and 1 received gain writes, and none of the 161/132 output writes was sent.
    EXPECT_EQ (s.writesTo (161, 130), (Strings{"SET 161/130/0 01", "SET 161/130/1 01"}));
    EXPECT_EQ (s.writesTo (161, 132), Strings());
    EXPECT_EQ (s.writesTo (176, 112).size(), 1u) << "the module is still applied";
}

TEST (SessionFiles, ZTQSettingsClockAndGainsReload)
{
    EmulatedSession s ({"ztq"});
    s.session->refresh();
    auto& session = *s.session;
    session.getClockSourceValue() = 5; // word clock, offered by a ZTQ unit only
    session.setMicGain (session.findInputChannel (1), 31.623f);
    session.getDigitalIOModeValue() = 1;
    const auto file = save (s, "ztq.ztqsession");

    // Both values differ from the saved ones, so the load's writes to the clock and the ZTQ
    // settings become visible.
    session.getClockSourceValue() = 1;
    session.getDigitalIOModeValue() = 0;
    s.emulator().clearRequestLog();
    ASSERT_TRUE (load (s, file).wasOk());

    EXPECT_EQ (s.messageText(), "");
    // Sent, then sent again by the tree listener when ClockSource takes the new value.
    EXPECT_EQ (s.writesTo (161, 139), (Strings{"SET 161/139/0 05", "SET 161/139/0 05"}));
    // The second write is checked because input 0's gain write comes first, in channel order.
    expectNthWrite (s.writesTo (161, 130), 2, "SET 161/130/1 1f");
    // A freshly loaded file's values are texts, so each ZTQ setting is written again.
    EXPECT_EQ (s.writesTo (176, 147), Strings{"SET 176/147/0 01"});
    EXPECT_EQ (s.writesTo (176, 146).size(), 1u);
    EXPECT_EQ (s.writesTo (176, 148).size(), 1u);

    // Word values read as flags; each is written even where the unit holds it already.
    const auto words = edited (s, file, "words.ztqsession", [] (juce::ValueTree& t)
                               { t.getChildWithName (ids.VeltoZTQ).setProperty (ids.WordClockTerminated, "on", nullptr).setProperty (ids.ImpedanceMode, "No", nullptr); });
    // The edit stores the flags as the words "on" and "No" in place of numbers.
    s.emulator().clearRequestLog();
    ASSERT_TRUE (load (s, words).wasOk());
    // "on" is written as 01 and "No" as 00.
    EXPECT_EQ (s.writesTo (176, 146), Strings{"SET 176/146/0 01"});
    EXPECT_EQ (s.writesTo (176, 148), Strings{"SET 176/148/0 00"});
}

// Every file in this list is refused, and across all of them the unit receives no request and no
// message is shown.
TEST (SessionFiles, FilesThatAreNotForThisUnitChangeNothing)
{
    EmulatedSession s ({"default:slots=al"});
    s.session->refresh();
    const auto file = save (s, "saved.qvmsession");

    struct Case
    {
        juce::File file;
        juce::String error;
    };

    // A different model, the right model in lower case and a missing model attribute all give the
    // same model error, so the match is exact and case-sensitive. A missing file and a folder are
    // invalid formats.
    std::vector<Case> cases = {
        {edited (s, file, "other.qvmsession", [] (juce::ValueTree& t)
                 { t.setProperty (ids.QVMModel, "QVM-A2", nullptr); }),
         "This session is for a different QVM type."},
        {edited (s, file, "lower.qvmsession", [] (juce::ValueTree& t)
                 { t.setProperty (ids.QVMModel, "qvm-al", nullptr); }),
         "This session is for a different QVM type."},
        {edited (s, file, "nomodel.qvmsession", [] (juce::ValueTree& t)
                 { t.removeProperty (ids.QVMModel, nullptr); }),
         "This session is for a different QVM type."},
        {fileIn (s, "missing.qvmsession"), "Invalid file format"},
        {juce::File (s.folder.getPath()), "Invalid file format"},
    };

    // Well-formed XML whose root is not a session is reported as an invalid format rather than as
    // a wrong model.
    fileIn (s, "settings.qvmsession").replaceWithText ("<?xml version=\"1.0\"?>\r\n<Settings ClockSource=\"1\"/>\r\n");
    cases.push_back ({fileIn (s, "settings.qvmsession"), "Invalid file format"});

    // Hostile files and every cut-off copy of the corpus's files.
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (VELTO_SESSION_CORPUS), false))
    {
        const auto text = entry.getFile().loadFileAsString();

        // Corpus files named regression are added whole, and every corpus file also gets its
        // cut-off copies below.
        if (entry.getFile().getFileName().startsWith ("regression"))
            cases.push_back ({entry.getFile(), "Invalid file format"});

        // Prefixes grow in steps of 37 and stay shorter than the text without trailing whitespace,
        // so no cut is merely a complete file missing its line end. For example, a 100-character
        // text gives cuts of 1, 38 and 75 characters.
        for (int cut = 1; cut < text.trimEnd().length(); cut += 37)
        {
            const auto name = "cut-" + juce::String (cut) + "-" + entry.getFile().getFileName();
            fileIn (s, name).replaceWithText (text.substring (0, cut));
            cases.push_back ({fileIn (s, name), "Invalid file format"});
        }
    }

    // The request log is cleared once before any case, so the empty check at the end covers every
    // refused file together.
    s.emulator().clearRequestLog();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        LogCapture log;
        // loadDocument reports the refusal in its Result, and the same text must also reach the
        // log.
        EXPECT_EQ (s.document().loadDocument (c.file).getErrorMessage(), c.error);
        EXPECT_TRUE (log.contains (c.error));
    }

    EXPECT_EQ (s.requests(), Strings());
    // The refusal is only returned and logged; the session sets no message text of its own.
    EXPECT_EQ (s.messageText(), "");
}

TEST (SessionFiles, OnlyTheGroupStatesOfALoadedUserInterfaceReachTheSettings)
{
    EmulatedSession s ({"default:slots=al"});
    s.session->refresh();
    const auto file = edited (s, save (s, "saved.qvmsession"), "ui.qvmsession", [] (juce::ValueTree& t)
                              {
                                  // Collapses input group 1 and adds a per-input entry with a
                                  // meter mode to the file's channels tab.
                                  auto tab = t.getChildWithName (ids.UserInterface).getChildWithName (ids.ChannelsTab);
                                  tab.getChildWithName (ids.InputGroups).getChildWithName (ids.Modules).getChild (1).setProperty (ids.Expanded, 0, nullptr);
                                  tab.getChildWithName (ids.Inputs).appendChild (juce::ValueTree (ids.Input, {{ids.MeterMode, 3}}), nullptr); });

    ASSERT_TRUE (load (s, file).wasOk());
    // Only the Expanded state reaches the settings: group 1 is collapsed, group 0 stays expanded,
    // and the extra input entry is dropped.
    EXPECT_FALSE ((bool) s.settings.getInputGroupState (1)[ids.Expanded]);
    EXPECT_TRUE ((bool) s.settings.getInputGroupState (0)[ids.Expanded]);
    EXPECT_EQ (s.settings.getChannelsTab().getChildWithName (ids.Inputs).getNumChildren(), 0);
    // The loaded user-interface group is not kept in the session tree.
    EXPECT_FALSE (s.session->getTree().getChildWithName (ids.UserInterface).isValid());
}

TEST (SessionFiles, ANewSessionResetsTheUnitOnlyWhenTheDriverTakesTheDefaultBuffer)
{
    {
        EmulatedSession s ({"default:slots=al"});
        s.session->refresh();
        s.session->setMicGain (s.session->findInputChannel (0), 10.0f);
        s.session->getASIOBufferSizeValue() = 256;
        const auto file = save (s, "saved.qvmsession");
        s.emulator().clearRequestLog();
        LogCapture log;

        // With the emulator's buffer settings as they were when the session was made, newSession
        // logs the reset and clears the document's file and this model's last-file key.
        s.session->newSession();

        EXPECT_TRUE (log.contains ("Session reset"));
        EXPECT_EQ (s.messageText(), "");
        EXPECT_EQ (s.document().getFile(), juce::File());
        EXPECT_FALSE (s.document().hasChangedSinceSaved());
        EXPECT_EQ (s.settings.getTree()[Settings::getLastSessionFileKey ("QVM-AL")].toString(), "");
        // The reset sends input 0 a gain of 01, sets the driver to 512 and reads gain 1.0 back.
        expectNthWrite (s.writesTo (161, 130), 1, "SET 161/130/0 01");
        EXPECT_EQ (s.emulator().getAsioSettings().preferredBufferSize, 512u);
        EXPECT_EQ (s.session->getMicGain (s.session->findInputChannel (0)), 1.0f);
    }

    // A driver that does not list 512: nothing changes, the file is kept.
    EmulatedSession s ({"default:slots=al"});
    // This buffer list leaves out 512, so newSession stops with a message, sends no request and
    // leaves both the tree and the file as they were.
    s.emulator().setAsioSettings ({1, 256, false, {64, 128, 256}});
    s.session->refresh();
    s.session->setMicGain (s.session->findInputChannel (0), 10.0f);
    const auto file = save (s, "saved.qvmsession");
    const auto tree = s.session->getTree().createCopy();
    s.emulator().clearRequestLog();
    LogCapture log;

    s.session->newSession();

    EXPECT_EQ (s.messageText(), "ASIO buffer size out of range");
    EXPECT_FALSE (log.contains ("Session reset"));
    EXPECT_EQ (s.requests(), Strings());
    EXPECT_TRUE (s.session->getTree().isEquivalentTo (tree));
    EXPECT_EQ (s.document().getFile(), file);
}

TEST (SessionFiles, WithoutABufferListFromTheDriverTheBufferIsLeftAlone)
{
    EmulatedSession s ({"default:slots=al"});
    s.session->refresh();
    s.session->setMicGain (s.session->findInputChannel (0), 10.0f);
    const auto file = save (s, "saved.qvmsession");

    // With an empty buffer list the load still writes the gains but leaves the driver's 1024. A
    // later new session resets the gain without the out-of-range message.
    s.emulator().setAsioSettings ({1, 1024, false, {}});
    s.emulator().clearRequestLog();
    ASSERT_TRUE (load (s, file).wasOk());
    EXPECT_EQ (s.messageText(), "");
    expectNthWrite (s.writesTo (161, 130), 1, "SET 161/130/0 0a");
    EXPECT_EQ (s.emulator().getAsioSettings().preferredBufferSize, 1024u);

    s.session->newSession();
    EXPECT_EQ (s.messageText(), "");
    EXPECT_EQ (s.session->getMicGain (s.session->findInputChannel (0)), 1.0f);
}

TEST (SessionFiles, AFailedSaveLeavesTheOldFileAndNoTemporaryFile)
{
    EmulatedSession s ({"default:slots=al"});
    s.session->refresh();
    const auto folder = fileIn (s, "kept");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto target = folder.getChildFile ("lab.qvmsession");
    ASSERT_TRUE (target.replaceWithText ("the old session"));
    const auto oldBytes = bytesOf (target);

    // Every failed save must report the path, log it on a line of its own, leave the old bytes in
    // place and leave nothing but the target in the folder.
    const auto expectFailedSave = [&]
    {
        LogCapture log;
        EXPECT_EQ (s.document().saveDocument (target).getErrorMessage(), "Unable to save '" + target.getFullPathName() + "'");
        EXPECT_TRUE (log.contains ("\r\nFailed to save " + target.getFullPathName() + "\r\n"));
        EXPECT_EQ (bytesOf (target), oldBytes);
        EXPECT_EQ (namesIn (folder), juce::StringArray ("lab.qvmsession"));
    };

    // A read-only folder (the superuser writes there all the same).
    if (::geteuid() != 0)
    {
        ::chmod (folder.getFullPathName().toRawUTF8(), 0500);
        expectFailedSave();
        ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
    }

    // A write that fails half way, as on a full disk.
    rlimit old{};
    ::getrlimit (RLIMIT_FSIZE, &old);
    // A process that writes past its file-size limit receives SIGXFSZ, which ends it by default.
    // Ignoring the signal makes the write fail with an error instead, and the old handler is put
    // back afterwards.
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // A soft limit of 64 bytes lets the save start but fail part way, since the header checked in
    // the first test alone is longer than 64 bytes.
    small.rlim_cur = 64;
    ::setrlimit (RLIMIT_FSIZE, &small);
    expectFailedSave();
    ::setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, oldHandler);

    // Once the limits are restored the same save succeeds and replaces the old bytes.
    EXPECT_TRUE (s.document().saveDocument (target).wasOk());
    EXPECT_NE (bytesOf (target), oldBytes);
}

TEST (SessionFiles, TheLastFileOfAModelIsAbsoluteOrNone)
{
    EmulatedSession s ({"default:slots=al"});
    s.session->refresh();
    const auto key = Settings::getLastSessionFileKey ("QVM-AL");

    // A stored relative path reads back as no file at all.
    s.settings.getTree().setProperty (key, "relative/lab.qvmsession", nullptr);
    EXPECT_EQ (s.document().getLastDocumentOpened(), juce::File());

    s.settings.getTree().setProperty (key, "/data/lab.qvmsession", nullptr);
    EXPECT_EQ (s.document().getLastDocumentOpened(), juce::File ("/data/lab.qvmsession"));

    // Once the units are dropped, the document reports no last file, and setting one leaves this
    // model's stored path unchanged.
    s.dropUnits();
    EXPECT_EQ (s.document().getLastDocumentOpened(), juce::File());
    s.document().setLastDocumentOpened (juce::File ("/data/other.qvmsession"));
    EXPECT_EQ (s.settings.getTree()[key].toString(), "/data/lab.qvmsession");
}

TEST (SessionFiles, WithoutAUnitALoadChangesOnlyTheTreeEachInputInItsPlace)
{
    EmulatedSession s ({"default:slots=al"});
    s.session->refresh();
    // The file keeps gain 10 on input 3 while the tree then holds 100. After the units are
    // dropped, the load has to restore the 10 in the tree without any unit.
    s.session->setMicGain (s.session->findInputChannel (3), 10.0f);
    const auto file = save (s, "saved.qvmsession");
    s.session->setMicGain (s.session->findInputChannel (3), 100.0f);
    s.dropUnits();
    s.emulator().clearRequestLog();

    ASSERT_TRUE (load (s, file).wasOk());
    EXPECT_EQ (s.messageText(), "");
    // Input 3 regains the file's 10 while input 0 keeps 1, so each input from the file lands on
    // its own channel.
    EXPECT_EQ ((double) s.session->getInputTree ({0, 3, 3})[ids.MicGain], 10.0);
    EXPECT_EQ ((double) s.session->getInputTree ({0, 0, 0})[ids.MicGain], 1.0);
    // Nothing is recorded as sent, because the load changed only the tree.
    EXPECT_EQ (s.requests (false), Strings());
}
