# cmake -D DEBOOTSTRAP=<debootstrap> -D CHROOT=<chroot> -D ROOT=<absolute dir>
#       -D DRIVER=<pi-e2e> -D EXE=<program> -P bullseye.cmake
#
# Runs every end-to-end case, all at once, against the program inside a Debian 11
# (bullseye, glibc 2.31) minbase root, older than the system that built it: a
# program that needs anything of the build machine but its kernel fails there,
# and so does one that reads its digits from a file. The root is made by
# debootstrap from its default mirror (under a minute, 215 MB) and kept at ROOT
# for later runs. Where no root can be made (not root, no debootstrap, no
# network), the test says SKIPPED and is skipped.

if(NOT DEBOOTSTRAP OR NOT CHROOT)
  message("SKIPPED: needs debootstrap and chroot (Debian packages debootstrap and coreutils)")
  return()
endif()
execute_process(COMMAND "${CHROOT}" / true RESULT_VARIABLE allowed OUTPUT_QUIET ERROR_QUIET)
if(NOT allowed STREQUAL "0")
  message("SKIPPED: chroot is not permitted here: it needs root")
  return()
endif()

# Removes what an interrupted debootstrap left at `dir`. It may have left the
# host's /proc and /sys mounted inside; those are unmounted first, and the
# removal never crosses into another file system, so it cannot reach the host's.
function(remove_partial_root dir)
  if(NOT EXISTS "${dir}")
    return()
  endif()
  file(REAL_PATH "${dir}" real)
  foreach(pass unmount check)
    file(STRINGS /proc/self/mounts mounts)
    set(inside "")
    foreach(mount IN LISTS mounts)
      if(mount MATCHES "^[^ ]+ ([^ ]+) ")
        set(point "${CMAKE_MATCH_1}")
        string(FIND "${point}" "${real}/" at)
        if(at EQUAL 0)
          list(APPEND inside "${point}")
        endif()
      endif()
    endforeach()
    if(pass STREQUAL "check" AND inside)
      message(FATAL_ERROR "cannot unmount ${inside}: unmount it and remove ${dir} by hand")
    endif()
    # Deepest first: a mount inside another comes later in the list.
    list(REVERSE inside)
    foreach(mount IN LISTS inside)
      execute_process(COMMAND umount "${mount}")
    endforeach()
  endforeach()
  execute_process(COMMAND rm -rf --one-file-system "${dir}" RESULT_VARIABLE removed)
  if(NOT removed STREQUAL "0")
    message(FATAL_ERROR "cannot remove ${dir}: ${removed}")
  endif()
endfunction()

# debootstrap works in a folder of its own that becomes ROOT only once complete,
# so an interrupted run leaves nothing that passes for a root, and the next run
# starts that folder afresh.
if(NOT EXISTS "${ROOT}")
  set(partial "${ROOT}.partial")
  remove_partial_root("${partial}")
  message(STATUS "making a Debian 11 root in ${ROOT} with debootstrap")
  execute_process(
    COMMAND "${DEBOOTSTRAP}" --variant=minbase bullseye "${partial}"
    OUTPUT_VARIABLE log
    ERROR_VARIABLE log
    RESULT_VARIABLE result)
  if(NOT result STREQUAL "0")
    remove_partial_root("${partial}")
    if(log MATCHES "E: (Failed getting release file|Couldn't download)[^\n]*")
      message("SKIPPED: debootstrap cannot reach the archive: ${CMAKE_MATCH_0}")
      return()
    endif()
    message(FATAL_ERROR "debootstrap failed (${result}):\n${log}")
  endif()
  file(RENAME "${partial}" "${ROOT}")
endif()

file(STRINGS "${ROOT}/etc/debian_version" version LIMIT_COUNT 1)
if(NOT version MATCHES "^11\\.")
  message(FATAL_ERROR "${ROOT} holds Debian ${version}, not 11: remove it to have it made again")
endif()
execute_process(COMMAND "${CHROOT}" "${ROOT}" ldd --version OUTPUT_VARIABLE glibc ERROR_QUIET)
string(REGEX MATCH "^[^\n]*" glibc "${glibc}")
message(STATUS "Debian ${version} in ${ROOT}: ${glibc}")

file(COPY_FILE "${EXE}" "${ROOT}/pi-birthday")
execute_process(COMMAND "${DRIVER}" -- "${CHROOT}" "${ROOT}" /pi-birthday RESULT_VARIABLE result)
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "in the Debian 11 root: ${result}")
endif()
