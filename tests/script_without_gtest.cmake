# script_without_gtest.cmake - the project configured as on a machine
# without GoogleTest: the configuration succeeds with one message that the
# tests are off, and the library and wksimport stay in the build.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P script_without_gtest.cmake
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -DQZNV_BENCH=OFF
                        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE ${WORK_DIR})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring without GoogleTest failed (${rc}):\n${err}")
endif()
string(REGEX MATCHALL "tests off: GoogleTest not found" said "${out}")
list(LENGTH said times)
if(NOT times EQUAL 1)
  message(FATAL_ERROR "expected one line that the tests are off, got ${times}:\n${out}")
endif()
if(err MATCHES "CMake Error")
  message(FATAL_ERROR "errors while configuring:\n${err}")
endif()
