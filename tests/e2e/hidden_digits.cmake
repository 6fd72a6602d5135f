# cmake -D UNSHARE=<unshare> -D DIGITS=<file> -D "COMMAND=<command>" -P hidden_digits.cmake
#
# Runs COMMAND with the digit file the program was built from hidden: an empty
# file is bound over it in a mount namespace of this test's own, so nothing on
# the machine could serve the digits but the executable itself. Where the
# machine allows no such namespace, the test says SKIPPED and is skipped.

execute_process(COMMAND "${UNSHARE}" --mount --map-root-user true RESULT_VARIABLE allowed
                OUTPUT_QUIET ERROR_QUIET)
if(NOT allowed STREQUAL "0")
  message("SKIPPED: no mount namespace can be made here")
  return()
endif()

execute_process(
  COMMAND "${UNSHARE}" --mount --map-root-user sh -c
          "mount --bind /dev/null \"$0\" && test ! -s \"$0\" && exec \"$@\"" "${DIGITS}" ${COMMAND}
  RESULT_VARIABLE result)
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "with ${DIGITS} hidden: ${result}")
endif()
