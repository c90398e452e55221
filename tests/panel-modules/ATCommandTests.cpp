// The AT-command set: each command's text and what its answer lines do to the tree,
// the number checks, the address forms and received bytes turned into lines.
#include "panel/modules/ATCommand.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
using Kind = ATCommand::Kind;

// The device address used by the connect, pair and unpair exchanges; its command form is
// "001122AABBCC", and AddressForms below checks its colon and dash forms.
const auto target = BluetoothAddress::fromText ("001122AABBCC");

// Same type, same properties (compared as text, in any order) and the same children in order.
bool sameTree (const juce::ValueTree& a, const juce::ValueTree& b)
{
    // The counts are compared first. With equal property counts, finding each of a's names in b is
    // enough to show both have the same names. With equal child counts, the child loop can index b
    // by a's positions.
    if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties() || a.getNumChildren() != b.getNumChildren())
        return false;

    // Properties are looked up by name, so their order is ignored. Values are compared as text, so
    // an int 1 set by the command matches the "1" parsed from the expected XML.
    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto name = a.getPropertyName (i);
        if (!b.hasProperty (name) || a[name].toString() != b[name].toString())
            return false;
    }

    // Children are compared recursively, position by position, so their order matters.
    for (int i = 0; i < a.getNumChildren(); ++i)
        if (!sameTree (a.getChild (i), b.getChild (i)))
            return false;

    return true;
}

// Used only for non-empty XML; the test checks treeBefore for emptiness itself and reads treeAfter
// only when a tree exists.
juce::ValueTree treeFromXml (const char* xml)
{
    return juce::ValueTree::fromXml (xml);
}

// One scripted exchange: the command, the text it must send, the tree it starts on, and the answer
// lines fed to it in turn. It also holds whether handleResponse reports the command finished after
// each line, the expected tree afterwards, and what getReceivedValue must return. That return is
// -1 for every exchange that carries no value.
struct Exchange
{
    const char* name;
    ATCommand command;
    const char* commandText;
    const char* treeBefore; // XML; empty for the commands without a tree
    std::vector<const char*> lines;
    std::vector<bool> finished; // after each line
    const char* treeAfter;
    int receivedValue = -1;
};

const char* const radioWithoutProfiles = "<BluetoothRadio/>";
// The HFP profile already holds an address and the A2DP profile holds none, so the ATI54 case can
// show that an A2DP-only answer leaves the HFP address untouched.
const char* const radioWithProfiles = R"(<BluetoothRadio><Profiles><A2DP ProfileState="1"/><HFP ProfileState="0" BluetoothAddress="aa-bb-cc-dd-ee-ff"/></Profiles></BluetoothRadio>)";

