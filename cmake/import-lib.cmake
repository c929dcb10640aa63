# import-lib.cmake - the i686 import library of QZNV-WKS.DLL, for hosts
# linked with GNU ld against libQZNV-WKS.dll.a.
#
# On i686 the exports are __stdcall: a host's objects call GETIMPORTSTRING
# as _GETIMPORTSTRING@12, while the DLL exports the undecorated name (the
# link's --kill-at). The import library that ld writes beside the DLL
# names only the undecorated symbols, so a host would not link. This
# script writes one that has both sides: each export of the built DLL
# (read back with objdump -p, so the list cannot drift from the DLL), with
# its ordinal, under the decorated name that the library's objects define,
# importing the undecorated name (dlltool --kill-at).
#   cmake -DDLL=QZNV-WKS.DLL -DOBJDUMP=... -DNM=... -DCORE=libqznv-core.a
#         -DDLLTOOL=... -DDEF_OUT=implib.def -DOUTPUT=libQZNV-WKS.dll.a -P import-lib.cmake
cmake_minimum_required(VERSION 3.25)
foreach(v DLL OBJDUMP NM CORE DLLTOOL DEF_OUT OUTPUT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "import-lib.cmake: ${v} not given")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR dump STREQUAL "")
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed (${rc})")
endif()
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "\n" ";" dumpLines "${dump}")
set(base "")
set(entries "")
set(inNames OFF)
foreach(line IN LISTS dumpLines)
  if(line MATCHES "^Ordinal Base[ \t]+([0-9]+)")
    set(base ${CMAKE_MATCH_1})
  elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(inNames ON)
  elseif(inNames AND line MATCHES "^[ \t]*\\[[ ]*([0-9]+)\\] ([A-Za-z_][A-Za-z0-9_]*)$")
    math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
    list(APPEND entries "${CMAKE_MATCH_2}:${ordinal}")
  elseif(inNames)
    set(inNames OFF)
  endif()
endforeach()
if(base STREQUAL "" OR entries STREQUAL "")
  message(FATAL_ERROR "no export table in ${DLL}")
endif()

execute_process(COMMAND ${NM} -g --defined-only ${CORE} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${CORE}")
endif()

get_filename_component(dllName ${DLL} NAME)
set(text "; Written by cmake/import-lib.cmake from ${dllName}'s export table: do not edit.\n")
string(APPEND text "LIBRARY \"${dllName}\"\nEXPORTS\n")
foreach(entry IN LISTS entries)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 ordinal)
  # __stdcall names carry the size of their arguments; a cdecl one would not.
  if(symbols MATCHES " T _${name}(@[0-9]+)\n")
    set(decorated "${name}${CMAKE_MATCH_1}")
  else()
    set(decorated "${name}")
  endif()
  string(APPEND text "    ${decorated} @${ordinal}\n")
endforeach()
file(WRITE ${DEF_OUT} "${text}")

execute_process(COMMAND ${DLLTOOL} --kill-at -d ${DEF_OUT} -D ${dllName} -l ${OUTPUT}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DLLTOOL} could not write ${OUTPUT}: ${err}")
endif()
