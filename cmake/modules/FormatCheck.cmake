# check-format: fails, naming each file and line, when a C++ source or header
# differs from what clang-format makes of it under the repository's .clang-format.
# format-fix: rewrites those files in place. Neither is part of `all`; the lint
# preset builds check-format. New files are picked up at the
# next build (the glob is re-checked), so nothing needs listing here.
#
# clang-format's layout changes between major versions; 14 is the one the
# sources are formatted with.

find_program(PI_CLANG_FORMAT NAMES clang-format-14 clang-format)
if(NOT PI_CLANG_FORMAT)
  # A check that cannot run must fail, not pass.
  foreach(target IN ITEMS check-format format-fix)
    add_custom_target(
      ${target}
      COMMAND "${CMAKE_COMMAND}" -E echo "${target}: clang-format not found"
      COMMAND "${CMAKE_COMMAND}" -E false
      VERBATIM)
  endforeach()
  return()
endif()

file(
  GLOB_RECURSE pi_format_sources CONFIGURE_DEPENDS
  LIST_DIRECTORIES false
  RELATIVE "${PROJECT_SOURCE_DIR}"
  "${PROJECT_SOURCE_DIR}/src/*.cpp" "${PROJECT_SOURCE_DIR}/src/*.h"
  "${PROJECT_SOURCE_DIR}/tools/*.cpp" "${PROJECT_SOURCE_DIR}/tools/*.h"
  "${PROJECT_SOURCE_DIR}/tests/*.cpp" "${PROJECT_SOURCE_DIR}/tests/*.h"
  "${PROJECT_SOURCE_DIR}/fuzz/*.cpp" "${PROJECT_SOURCE_DIR}/fuzz/*.h"
  "${PROJECT_SOURCE_DIR}/bench/*.cpp" "${PROJECT_SOURCE_DIR}/bench/*.h")
list(LENGTH pi_format_sources pi_format_count)
add_custom_target(
  check-format
  COMMAND "${PI_CLANG_FORMAT}" --dry-run -Werror ${pi_format_sources}
  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
  COMMENT "Checking the layout of ${pi_format_count} C++ files with clang-format"
  VERBATIM)
add_custom_target(
  format-fix
  COMMAND "${PI_CLANG_FORMAT}" -i ${pi_format_sources}
  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
  COMMENT "Formatting ${pi_format_count} C++ files with clang-format"
  VERBATIM)
