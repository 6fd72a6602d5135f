# tidy-win32: clang-tidy (.clang-tidy) on the Windows-only sources (src/*_win32.cpp),
# which no native tree compiles, parsed as x86-64 Windows code against the
# headers of the mingw-w64 toolchain that the windows preset builds with. Not
# part of `all`; the lint preset builds it. clang 14 finds mingw-w64's C headers
# for --target=x86_64-w64-mingw32 but not Debian's libstdc++ under a "12-posix"
# directory, so the mingw g++ names that one.

find_program(PI_CLANG_TIDY NAMES clang-tidy-14 clang-tidy)
find_program(PI_MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(NOT PI_CLANG_TIDY OR NOT PI_MINGW_CXX)
  # A check that cannot run must fail, not pass.
  add_custom_target(
    tidy-win32
    COMMAND "${CMAKE_COMMAND}" -E echo
            "tidy-win32: needs clang-tidy and x86_64-w64-mingw32-g++-posix (g++-mingw-w64-x86-64-posix)"
    COMMAND "${CMAKE_COMMAND}" -E false
    VERBATIM)
  return()
endif()

execute_process(
  COMMAND "${PI_MINGW_CXX}" -print-file-name=include/c++
  OUTPUT_VARIABLE pi_mingw_cxx_include
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(
  GLOB pi_win32_sources CONFIGURE_DEPENDS
  RELATIVE "${PROJECT_SOURCE_DIR}"
  "${PROJECT_SOURCE_DIR}/src/*_win32.cpp")
add_custom_target(
  tidy-win32
  COMMAND
    "${PI_CLANG_TIDY}" --quiet ${pi_win32_sources} -- --target=x86_64-w64-mingw32 -std=c++20
    -I src -nostdinc++ -isystem "${pi_mingw_cxx_include}" -isystem
    "${pi_mingw_cxx_include}/x86_64-w64-mingw32" -isystem "${pi_mingw_cxx_include}/backward"
  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
  COMMENT "clang-tidy on ${pi_win32_sources} as x86-64 Windows code"
  VERBATIM)
