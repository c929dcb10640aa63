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
include(${CMAKE_CURRENT_LIST_DIR}/pe-table.cmake)
foreach(v DLL OBJDUMP NM CORE DLLTOOL DEF_OUT OUTPUT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "import-lib.cmake: ${v} not given")
  endif()
endforeach()

qznv_read_pe(${OBJDUMP} ${DLL})
if(PE_BASE STREQUAL "" OR PE_EXPORTS STREQUAL "")
  message(FATAL_ERROR "no export table in ${DLL}")
endif()

execute_process(COMMAND ${NM} -g --defined-only ${CORE} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${CORE}")
endif()

get_filename_component(dllName ${DLL} NAME)
set(text "; Written by cmake/import-lib.cmake from ${dllName}'s export table: do not edit.\n")
string(APPEND text "LIBRARY \"${dllName}\"\nEXPORTS\n")
foreach(name IN LISTS PE_EXPORTS)
  set(ordinal ${PE_ORDINAL_${name}})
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
