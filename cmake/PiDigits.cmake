# Provides the verified digit file that src/pi_digits.S embeds.
#
# PI_DIGITS_PATH is the file to embed; PI_DIGITS_STAMP exists only once that file
# has passed every check of VerifyDigits.cmake, so anything that embeds the digits
# depends on the stamp, never on the bare file.
#
# The digits come from data/pi.txt.tar.zst, unpacked with CMake's own archive
# support (0.2 s) into the build tree; or from PI_DIGITS_FILE; or, asked for with
# PI_DIGITS_COMPUTE, from the generator. They are never computed unasked: the
# generator proves the archive in the digits workflow (digits-proof).

include("${CMAKE_CURRENT_LIST_DIR}/PiDigitsExpected.cmake")
set(PI_DIGITS_ARCHIVE "${PROJECT_SOURCE_DIR}/data/pi.txt.tar.zst")

set(pi_computed "${CMAKE_BINARY_DIR}/pi-computed.txt")
set(pi_from_archive OFF)
if(TARGET pi-digits-gen)
  # The generator writes a temporary file and renames it into place, so an
  # interrupted run never leaves a short file that would pass for complete.
  add_custom_command(
    OUTPUT "${pi_computed}"
    COMMAND pi-digits-gen --digits ${PI_DIGIT_COUNT} --output "${pi_computed}"
    DEPENDS pi-digits-gen
    COMMENT "Computing 100,000,000 digits of pi (25 to 35 s on 15 cores, 60 to 110 s on 2, 2 to 3 min on 1)"
    USES_TERMINAL VERBATIM)
endif()

if(PI_DIGITS_FILE)
  get_filename_component(PI_DIGITS_PATH "${PI_DIGITS_FILE}" ABSOLUTE)
  if(NOT EXISTS "${PI_DIGITS_PATH}")
    message(FATAL_ERROR "PI_DIGITS_FILE names ${PI_DIGITS_PATH}, which does not exist: "
                        "run `cmake --workflow --preset app` first, which unpacks build/pi.txt")
  endif()
elseif(PI_DIGITS_COMPUTE)
  set(PI_DIGITS_PATH "${pi_computed}")
else()
  if(NOT EXISTS "${PI_DIGITS_ARCHIVE}")
    message(FATAL_ERROR "${PI_DIGITS_ARCHIVE}, the digits this build embeds, is missing: restore "
                        "it with `git checkout -- data/pi.txt.tar.zst`, or compute the digits "
                        "instead by configuring with -D PI_DIGITS_COMPUTE=ON (needs GMP and FLINT, "
                        "25 s to 3 min)")
  endif()
  set(PI_DIGITS_PATH "${CMAKE_BINARY_DIR}/pi.txt")
  set(pi_from_archive ON)
  add_custom_command(
    OUTPUT "${PI_DIGITS_PATH}"
    COMMAND "${CMAKE_COMMAND}" -D "ARCHIVE=${PI_DIGITS_ARCHIVE}" -D "OUTPUT=${PI_DIGITS_PATH}" -P
            "${CMAKE_CURRENT_LIST_DIR}/UnpackDigits.cmake"
    DEPENDS "${PI_DIGITS_ARCHIVE}" "${CMAKE_CURRENT_LIST_DIR}/UnpackDigits.cmake"
    COMMENT "Unpacking 100,000,000 digits of pi from data/pi.txt.tar.zst"
    VERBATIM)
endif()

set(PI_DIGITS_STAMP "${CMAKE_BINARY_DIR}/pi.txt.verified")
add_custom_command(
  OUTPUT "${PI_DIGITS_STAMP}"
  COMMAND "${CMAKE_COMMAND}" -D "DIGITS=${PI_DIGITS_PATH}" -D "STAMP=${PI_DIGITS_STAMP}" -P
          "${CMAKE_CURRENT_LIST_DIR}/VerifyDigits.cmake"
  DEPENDS "${PI_DIGITS_PATH}" "${CMAKE_CURRENT_LIST_DIR}/VerifyDigits.cmake"
  COMMENT "Verifying ${PI_DIGITS_PATH}"
  VERBATIM)
add_custom_target(pi-digits DEPENDS "${PI_DIGITS_STAMP}")

if(NOT TARGET pi-digits-gen)
  return()
endif()

# The digits workflow's proof: the computed digits pass every check on their own
# and are byte for byte the archive's. A tree that embeds PI_DIGITS_FILE
# neither proves nor verifies the generator's digits, so it packs none.
if(PI_DIGITS_COMPUTE)
  set(pi_packed_after pi-digits)
elseif(pi_from_archive)
  set(pi_proof "${CMAKE_BINARY_DIR}/pi-computed.proven")
  add_custom_command(
    OUTPUT "${pi_proof}"
    COMMAND "${CMAKE_COMMAND}" -D "COMPUTED=${pi_computed}" -D "SHIPPED=${PI_DIGITS_PATH}"
            -D "STAMP=${pi_proof}" -P "${CMAKE_CURRENT_LIST_DIR}/ProveDigits.cmake"
    DEPENDS "${pi_computed}" "${PI_DIGITS_STAMP}" "${CMAKE_CURRENT_LIST_DIR}/ProveDigits.cmake"
            "${CMAKE_CURRENT_LIST_DIR}/VerifyDigits.cmake"
    COMMENT "Comparing the computed digits with data/pi.txt.tar.zst"
    VERBATIM)
  add_custom_target(digits-proof DEPENDS "${pi_proof}")
  set(pi_packed_after digits-proof)
else()
  return()
endif()

# The archive packed again from proven digits (or, where it is missing, from
# digits computed and verified in this tree), as it was first packed.
find_program(PI_TAR tar)
find_program(PI_ZSTD zstd)
add_custom_target(
  digits-archive
  COMMAND "${CMAKE_COMMAND}" -D "DIGITS=${pi_computed}" -D "OUTPUT=${CMAKE_BINARY_DIR}/pi.txt.tar.zst"
          -D "TAR=${PI_TAR}" -D "ZSTD=${PI_ZSTD}" -D "SHIPPED=${PI_DIGITS_ARCHIVE}" -P
          "${CMAKE_CURRENT_LIST_DIR}/PackDigits.cmake"
  COMMENT "Packing the digits into ${CMAKE_BINARY_DIR}/pi.txt.tar.zst (zstd -19: 90 s on 15 cores)"
  USES_TERMINAL VERBATIM)
add_dependencies(digits-archive ${pi_packed_after})
