# The Windows tests that are no GoogleTest program: C hosts of QZNV-WKS.DLL.
# (The export table and the module definition are checked in
# cmake/windows.cmake, on the build machine, for both targets.)

# A C host that includes <windows.h> and qznv-wks.h, in both orders, uses
# kernel32's GlobalAlloc ... beside the library's QzGlobalLock ..., and links
# the DLL through its import library. Warnings are errors: a clash of the two
# headers fails the build.
add_executable(qznv-headers-host win32/headers_host.c win32/headers_host_other.c)
target_include_directories(qznv-headers-host PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_compile_options(qznv-headers-host PRIVATE -Werror -pedantic)
target_link_libraries(qznv-headers-host PRIVATE qznv-wks)
set_target_properties(qznv-headers-host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
add_test(NAME win32.headers-host
         COMMAND ${CMAKE_COMMAND} -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}
                 -DPROGRAM=$<TARGET_FILE:qznv-headers-host>
                 -DARGS=${PROJECT_SOURCE_DIR}/examples/appointments.wk1
                 "-DLAST_LINE=headers-host: 12 records"
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/win32/run_host.cmake)

# The dump host over QZNV-WKS.DLL, by ordinal, against the Linux build's:
# the example and every worksheet of the corpus.
set(QZNV_REFERENCE_BUILD ${PROJECT_SOURCE_DIR}/build CACHE PATH
    "A Linux build folder of the same sources, for the byte-for-byte comparisons")
get_filename_component(QZNV_CORPUS_DIR ${PROJECT_SOURCE_DIR}/../shared/corpus ABSOLUTE)
set(QZNV_CORPUS_SHEETS "")
if(IS_DIRECTORY ${QZNV_CORPUS_DIR})
  file(GLOB_RECURSE QZNV_CORPUS_SHEETS ${QZNV_CORPUS_DIR}/*)
endif()
list(FILTER QZNV_CORPUS_SHEETS INCLUDE REGEX "\\.([wW][kK][sS1-3]|[wW][qQ]1)$")
list(SORT QZNV_CORPUS_SHEETS)
if(NOT QZNV_CORPUS_SHEETS)
  message(STATUS "no corpus at ${QZNV_CORPUS_DIR}: the DLL is compared over the example only")
endif()
foreach(sheet ${PROJECT_SOURCE_DIR}/examples/appointments.wk1 ${QZNV_CORPUS_SHEETS})
  file(RELATIVE_PATH name ${QZNV_CORPUS_DIR} ${sheet})
  if(name MATCHES "^\\.\\.")
    get_filename_component(name ${sheet} NAME)
  endif()
  add_test(NAME win32.same-as-linux.${name}
           COMMAND ${CMAKE_COMMAND} -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}
                   -DHOST=$<TARGET_FILE:qznv-dump-host> -DLIBRARY=$<TARGET_FILE:qznv-wks>
                   -DREFERENCE=${QZNV_REFERENCE_BUILD} -DSHEET=${sheet} -DMODE=all
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/dumps
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/win32/compare_dump.cmake)
  set_tests_properties(win32.same-as-linux.${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
endforeach()

# wksimport.exe against the Linux build's wksimport: the example (also with
# typed fields), every corpus worksheet and the benchmark worksheet, in
# every format.
foreach(sheet ${PROJECT_SOURCE_DIR}/examples/appointments.wk1 ${QZNV_CORPUS_SHEETS} bench)
  if(sheet STREQUAL "bench")
    set(name bench)
  else()
    file(RELATIVE_PATH name ${QZNV_CORPUS_DIR} ${sheet})
    if(name MATCHES "^\\.\\.")
      get_filename_component(name ${sheet} NAME)
    endif()
  endif()
  set(typed OFF)
  if(name STREQUAL "appointments.wk1")
    set(typed ON)
  endif()
  add_test(NAME win32.wksimport-same-as-linux.${name}
           COMMAND ${CMAKE_COMMAND} -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}
                   -DPROGRAM=$<TARGET_FILE:wksimport> -DREFERENCE=${QZNV_REFERENCE_BUILD}
                   -DSHEET=${sheet} -DTYPED=${typed}
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/wksimport-runs/${name}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/win32/compare_wksimport.cmake)
  set_tests_properties(win32.wksimport-same-as-linux.${name} PROPERTIES
                       SKIP_REGULAR_EXPRESSION "SKIPPED:")
endforeach()

# wksimport.exe with Windows paths, -o over a file, NUL and -, onto the
# worksheet, and the worksheet from standard input.
add_test(NAME win32.wksimport-files
         COMMAND ${CMAKE_COMMAND} -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}
                 -DPROGRAM=$<TARGET_FILE:wksimport> -DREFERENCE=${QZNV_REFERENCE_BUILD}
                 -DSHEET=${PROJECT_SOURCE_DIR}/examples/appointments.wk1
                 -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/wksimport-files
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/win32/wksimport_files.cmake)
set_tests_properties(win32.wksimport-files PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
