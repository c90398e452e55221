#pragma once

#include <cstdint>

namespace velto::cli
{

/** How the value text of a command-line option is converted and displayed.

    The codes are fixed: module commands pass them on as numbers. Any code beyond
    Text behaves like Text.
*/
enum class OptionType : int32_t
{
    Integer = 0, /**< read like C atol, but a text without digits to read is refused; shown in decimal */
    Hex = 1,     /**< an optional "0x" is dropped, every hexadecimal digit counts; shown as lower-case hex */
    Double = 2,  /**< the leading floating-point number; shown in decimal */
    OnOff = 3,   /**< kept as text; a number is shown as "on" or "off" */
    Boolean = 4, /**< a boolean word (on, yes, true, 1...); shown as "enabled" or "disabled" */
    Text = 5     /**< kept as text; a number is shown in decimal */
};

} // namespace velto::cli
