# Read by CTest (a TEST_INCLUDE_FILES entry that pi_add_e2e_tests writes), with
# PREFIX, DRIVER, DIGITS, COMMAND, FEATURES, NEEDS, ONLY and PROPERTIES set:
# registers PREFIX.<case> for each case `DRIVER --list` names (or, where ONLY
# is set, that ONLY names), running `DRIVER --digits DIGITS --case <case> --
# COMMAND`. So the tests follow the driver's own table: a case added to it is a
# test at the next ctest run, with no CMake change. A case needs what --list
# says and what NEEDS adds for the whole run; one with a need that FEATURES
# lacks is registered disabled, labelled needs:<feature> for each such need,
# so that ctest lists it as not run (ctest -N -V shows the labels, and a run's
# label summary counts them); and since ctest prints what this script says
# when it reads the tests, each such need is named with its cases in every
# ctest's output, -N too.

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
set(listed "")
set(lacked "")
foreach(line IN LISTS cases)
  string(REPLACE " " ";" needs "${line}")
  list(POP_FRONT needs case)
  list(APPEND listed ${case})
  list(FIND ONLY "${case}" at)
  if(ONLY AND at EQUAL -1)
    continue()
  endif()
  add_test(${PREFIX}.${case} "${DRIVER}" --digits "${DIGITS}" --case ${case} -- ${COMMAND})
  set_tests_properties(${PREFIX}.${case} PROPERTIES ${PROPERTIES})
  set(missing ${NEEDS} ${needs})
  list(REMOVE_ITEM missing ${FEATURES})
  if(missing)
    foreach(need IN LISTS missing)
      list(APPEND lacked ${need})
      list(APPEND lacking_${need} ${case})
    endforeach()
    list(TRANSFORM missing PREPEND "needs:")
    set_tests_properties(${PREFIX}.${case} PROPERTIES DISABLED TRUE LABELS "${missing}")
  endif()
endforeach()
list(REMOVE_DUPLICATES lacked)
foreach(need IN LISTS lacked)
  list(JOIN lacking_${need} " " names)
  message("${PREFIX}.<case> not run, the tree lacks ${need}: ${names}")
  # The next table (another PREFIX) is read in the same scope.
  unset(lacking_${need})
endforeach()
# A name in ONLY that the table lacks would leave its code path untested
# without a word.
foreach(case IN LISTS ONLY)
  list(FIND listed "${case}" at)
  if(at EQUAL -1)
    add_test(${PREFIX}.${case}.NOT_IN_THE_TABLE "${DRIVER}" --case ${case})
  endif()
endforeach()
