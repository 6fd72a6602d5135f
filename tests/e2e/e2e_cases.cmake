# Read by CTest (a TEST_INCLUDE_FILES entry that pi_add_e2e_tests writes), with
# PREFIX, DRIVER, COMMAND and PROPERTIES set: registers PREFIX.<case> for each
# case `DRIVER --list` names, running `DRIVER --case <case> -- COMMAND`. So the
# tests follow the driver's own table, and a case added to it is a test at the
# next ctest run, with no CMake change.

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
string(STRIP "${cases}" cases)
string(REPLACE "\n" ";" cases "${cases}")
foreach(case IN LISTS cases)
  add_test(${PREFIX}.${case} "${DRIVER}" --case ${case} -- ${COMMAND})
  set_tests_properties(${PREFIX}.${case} PROPERTIES ${PROPERTIES})
endforeach()
