# compare_dump.cmake - the dump host of this Windows build, run under wine
# over QZNV-WKS.DLL, against the same host of a Linux build over
# libqznv-wks.so: the two dumps of one worksheet must be byte for byte the
# same. Without the Linux build the test is skipped (it says SKIPPED), never
# passed.
#   cmake -DEMULATOR=... -DHOST=dump_host.exe -DLIBRARY=QZNV-WKS.DLL
#         -DREFERENCE=LINUX_BUILD -DSHEET=... -DMODE=all|text -DWORK_DIR=... -P compare_dump.cmake
cmake_minimum_required(VERSION 3.25)

set(refHost ${REFERENCE}/tests/qznv-dump-host)
file(GLOB refLibrary ${REFERENCE}/libqznv-wks.so)
if(NOT EXISTS ${refHost} OR NOT refLibrary)
  message("SKIPPED: no Linux build with tests/qznv-dump-host and libqznv-wks.so at ${REFERENCE}"
          " (set QZNV_REFERENCE_BUILD)")
  return()
endif()
set(args "")
if(MODE STREQUAL "text")
  set(args --text)
endif()

execute_process(COMMAND ${EMULATOR} ${HOST} ${args} ${LIBRARY} ${SHEET}
                OUTPUT_VARIABLE windows ERROR_VARIABLE windowsErr RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the Windows host failed (${rc}): ${windowsErr}")
endif()
# A program that did not run at all can exit 0 with no output (wine64 on a
# 32-bit program): the dump must be whole, down to its last line.
if(NOT windows MATCHES "\nwep 1\n$")
  message(FATAL_ERROR "the Windows host's dump is not whole:\n${windows}\n${windowsErr}")
endif()
execute_process(COMMAND ${refHost} ${args} ${refLibrary} ${SHEET}
                OUTPUT_VARIABLE linux ERROR_VARIABLE linuxErr RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT linux MATCHES "\nwep 1\n$")
  message(FATAL_ERROR "the Linux host failed (${rc}): ${linuxErr}")
endif()

if(NOT windows STREQUAL linux)
  file(MAKE_DIRECTORY ${WORK_DIR})
  get_filename_component(name ${SHEET} NAME)
  file(WRITE ${WORK_DIR}/${name}.windows.txt "${windows}")
  file(WRITE ${WORK_DIR}/${name}.linux.txt "${linux}")
  string(REPLACE "\n" ";" wl "${windows}")
  string(REPLACE "\n" ";" ll "${linux}")
  set(line 0)
  foreach(w IN LISTS wl)
    list(GET ll ${line} l)
    if(NOT w STREQUAL l)
      break()
    endif()
    math(EXPR line "${line} + 1")
  endforeach()
  math(EXPR shown "${line} + 1")
  message(FATAL_ERROR "${SHEET}: the dumps differ from line ${shown}:\n  Windows: ${w}\n  Linux:   ${l}\n"
                      "both kept in ${WORK_DIR}")
endif()
string(LENGTH "${windows}" n)
message(STATUS "${SHEET}: the same ${n} bytes from QZNV-WKS.DLL and libqznv-wks.so")
