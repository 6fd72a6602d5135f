# The hardening flags, declared once for every target this project builds for:
# those that Debian's `dpkg-buildflags` gives with hardening=+all and the
# OpenSSF Compiler Options Hardening Guide for C and C++ recommends, as far as
# each target takes them (BUILDING.md, "Hardening", says what each gets and
# why the rest cannot apply).
#
#   pi-hardening      an interface target: the compile options for the
#                     program's own C++ code, and the link options of every
#                     executable that links it. The program's libraries and the
#                     program link it.
#   PI_STATIC_LINK    how PI_STATIC links the program: -static-pie where the
#                     target's C library can start a static position-independent
#                     executable (its rcrt1.o), -static elsewhere.
#   pi_add_hardening_check()  the check that reads what was built
#                     (tests/release/exe_hardening.cmake).
#
# With PI_HARDENING off (the sanitizer, fuzz and lint trees, whose own flags
# would clash: ASan takes no static link, _FORTIFY_SOURCE no -O0) the target is
# empty and the link plain -static.
include_guard(GLOBAL)
include(CheckCXXSourceCompiles)

add_library(pi-hardening INTERFACE)
set(PI_STATIC_LINK -static)

# pi_target_has(<variable> <condition>): whether the preprocessor condition
# holds for the target, asked of the compiler, so that a cross build is judged
# by what its compiler makes whatever its toolchain file names.
function(pi_target_has var condition)
  check_cxx_source_compiles("#include <stdio.h>\n#if !(${condition})\n#error\n#endif\nint main() { return 0; }"
                            ${var})
endfunction()

pi_target_has(PI_TARGET_ELF "defined(__ELF__)")
pi_target_has(PI_TARGET_PE "defined(_WIN32)")
# _FORTIFY_SOURCE=3 checks also what only run time knows the size of
# (__builtin_dynamic_object_size): glibc 2.34 and GCC 12 (clang 9) or newer.
# mingw-w64's headers stop at 2.
pi_target_has(
  PI_TARGET_FORTIFY_3
  "defined(__GLIBC__) && __GLIBC_PREREQ(2, 34) && (defined(__clang__) ? __clang_major__ >= 9 : __GNUC__ >= 12)"
)

