# windows.cmake - QZNV-WKS.DLL: the file name that hosts load, the module
# definition for GNU ld written from QZNV-WKS.def at build time, and what
# the link must give: exports by name and ordinal with undecorated names
# (i686 exports are __stdcall), and no DLL needed but KERNEL32, USER32 and
# the C runtime (-static, from the toolchain file).
set(QZNV_LINK_DEF ${CMAKE_BINARY_DIR}/QZNV-WKS.ld.def)
add_custom_command(
  OUTPUT ${QZNV_LINK_DEF}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/QZNV-WKS.def -DOUTPUT=${QZNV_LINK_DEF}
          -DDLL=QZNV-WKS.DLL -P ${PROJECT_SOURCE_DIR}/cmake/module-def.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/QZNV-WKS.def ${PROJECT_SOURCE_DIR}/cmake/module-def.cmake
  COMMENT "Module definition for GNU ld from QZNV-WKS.def"
  VERBATIM)
target_sources(qznv-wks PRIVATE ${QZNV_LINK_DEF})
set_target_properties(qznv-wks PROPERTIES
  OUTPUT_NAME QZNV-WKS
  PREFIX ""
  SUFFIX ".DLL"
  IMPORT_PREFIX "lib"
  IMPORT_SUFFIX ".dll.a"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# --kill-at drops the @n of the __stdcall names from the export table;
# the definition names them without it, which --enable-stdcall-fixup binds.
target_link_options(qznv-wks PRIVATE -Wl,--kill-at -Wl,--enable-stdcall-fixup)
target_link_libraries(qznv-wks PRIVATE user32 kernel32)
# i686: the import library that ld writes names the undecorated exports,
# which a host's __stdcall calls (_NAME@n) do not find; it is written again
# with both names (cmake/import-lib.cmake).
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_custom_command(TARGET qznv-wks POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:qznv-wks> -DOBJDUMP=${CMAKE_OBJDUMP}
            -DNM=${CMAKE_NM} -DCORE=$<TARGET_FILE:qznv-core> -DDLLTOOL=${CMAKE_DLLTOOL}
            -DDEF_OUT=${CMAKE_BINARY_DIR}/QZNV-WKS.implib.def
            -DOUTPUT=$<TARGET_LINKER_FILE:qznv-wks>
            -P ${PROJECT_SOURCE_DIR}/cmake/import-lib.cmake
    COMMENT "Import library of QZNV-WKS.DLL with the __stdcall names"
    VERBATIM)
endif()

# Checks on the build machine, without wine, for both targets (also when
# the suite is not built; label "native"): the built export table and
# imports against QZNV-WKS.def (objdump -p), and the module definition's
# generator.
enable_testing()
set(QZNV_DLL_CHECK_ARGS -DDLL=$<TARGET_FILE:qznv-wks> -DOBJDUMP=${CMAKE_OBJDUMP}
                        -DDEF=${PROJECT_SOURCE_DIR}/QZNV-WKS.def)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  list(APPEND QZNV_DLL_CHECK_ARGS -DNM=${CMAKE_NM} -DCORE=$<TARGET_FILE:qznv-core>)
endif()
add_test(NAME dll.export-table
         COMMAND ${CMAKE_COMMAND} ${QZNV_DLL_CHECK_ARGS}
                 -P ${PROJECT_SOURCE_DIR}/tests/win32/check_dll.cmake)
add_test(NAME dll.module-definition
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                 -DWORK_DIR=${CMAKE_BINARY_DIR}/module-def-test
                 -P ${PROJECT_SOURCE_DIR}/tests/win32/check_module_def.cmake)
set_tests_properties(dll.export-table dll.module-definition PROPERTIES LABELS native)
