# Builds JUCE's modules once per configuration as one static library, velto_juce,
# that every target shares. Each module is one object file in the archive, so a
# target that uses only juce_core (VeltoAPI, the console programs) links only that.

find_package (JUCE CONFIG REQUIRED)

set (VELTO_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_DISABLE_JUCE_VERSION_PRINTING=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_MODAL_LOOPS_PERMITTED=1)

function (velto_add_juce_library target)
    add_library (${target} STATIC)
    foreach (module IN LISTS ARGN)
        target_link_libraries (${target} PRIVATE juce::${module})
        # Consumers need the headers and the module definitions, but must not
        # compile the module sources again.
        target_include_directories (${target} SYSTEM PUBLIC
            $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions (${target} PUBLIC
            $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
    target_compile_definitions (${target} PUBLIC ${VELTO_JUCE_DEFINITIONS})
    set_target_properties (${target} PROPERTIES POSITION_INDEPENDENT_CODE ON
                                                CXX_VISIBILITY_PRESET hidden
                                                VISIBILITY_INLINES_HIDDEN ON)
    target_compile_options (${target} PRIVATE -w)
    # JUCE is not ours to check: in the sanitizer build its modules are compiled without
    # instrumentation or debug information, which roughly halves their build time. Our
    # own code stays instrumented, and the sanitizer runtime still watches every heap
    # block JUCE allocates.
    if (VELTO_SANITIZE)
        target_compile_options (${target} PRIVATE -fno-sanitize=all -g0)
    endif()
endfunction()

# The graphics and GUI modules are most of JUCE's build time and only the control
# panel needs them, so they are built only where it is.
if (EXISTS "${PROJECT_SOURCE_DIR}/panel/CMakeLists.txt")
    set (velto_gui_default ON)
else()
    set (velto_gui_default OFF)
endif()
option (VELTO_JUCE_GUI "Build JUCE's graphics and GUI modules" ${velto_gui_default})

set (velto_juce_modules juce_core juce_events juce_data_structures)
if (VELTO_JUCE_GUI)
    list (APPEND velto_juce_modules juce_graphics juce_gui_basics juce_gui_extra)
endif()

velto_add_juce_library (velto_juce ${velto_juce_modules})
find_package (Threads REQUIRED)
target_link_libraries (velto_juce PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
if (VELTO_JUCE_GUI)
    target_link_libraries (velto_juce PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
