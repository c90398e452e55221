# Test helpers: one GoogleTest executable per folder under tests/, run by CTest.

find_package (GTest REQUIRED)
include (GoogleTest)

# velto_add_test_executable (name SOURCES ... LIBRARIES ...)
function (velto_add_test_executable name)
    cmake_parse_arguments (ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable (${name} ${ARG_SOURCES})
    target_link_libraries (${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest velto_warnings)
    target_include_directories (${name} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
    gtest_discover_tests (${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                          PROPERTIES ENVIRONMENT "VELTO_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp;VELTO_TEST_ARTIFACTS=${CMAKE_BINARY_DIR}/test-artifacts")
endfunction()

# The test main for executables that need JUCE's message manager.
set (VELTO_JUCE_TEST_MAIN "${PROJECT_SOURCE_DIR}/tests/helpers/JuceTestMain.cpp")

# Pictures that tests take of windows and views, kept for review by eye.
set (VELTO_TEST_ARTIFACTS "${CMAKE_BINARY_DIR}/test-artifacts")

# velto_add_display_test (target [TIMEOUT seconds]): runs a whole GoogleTest executable
# as one test under its own Xvfb server.
function (velto_add_display_test target)
    cmake_parse_arguments (ARG "" "TIMEOUT" "" ${ARGN})
    if (NOT ARG_TIMEOUT)
        set (ARG_TIMEOUT 600)
    endif()
    find_program (VELTO_XVFB_RUN xvfb-run REQUIRED)
    add_test (NAME ${target}
              COMMAND "${VELTO_XVFB_RUN}" -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:${target}>)
    set_tests_properties (${target} PROPERTIES
        ENVIRONMENT "VELTO_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp;VELTO_TEST_ARTIFACTS=${VELTO_TEST_ARTIFACTS}"
        TIMEOUT ${ARG_TIMEOUT})
endfunction()
