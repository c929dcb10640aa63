# Installs the build into a fresh prefix and builds two tiny hosts against
# the installed copy: one through pkg-config, one through the CMake package.
# Each reads the bundled example through the C interface alone.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DC_COMPILER=...
#         -DSANITIZE=ON|OFF -P script_install.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

file(GLOB_RECURSE pc_files ${prefix}/*/qznv-wks.pc)
file(GLOB_RECURSE config_files ${prefix}/*/qznv-wks-config.cmake)
foreach(f include/qznv-wks.h share/doc/qznv-wks/README.md bin/wksimport share/man/man1/wksimport.1
          share/bash-completion/completions/wksimport)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
if(NOT pc_files OR NOT config_files)
  message(FATAL_ERROR "no pkg-config file or CMake package installed")
endif()

set(example ${SOURCE_DIR}/examples/appointments.wk1)
set(expected "9 fields, 12 records; Date Time Subject; record 1: Dentist, Dr. Meyer on 1994-01-03")

# The installed program finds its library without the build tree.
execute_process(COMMAND ${prefix}/bin/wksimport --records 1-1 ${example}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^Date,Time,Subject")
  message(FATAL_ERROR "installed wksimport failed (${rc}): ${out}${err}")
endif()

file(WRITE ${WORK_DIR}/host/host.c [=[
#include <stdio.h>
#include <string.h>
#include <qznv-wks.h>

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  int16_t records = IMPORTOPEN(argv[1], 0, 0);
  uint16_t block = GETIMPORTFIELDS();
  const FIELDLIST *list = (const FIELDLIST *)GlobalLock(block);
  if (list == NULL) return 1;
  int16_t count = list->count;
  char names[64] = "";
  for (int k = 0; k < 3 && k < count; ++k) {
    if (k) strcat(names, " ");
    strncat(names, list->entry[k].name, 19);
  }
  GlobalUnlock(block);
  GlobalFree(block);
  char subject[64];
  HOSTDATE date = {0, 0, 0, 0};
  SETIMPORTRECORD(1);
  GETIMPORTSTRING(2, subject, sizeof subject);
  GETIMPORTDATE(0, &date, FT_DATE_MDY);
  IMPORTCLOSE();
  printf("%d fields, %d records; %s; record 1: %s on %04d-%02d-%02d\n", count, records, names,
         subject, date.year, date.month, date.day);
  return 0;
}
]=])
file(WRITE ${WORK_DIR}/host/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(tiny-host LANGUAGES C)
find_package(qznv-wks 1.0 CONFIG REQUIRED)
add_executable(tiny-host host.c)
target_link_libraries(tiny-host PRIVATE qznv::qznv-wks)
]=])

set(cflags "")
if(SANITIZE)
  set(cflags "-fsanitize=address,undefined")
endif()

function(check_host program how)
  execute_process(COMMAND ${program} ${example} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  string(STRIP "${out}" out)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "the host built with ${how} printed (${rc}):\n${out}\n${err}\n"
                        "expected:\n${expected}")
  endif()
endfunction()

# The CMake package.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/host -B ${WORK_DIR}/host-build
                -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER}
                "-DCMAKE_C_FLAGS=${cflags}" "-DCMAKE_EXE_LINKER_FLAGS=${cflags}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/host-build
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building against the CMake package failed:\n${out}\n${err}")
endif()
check_host(${WORK_DIR}/host-build/tiny-host "the CMake package")

# pkg-config.
find_program(PKG_CONFIG NAMES pkg-config pkgconf)
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config is needed to check the installed qznv-wks.pc")
endif()
list(GET pc_files 0 pc)
get_filename_component(pc_dir ${pc} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs qznv-wks RESULT_VARIABLE rc
                OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${PKG_CONFIG} --variable=libdir qznv-wks
                OUTPUT_VARIABLE libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know qznv-wks")
endif()
separate_arguments(flags UNIX_COMMAND "${flags} ${cflags}")
execute_process(COMMAND ${C_COMPILER} ${WORK_DIR}/host/host.c -o ${WORK_DIR}/host-pc ${flags}
                -Wl,-rpath,${libdir} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building with pkg-config failed:\n${err}")
endif()
check_host(${WORK_DIR}/host-pc "pkg-config")
file(REMOVE_RECURSE ${WORK_DIR})