// Each command's cases include the lines it must refuse as well as those it accepts. "register
// ERROR 001" takes "-2147483648" as its value while staying unfinished until the ERROR line.
// Twenty digits leave the value at -1. "OK " with a trailing space does not finish APR. A CONNECT
// or PAIR line naming another address, or naming it in lower case, does not complete the
// connection or pairing.
std::vector<Exchange> exchanges()
{
    // The ATI66 and ATI61 cases show the state ranges. For HFP, 7 is refused and OK then does not
    // finish, while 3 is stored. For A2DP, 3 and -1 are refused before 2 is accepted. In "ATI66
    // ERROR", the 6 is kept as the received value but the tree stays unchanged.
    return {
        {"register value then OK", ATCommand (Kind::queryRegister, {}, -1, 12), "ATS12?", "", {"5", "OK"}, {false, true}, "", 5},
        {"register ERROR 001", ATCommand (Kind::queryRegister, {}, -1, 3), "ATS3?", "", {"junk", "-2147483648", "ERROR 001"}, {false, false, true}, "", std::numeric_limits<int>::min()},
        {"register 20 digits are no value", ATCommand (Kind::queryRegister), "ATS0?", "", {"12345678901234567890", "OK"}, {false, true}, "", -1},

        {"HFGR", ATCommand (Kind::hfpAudioOff), "AT+HFGR", R"(<HFP ProfileState="2"/>)", {"ERROR", "OK"}, {false, true}, R"(<HFP ProfileState="1"/>)"},
        {"HFGA", ATCommand (Kind::hfpAudioOn), "AT+HFGA", R"(<HFP ProfileState="1"/>)", {"OK"}, {true}, R"(<HFP ProfileState="2"/>)"},
        {"APU", ATCommand (Kind::a2dpPause), "AT+APU", R"(<A2DP ProfileState="1"/>)", {"OK"}, {true}, R"(<A2DP ProfileState="2"/>)"},
        {"APR", ATCommand (Kind::a2dpPlay), "AT+APR", R"(<A2DP ProfileState="2"/>)", {"OK "}, {false}, R"(<A2DP ProfileState="2"/>)"},

        {"HFGH ERROR 005", ATCommand (Kind::hfpHangUp), "AT+HFGH", R"(<HFP ProfileState="2"/>)", {"OK", "ERROR 005"}, {false, true}, R"(<HFP ProfileState="2"/>)"},
        {"HFGH NO CARRIER", ATCommand (Kind::hfpHangUp), "AT+HFGH", R"(<HFP ProfileState="2"/>)", {"+HFG: NO CARRIER"}, {true}, R"(<HFP ProfileState="0"/>)"},

        {"HFGD connects", ATCommand (Kind::hfpConnect, target, 1), "AT+HFGD001122AABBCC", R"(<HFP ProfileState="0"/>)", {"OK", "CONNECT 001122AABBCC,HFP"}, {false, true}, R"(<HFP ProfileState="2"/>)"},
        {"HFGD other device", ATCommand (Kind::hfpConnect, target, 1), "AT+HFGD001122AABBCC", R"(<HFP ProfileState="0"/>)", {"OK", "CONNECT 0000000000AA"}, {false, true}, R"(<HFP ProfileState="1"/>)"},
        {"HFGD NO CARRIER", ATCommand (Kind::hfpConnect, target, 1), "AT+HFGD001122AABBCC", R"(<HFP ProfileState="1"/>)", {"NO CARRIER"}, {false}, R"(<HFP ProfileState="0"/>)"},
        {"HFGD ERROR", ATCommand (Kind::hfpConnect, target, 1), "AT+HFGD001122AABBCC", R"(<HFP ProfileState="1"/>)", {"ERROR 077"}, {false}, R"(<HFP ProfileState="0"/>)"},

        {"ATH*", ATCommand (Kind::hangUpAll), "ATH*", "", {"OK", "NO CARRIER 1"}, {false, true}, ""},

        {"APD connects", ATCommand (Kind::a2dpConnect, target, 0), "AT+APD001122AABBCC", R"(<A2DP ProfileState="0"/>)", {"CONNECT 001122AABBCC"}, {true}, R"(<A2DP ProfileState="2"/>)"},
        {"APD other line, then ERROR 077", ATCommand (Kind::a2dpConnect, target, 1), "AT+APD001122AABBCC", R"(<A2DP ProfileState="0"/>)", {"OK", "ERROR 077"}, {false, true}, R"(<A2DP ProfileState="1"/>)"},
        {"APD ERROR 014", ATCommand (Kind::a2dpConnect, target, 1), "AT+APD001122AABBCC", R"(<A2DP ProfileState="1"/>)", {"ERROR 014"}, {true}, R"(<A2DP ProfileState="0"/>)"},
        {"APD NO CARRIER", ATCommand (Kind::a2dpConnect, target, 1), "AT+APD001122AABBCC", R"(<A2DP ProfileState="1"/>)", {"NO CARRIER"}, {true}, R"(<A2DP ProfileState="0"/>)"},
        {"APD other ERROR", ATCommand (Kind::a2dpConnect, target, 1), "AT+APD001122AABBCC", R"(<A2DP ProfileState="2"/>)", {"ERROR 015"}, {false}, R"(<A2DP ProfileState="1"/>)"},

        {"BTD", ATCommand (Kind::unpair, target), "AT+BTD001122AABBCC", R"(<BluetoothDevice Paired="1"/>)", {"ERROR", "OK"}, {false, true}, R"(<BluetoothDevice Paired="0"/>)"},
        {"BTW OK then PAIR", ATCommand (Kind::pair, target), "AT+BTW001122AABBCC", "<BluetoothDevice/>", {"OK", "PAIR 0 001122AABBCC"}, {false, true}, R"(<BluetoothDevice Paired="1"/>)"},
        {"BTW PAIR then OK", ATCommand (Kind::pair, target), "AT+BTW001122AABBCC", "<BluetoothDevice/>", {"PAIR\t0\t001122AABBCC", "OK"}, {false, true}, R"(<BluetoothDevice Paired="1"/>)"},
        {"BTW OK alone", ATCommand (Kind::pair, target), "AT+BTW001122AABBCC", "<BluetoothDevice/>", {"OK"}, {false}, R"(<BluetoothDevice Paired="0"/>)"},
        {"BTW PAIR of another device", ATCommand (Kind::pair, target), "AT+BTW001122AABBCC", "<BluetoothDevice/>", {"OK", "PAIR 0 001122aabbcc", "PAIR"}, {false, false, false}, R"(<BluetoothDevice Paired="0"/>)"},

        {"BTI quoted name", ATCommand (Kind::inquiry), "AT+BTI", radioWithoutProfiles, {R"(001122334455,5a020c,"Phone")", "OK"}, {false, true}, R"(<BluetoothRadio><BluetoothDevices><BluetoothDevice BluetoothAddress="001122334455" Name="Phone"/></BluetoothDevices></BluetoothRadio>)"},
        {"BTI single quotes, comma in name", ATCommand (Kind::inquiry), "AT+BTI", radioWithoutProfiles, {R"(0x1A,0,'My "Box"')", R"(2,0,"a,b")"}, {false, false}, R"(<BluetoothRadio><BluetoothDevices><BluetoothDevice BluetoothAddress="0x1A" Name="My &quot;Box&quot;"/><BluetoothDevice BluetoothAddress="2" Name="a,b"/></BluetoothDevices></BluetoothRadio>)"},
        {"BTI unquoted name", ATCommand (Kind::inquiry), "AT+BTI", radioWithoutProfiles, {"001122334455,5a020c,Phone", "000000000000,5a020c,\"Zero\"", "001122334455,\"Two\""}, {false, false, false}, radioWithoutProfiles},

        {"ATI54 A2DP only", ATCommand (Kind::readProfileAddresses), "ATI54", radioWithProfiles, {"$80,00:11:22:33:44:55", "OK"}, {false, true}, R"(<BluetoothRadio><Profiles><A2DP ProfileState="1" BluetoothAddress="00-11-22-33-44-55"/><HFP ProfileState="0" BluetoothAddress="aa-bb-cc-dd-ee-ff"/></Profiles></BluetoothRadio>)"},
        {"ATI54 both, spaced", ATCommand (Kind::readProfileAddresses), "ATI54", radioWithoutProfiles, {" $C0 , 0011223344AB ", "$ C0, 0011223344AB", "$40"}, {false, false, false}, R"(<BluetoothRadio><Profiles><A2DP BluetoothAddress="00-11-22-33-44-ab"/><HFP BluetoothAddress="00-00-00-00-00-00"/></Profiles></BluetoothRadio>)"},

        {"ATI66 7 then OK", ATCommand (Kind::readHFPState), "ATI66", R"(<HFP ProfileState="3"/>)", {"7", "OK"}, {false, false}, R"(<HFP ProfileState="3"/>)"},
        {"ATI66 3 then OK", ATCommand (Kind::readHFPState), "ATI66", R"(<HFP ProfileState="0"/>)", {"3", "OK"}, {false, true}, R"(<HFP ProfileState="3"/>)", 3},
        {"ATI66 ERROR", ATCommand (Kind::readHFPState), "ATI66", R"(<HFP ProfileState="0"/>)", {"6", "+ERROR 12"}, {false, true}, R"(<HFP ProfileState="0"/>)", 6},
        {"ATI61 range", ATCommand (Kind::readA2DPState), "ATI61", R"(<A2DP ProfileState="0"/>)", {"3", "-1", "2", "OK"}, {false, false, false, true}, R"(<A2DP ProfileState="2"/>)", 2},

        {"BTT?", ATCommand (Kind::readPairedDevices), "AT+BTT?", radioWithoutProfiles, {"001122334455,1", "AABBCCDDEEFF", "0,1", "OK"}, {false, false, false, true}, R"(<BluetoothRadio><BluetoothDevices><BluetoothDevice BluetoothAddress="001122334455" Paired="1"/></BluetoothDevices></BluetoothRadio>)"},

        {"ATI4", ATCommand (Kind::readRadioAddress), "ATI4", radioWithoutProfiles, {"001122aabbcc", "OK"}, {false, true}, R"(<BluetoothRadio BluetoothAddress="00:11:22:AA:BB:CC"/>)"},
        {"ATI4 short address", ATCommand (Kind::readRadioAddress), "ATI4", R"(<BluetoothRadio BluetoothAddress="00:11:22:AA:BB:CC"/>)", {"1122", "OK"}, {false, true}, R"(<BluetoothRadio BluetoothAddress="00:11:22:AA:BB:CC"/>)"},

        {"BTN?", ATCommand (Kind::readRadioName), "AT+BTN?", radioWithoutProfiles, {"\"Velto BT\"", "OK"}, {false, true}, R"(<BluetoothRadio Name="Velto BT"/>)"},
        {"BTN? empty name", ATCommand (Kind::readRadioName), "AT+BTN?", R"(<BluetoothRadio Name="Old"/>)", {"'", "OK"}, {false, true}, R"(<BluetoothRadio Name="Old"/>)"},
    };
}
} // namespace

