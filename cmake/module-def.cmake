# module-def.cmake - writes the module definition that GNU ld takes for
# QZNV-WKS.DLL from the project's one QZNV-WKS.def, so that the two cannot
# drift apart.
#   cmake -DINPUT=QZNV-WKS.def -DOUTPUT=out.def -DDLL=QZNV-WKS.DLL -P module-def.cmake
#
# Kept: the library name (as the DLL's file name), the description, and each
# export with its ordinal (and NONAME, PRIVATE or DATA where the definition
# says so). Left out, since GNU ld refuses them or they mean nothing to a
# Win32 DLL: EXETYPE, CODE, DATA, HEAPSIZE, STACKSIZE, STUB, SEGMENTS, the
# RESIDENTNAME flag of an export, and the IMPORTS section (the host's error
# report arrives through platformSetHostReport instead of QZUTIL.214).
cmake_minimum_required(VERSION 3.25)
foreach(v INPUT OUTPUT DLL)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "module-def.cmake: ${v} not given")
  endif()
endforeach()

file(STRINGS ${INPUT} lines)
set(sections LIBRARY NAME DESCRIPTION EXETYPE CODE DATA HEAPSIZE STACKSIZE STUB SEGMENTS
             IMPORTS EXPORTS)
set(section "")
set(description "")
set(exports "")
set(count 0)
foreach(line IN LISTS lines)
  string(REGEX REPLACE ";.*$" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX MATCH "^[^ \t]+" first "${line}")
  if(first IN_LIST sections)
    set(section ${first})
    if(first STREQUAL "DESCRIPTION")
      string(REGEX REPLACE "^DESCRIPTION[ \t]+" "" description "${line}")
    endif()
    continue()
  endif()
  if(NOT section STREQUAL "EXPORTS")
    continue()
  endif()
  # NAME [= INTERNAL] [@ORDINAL] [flags]
  if(NOT line MATCHES "^([A-Za-z_][A-Za-z0-9_@?$]*)(.*)$")
    message(FATAL_ERROR "${INPUT}: cannot read the export \"${line}\"")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(rest "${CMAKE_MATCH_2}")
  set(entry "    ${name}")
  if(rest MATCHES "@[ \t]*([0-9]+)")
    string(APPEND entry " @${CMAKE_MATCH_1}")
  endif()
  foreach(flag NONAME PRIVATE DATA)
    if(rest MATCHES "(^|[ \t])${flag}([ \t]|$)")
      string(APPEND entry " ${flag}")
    endif()
  endforeach()
  string(APPEND exports "${entry}\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${INPUT}: no EXPORTS")
endif()

set(text "; Written by cmake/module-def.cmake from QZNV-WKS.def: do not edit.\n")
string(APPEND text "LIBRARY \"${DLL}\"\n")
if(NOT description STREQUAL "")
  string(APPEND text "DESCRIPTION ${description}\n")
endif()
string(APPEND text "EXPORTS\n${exports}")
# Written only when it changes, so that an unchanged definition relinks nothing.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${text}")
