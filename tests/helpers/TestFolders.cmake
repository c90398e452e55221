# The folders the tests use in place of the user's own (see cmake/VeltoTesting.cmake).
#
#   cmake -DACTION=prepare -DFOLDER=<build>/test-tmp -P TestFolders.cmake
#       empties FOLDER and makes its runtime, state and config folders (mode 0700);
#   cmake -DACTION=check -DFOLDER=<build>/test-tmp -P TestFolders.cmake
#       fails, naming each, when anything but those folders is left in FOLDER, or anything
#       in them but the empty folder "velto" that the broadcast bus makes in the runtime folder.
#
# One test run at a time per build folder: preparing empties the folders of a run in progress.

set (kept runtime runtime/velto state config)

if (ACTION STREQUAL "prepare")
    file (REMOVE_RECURSE "${FOLDER}")
    file (MAKE_DIRECTORY "${FOLDER}")
    file (CHMOD "${FOLDER}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
    foreach (name runtime state config)
        file (MAKE_DIRECTORY "${FOLDER}/${name}")
        file (CHMOD "${FOLDER}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    endforeach()
elseif (ACTION STREQUAL "check")
    file (GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${FOLDER}" "${FOLDER}/*")
    list (REMOVE_ITEM entries ${kept})
    if (entries)
        list (SORT entries)
        list (JOIN entries "\n  " text)
        message (FATAL_ERROR "The tests left these behind in ${FOLDER}:\n  ${text}")
    endif()
else()
    message (FATAL_ERROR "ACTION must be prepare or check")
endif()
