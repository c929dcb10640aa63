# wksimport_files.cmake - wksimport.exe's Windows parts under wine, run as a
# user runs it: Windows paths (drive letter, backslashes), -o replacing an
# existing file, -o NUL, -o -, -o onto the worksheet itself, and the
# worksheet from standard input. The expected output is the Linux build's
# for the same worksheet; without that build the test is skipped (it says
# SKIPPED), never passed.
#   cmake -DEMULATOR=... -DPROGRAM=wksimport.exe -DREFERENCE=LINUX_BUILD
#         -DSHEET=appointments.wk1 -DWORK_DIR=... -P wksimport_files.cmake
cmake_minimum_required(VERSION 3.25)

set(refProgram ${REFERENCE}/wksimport)
if(NOT EXISTS ${refProgram})
  message("SKIPPED: no Linux build with wksimport at ${REFERENCE} (set QZNV_REFERENCE_BUILD)")
  return()
endif()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY_FILE ${SHEET} ${WORK_DIR}/sheet.wk1)
file(SHA256 ${WORK_DIR}/sheet.wk1 sheetHash)

# The folder as Windows names it: wine's Z: is the root of the file system.
string(REPLACE "/" "\\" winDir "Z:${WORK_DIR}")

# Lines end CR LF on Windows, LF on Linux: the Linux build is asked for CR LF.
execute_process(COMMAND ${refProgram} --eol crlf ${WORK_DIR}/sheet.wk1 OUTPUT_VARIABLE expected
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR expected STREQUAL "")
  message(FATAL_ERROR "the Linux build's wksimport gave ${rc} for ${SHEET}")
endif()

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()
# run(NAME ARGS...): wksimport.exe in WORK_DIR; out/err/rc in NAME_out, ...
# (a function: a macro would read the backslashes of ARGS as escapes)
function(run name)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGN} WORKING_DIRECTORY ${WORK_DIR}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(rc EQUAL 126 OR rc EQUAL 127)
    message(FATAL_ERROR "wksimport.exe did not run (${rc}): ${err}")
  endif()
  set(${name}_out "${out}" PARENT_SCOPE)
  set(${name}_err "${err}" PARENT_SCOPE)
  set(${name}_rc "${rc}" PARENT_SCOPE)
endfunction()
# Nothing but the files named may be left in WORK_DIR (no temporary file).
macro(onlyFiles what)
  file(GLOB left RELATIVE ${WORK_DIR} ${WORK_DIR}/* ${WORK_DIR}/.*)
  list(REMOVE_ITEM left wine-prefix)
  list(SORT left)
  set(want ${ARGN})
  list(SORT want)
  if(NOT left STREQUAL want)
    fail("${what}: the folder holds [${left}], not [${want}]")
  endif()
endmacro()

# -o onto an existing file, both paths in Windows form: replaced whole, no
# temporary file left, nothing on standard output.
file(WRITE ${WORK_DIR}/out.csv "an older and much longer file than the records that replace it\n")
run(replace -o ${winDir}\\out.csv ${winDir}\\sheet.wk1)
file(READ ${WORK_DIR}/out.csv written)
if(NOT replace_rc EQUAL 0)
  fail("-o out.csv: exit status ${replace_rc}: ${replace_err}")
elseif(NOT written STREQUAL expected)
  fail("-o out.csv: the file is not the Linux build's output")
elseif(NOT replace_out STREQUAL "")
  fail("-o out.csv: wrote to standard output too")
endif()
onlyFiles("-o out.csv" out.csv sheet.wk1)

# -o a new file by a relative path with a backslash.
file(MAKE_DIRECTORY ${WORK_DIR}/sub)
run(relative -o sub\\new.csv sheet.wk1)
if(NOT relative_rc EQUAL 0 OR NOT EXISTS ${WORK_DIR}/sub/new.csv)
  fail("-o sub\\new.csv: exit status ${relative_rc}, file made: ${relative_err}")
else()
  file(READ ${WORK_DIR}/sub/new.csv written)
  if(NOT written STREQUAL expected)
    fail("-o sub\\new.csv: the file is not the Linux build's output")
  endif()
endif()
file(REMOVE_RECURSE ${WORK_DIR}/sub)

# -o NUL: the null device, written in place; no file of that name appears.
run(null -o NUL sheet.wk1)
if(NOT null_rc EQUAL 0 OR NOT null_out STREQUAL "")
  fail("-o NUL: exit status ${null_rc}, output \"${null_out}\": ${null_err}")
endif()
onlyFiles("-o NUL" out.csv sheet.wk1)

# -o -: standard output.
run(dash -o - sheet.wk1)
if(NOT dash_rc EQUAL 0 OR NOT dash_out STREQUAL expected)
  fail("-o -: exit status ${dash_rc}, or not the Linux build's output on standard output")
endif()
onlyFiles("-o -" out.csv sheet.wk1)

# -o onto the worksheet itself, by another spelling of its path: refused
# with status 2, the worksheet left as it was.
run(self -o ${winDir}\\SHEET.WK1 sheet.wk1)
file(SHA256 ${WORK_DIR}/sheet.wk1 hashAfter)
if(NOT self_rc EQUAL 2)
  fail("-o onto the worksheet: exit status ${self_rc}, not 2: ${self_err}")
endif()
if(NOT hashAfter STREQUAL sheetHash)
  fail("-o onto the worksheet: the worksheet was changed")
endif()
onlyFiles("-o onto the worksheet" out.csv sheet.wk1)

# The worksheet from standard input.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} - WORKING_DIRECTORY ${WORK_DIR}
                INPUT_FILE ${WORK_DIR}/sheet.wk1
                OUTPUT_VARIABLE stdin_out ERROR_VARIABLE stdin_err RESULT_VARIABLE stdin_rc)
if(NOT stdin_rc EQUAL 0 OR NOT stdin_out STREQUAL expected)
  fail("- (standard input): exit status ${stdin_rc}, or not the Linux build's output: ${stdin_err}")
endif()
onlyFiles("- (standard input)" out.csv sheet.wk1)

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "wksimport.exe:\n${failures}")
endif()
message(STATUS "wksimport.exe: Windows paths, -o over a file, NUL, -, onto the worksheet, standard input")
