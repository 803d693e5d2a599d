# Writes the header that names the build: the number given to CMake, else the count of commits
# in the source's history, else the build's UTC date (a source tree without its history).
# Rewrites the header only when the number changed, so that an unchanged build stays built.
#   cmake -DSOURCE_DIR=<tree> -DOUTPUT=<header> [-DGIVEN=<number>] -P BuildNumber.cmake
set(number "${GIVEN}")
if(number STREQUAL "")
    find_program(git_program git)
    if(git_program)
        execute_process(COMMAND "${git_program}" -C "${SOURCE_DIR}" rev-list --count HEAD
            OUTPUT_VARIABLE number OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
            RESULT_VARIABLE failed)
        if(failed OR NOT number MATCHES "^[0-9]+$")
            set(number "")
        endif()
    endif()
endif()
if(number STREQUAL "")
    string(TIMESTAMP number "%Y%m%d" UTC)
endif()
string(REPLACE "\\" "\\\\" number "${number}")
string(REPLACE "\"" "\\\"" number "${number}")
file(WRITE "${OUTPUT}.new" "#pragma once\n#define QUILLMOOR_BUILD_NUMBER \"${number}\"\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${OUTPUT}.new" "${OUTPUT}")
file(REMOVE "${OUTPUT}.new")
