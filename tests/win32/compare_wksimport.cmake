# compare_wksimport.cmake - wksimport.exe under wine against the Linux
# build's wksimport over one worksheet, in every case below: standard
# output, standard error and exit status must be the same bytes. Without
# the Linux build the test is skipped (it says SKIPPED), never passed.
#   cmake -DEMULATOR=... -DPROGRAM=wksimport.exe -DREFERENCE=LINUX_BUILD
#         -DSHEET=FILE|bench -DTYPED=ON|OFF -DWORK_DIR=... -P compare_wksimport.cmake
# SHEET "bench" is the benchmark worksheet, written by the Linux build's
# make_bench_sheet.
cmake_minimum_required(VERSION 3.25)

set(refProgram ${REFERENCE}/wksimport)
if(NOT EXISTS ${refProgram})
  message("SKIPPED: no Linux build with wksimport at ${REFERENCE} (set QZNV_REFERENCE_BUILD)")
  return()
endif()
file(MAKE_DIRECTORY ${WORK_DIR})
if(SHEET STREQUAL "bench")
  if(NOT EXISTS ${REFERENCE}/bench/make_bench_sheet)
    message("SKIPPED: no make_bench_sheet in ${REFERENCE}/bench")
    return()
  endif()
  set(SHEET ${WORK_DIR}/bench.wk1)
  execute_process(COMMAND ${REFERENCE}/bench/make_bench_sheet ${SHEET} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "make_bench_sheet failed (${rc})")
  endif()
endif()

# One case a line: the options before the worksheet, ','-separated (a ';'
# would split the case into list elements).
set(cases
  ""
  "--format,tsv"
  "--format,json"
  "--format,jsonl"
  "--fields"
  "--info"
  "--info,--format,json"
  "--range,all"
  "--range,all,--format,tsv"
  "--range,all,--format,json,--numbers,exact,--dates,iso"
  "--range,all,--format,jsonl,--header,none,--codepage,850"
  "--range,all,--raw,--format,jsonl")
if(TYPED)
  list(APPEND cases
    "--type,Date=date-mdy,--type,Time=time,--type,Days=weekdays,--type,Remind=yesno"
    "--format,json,--type,Date=datetime,--type,Time=minute,--type,Week=ordinal,--type,Category=letter"
    "--format,tsv,--records,3-7,--type,0=date-serial,--type,Follow-up=date-dmy")
endif()

set(failures "")
set(compared 0)
foreach(case IN LISTS cases)
  string(REPLACE "," ";" args "${case}")
  string(REPLACE "," " " shown "${case}")
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${args} ${SHEET}
                  OUTPUT_VARIABLE wOut ERROR_VARIABLE wErr RESULT_VARIABLE wRc)
  # CSV and TSV lines end CR LF on Windows, LF on Linux: the Linux build is
  # asked for CR LF where the case writes them.
  set(refArgs ${args})
  if(NOT case MATCHES "json|--info")
    list(APPEND refArgs --eol crlf)
  endif()
  execute_process(COMMAND ${refProgram} ${refArgs} ${SHEET}
                  OUTPUT_VARIABLE lOut ERROR_VARIABLE lErr RESULT_VARIABLE lRc)
  # wine-run.sh refuses what it cannot run with 126 or 127; a run without
  # any output at all is no run either.
  if(wRc EQUAL 126 OR wRc EQUAL 127 OR (wOut STREQUAL "" AND wErr STREQUAL ""))
    string(APPEND failures "  [${shown}] wksimport.exe did not run (${wRc}): ${wErr}\n")
    continue()
  endif()
  if(NOT wRc STREQUAL lRc)
    string(APPEND failures "  [${shown}] exit status ${wRc}, on Linux ${lRc}\n")
  endif()
  if(NOT wOut STREQUAL lOut)
    string(MD5 id "${case}")
    file(WRITE ${WORK_DIR}/${id}.windows.out "${wOut}")
    file(WRITE ${WORK_DIR}/${id}.linux.out "${lOut}")
    string(APPEND failures "  [${shown}] standard output differs: ${WORK_DIR}/${id}.*.out\n")
  endif()
  if(NOT wErr STREQUAL lErr)
    string(APPEND failures "  [${shown}] standard error differs:\n    Windows: ${wErr}\n    Linux:   ${lErr}\n")
  endif()
  math(EXPR compared "${compared} + 1")
endforeach()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${SHEET}:\n${failures}")
endif()
message(STATUS "${SHEET}: ${compared} runs, the same output, messages and exit status")
