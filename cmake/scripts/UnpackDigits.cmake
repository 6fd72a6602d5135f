# cmake -D ARCHIVE=<file.tar.zst> -D OUTPUT=<file> -P UnpackDigits.cmake
#
# Unpacks the digit file from ARCHIVE, a tar compressed with zstd that holds
# pi.txt and nothing else, to OUTPUT. zstd's frame checksum and the tar
# structure make a changed or truncated archive fail here; whatever still
# unpacks is proven by VerifyDigits.cmake. It unpacks into a folder of its own
# and renames the file into place, so an interrupted run never leaves a short
# OUTPUT that would pass for complete.

function(fail check expected actual)
  message(FATAL_ERROR "${ARCHIVE}: ${check} check failed\n  expected: ${expected}\n  actual:   ${actual}")
endfunction()

set(work "${OUTPUT}.unpacking")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E tar xf "${ARCHIVE}"
  WORKING_DIRECTORY "${work}"
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
# CMake 3.25 reports a truncated archive and a failed checksum on standard
# error but still exits with 0, so its messages count as a failure too.
if(NOT status STREQUAL "0" OR errors MATCHES "error")
  file(REMOVE_RECURSE "${work}")
  string(STRIP "${errors}" errors)
  fail("unpacking" "a complete tar archive compressed with zstd" "${errors}")
endif()

file(GLOB_RECURSE members LIST_DIRECTORIES true RELATIVE "${work}" "${work}/*")
if(NOT members STREQUAL "pi.txt" OR IS_DIRECTORY "${work}/pi.txt")
  file(REMOVE_RECURSE "${work}")
  fail("contents" "one file, pi.txt" "${members}")
endif()
# The archive gives the file its fixed time; the build must see it as newer
# than the archive, or it would unpack it again on every build.
file(TOUCH_NOCREATE "${work}/pi.txt")
file(RENAME "${work}/pi.txt" "${OUTPUT}")
file(REMOVE_RECURSE "${work}")
