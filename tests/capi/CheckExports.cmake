# Compares the dynamic symbols that a library defines with a list of names.
# Usage: cmake -DLIBRARY=<file> -DEXPECTED=<list file> -P CheckExports.cmake
execute_process (COMMAND nm -D --defined-only --demangle "${LIBRARY}"
                 OUTPUT_VARIABLE output RESULT_VARIABLE status)
if (NOT status EQUAL 0)
    message (FATAL_ERROR "nm failed on ${LIBRARY}")
endif()

string (REGEX REPLACE "\n$" "" output "${output}")
string (REPLACE "\n" ";" lines "${output}")
set (actual "")
foreach (line IN LISTS lines)
    # "<address> <type> <name>"; the name itself has no blanks in this library.
    string (REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
    list (APPEND actual "${name}")
endforeach()

file (STRINGS "${EXPECTED}" expected)
list (SORT actual)
list (SORT expected)

if (NOT actual STREQUAL expected)
    set (extra ${actual})
    list (REMOVE_ITEM extra ${expected})
    set (missing ${expected})
    list (REMOVE_ITEM missing ${actual})
    message (FATAL_ERROR "Exported symbols differ.\nUnexpected: ${extra}\nMissing: ${missing}")
endif()

list (LENGTH actual count)
message (STATUS "${count} exported symbols, as listed")
