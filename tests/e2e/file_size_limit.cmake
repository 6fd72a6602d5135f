# cmake -D BLOCKS=<n> -D PROGRAM=<program> -D DIGITS=<file> -D WORK=<dir> -P file_size_limit.cmake
#
# Runs PROGRAM with standard output to a file under a file-size limit of BLOCKS
# blocks of 512 bytes (`ulimit -f`). The write that would pass the limit must
# fail like any other, not kill the program with SIGXFSZ: the file holds exactly
# the output's first BLOCKS * 512 bytes, standard error is empty, and the
# program still pauses and ends with status 0.
#   0: the query 20000619, so that not even the prompt fits
#   1: the digit text itself as the query, cut off in the middle of the answer's
#      first write

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(prompt "请输入生日，(格式为20000619)\n")
if(BLOCKS EQUAL 0)
  file(WRITE "${WORK}/in" "20000619\n")
  set(input "${WORK}/in")
  set(expected "")
else()
  set(input "${DIGITS}")
  string(LENGTH "${prompt}" prompt_size)
  math(EXPR digits "${BLOCKS} * 512 - ${prompt_size}")
  file(READ "${DIGITS}" expected LIMIT ${digits})
  string(PREPEND expected "${prompt}")
endif()

string(TIMESTAMP start "%s%f")
execute_process(
  COMMAND sh -c "ulimit -f ${BLOCKS} && exec \"$0\"" "${PROGRAM}"
  INPUT_FILE "${input}"
  OUTPUT_FILE "${WORK}/out"
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
string(TIMESTAMP end "%s%f")
math(EXPR seconds "(${end} - ${start}) / 1000000")

if(NOT result STREQUAL "0" OR NOT errors STREQUAL "")
  message(FATAL_ERROR "exit status ${result} after ${seconds} s; stderr \"${errors}\"")
endif()
# The 15 s pause, give or take the clock's rounding: a run cut short by the
# limit ends in milliseconds.
if(seconds LESS 14)
  message(FATAL_ERROR "ended after ${seconds} s, before its pause was over")
endif()
file(READ "${WORK}/out" out)
file(SIZE "${WORK}/out" size)
file(REMOVE_RECURSE "${WORK}")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "the file holds ${size} bytes that are not the output's first ${BLOCKS} * 512")
endif()