TEST (ATCommands, EachCommandSendsItsTextAndParsesItsAnswer)
{
    for (auto& exchange : exchanges())
    {
        SCOPED_TRACE (exchange.name);
        // Both vectors are indexed together below, so a table entry with a mismatched length would
        // read past the end of finished.
        ASSERT_EQ (exchange.lines.size(), exchange.finished.size());

        // An empty treeBefore gives an invalid tree, which the next check expects exactly for
        // commands whose tree kind is none.
        auto tree = *exchange.treeBefore != 0 ? treeFromXml (exchange.treeBefore) : juce::ValueTree();
        EXPECT_EQ (exchange.command.getCommandText(), exchange.commandText);
        EXPECT_EQ (exchange.command.getTreeKind() == ATCommand::TreeKind::none, !tree.isValid());

        // The same command object receives every line in order, so its state carries over between
        // lines. That is how "BTW PAIR then OK" finishes only on the second line.
        for (size_t i = 0; i < exchange.lines.size(); ++i)
            EXPECT_EQ (exchange.command.handleResponse (exchange.lines[i], tree), exchange.finished[i]) << "line " << exchange.lines[i];

        // For commands without a tree, treeAfter is empty and never parsed.
        if (tree.isValid())
        {
            EXPECT_TRUE (sameTree (tree, treeFromXml (exchange.treeAfter))) << tree.toXmlString();
        }

        EXPECT_EQ (exchange.command.getReceivedValue(), exchange.receivedValue);
    }
}

