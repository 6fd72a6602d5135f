# pi_verify_digits(<file>)
#
# Stops with an error unless <file> holds exactly the first PI_DIGIT_COUNT
# digits of pi after the decimal point, as PiDigitsExpected.cmake states them.
# A good file costs its size and its SHA-256 (under a second for 100 MB). Only
# a file that fails those gets the detailed checks, which name what is wrong,
# each with the expected value and the actual one: the first 50 and last 20
# digits, every byte a digit, how often each digit occurs (10 to 15 s more).

include("${CMAKE_CURRENT_LIST_DIR}/PiDigitsExpected.cmake")

function(pi_digits_check_failed digits check expected actual)
  message(FATAL_ERROR "${digits}: ${check} check failed\n  expected: ${expected}\n  actual:   ${actual}")
endfunction()

function(pi_verify_digits digits)
  if(NOT EXISTS "${digits}")
    pi_digits_check_failed("${digits}" "existence" "a file" "no such file")
  endif()

  file(SIZE "${digits}" size)
  if(NOT size EQUAL PI_DIGIT_COUNT)
    pi_digits_check_failed("${digits}" "size" "${PI_DIGIT_COUNT} bytes" "${size} bytes")
  endif()
  file(SHA256 "${digits}" sha256)
  if(sha256 STREQUAL PI_DIGITS_SHA256)
    message(STATUS "${digits}: ${PI_DIGIT_COUNT_TEXT} digits of pi, verified")
    return()
  endif()

  # The right size but other bytes: find the first check that tells which.
  string(LENGTH "${PI_DIGITS_HEAD}" head_length)
  file(READ "${digits}" head LIMIT ${head_length})
  if(NOT head STREQUAL PI_DIGITS_HEAD)
    pi_digits_check_failed("${digits}" "first ${head_length} digits" "${PI_DIGITS_HEAD}" "${head}")
  endif()

  string(LENGTH "${PI_DIGITS_TAIL}" tail_length)
  math(EXPR tail_offset "${PI_DIGIT_COUNT} - ${tail_length}")
  file(READ "${digits}" tail OFFSET ${tail_offset})
  if(NOT tail STREQUAL PI_DIGITS_TAIL)
    pi_digits_check_failed("${digits}" "last ${tail_length} digits" "${PI_DIGITS_TAIL}" "${tail}")
  endif()

  # Counting by removal: the length each digit's removal takes off is its
  # count, and whatever is left after removing all ten is a byte outside
  # 0x30..0x39.
  file(READ "${digits}" text)
  string(LENGTH "${text}" length)
  if(NOT length EQUAL PI_DIGIT_COUNT)
    # CMake strings stop at a NUL byte, so a short read means one is there.
    pi_digits_check_failed("${digits}" "every byte a digit" "${PI_DIGIT_COUNT} readable bytes"
         "a NUL byte after ${length} bytes")
  endif()
  foreach(digit RANGE 9)
    list(GET PI_DIGIT_COUNTS ${digit} expected_count)
    string(REPLACE "${digit}" "" text "${text}")
    string(LENGTH "${text}" remaining)
    math(EXPR count "${length} - ${remaining}")
    if(NOT count EQUAL expected_count)
      pi_digits_check_failed("${digits}" "count of digit ${digit}" "${expected_count}" "${count}")
    endif()
    set(length ${remaining})
  endforeach()
  if(NOT length EQUAL 0)
    string(SUBSTRING "${text}" 0 20 sample)
    pi_digits_check_failed("${digits}" "every byte a digit" "0 other bytes" "${length} other bytes, first ones \"${sample}\"")
  endif()

  # Digits that pass every detailed check yet differ: only the hash tells.
  pi_digits_check_failed("${digits}" "SHA-256" "${PI_DIGITS_SHA256}" "${sha256}")
endfunction()
