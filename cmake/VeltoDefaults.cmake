# Compile settings shared by every target of the project.

set (CMAKE_CXX_STANDARD 17)
set (CMAKE_CXX_STANDARD_REQUIRED ON)
set (CMAKE_CXX_EXTENSIONS OFF)
set (CMAKE_C_STANDARD 11)
set (CMAKE_POSITION_INDEPENDENT_CODE ON)
set (CMAKE_CXX_VISIBILITY_PRESET hidden)
set (CMAKE_C_VISIBILITY_PRESET hidden)
set (CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set (CMAKE_EXPORT_COMPILE_COMMANDS ON)

if (NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set (CMAKE_BUILD_TYPE Release)
endif()

find_program (VELTO_CCACHE ccache)
if (VELTO_CCACHE)
    set (CMAKE_C_COMPILER_LAUNCHER ${VELTO_CCACHE})
    set (CMAKE_CXX_COMPILER_LAUNCHER ${VELTO_CCACHE})
endif()

if (VELTO_SANITIZE)
    add_compile_options (-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options (-fsanitize=address,undefined)
endif()

# Warnings apply to the project's own code only; JUCE's modules warn falsely under GCC 12.
add_library (velto_warnings INTERFACE)
target_compile_options (velto_warnings INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Werror=return-type -Winvalid-pch>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wpedantic -Werror=return-type>)

# The version text lives in one generated source, velto_version: a new version rebuilds
# that file alone, and every other object stays the same for the compiler cache.
set (velto_version_folder "${CMAKE_BINARY_DIR}/generated")
file (CONFIGURE OUTPUT "${velto_version_folder}/VeltoVersion.h" CONTENT
"#pragma once

/** The suite's version text, as in the VERSION file (\"5.0.6\"). */
const char* getVeltoVersionString() noexcept;
")
file (CONFIGURE OUTPUT "${velto_version_folder}/VeltoVersion.cpp" CONTENT
"#include \"VeltoVersion.h\"

const char* getVeltoVersionString() noexcept
{
    return \"${VELTO_VERSION}\";
}
")
add_library (velto_version STATIC "${velto_version_folder}/VeltoVersion.cpp")
target_include_directories (velto_version PUBLIC "${velto_version_folder}")

# Runs the project's helper programs (tests, tools) from one folder, so libraries
# sought beside the program are found without any search path.
set (CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
set (CMAKE_LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")

# The control panel's library and its tests are many sources that each compile most of
# JUCE's headers; joined in batches they compile several times faster.
option (VELTO_UNITY_BUILD "Compile the control panel and its tests in batches of sources" ON)

# velto_join_sources (target): compiles the target's sources in batches of eight. Names
# local to a source must then differ from those of the others. The compiler takes a
# joined source for a header, and would warn of every test fixture in an anonymous
# namespace.
function (velto_join_sources target)
    if (VELTO_UNITY_BUILD)
        set_target_properties (${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
        target_compile_options (${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

# velto_folder_wanted (name result): whether a folder takes part in this build (see VELTO_ONLY).
function (velto_folder_wanted name result)
    if (NOT VELTO_ONLY OR name IN_LIST VELTO_ONLY)
        set (${result} TRUE PARENT_SCOPE)
    else()
        set (${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

# velto_add_subfolders ([EXCLUDE name...]): adds every subfolder of the current folder that
# has a CMakeLists.txt, but those excluded.
function (velto_add_subfolders)
    cmake_parse_arguments (ARG "" "" "EXCLUDE" ${ARGN})
    file (GLOB dirs LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
    list (SORT dirs)
    if (ARG_EXCLUDE)
        list (REMOVE_ITEM dirs ${ARG_EXCLUDE})
    endif()
    foreach (dir IN LISTS dirs)
        velto_folder_wanted (${dir} wanted)
        if (wanted AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
            add_subdirectory (${dir})
        endif()
    endforeach()
endfunction()
