# cmake -D CASE=<case> -D ARCHIVE=<data/pi.txt.tar.zst> -D DIGITS=<verified pi.txt>
#       -D CMAKE_DIR=<the project's cmake/> -D WORK=<dir> -P damaged_archive.cmake
#
# Damages a copy of the digit archive, or packs a wrong one, and runs on it the
# two steps by which a build obtains its digits (UnpackDigits.cmake, then
# VerifyDigits.cmake). The first step to fail must name the check that caught
# the damage, and no digit file may be left for a build to embed.
#   changed-byte:  one byte in the middle of the compressed data
#   truncated:     the first half of the archive alone
#   other-member:  a well-formed archive that holds digits.txt, not pi.txt
#   short-digits:  a well-formed archive whose pi.txt holds 10 digits
#   changed-digit: a well-formed archive whose pi.txt has one digit changed

include("${CMAKE_DIR}/modules/PiDigitsExpected.cmake")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/pack")
set(damaged "${WORK}/damaged.tar.zst")

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${ARGV}: ${status}")
  endif()
endfunction()
# pack(<name>): packs WORK/pack/<name> as the only member of the damaged archive.
function(pack name)
  run("${CMAKE_COMMAND}" -E chdir "${WORK}/pack" "${CMAKE_COMMAND}" -E tar cf "${damaged}" --zstd
      "${name}")
endfunction()

file(SIZE "${ARCHIVE}" size)
if(CASE STREQUAL "changed-byte")
  file(COPY_FILE "${ARCHIVE}" "${damaged}")
  math(EXPR middle "${size} / 2")
  run(sh -c "printf U | dd of=\"$0\" bs=1 seek=${middle} conv=notrunc status=none" "${damaged}")
  set(expected "unpacking check failed.*checksum")
elseif(CASE STREQUAL "truncated")
  file(COPY_FILE "${ARCHIVE}" "${damaged}")
  math(EXPR half "${size} / 2")
  run(truncate -s ${half} "${damaged}")
  set(expected "unpacking check failed.*[Tt]runcated")
elseif(CASE STREQUAL "other-member")
  file(WRITE "${WORK}/pack/digits.txt" "1415926535")
  pack(digits.txt)
  set(expected "contents check failed expected: one file, pi.txt actual: digits.txt")
elseif(CASE STREQUAL "short-digits")
  file(WRITE "${WORK}/pack/pi.txt" "1415926535")
  pack(pi.txt)
  set(expected "size check failed expected: ${PI_DIGIT_COUNT} bytes actual: 10 bytes")
elseif(CASE STREQUAL "changed-digit")
  # Offset 50,000,000 holds a 5 (pi's 50,000,001st digit); a 0 in its place
  # keeps the head, the tail and the size, so only the digit counts tell.
  file(COPY_FILE "${DIGITS}" "${WORK}/pack/pi.txt")
  run(sh -c "printf 0 | dd of=\"$0\" bs=1 seek=50000000 conv=notrunc status=none"
      "${WORK}/pack/pi.txt")
  pack(pi.txt)
  list(GET PI_DIGIT_COUNTS 0 zeros)
  math(EXPR one_more "${zeros} + 1")
  set(expected "count of digit 0 check failed expected: ${zeros} actual: ${one_more}")
else()
  message(FATAL_ERROR "unknown CASE \"${CASE}\"")
endif()

set(output "${WORK}/pi.txt")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -D "ARCHIVE=${damaged}" -D "OUTPUT=${output}" -P
          "${CMAKE_DIR}/scripts/UnpackDigits.cmake"
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
if(NOT status STREQUAL "0" AND EXISTS "${output}")
  message(FATAL_ERROR "the failed unpacking left ${output} behind")
endif()
if(status STREQUAL "0")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -D "DIGITS=${output}" -D "STAMP=${WORK}/pi.txt.verified" -P
            "${CMAKE_DIR}/scripts/VerifyDigits.cmake"
    RESULT_VARIABLE status
    ERROR_VARIABLE errors)
endif()
if(status STREQUAL "0")
  message(FATAL_ERROR "the damaged archive passed both steps")
endif()
# CMake wraps long messages, so spaces and line breaks match as one space.
string(REGEX REPLACE "[ \n]+" " " flat "${errors}")
if(NOT flat MATCHES "${expected}")
  message(FATAL_ERROR "the failure does not match \"${expected}\":\n${errors}")
endif()
if(EXISTS "${WORK}/pi.txt.verified")
  message(FATAL_ERROR "the damaged archive left a verified stamp")
endif()
message(STATUS "refused as it should be:\n${errors}")