TEST (ATCommands, AnswersBeyondTheTreeAndTheFields)
{
    ATCommand state (Kind::readHFPState);
    juce::ValueTree profile ("HFP");
    // The error line is kept whole as the error text, here "ERROR 3".
    state.handleResponse ("ERROR 3", profile);
    EXPECT_EQ (state.getErrorText(), "ERROR 3");

    ATCommand address (Kind::readRadioAddress);
    // The surrounding spaces are dropped, and lower-case hex comes back in upper case in the colon
    // form.
    address.handleResponse (" 0011223344ff ", {});
    EXPECT_EQ (address.getReceivedAddress().toColonText(), "00:11:22:33:44:FF");

    ATCommand name (Kind::readRadioName);
    // A name with an opening quote but no closing one still yields the text after the quote.
    name.handleResponse ("\"Box", {});
    EXPECT_EQ (name.getReceivedName(), "Box");

    // Every command takes every kind of line, also without a tree to write.
    const juce::String odd[] = {"", "\"", "'unbalanced", "$", "$,", ",,,", "PAIR", "CONNECT", juce::String::repeatedString ("\"a,", 20000), ATCommand::lineFromBytes ("\xff\xfe\x80", 3)};
    // Each int from 0 to readRadioName is cast to a Kind. Each line is fed once with an invalid
    // tree and once with a BluetoothRadio tree, whatever tree that kind expects. No result is
    // checked, so this passes as long as no call crashes or asserts. The repeated string is 60000
    // characters of quotes and commas.
    for (int kind = 0; kind <= (int) Kind::readRadioName; ++kind)
        for (const auto& line : odd)
        {
            ATCommand command ((Kind) kind, target, 1, 1);
            command.handleResponse (line, {});
            command.handleResponse (line, juce::ValueTree ("BluetoothRadio"));
        }
}

TEST (ATCommands, ProfileAddressesAreAlwaysHeard)
{
    struct Counter : juce::ValueTree::Listener
    {
        // Counts every property change notification on the radio tree or its children.
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
        int changes = 0;
    } counter;

    auto radioTree = treeFromXml (radioWithProfiles);
    radioTree.addListener (&counter);

    ATCommand command (Kind::readProfileAddresses);
    // The first line stores A2DP's address in dash form. The second line names the same address in
    // dash form, and a second notification is still expected, so listeners hear every read even
    // when the stored text does not change.
    command.handleResponse ("$80,00:11:22:33:44:55", radioTree);
    command.handleResponse ("$80,00-11-22-33-44-55", radioTree);
    EXPECT_EQ (counter.changes, 2);
    radioTree.removeListener (&counter);
}

