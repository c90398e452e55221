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

# The label of the current folder's tests: the folder's name ("ctest -L panel-core").
macro (_velto_folder_label variable)
    get_filename_component (${variable} "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
endmacro()

# velto_apply_test_defaults (): gives every test of the current folder made with add_test
# the time limit, the environment, the folder's label and the folder fixture above,
# keeping a limit or variable the test sets itself. Called for a folder at its end by the functions below;
# a folder that adds tests only with add_test calls it itself.
function (velto_apply_test_defaults)
    get_property (scheduled DIRECTORY PROPERTY VELTO_TEST_DEFAULTS_SCHEDULED)
    if (NOT scheduled)
        set_property (DIRECTORY PROPERTY VELTO_TEST_DEFAULTS_SCHEDULED TRUE)
        cmake_language (DEFER CALL _velto_apply_test_defaults_now)
    endif()
endfunction()

function (_velto_apply_test_defaults_now)
    _velto_folder_label (label)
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
        set_property (TEST ${test} APPEND PROPERTY LABELS ${label})
    endforeach()
endfunction()

# velto_add_test_executable (name SOURCES ... LIBRARIES ... [TIMEOUT seconds]
#                            [PRECOMPILED CORE|GUI]): one GoogleTest executable whose cases
# CTest runs one by one, each with the defaults above; PRECOMPILED names the JUCE headers it
# uses (cmake/VeltoPrecompiledHeaders.cmake).
function (velto_add_test_executable name)
    cmake_parse_arguments (ARG "" "TIMEOUT;PRECOMPILED" "SOURCES;LIBRARIES" ${ARGN})
    if (NOT ARG_TIMEOUT)
        set (ARG_TIMEOUT ${VELTO_TEST_TIMEOUT})
    endif()
    add_executable (${name} ${ARG_SOURCES})
    target_link_libraries (${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest velto_warnings)
    target_include_directories (${name} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
    if (ARG_PRECOMPILED)
        velto_precompile_juce (${name} ${ARG_PRECOMPILED})
    endif()
    gtest_discover_tests (${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS
                          PROPERTIES TIMEOUT ${ARG_TIMEOUT} FIXTURES_REQUIRED velto_test_folders)
    # The environment is a list, which the discovery would cut to its first entry: it is
    # set by a script of our own that CTest runs after the discovery, on the tests found,
    # with the folder's label (the discovered names do not carry the executable's).
    _velto_folder_label (label)
    set (script "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
    file (WRITE "${script}"
          "foreach (test IN LISTS ${name}_TESTS)\n"
          "    set_tests_properties (\"\${test}\" PROPERTIES ENVIRONMENT \"${VELTO_TEST_ENVIRONMENT}\" LABELS ${label})\n"
          "endforeach()\n")
    set_property (DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
    velto_apply_test_defaults()
endfunction()


# velto_add_display_test (target [TIMEOUT seconds] [SHARDS count]): runs a whole GoogleTest
# executable as one test under its own Xvfb server, with the defaults above; its runtime,
# state and settings folders are its own and go when it ends (the toolkit caches things
# there). With SHARDS, the cases are dealt out to that many tests (target.0, target.1, ...),
# each with its own server and folders, so they run side by side.
function (velto_add_display_test target)
    cmake_parse_arguments (ARG "" "TIMEOUT;SHARDS" "" ${ARGN})
    if (NOT ARG_TIMEOUT)
        set (ARG_TIMEOUT 600)
    endif()
    find_program (VELTO_XVFB_RUN xvfb-run REQUIRED)
    if (NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
        _velto_add_display_run (${target} ${target} ${ARG_TIMEOUT} "")
    else()
        math (EXPR last "${ARG_SHARDS} - 1")
        foreach (index RANGE ${last})
            _velto_add_display_run (${target}.${index} ${target} ${ARG_TIMEOUT}
                                    "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
        endforeach()
    endif()
    velto_apply_test_defaults()
endfunction()

# Each run looks for a free display from a number of its own, so runs started at the same
# moment do not race for one.
function (_velto_add_display_run name target timeout environment)
    get_property (runs GLOBAL PROPERTY VELTO_DISPLAY_RUNS)
    if (NOT runs)
        set (runs 0)
    endif()
    math (EXPR display "100 + 10 * ${runs}")
    math (EXPR runs "${runs} + 1")
    set_property (GLOBAL PROPERTY VELTO_DISPLAY_RUNS ${runs})
    add_test (NAME ${name}
              COMMAND ${CMAKE_COMMAND} "-DFOLDER=${VELTO_TEST_TMP}/${name}" -P "${PROJECT_SOURCE_DIR}/tests/helpers/RunIsolated.cmake"
                      -- "${VELTO_XVFB_RUN}" -n ${display} -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:${target}>)
    set_tests_properties (${name} PROPERTIES TIMEOUT ${timeout})
    if (environment)
        set_tests_properties (${name} PROPERTIES ENVIRONMENT "${environment}")
    endif()
endfunction()
