# cmake -D DEBOOTSTRAP=<debootstrap> -D CHROOT=<chroot> -D ROOT=<absolute dir>
#       -D DRIVER=<pi-e2e> -D DIGITS=<digit file> -D EXE=<program> -P bullseye.cmake
#
# Runs the end-to-end cases, all at once, against the program inside a Debian 11
# (bullseye, glibc 2.31) minbase root, older than the system that built it: a
# program that needs anything of the build machine but its kernel fails there,
# and so does one that reads its digits from a file. The root is made by
# debootstrap from its default mirror (DebianRoot.cmake; under a minute, 215 MB)
# and kept at ROOT for later runs. Where no root can be made (not root, no
# debootstrap, no network), the test says SKIPPED and is skipped.

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/modules/DebianRoot.cmake")
debian_root_make("${ROOT}" bullseye 11 skip DEBOOTSTRAP "${DEBOOTSTRAP}" CHROOT "${CHROOT}")
if(skip)
  message("SKIPPED: ${skip}")
  return()
endif()
file(STRINGS "${ROOT}/etc/debian_version" version LIMIT_COUNT 1)
execute_process(COMMAND "${CHROOT}" "${ROOT}" ldd --version OUTPUT_VARIABLE glibc ERROR_QUIET)
string(REGEX MATCH "^[^\n]*" glibc "${glibc}")
message(STATUS "Debian ${version} in ${ROOT}: ${glibc}")

file(COPY_FILE "${EXE}" "${ROOT}/pi-birthday")
# All but the cases that make the program's own calls fail (syscall-faults):
# strace and an open-file limit would act on chroot, which comes first.
execute_process(COMMAND "${DRIVER}" --list OUTPUT_VARIABLE listed COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" listed "${listed}")
set(cases "")
foreach(line IN LISTS listed)
  if(line AND NOT line MATCHES " syscall-faults( |$)")
    string(REGEX MATCH "^[^ ]+" name "${line}")
    list(APPEND cases --case ${name})
  endif()
endforeach()
execute_process(COMMAND "${DRIVER}" --digits "${DIGITS}" ${cases} -- "${CHROOT}" "${ROOT}"
                        /pi-birthday RESULT_VARIABLE result)
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "in the Debian 11 root: ${result}")
endif()
