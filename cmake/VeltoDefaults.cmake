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
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Werror=return-type>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wpedantic -Werror=return-type>)

add_compile_definitions (VELTO_VERSION_STRING="${VELTO_VERSION}")

# Runs the project's helper programs (tests, tools) from one folder, so libraries
# sought beside the program are found without any search path.
set (CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
set (CMAKE_LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")

# velto_folder_wanted (name result): whether a folder takes part in this build (see VELTO_ONLY).
function (velto_folder_wanted name result)
    if (NOT VELTO_ONLY OR name IN_LIST VELTO_ONLY)
        set (${result} TRUE PARENT_SCOPE)
    else()
        set (${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

# velto_add_subfolders (): adds every subfolder of the current folder that has a CMakeLists.txt.
function (velto_add_subfolders)
    file (GLOB dirs LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
    list (SORT dirs)
    foreach (dir IN LISTS dirs)
        velto_folder_wanted (${dir} wanted)
        if (wanted AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
            add_subdirectory (${dir})
        endif()
    endforeach()
endfunction()