TEST (ATCommands, NumberChecks)
{
    struct Case
    {
        juce::String text;
        bool hex, decimal;
    };

    // Decimal accepts an optional minus sign and the 32-bit signed range: 2147483647 and
    // -2147483648 pass, while 2147483648 and -2147483649 fail. It refuses leading zeros ("000",
    // "007"), "-0" and a plus sign. Hex accepts up to sixteen digits with or without 0x, so
    // "ffffffffffffffff" passes while "1ffffffffffffffff" fails. "0", "000" and a bare "0x" are
    // not hex. Surrounding whitespace is trimmed in both checks, and non-ASCII digits are refused.
    const Case cases[] = {
        {"0", false, true},
        {"000", false, false},
        {"0x", false, false},
        {"0x1a2B", true, false},
        {"007", true, false},
        {"42", true, true},
        {" 42\r\n", true, true},
        {"-3", false, true},
        {"-0", false, false},
        {"+3", false, false},
        {"4x", false, false},
        {"", false, false},
        {"2147483647", true, true},
        {"2147483648", true, false},
        {"-2147483648", false, true},
        {"-2147483649", false, false},
        {"12345678901234567890", false, false},
        {"ffffffffffffffff", true, false},
        {"1ffffffffffffffff", false, false},
        {"00:11", false, false},
        {"g1", false, false},
        {juce::String::fromUTF8 ("\xd9\xa3"), false, false}, // an Arabic-Indic three
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ATCommand::isHexNumber (c.text), c.hex) << c.text;
        EXPECT_EQ (ATCommand::isDecimalNumber (c.text), c.decimal) << c.text;
    }
}

TEST (ATCommands, AddressForms)
{
    struct Case
    {
        const char* text;
        const char* command; // empty: the all-zero address
    };

    // Colons, dashes and spaces are skipped, and the remaining characters must be exactly twelve
    // hex digits. Anything else, whether too few, too many or a non-hex character, gives the
    // all-zero address, whose command text is twelve zeros.
    const Case cases[] = {
        {"00:11:22:AA:BB:CC", "001122AABBCC"},
        {"00-11-22-aa-bb-cc", "001122AABBCC"},
        {"0x001122aabbcc", ""}, // the 0 of 0x is a digit too
        {"0011 22AA BBCC", "001122AABBCC"},
        {"00:11:22:AA:BB", ""},
        {"001122AABBCC0", ""},
        {"00112233445g", ""},
        {"", ""},
    };

    for (const auto& c : cases)
    {
        const auto address = BluetoothAddress::fromText (c.text);
        EXPECT_EQ (address.isZero(), *c.command == 0) << c.text;
        // Command text is always upper-case hex with no separators, whatever form was parsed.
        EXPECT_EQ (address.toCommandText(), *c.command == 0 ? "000000000000" : c.command) << c.text;
    }

    // The colon form is upper case and the dash form lower case. Parsing the dash form gives back
    // an equal address.
    EXPECT_EQ (target.toColonText(), "00:11:22:AA:BB:CC");
    EXPECT_EQ (target.toDashText(), "00-11-22-aa-bb-cc");
    EXPECT_EQ (BluetoothAddress::fromText (target.toDashText()), target);
}

TEST (ATCommands, ReceivedBytesBecomeLines)
{
    // Valid UTF-8 passes through unchanged.
    EXPECT_EQ (ATCommand::lineFromBytes ("OK", 2), "OK");
    EXPECT_EQ (ATCommand::lineFromBytes ("\"B\xc3\xa9\"", 5), juce::String::fromUTF8 ("\"B\xc3\xa9\""));
    // The NUL byte is dropped, and the lone 0xE9, which is not valid UTF-8, comes out as the
    // character with that code, é.
    EXPECT_EQ (ATCommand::lineFromBytes ("O\0K\xe9", 4), juce::String::fromUTF8 ("OK\xc3\xa9"));
    // A truncated UTF-8 lead byte alone becomes U+00C3, whose UTF-8 encoding is C3 83.
    EXPECT_EQ (ATCommand::lineFromBytes ("\xc3", 1), juce::String::fromUTF8 ("\xc3\x83"));
    // A null buffer gives an empty line, whatever length is passed.
    EXPECT_EQ (ATCommand::lineFromBytes (nullptr, 3), "");
}
