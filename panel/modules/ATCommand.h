#pragma once

#include "BluetoothAddress.h"

#include <juce_data_structures/juce_data_structures.h>

//==============================================================================
/**
    One AT command for a Bluetooth module, with the state of its response.

    getCommandText() gives the line to send; each line the module answers goes to
    handleResponse() together with the tree the command works on (see getTreeKind()),
    until it returns true. The parsed answer lands in that tree: profile states, the
    known devices, the radio's own address and name, the addresses of connected
    profiles. Lines a command does not recognise leave it unfinished; a command has
    no time-out of its own.

    Response lines are the module's answers and may be anything: every handler takes
    any text (empty, unbalanced quotes, very long) without failing, and
    lineFromBytes() turns received bytes of any kind into such a text.

    Free of GUI code. Use it on the message thread, as the trees it writes are the
    views' trees.
*/
class ATCommand
{
public:
    /** The commands, each with its text. */
    enum class Kind
    {
        queryRegister,        ///< "ATS<n>?": reads S-register n
        hfpAudioOff,          ///< "AT+HFGR": HFP profile back to state 1
        hfpAudioOn,           ///< "AT+HFGA": HFP profile to state 2
        a2dpPause,            ///< "AT+APU": A2DP profile to state 2
        a2dpPlay,             ///< "AT+APR": A2DP profile to state 1
        hfpHangUp,            ///< "AT+HFGH": HFP profile to state 0
        hfpConnect,           ///< "AT+HFGD<address>": connects HFP to a device
        hangUpAll,            ///< "ATH*"
        a2dpConnect,          ///< "AT+APD<address>": connects A2DP to a device
        unpair,               ///< "AT+BTD<address>": forgets a device
        pair,                 ///< "AT+BTW<address>": pairs with a device
        inquiry,              ///< "AT+BTI": lists the devices in reach
        readProfileAddresses, ///< "ATI54": the devices the profiles are connected to
        readHFPState,         ///< "ATI66": the HFP profile's state, 0 to 6
        readA2DPState,        ///< "ATI61": the A2DP profile's state, 0 to 2
        readPairedDevices,    ///< "AT+BTT?": lists the paired devices
        readRadioAddress,     ///< "ATI4": the radio's own address
        readRadioName         ///< "AT+BTN?": the radio's own name
    };

    /** The tree handleResponse() expects for a command. */
    enum class TreeKind
    {
        none,    ///< the command writes no tree
        profile, ///< an A2DP or HFP tree: ProfileState
        device,  ///< a BluetoothDevice tree: Paired
        radio    ///< the radio tree: Name, BluetoothAddress, BluetoothDevices, Profiles
    };

    /** A command. The target address is used by the commands that carry one, the
        starting state by the connect commands (a line they do not recognise puts the
        profile's state back to it), the register number by queryRegister.
    */
    explicit ATCommand (Kind kind, const BluetoothAddress& targetAddress = {}, int startingProfileState = -1, int registerNumber = 0);

    /** The line to send, without a line end. */
    juce::String getCommandText() const;

    /** Takes one received line; true when the command has finished with it. The tree
        must be of the command's TreeKind (any tree, even an invalid one, is safe).
    */
    bool handleResponse (const juce::String& line, juce::ValueTree tree);

    //==============================================================================
    Kind getKind() const noexcept { return kind; }
    TreeKind getTreeKind() const noexcept;

    /** The value read by queryRegister, readHFPState or readA2DPState; -1 until one is read. */
    int getReceivedValue() const noexcept { return receivedValue; }

    /** The address read by readRadioAddress; zero until one is read. */
    const BluetoothAddress& getReceivedAddress() const noexcept { return receivedAddress; }

    /** The name read by readRadioName, without its quotes. */
    const juce::String& getReceivedName() const noexcept { return receivedName; }

    /** The error line that ended readHFPState or readA2DPState. */
    const juce::String& getErrorText() const noexcept { return errorText; }

    //==============================================================================
    /** True when the trimmed text is the canonical decimal text of an int: "42" and
        "-3" are, "042", "+3", "-0", "4x", "" and numbers beyond the int range are not.
    */
    static bool isDecimalNumber (const juce::String& text);

    /** True when the trimmed, lower-cased text, without its leading "0" and "x"
        characters, is 1 to 16 hexadecimal digits: "0x1a2B" is, "0", "000" and "0x"
        are not.
    */
    static bool isHexNumber (const juce::String& text);

    /** Turns received bytes into a line: well-formed UTF-8 as it is, anything else
        one character per byte (Latin-1). NUL bytes are left out.
    */
    static juce::String lineFromBytes (const void* data, size_t size);

private:
    bool handleRegisterValue (const juce::String& line);
    bool handleProfileStateOnOK (const juce::String& line, juce::ValueTree profile, int state);
    bool handleHFPHangUp (const juce::String& line, juce::ValueTree profile);
    bool handleHFPConnect (const juce::String& line, juce::ValueTree profile);
    bool handleHangUpAll (const juce::String& line);
    bool handleA2DPConnect (const juce::String& line, juce::ValueTree profile);
    bool handleUnpair (const juce::String& line, juce::ValueTree device);
    bool handlePair (const juce::String& line, juce::ValueTree device);
    bool handleInquiry (const juce::String& line, juce::ValueTree radio);
    bool handleProfileAddresses (const juce::String& line, juce::ValueTree radio);
    bool handleStateQuery (const juce::String& line, juce::ValueTree profile, int highestState);
    bool handlePairedDevices (const juce::String& line, juce::ValueTree radio);
    bool handleRadioAddress (const juce::String& line, juce::ValueTree radio);
    bool handleRadioName (const juce::String& line, juce::ValueTree radio);

    bool connectLineNamesTarget (const juce::String& line) const;

    Kind kind;
    BluetoothAddress targetAddress;
    int startingProfileState;
    int registerNumber;
    int receivedValue = -1;
    BluetoothAddress receivedAddress;
    juce::String receivedName;
    juce::String errorText;
    bool okSeen = false;
    bool pairSeen = false;

    JUCE_LEAK_DETECTOR (ATCommand)
};
