# cmake -D GENERATOR=<exe> -D OUTPUT=<file> -D "ARGS=<arg>|<arg>..." -D STATUS=<n>
#       [-D "LAUNCHER=<command>|<arg>..."] [-D STDERR=<regex>]
#       [-D REFERENCE=<digit file> -D STAMP=<file>] -P check_generator.cmake
#
# Runs GENERATOR with ARGS (separated by "|", the one character no argument
# here holds), under LAUNCHER if given, and checks its exit status and its
# messages. On success OUTPUT must be exactly the first bytes of REFERENCE, a
# digit file that passed VerifyDigits.cmake, which STAMP proves; on failure
# neither OUTPUT nor the generator's temporary file may be left behind.

string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" launcher "${LAUNCHER}")
file(REMOVE "${OUTPUT}" "${OUTPUT}.tmp")
execute_process(COMMAND ${launcher} "${GENERATOR}" ${args} RESULT_VARIABLE status
                ERROR_VARIABLE errors)

if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}; stderr:\n${errors}")
endif()
if(DEFINED STDERR AND NOT errors MATCHES "${STDERR}")
  message(FATAL_ERROR "stderr does not match \"${STDERR}\":\n${errors}")
endif()

if(NOT STATUS EQUAL 0)
  foreach(left IN ITEMS "${OUTPUT}" "${OUTPUT}.tmp")
    if(EXISTS "${left}")
      message(FATAL_ERROR "the failed run left ${left} behind")
    endif()
  endforeach()
  return()
endif()

if(NOT EXISTS "${STAMP}")
  message(FATAL_ERROR "${REFERENCE} has not been verified: build the pi-digits target first")
endif()
list(FIND args "--digits" digits_at)
if(digits_at EQUAL -1)
  message(FATAL_ERROR "ARGS name no --digits, so no output size can be checked")
endif()
math(EXPR digits_at "${digits_at} + 1")
list(GET args ${digits_at} digits)
if(NOT EXISTS "${OUTPUT}")
  message(FATAL_ERROR "the generator succeeded but wrote no ${OUTPUT}")
endif()
file(SIZE "${OUTPUT}" size)
if(NOT size EQUAL digits)
  message(FATAL_ERROR "output of ${size} bytes, expected ${digits}: ${OUTPUT}")
endif()
file(READ "${REFERENCE}" expected LIMIT ${size})
file(READ "${OUTPUT}" actual)
if(NOT actual STREQUAL expected)
  # Halving finds the first byte that differs, to show where the digits go wrong.
  set(low 0)
  set(high ${size})
  while(high GREATER low)
    math(EXPR middle "(${low} + ${high} + 1) / 2")
    string(SUBSTRING "${actual}" 0 ${middle} actual_head)
    string(SUBSTRING "${expected}" 0 ${middle} expected_head)
    if(actual_head STREQUAL expected_head)
      set(low ${middle})
    else()
      math(EXPR high "${middle} - 1")
    endif()
  endwhile()
  string(SUBSTRING "${actual}" ${low} 20 actual_sample)
  string(SUBSTRING "${expected}" ${low} 20 expected_sample)
  message(FATAL_ERROR "${OUTPUT} (${size} bytes) differs from the verified digits at offset "
                      "${low}\n  expected: ${expected_sample}\n  actual:   ${actual_sample}")
endif()
file(REMOVE "${OUTPUT}")
