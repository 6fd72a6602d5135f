# cmake -D DRIVER=<pi-e2e> -D DOC=<HACKING.md> -P documented_cases.cmake
#
# Fails when the table of end-to-end cases in DOC (the one whose header
# begins "| cases |") and the driver's table (`DRIVER --list`) name different
# cases: each name in backticks in a row's first column must be a case, and
# every case must be in some row, so that the document cannot drift from the
# tests.

execute_process(
  COMMAND "${DRIVER}" --list
  OUTPUT_VARIABLE listed
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${DRIVER} --list failed: ${status}")
endif()
string(REGEX MATCHALL "(^|\n)[^ \n]+" cases "${listed}")
list(TRANSFORM cases STRIP)

# One list element a line: the ";" and brackets that CMake's lists split or
# group at are no part of a case's name.
file(READ "${DOC}" text)
string(REGEX REPLACE "[][;]" " " text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(documented "")
set(in_table FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\| cases \\|")
    set(in_table TRUE)
  elseif(in_table AND NOT line MATCHES "^\\|")
    break()
  elseif(in_table AND line MATCHES "^\\|([^|]*)\\|")
    string(REGEX MATCHALL "`[^`]+`" names "${CMAKE_MATCH_1}")
    list(TRANSFORM names REPLACE "`" "")
    list(APPEND documented ${names})
  endif()
endforeach()
if(NOT documented)
  message(FATAL_ERROR "${DOC} has no table of cases (a header beginning \"| cases |\")")
endif()

set(missing ${cases})
list(REMOVE_ITEM missing ${documented})
set(unknown ${documented})
list(REMOVE_ITEM unknown ${cases})
if(missing OR unknown)
  list(JOIN missing ", " missing)
  list(JOIN unknown ", " unknown)
  message(FATAL_ERROR "${DOC}'s table of cases and `pi-e2e --list` differ:\n"
                      "  cases the table lacks: ${missing}\n"
                      "  names in the table that are no case: ${unknown}")
endif()
list(LENGTH cases count)
message(STATUS "${DOC} describes each of the ${count} cases")
