# check_host_imports.cmake - a host linked against the import library
# finds every function it calls in QZNV-WKS.DLL's export table: each import
# from QZNV-WKS.DLL names an exported function under its undecorated name
# (on i686 the host's objects call _NAME@n; the import library must map
# that to the DLL's NAME). Read back with objdump -p, without running.
#   cmake -DHOST=wksimport.exe -DDLL=QZNV-WKS.DLL -DOBJDUMP=... -P check_host_imports.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/pe-table.cmake)

qznv_read_pe(${OBJDUMP} ${DLL})
set(exported "${PE_EXPORTS}")
qznv_read_pe(${OBJDUMP} ${HOST})
set(imported "${PE_IMPORTS_QZNV-WKS.DLL}")

if(imported STREQUAL "")
  message(FATAL_ERROR "${HOST} imports nothing from QZNV-WKS.DLL")
endif()
set(failures "")
foreach(name IN LISTS imported)
  if(NOT name IN_LIST exported)
    string(APPEND failures "  ${name} is imported from QZNV-WKS.DLL, which does not export it\n")
  endif()
endforeach()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${HOST}:\n${failures}")
endif()
list(LENGTH imported n)
message(STATUS "${HOST}: ${n} imports from QZNV-WKS.DLL, each exported")
