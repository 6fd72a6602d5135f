# cmake -D DIGITS=<file> [-D STAMP=<file>] -P VerifyDigits.cmake
#
# Proves that DIGITS holds exactly the first PI_DIGIT_COUNT digits of pi after
# the decimal point (PiDigitsExpected.cmake), then touches STAMP. A good file
# costs its size and its SHA-256 (under a second for 100 MB). Only a file that
# fails those gets the detailed checks, which name what is wrong, each with
# the expected value and the actual one: the first 50 and last 20 digits,
# every byte a digit, how often each digit occurs (10 to 15 s more).

include("${CMAKE_CURRENT_LIST_DIR}/PiDigitsExpected.cmake")
set(expected_head "14159265358979323846264338327950288419716939937510")
set(expected_tail "14970581120187751592")
# How often each digit 0..9 occurs in the whole text.
set(expected_counts 9999922 10002475 10001092 9998442 10003863 9993478 9999417 9999610
                    10002180 9999521)

function(fail check expected actual)
  message(FATAL_ERROR "${DIGITS}: ${check} check failed\n  expected: ${expected}\n  actual:   ${actual}")
endfunction()

if(NOT EXISTS "${DIGITS}")
  fail("existence" "a file" "no such file")
endif()

file(SIZE "${DIGITS}" size)
if(NOT size EQUAL PI_DIGIT_COUNT)
  fail("size" "${PI_DIGIT_COUNT} bytes" "${size} bytes")
endif()
file(SHA256 "${DIGITS}" sha256)
if(sha256 STREQUAL PI_DIGITS_SHA256)
  message(STATUS "${DIGITS}: ${PI_DIGIT_COUNT} digits of pi, verified")
  if(DEFINED STAMP)
    file(TOUCH "${STAMP}")
  endif()
  return()
endif()

# The right size but other bytes: find the first check that tells which.
file(READ "${DIGITS}" head LIMIT 50)
if(NOT head STREQUAL expected_head)
  fail("first 50 digits" "${expected_head}" "${head}")
endif()

math(EXPR tail_offset "${PI_DIGIT_COUNT} - 20")
file(READ "${DIGITS}" tail OFFSET ${tail_offset})
if(NOT tail STREQUAL expected_tail)
  fail("last 20 digits" "${expected_tail}" "${tail}")
endif()

# Counting by removal: the length each digit's removal takes off is its count, and
# whatever is left after removing all ten is a byte outside 0x30..0x39.
file(READ "${DIGITS}" text)
string(LENGTH "${text}" length)
if(NOT length EQUAL PI_DIGIT_COUNT)
  # CMake strings stop at a NUL byte, so a short read means one is there.
  fail("every byte a digit" "${PI_DIGIT_COUNT} readable bytes" "a NUL byte after ${length} bytes")
endif()
foreach(digit RANGE 9)
  list(GET expected_counts ${digit} expected_count)
  string(REPLACE "${digit}" "" text "${text}")
  string(LENGTH "${text}" remaining)
  math(EXPR count "${length} - ${remaining}")
  if(NOT count EQUAL expected_count)
    fail("count of digit ${digit}" "${expected_count}" "${count}")
  endif()
  set(length ${remaining})
endforeach()
if(NOT length EQUAL 0)
  string(SUBSTRING "${text}" 0 20 sample)
  fail("every byte a digit" "0 other bytes" "${length} other bytes, first ones \"${sample}\"")
endif()

# Digits that pass every detailed check yet differ: only the hash tells.
fail("SHA-256" "${PI_DIGITS_SHA256}" "${sha256}")
