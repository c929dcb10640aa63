# check_dll.cmake - QZNV-WKS.DLL as hosts see it, read back from the built
# file with objdump -p: the export table holds exactly the exports of
# QZNV-WKS.def under their ordinals and the host-side functions by name,
# the DLL names itself QZNV-WKS.DLL, and it imports from no DLL but
# KERNEL32, USER32 and the C runtime. On i686 the exports are __stdcall:
# the library's objects define them with the @n of that convention.
#   cmake -DDLL=... -DOBJDUMP=... -DDEF=QZNV-WKS.def [-DNM=... -DCORE=libqznv-core.a] -P check_dll.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/pe-table.cmake)

set(HOST_FUNCTIONS QzGlobalLock QzGlobalUnlock QzGlobalFree QzGlobalSize
                   platformSetMessageSink platformSetHostReport)
set(ALLOWED_IMPORTS KERNEL32.DLL USER32.DLL MSVCRT.DLL)

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()

# The definition's exports, NAME @ORDINAL, from the EXPORTS section on.
file(STRINGS ${DEF} lines)
set(inExports OFF)
set(defNames "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE ";.*$" "" line "${line}")
  string(STRIP "${line}" line)
  if(line MATCHES "^(LIBRARY|NAME|DESCRIPTION|EXETYPE|CODE|DATA|HEAPSIZE|STACKSIZE|STUB|SEGMENTS|IMPORTS)([ \t]|$)")
    set(inExports OFF)
  elseif(line MATCHES "^EXPORTS$")
    set(inExports ON)
  elseif(inExports AND line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)[ \t]+@([0-9]+)")
    list(APPEND defNames ${CMAKE_MATCH_1})
    set(defOrdinal_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  elseif(inExports AND NOT line STREQUAL "")
    fail("${DEF}: an export without an ordinal: ${line}")
  endif()
endforeach()
list(LENGTH defNames defCount)
if(defCount LESS 9)
  fail("${DEF} lists ${defCount} exports with ordinals, fewer than the nine")
endif()

qznv_read_pe(${OBJDUMP} ${DLL})
set(base "${PE_BASE}")
set(dllName "${PE_DLL_NAME}")
set(imports "${PE_IMPORT_DLLS}")
set(exported "${PE_EXPORTS}")
foreach(name IN LISTS exported)
  set(ordinal_${name} ${PE_ORDINAL_${name}})
endforeach()

if(base STREQUAL "")
  fail("no export table in ${DLL}")
endif()
if(NOT dllName STREQUAL "QZNV-WKS.DLL")
  fail("the export table names the DLL \"${dllName}\", not QZNV-WKS.DLL")
endif()

# Every export of the definition, by name, with its ordinal.
foreach(name IN LISTS defNames)
  if(NOT name IN_LIST exported)
    fail("${name} (@${defOrdinal_${name}}) is not exported")
  elseif(NOT ordinal_${name} EQUAL defOrdinal_${name})
    fail("${name} is exported as @${ordinal_${name}}, the definition says @${defOrdinal_${name}}")
  endif()
endforeach()
# The host-side functions by name, on ordinals of their own.
foreach(name IN LISTS HOST_FUNCTIONS)
  if(NOT name IN_LIST exported)
    fail("the host-side function ${name} is not exported")
  else()
    foreach(d IN LISTS defNames)
      if(ordinal_${name} EQUAL defOrdinal_${d})
        fail("${name} takes @${ordinal_${name}}, which is ${d}'s")
      endif()
    endforeach()
  endif()
endforeach()
# Nothing else, and no decorated or C++ name.
foreach(name IN LISTS exported)
  if(NOT name IN_LIST defNames AND NOT name IN_LIST HOST_FUNCTIONS)
    fail("${name} is exported, but neither QZNV-WKS.def nor the host side names it")
  endif()
endforeach()

foreach(name IN LISTS imports)
  if(NOT name IN_LIST ALLOWED_IMPORTS)
    fail("imports from ${name}: link statically (only KERNEL32, USER32 and the C runtime)")
  endif()
endforeach()
foreach(name KERNEL32.DLL USER32.DLL)
  if(NOT name IN_LIST imports)
    fail("does not import from ${name}")
  endif()
endforeach()

# i686: each export of the definition is defined as _NAME@n, __stdcall.
if(DEFINED NM AND DEFINED CORE)
  execute_process(COMMAND ${NM} -g --defined-only ${CORE} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    fail("${NM} could not read ${CORE}")
  endif()
  foreach(name IN LISTS defNames HOST_FUNCTIONS)
    if(NOT symbols MATCHES " T _${name}@[0-9]+\n")
      fail("${name} is not defined as __stdcall (_${name}@n) in ${CORE}")
    endif()
  endforeach()
endif()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${DLL}:\n${failures}")
endif()
list(LENGTH exported n)
message(STATUS "${DLL}: ${n} exports as the definition says; imports ${imports}")
