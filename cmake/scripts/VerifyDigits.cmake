# cmake -D DIGITS=<file> [-D STAMP=<file>] -P VerifyDigits.cmake
#
# The build's step that proves a digit file (pi_verify_digits,
# PiDigitsVerify.cmake), then touches STAMP, which exists only for a file that
# passed.

include("${CMAKE_CURRENT_LIST_DIR}/../modules/PiDigitsVerify.cmake")
pi_verify_digits("${DIGITS}")
if(DEFINED STAMP)
  file(TOUCH "${STAMP}")
endif()
