# check_module_def.cmake - cmake/module-def.cmake writes GNU ld's module
# definition from whatever QZNV-WKS.def lists: every export keeps its name
# and ordinal (also exports added later, with NONAME where given), and what
# GNU ld refuses is left out.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P check_module_def.cmake
cmake_minimum_required(VERSION 3.25)

set(input [=[
; a comment line
LIBRARY      QZNV-WKS
DESCRIPTION  'Plenmark import from Lotus spreadsheets'
EXETYPE      WINDOWS
CODE         PRELOAD MOVEABLE DISCARDABLE
DATA         PRELOAD MOVEABLE SINGLE
HEAPSIZE     2048

EXPORTS
    ; exit procedure
    WEP                  @1 RESIDENTNAME
    GETIMPORTDATE        @2   ; a trailing comment
    IMPORTCLOSE          @9
    QZEXTENSIONOPEN      @10
    QZEXTENSIONHIDDEN    @11 NONAME

IMPORTS
    QzReportError = QZUTIL.214
]=])

set(expected [=[
; Written by cmake/module-def.cmake from QZNV-WKS.def: do not edit.
LIBRARY "QZNV-WKS.DLL"
DESCRIPTION 'Plenmark import from Lotus spreadsheets'
EXPORTS
    WEP @1
    GETIMPORTDATE @2
    IMPORTCLOSE @9
    QZEXTENSIONOPEN @10
    QZEXTENSIONHIDDEN @11 NONAME
]=])
string(REGEX REPLACE "^\n" "" expected "${expected}")

file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/in.def "${input}")
file(REMOVE ${WORK_DIR}/out.def)
execute_process(COMMAND ${CMAKE_COMMAND} -DINPUT=${WORK_DIR}/in.def -DOUTPUT=${WORK_DIR}/out.def
                        -DDLL=QZNV-WKS.DLL -P ${SOURCE_DIR}/cmake/module-def.cmake
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "module-def.cmake failed: ${err}")
endif()
file(READ ${WORK_DIR}/out.def actual)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "module-def.cmake wrote:\n${actual}\nexpected:\n${expected}")
endif()

# A definition without exports is refused, not turned into an empty DLL.
file(WRITE ${WORK_DIR}/empty.def "LIBRARY QZNV-WKS\nEXPORTS\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DINPUT=${WORK_DIR}/empty.def -DOUTPUT=${WORK_DIR}/empty.out
                        -DDLL=QZNV-WKS.DLL -P ${SOURCE_DIR}/cmake/module-def.cmake
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "module-def.cmake accepted a definition without exports")
endif()
message(STATUS "module-def.cmake: the exports as listed, what GNU ld refuses left out")
