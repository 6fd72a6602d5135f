# Produces the verified digit file that src/pi_digits.S embeds.
#
# PI_DIGITS_PATH is the file to embed; PI_DIGITS_STAMP exists only once that file
# has passed every check of VerifyDigits.cmake, so anything that embeds the digits
# depends on the stamp, never on the bare file.

include("${CMAKE_CURRENT_LIST_DIR}/PiDigitsExpected.cmake")

if(PI_DIGITS_FILE)
  get_filename_component(PI_DIGITS_PATH "${PI_DIGITS_FILE}" ABSOLUTE)
  if(NOT EXISTS "${PI_DIGITS_PATH}")
    message(FATAL_ERROR "PI_DIGITS_FILE names ${PI_DIGITS_PATH}, which does not exist")
  endif()
else()
  if(CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR "A cross build cannot run the digit generator: set PI_DIGITS_FILE "
                        "to the pi.txt of a native build")
  endif()
  set(PI_DIGITS_PATH "${CMAKE_BINARY_DIR}/pi.txt")
  # The generator writes a temporary file and renames it into place, so an
  # interrupted run never leaves a short pi.txt that would pass for complete.
  add_custom_command(
    OUTPUT "${PI_DIGITS_PATH}"
    COMMAND pi-digits-gen --digits ${PI_DIGIT_COUNT} --output "${PI_DIGITS_PATH}"
    DEPENDS pi-digits-gen
    COMMENT "Computing 100,000,000 digits of pi (15 to 35 s on 15 cores, 90 to 110 s on 2, 3 min on 1; once per tree)"
    USES_TERMINAL VERBATIM)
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
