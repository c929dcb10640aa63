# run_host.cmake - runs a program of the Windows build under the emulator
# and passes when it exits 0 and its last line of output is LAST_LINE: a
# program that did not run at all (wine64 on a 32-bit program exits 0 with
# no output) fails.
#   cmake -DEMULATOR=... -DPROGRAM=... -DARGS=a;b -DLAST_LINE=... -P run_host.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGS}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REPLACE "\r\n" "\n" out "${out}")
string(REGEX REPLACE "\n$" "" trimmed "${out}")
string(REGEX REPLACE "^.*\n" "" last "${trimmed}")
if(NOT rc EQUAL 0 OR NOT last STREQUAL LAST_LINE)
  message(FATAL_ERROR "${PROGRAM} ${ARGS}: status ${rc}, last line \"${last}\", wanted \"${LAST_LINE}\"\n"
                      "${out}\n${err}")
endif()
message(STATUS "${out}")
