# Test helpers: one GoogleTest executable per folder under tests/, run by CTest.
#
# Every test runs under a time limit, and with the folders a program shares with the
# user's session (the runtime folder of the broadcast bus, the state and the settings
# folders) replaced by folders of the build tree. The test "velto.test-folders.prepare"
# makes those afresh before the others run; "velto.test-folders.left-behind" runs after
# them and fails, naming each one, when a test left anything there.

find_package (GTest REQUIRED)
include (GoogleTest)

# Temporary folders of the tests (helpers/TempFolder.h makes them here).
set (VELTO_TEST_TMP "${CMAKE_BINARY_DIR}/test-tmp")

# Pictures that tests take of windows and views, kept for review by eye.
set (VELTO_TEST_ARTIFACTS "${CMAKE_BINARY_DIR}/test-artifacts")

# Far above what any test needs in a sanitizer build on a loaded machine; a test that
# hangs still ends, and the runs it made are reported.
set (VELTO_TEST_TIMEOUT 300 CACHE STRING "Seconds a test may run before CTest stops it")

set (VELTO_TEST_ENVIRONMENT
    "VELTO_TEST_TMP=${VELTO_TEST_TMP}"
    "VELTO_TEST_ARTIFACTS=${VELTO_TEST_ARTIFACTS}"
    "XDG_RUNTIME_DIR=${VELTO_TEST_TMP}/runtime"
    "XDG_STATE_HOME=${VELTO_TEST_TMP}/state"
    "XDG_CONFIG_HOME=${VELTO_TEST_TMP}/config")

set (VELTO_TEST_FOLDERS_SCRIPT "${PROJECT_SOURCE_DIR}/tests/helpers/TestFolders.cmake")

add_test (NAME velto.test-folders.prepare
          COMMAND ${CMAKE_COMMAND} -DACTION=prepare "-DFOLDER=${VELTO_TEST_TMP}" -P "${VELTO_TEST_FOLDERS_SCRIPT}")
add_test (NAME velto.test-folders.left-behind
          COMMAND ${CMAKE_COMMAND} -DACTION=check "-DFOLDER=${VELTO_TEST_TMP}" -P "${VELTO_TEST_FOLDERS_SCRIPT}")
set_tests_properties (velto.test-folders.prepare PROPERTIES FIXTURES_SETUP velto_test_folders TIMEOUT 60)
set_tests_properties (velto.test-folders.left-behind PROPERTIES FIXTURES_CLEANUP velto_test_folders TIMEOUT 60)

# velto_apply_test_defaults (): gives every test of the current folder made with add_test
# the time limit, the environment and the folder fixture above, keeping a limit or
# variable the test sets itself. Called for a folder at its end by the functions below;
# a folder that adds tests only with add_test calls it itself.
function (velto_apply_test_defaults)
    get_property (scheduled DIRECTORY PROPERTY VELTO_TEST_DEFAULTS_SCHEDULED)
    if (NOT scheduled)
        set_property (DIRECTORY PROPERTY VELTO_TEST_DEFAULTS_SCHEDULED TRUE)
        cmake_language (DEFER CALL _velto_apply_test_defaults_now)
    endif()
endfunction()

function (_velto_apply_test_defaults_now)
    get_property (tests DIRECTORY PROPERTY TESTS)
    foreach (test IN LISTS tests)
        get_test_property (${test} TIMEOUT timeout)
        if (NOT timeout)
            set_tests_properties (${test} PROPERTIES TIMEOUT ${VELTO_TEST_TIMEOUT})
        endif()
        # Later entries win, so the test's own variables come after the defaults.
        get_test_property (${test} ENVIRONMENT environment)
        if (NOT environment)
            set (environment "")
        endif()
        set_property (TEST ${test} PROPERTY ENVIRONMENT ${VELTO_TEST_ENVIRONMENT} ${environment})
        set_property (TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED velto_test_folders)
    endforeach()
endfunction()

# velto_add_test_executable (name SOURCES ... LIBRARIES ... [TIMEOUT seconds]): one
# GoogleTest executable whose cases CTest runs one by one, each with the defaults above.
function (velto_add_test_executable name)
    cmake_parse_arguments (ARG "" "TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
    if (NOT ARG_TIMEOUT)
        set (ARG_TIMEOUT ${VELTO_TEST_TIMEOUT})
    endif()
    add_executable (${name} ${ARG_SOURCES})
    target_link_libraries (${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest velto_warnings)
    target_include_directories (${name} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
    gtest_discover_tests (${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS
                          PROPERTIES TIMEOUT ${ARG_TIMEOUT} FIXTURES_REQUIRED velto_test_folders)
    # The environment is a list, which the discovery would cut to its first entry: it is
    # set by a script of our own that CTest runs after the discovery, on the tests found.
    set (script "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
    file (WRITE "${script}"
          "foreach (test IN LISTS ${name}_TESTS)\n"
          "    set_tests_properties (\"\${test}\" PROPERTIES ENVIRONMENT \"${VELTO_TEST_ENVIRONMENT}\")\n"
          "endforeach()\n")
    set_property (DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
    velto_apply_test_defaults()
endfunction()

# The test main for executables that need JUCE's message manager.
set (VELTO_JUCE_TEST_MAIN "${PROJECT_SOURCE_DIR}/tests/helpers/JuceTestMain.cpp")

# velto_add_display_test (target [TIMEOUT seconds]): runs a whole GoogleTest executable
# as one test under its own Xvfb server, with the defaults above; its runtime, state and
# settings folders are its own and go when it ends (the toolkit caches things there).
function (velto_add_display_test target)
    cmake_parse_arguments (ARG "" "TIMEOUT" "" ${ARGN})
    if (NOT ARG_TIMEOUT)
        set (ARG_TIMEOUT 600)
    endif()
    find_program (VELTO_XVFB_RUN xvfb-run REQUIRED)
    add_test (NAME ${target}
              COMMAND ${CMAKE_COMMAND} "-DFOLDER=${VELTO_TEST_TMP}/${target}" -P "${PROJECT_SOURCE_DIR}/tests/helpers/RunIsolated.cmake"
                      -- "${VELTO_XVFB_RUN}" -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:${target}>)
    set_tests_properties (${target} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    velto_apply_test_defaults()
endfunction()
