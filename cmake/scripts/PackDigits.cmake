# cmake -D DIGITS=<file> -D OUTPUT=<file.tar.zst> -D TAR=<GNU tar> -D ZSTD=<zstd>
#       [-D SHIPPED=<file.tar.zst>] -P PackDigits.cmake
#
# Packs DIGITS as pi.txt into OUTPUT the way data/pi.txt.tar.zst was made, and
# says whether the two are the same bytes. Every byte follows from the digits
# and the zstd version: a ustar entry with a fixed time, owner and mode, then
# zstd -19 in its multithreaded mode, whose output is the same for any number
# of threads (zstd 1.5.4: 42,542,017 bytes, 90 s on 15 cores and 150 s on 2;
# the single-threaded mode gives other bytes and takes 4 min). The tar goes
# through a pipe: zstd picks other parameters for a file whose size it knows.

include("${CMAKE_CURRENT_LIST_DIR}/../modules/RequireTools.cmake")
require_tools("Packing the digits" TAR ZSTD)

set(stage "${OUTPUT}.stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")
file(COPY_FILE "${DIGITS}" "${stage}/pi.txt")
execute_process(
  COMMAND "${TAR}" --format=ustar --mtime=@0 --owner=0 --group=0 --numeric-owner --mode=0644
          -C "${stage}" -cf - pi.txt
  COMMAND "${ZSTD}" -19 -T0 -q -c
  OUTPUT_FILE "${OUTPUT}.part"
  RESULTS_VARIABLE results)
file(REMOVE_RECURSE "${stage}")
if(NOT results STREQUAL "0;0")
  message(FATAL_ERROR "tar | zstd failed: ${results}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")

file(SIZE "${OUTPUT}" size)
file(SHA256 "${OUTPUT}" sha256)
message(STATUS "${OUTPUT}: ${size} bytes, SHA-256 ${sha256}")
if(EXISTS "${SHIPPED}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${SHIPPED}"
                  RESULT_VARIABLE different)
  if(different)
    message(STATUS "not the bytes of ${SHIPPED} (another zstd version compresses differently; "
                   "its digits are proven by the digits workflow)")
  else()
    message(STATUS "the same bytes as ${SHIPPED}")
  endif()
endif()
