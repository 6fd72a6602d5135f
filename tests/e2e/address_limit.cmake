# cmake -D CASE=<whole|beyond|endless> -D PROGRAM=<program> -D DIGITS=<file> -D WORK=<dir> -P address_limit.cmake
#
# Runs PROGRAM on a token as long as the digit text or longer, under an address
# space of 190,000 KiB: the 100 MB image and about 85 MiB more, far less than a
# second copy of the token would need. The answer must be exact, standard error
# empty and the exit status 0, after the pause.
#   whole:   the digit text itself, found at 0 and written back whole
#   beyond:  the digit text and one digit more, which occurs nowhere
#   endless: NUL bytes without end, which the program must stop reading

set(limit "ulimit -v 190000")
if(CASE STREQUAL "whole")
  set(input "cat \"$1\"")
elseif(CASE STREQUAL "beyond")
  set(input "cat \"$1\" && printf 1")
elseif(CASE STREQUAL "endless")
  set(input "cat /dev/zero")
else()
  message(FATAL_ERROR "unknown CASE \"${CASE}\"")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# The writer of an endless input ends with SIGPIPE once the program is gone;
# only the program's own status counts, so it is the one the shell reports.
execute_process(
  COMMAND sh -c "${limit} && { ${input}; } 2>/dev/null | \"$0\"" "${PROGRAM}" "${DIGITS}"
  OUTPUT_FILE "${WORK}/out"
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "exit status ${result}; stderr: ${errors}")
endif()
if(NOT errors STREQUAL "")
  message(FATAL_ERROR "stderr: ${errors}")
endif()

set(prompt "请输入生日，(格式为20000619)\n")
if(CASE STREQUAL "whole")
  file(WRITE "${WORK}/prompt" "${prompt}")
  file(WRITE "${WORK}/answer" " 存在\n位置 0\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E cat "${WORK}/prompt" "${DIGITS}" "${WORK}/answer"
                  OUTPUT_FILE "${WORK}/expected")
else()
  file(WRITE "${WORK}/expected" "${prompt}不存在\n")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/out" "${WORK}/expected"
                RESULT_VARIABLE different)
file(SIZE "${WORK}/out" size)
file(REMOVE_RECURSE "${WORK}")
if(NOT different STREQUAL "0")
  message(FATAL_ERROR "the output (${size} bytes) is not the expected answer")
endif()
