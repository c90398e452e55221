# JUCE's module headers are most of what each of our sources compiles. They are
# precompiled once per kind of target and shared: "core" (juce_core, juce_events,
# juce_data_structures) for the device layer, VeltoAPI, VeltoCLI and their tests, "gui"
# (juce_gui_extra and all below it) for the control panel and its tests. Libraries are
# compiled position-independent and programs as position-independent executables, and a
# precompiled header serves only code compiled alike, so each kind has one of each.
#
# velto_precompile_juce (target CORE|GUI): makes the target use the shared headers.
#
# ccache reuses such objects only with sloppiness pch_defines (scripts/setup.sh sets it).

option (VELTO_PRECOMPILED_HEADERS "Precompile JUCE's headers once per kind of target" ON)

set (velto_pch_headers_CORE <juce_core/juce_core.h> <juce_events/juce_events.h> <juce_data_structures/juce_data_structures.h>)
set (velto_pch_headers_GUI ${velto_pch_headers_CORE} <juce_gui_extra/juce_gui_extra.h>)

# The host of a kind's headers is an object library that nothing links: for programs it
# is compiled as programs are (-fPIE in place of -fPIC), so no stand-in program is built.
function (_velto_pch_host name kind type)
    set (stub "${CMAKE_BINARY_DIR}/generated/${name}.cpp")
    file (CONFIGURE OUTPUT "${stub}" CONTENT "// Hosts the precompiled JUCE headers that other targets reuse.\n")
    add_library (${name} OBJECT "${stub}")
    if (type STREQUAL "EXECUTABLE")
        set_target_properties (${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
        target_compile_options (${name} PRIVATE -fPIE)
    endif()
    # The warning flags change predefined macros (-Wpedantic), which a header must match.
    target_link_libraries (${name} PRIVATE velto_juce velto_warnings)
    target_precompile_headers (${name} PRIVATE ${velto_pch_headers_${kind}})
endfunction()

function (velto_precompile_juce target kind)
    if (NOT VELTO_PRECOMPILED_HEADERS)
        return()
    endif()
    if (kind STREQUAL "GUI" AND NOT VELTO_JUCE_GUI)
        message (FATAL_ERROR "${target} asks for the GUI headers, which this build leaves out")
    endif()
    get_target_property (type ${target} TYPE)
    if (type STREQUAL "EXECUTABLE")
        set (host velto_pch_${kind}_program)
    else()
        set (host velto_pch_${kind}_library)
    endif()
    if (NOT TARGET ${host})
        _velto_pch_host (${host} ${kind} ${type})
    endif()
    target_precompile_headers (${target} REUSE_FROM ${host})
endfunction()
