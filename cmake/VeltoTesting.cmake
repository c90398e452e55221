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
                          PROPERTIES ENVIRONMENT "VELTO_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
endfunction()

# The test main for executables that need JUCE's message manager.
set (VELTO_JUCE_TEST_MAIN "${PROJECT_SOURCE_DIR}/tests/helpers/JuceTestMain.cpp")
