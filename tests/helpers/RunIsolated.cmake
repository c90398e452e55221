# Runs a command with runtime, state and settings folders of its own, which are removed
# afterwards whatever the command left in them (a display test's toolkit caches, say):
#
#   cmake -DFOLDER=<private folder> -P RunIsolated.cmake -- <command> [arguments...]
#
# Fails when the command fails; its output passes through.

set (command "")
set (collecting FALSE)
math (EXPR last "${CMAKE_ARGC} - 1")
foreach (index RANGE ${last})
    if (collecting)
        list (APPEND command "${CMAKE_ARGV${index}}")
    elseif ("${CMAKE_ARGV${index}}" STREQUAL "--")
        set (collecting TRUE)
    endif()
endforeach()

if (NOT FOLDER OR NOT command)
    message (FATAL_ERROR "usage: cmake -DFOLDER=<folder> -P RunIsolated.cmake -- <command> [arguments...]")
endif()

file (REMOVE_RECURSE "${FOLDER}")
foreach (name runtime state config)
    file (MAKE_DIRECTORY "${FOLDER}/${name}")
    file (CHMOD "${FOLDER}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()

set (ENV{XDG_RUNTIME_DIR} "${FOLDER}/runtime")
set (ENV{XDG_STATE_HOME} "${FOLDER}/state")
set (ENV{XDG_CONFIG_HOME} "${FOLDER}/config")

execute_process (COMMAND ${command} RESULT_VARIABLE result)
file (REMOVE_RECURSE "${FOLDER}")

if (NOT result EQUAL 0)
    message (FATAL_ERROR "${command} ended with ${result}")
endif()
