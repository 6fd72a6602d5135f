# cmake -D COMPUTED=<file> -D SHIPPED=<file> -D STAMP=<file> -P ProveDigits.cmake
#
# The proof of the shipped digits: COMPUTED, the generator's output, must pass
# every check of pi_verify_digits on its own and be byte for byte SHIPPED, the
# file unpacked from data/pi.txt.tar.zst. Then touches STAMP.

include("${CMAKE_CURRENT_LIST_DIR}/../modules/PiDigitsVerify.cmake")
pi_verify_digits("${COMPUTED}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${COMPUTED}" "${SHIPPED}"
                RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "${COMPUTED} differs from ${SHIPPED}, the digits data/pi.txt.tar.zst holds")
endif()
message(STATUS "${COMPUTED}: the same bytes as data/pi.txt.tar.zst")
file(TOUCH "${STAMP}")
