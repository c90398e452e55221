#pragma once

//==============================================================================
/**
    Names one channel of the selected unit in every per-channel operation of the
    Session and in the channel strips.

    Inputs and outputs are counted separately: unitChannel counts over the whole unit
    (modules in slot order, channels in module order), moduleChannel within the module
    in slot moduleSlot. Session::findInputChannel() and findOutputChannel() make one
    from a unit channel.
*/
struct ChannelAddress
{
    int moduleSlot = 0;    /**< The slot of the module that holds the channel. */
    int moduleChannel = 0; /**< The channel's index within that module. */
    int unitChannel = 0;   /**< The channel's number over the whole unit. */

    bool operator== (const ChannelAddress& other) const noexcept
    {
        return moduleSlot == other.moduleSlot && moduleChannel == other.moduleChannel && unitChannel == other.unitChannel;
    }

    bool operator!= (const ChannelAddress& other) const noexcept { return !operator== (other); }
};
