/*
 * Checks that the std::string exports give the same texts as the buffer exports: the library
 * version without a state, TEDS JSON on a started default unit, and the last-error text after an
 * injected control fault.
 */
#include "ApiFixture.h"

using namespace velto::test;

namespace
{
class StdStringExports : public ApiFixture
{
};

// Calls the buffer export twice: first with no buffer and size 0 only to learn the length, then
// with one extra byte for the terminator. The string is then cut back to that length so it
// compares equal to the std::string export.
std::string tedsThroughBuffer (int channel)
{
    size_t length = 0;
    QVM_getTEDSProperties (channel, nullptr, 0, &length);
    std::string text (length + 1, '\0');
    EXPECT_EQ (QVM_getTEDSProperties (channel, text.data(), text.size(), &length), 0);
    text.resize (length);
    return text;
}
} // namespace

TEST_F (StdStringExports, WithoutAStateOnlyTheVersionIsThere)
{
    EXPECT_EQ (QVM_getLibraryVersionStdString(), "5.0.6");
    EXPECT_EQ (QVM_getErrorStdString(), "");
    EXPECT_EQ (QVM_getTEDSPropertiesStdString (0), "");
}

TEST_F (StdStringExports, TextsMatchTheBufferExports)
{
    start ("default"); // microphone TEDS on input 0

    const auto json = QVM_getTEDSPropertiesStdString (0);
    EXPECT_EQ (json, tedsThroughBuffer (0));
    EXPECT_LT (json.find ("\"BasicTEDS\""), json.find ("\"Transducers\""));
    EXPECT_NE (json.find ("\"InverseUnits\": \"Pa/V\""), std::string::npos) << json;

    EXPECT_EQ (QVM_getTEDSPropertiesStdString (1), ""); // no TEDS memory
    EXPECT_EQ (QVM_getTEDSPropertiesStdString (8), ""); // past the last input

    // Entity 161, selector 130 is the control that input gain sets go to, so the next gain set
    // fails and leaves an error text.
    velto::emu::ControlFault fault;
    fault.entity = 161;
    fault.selector = 130;
    emulator().injectFault (fault);
    EXPECT_EQ (QVM_setInputGain (1, 10), QVM_ERROR_USB_COMMAND_FAILED);
    EXPECT_FALSE (QVM_getErrorStdString().empty());
    EXPECT_EQ (QVM_getErrorStdString(), lastError());
}