# pi_add_hardening_check(<target> EXE <executable target> LIBRARIES <library target>...)
# Target <target> reads the executable and the libraries' archives with the
# target's binutils and fails, naming what is missing, unless they show the
# hardening: tests/release/exe_hardening.cmake has the list. It also
# reads the object of tests/release/hardening_probe.cpp, compiled with
# pi-hardening alone, which shows what the compile flags do. The target's
# property PI_CHECK_COMMAND is the command, for a test to run the same check.
# With PI_HARDENING off there is no such target.
function(pi_add_hardening_check target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXE" "LIBRARIES")
  if(NOT PI_HARDENING)
    return()
  endif()
  set(probe_dir "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../tests/release")
  add_library(pi-hardening-probe OBJECT "${probe_dir}/hardening_probe.cpp")
  target_link_libraries(pi-hardening-probe PRIVATE pi-hardening)
  # The options the compiler was given, kept in the object (ELF only): the
  # probe's own, never linked into anything that ships.
  if(PI_TARGET_ELF)
    target_compile_options(pi-hardening-probe PRIVATE -frecord-gcc-switches)
  endif()
  # One argument for the script: the archives' paths joined by "|".
  set(archives "")
  foreach(library IN LISTS arg_LIBRARIES)
    list(APPEND archives "$<TARGET_FILE:${library}>")
  endforeach()
  list(JOIN archives "|" archives)
  if(PI_TARGET_ELF)
    set(format ELF)
  else()
    set(format PE)
  endif()
  # What the check expects of _FORTIFY_SOURCE follows from what the target
  # supports, not from the level declared above.
  if(PI_TARGET_FORTIFY_3)
    set(expected_fortify 3)
  else()
    set(expected_fortify 2)
  endif()
  if(PI_STATIC)
    set(static ON)
  else()
    set(static OFF)
  endif()
  set(command
      "${CMAKE_COMMAND}" -D "FORMAT=${format}" -D "PROCESSOR=${CMAKE_SYSTEM_PROCESSOR}"
      -D "STATIC=${static}" -D "FORTIFY=${expected_fortify}" -D "READELF=${CMAKE_READELF}"
      -D "OBJDUMP=${CMAKE_OBJDUMP}" -D "NM=${CMAKE_NM}" -D "EXE=$<TARGET_FILE:${arg_EXE}>"
      -D "LIBRARIES=${archives}" -D "PROBE=$<TARGET_OBJECTS:pi-hardening-probe>" -P
      "${probe_dir}/exe_hardening.cmake")
  add_custom_target(
    ${target}
    COMMAND ${command}
    COMMENT "Reading ${arg_EXE} for its hardening"
    VERBATIM)
  add_dependencies(${target} ${arg_EXE} pi-hardening-probe)
  set_target_properties(${target} PROPERTIES PI_CHECK_COMMAND "${command}")

  # A probe that the flags must refuse to compile (tests/release/format_probe.cpp),
  # for a test to build: PI_FORMAT_PROBE_COMMAND.
  add_library(pi-format-probe OBJECT EXCLUDE_FROM_ALL "${probe_dir}/format_probe.cpp")
  target_link_libraries(pi-format-probe PRIVATE pi-hardening)
  set_target_properties(
    ${target} PROPERTIES PI_FORMAT_PROBE_COMMAND
                         "${CMAKE_COMMAND};--build;${CMAKE_BINARY_DIR};--target;pi-format-probe")
endfunction()

if(NOT PI_HARDENING)
  return()
endif()
if(NOT PI_TARGET_ELF AND NOT PI_TARGET_PE)
  message(FATAL_ERROR "PI_HARDENING knows the flags of ELF and Windows targets only: configure "
                      "with -D PI_HARDENING=OFF")
endif()

pi_target_has(PI_TARGET_X86_ELF "defined(__ELF__) && (defined(__x86_64__) || defined(__i386__))")
pi_target_has(PI_TARGET_AARCH64 "defined(__aarch64__)")

# Every target: the stack protector for each function with a local array or a
# local whose address is taken, format strings checked, and _FORTIFY_SOURCE,
# which needs optimisation (glibc warns without it), in the optimised builds.
if(PI_TARGET_FORTIFY_3)
  set(fortify 3)
else()
  set(fortify 2)
endif()
set(compile -fstack-protector-strong -Wformat -Werror=format-security
            "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${fortify}>")
set(link "")

if(PI_TARGET_ELF)
  # Position-independent code, which Debian's compilers make by default and
  # static-pie needs; stack-clash probes for every frame and alloca larger than
  # a page; control-flow marks where the processor has them.
  list(APPEND compile -fPIE -fstack-clash-protection)
  if(PI_TARGET_X86_ELF)
    list(APPEND compile -fcf-protection)
  elseif(PI_TARGET_AARCH64)
    list(APPEND compile -mbranch-protection=standard)
  endif()
  # Relocated data read-only once relocated, every symbol bound at start, and
  # a stack that is not executable whatever an object file asks.
  list(APPEND link LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack)
  # glibc has static-pie where it ships rcrt1.o, its start-up file: Debian 12
  # on x86-64, arm64 and i386, not on armhf, ppc64el, riscv64 or s390x.
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  check_cxx_source_compiles("int main() { return 0; }" PI_TARGET_STATIC_PIE)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(PI_TARGET_STATIC_PIE)
    set(PI_STATIC_LINK -static-pie)
  endif()
else()
  # mingw-w64's stack protector and fortified functions are its libssp, which
  # gcc links when it links with -fstack-protector-strong (statically, as the
  # Windows trees link everything). ASLR with 64-bit entropy and DEP, asked for
  # rather than left to the linker's defaults. No -fstack-clash-protection
  # (mingw-w64's GCC 12 fails on a frame larger than a page, and Windows code
  # probes such frames already) and no -fcf-protection (Windows enforces no
  # IBT): BUILDING.md has the details.
  list(APPEND link -fstack-protector-strong LINKER:--dynamicbase LINKER:--nxcompat
       LINKER:--high-entropy-va)
endif()

target_compile_options(pi-hardening INTERFACE "$<$<COMPILE_LANGUAGE:CXX>:${compile}>")
target_link_options(pi-hardening INTERFACE ${link})
