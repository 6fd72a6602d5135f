# Read by CTest (a TEST_INCLUDE_FILES entry that pi_add_e2e_tests writes), with
# PREFIX, DRIVER, DIGITS, COMMAND, WITHOUT and PROPERTIES set: registers
# PREFIX.<case> for each case `DRIVER --list` names, running
# `DRIVER --digits DIGITS --case <case> -- COMMAND`, but for a case that needs
# any of WITHOUT. So the tests follow the driver's own table, and a case added
# to it is a test at the next ctest run, with no CMake change.

if(NOT EXISTS "${DRIVER}")
  # Before the driver is built there is nothing to list; the test says so.
  add_test(${PREFIX}.NOT_BUILT "${DRIVER}")
  return()
endif()
execute_process(
  COMMAND "${DRIVER}" --list
  OUTPUT_VARIABLE cases
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${DRIVER} --list failed: ${status}")
endif()
# One line per case: its name, then what it needs of the system.
string(STRIP "${cases}" cases)
string(REPLACE "\n" ";" cases "${cases}")
list(JOIN WITHOUT "|" unmet)
foreach(line IN LISTS cases)
  string(REPLACE " " ";" needs "${line}")
  list(POP_FRONT needs case)
  list(FILTER needs INCLUDE REGEX "^(${unmet})$")
  if(needs)
    continue()
  endif()
  add_test(${PREFIX}.${case} "${DRIVER}" --digits "${DIGITS}" --case ${case} -- ${COMMAND})
  set_tests_properties(${PREFIX}.${case} PROPERTIES ${PROPERTIES})
endforeach()
