# cmake -D DIGITS=<file> [-D STAMP=<file>] -P VerifyDigits.cmake
#
# Proves that DIGITS holds exactly the first 100,000,000 digits of pi after the
# decimal point, then touches STAMP. Each failed check stops with a message that
# names the check, the expected value and the actual one.

set(expected_size 100000000)
set(expected_head "14159265358979323846264338327950288419716939937510")
set(expected_tail "14970581120187751592")
set(expected_sha256 "413258dd0311891fe0ea61ff843dfec5d3ce81155f5ac0a0baea41a03b3d18fe")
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
if(NOT size EQUAL expected_size)
  fail("size" "${expected_size} bytes" "${size} bytes")
endif()

file(READ "${DIGITS}" head LIMIT 50)
if(NOT head STREQUAL expected_head)
  fail("first 50 digits" "${expected_head}" "${head}")
endif()

math(EXPR tail_offset "${expected_size} - 20")
file(READ "${DIGITS}" tail OFFSET ${tail_offset})
if(NOT tail STREQUAL expected_tail)
  fail("last 20 digits" "${expected_tail}" "${tail}")
endif()

# Counting by removal: the length each digit's removal takes off is its count, and
# whatever is left after removing all ten is a byte outside 0x30..0x39.
file(READ "${DIGITS}" text)
string(LENGTH "${text}" length)
if(NOT length EQUAL expected_size)
  # CMake strings stop at a NUL byte, so a short read means one is there.
  fail("every byte a digit" "${expected_size} readable bytes" "a NUL byte after ${length} bytes")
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
set(text "")

file(SHA256 "${DIGITS}" sha256)
if(NOT sha256 STREQUAL expected_sha256)
  fail("SHA-256" "${expected_sha256}" "${sha256}")
endif()

message(STATUS "${DIGITS}: 100,000,000 digits of pi, verified")
if(DEFINED STAMP)
  file(TOUCH "${STAMP}")
endif()
