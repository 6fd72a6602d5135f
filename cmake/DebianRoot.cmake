# Debian minbase roots for the tests that run something on another Debian
# release, made by debootstrap from its default mirror. Included by those test
# scripts (cmake -P), which stop with "SKIPPED: <reason>" where no root can be
# made: not root, no debootstrap, no way to the archive.

# debian_root_remove(<dir>)
# Removes a root, or what an interrupted debootstrap left of one. debootstrap
# may have left the host's /proc and /sys mounted inside; those are unmounted
# first, and the removal never crosses into another file system, so it cannot
# reach the host's.
function(debian_root_remove dir)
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

# debian_root_make(<root> <suite> <major version> <skip variable>)
# Makes a minbase root of <suite> at <root> unless one is there, with the
# debootstrap and chroot that DEBOOTSTRAP and CHROOT name, and checks that it
# holds Debian <major version>. Sets <skip variable> to the reason where no root
# can be made, else to "".
function(debian_root_make root suite version skip)
  set(${skip} "" PARENT_SCOPE)
  if(NOT DEBOOTSTRAP OR NOT CHROOT)
    set(${skip} "needs debootstrap and chroot (Debian packages debootstrap and coreutils)"
        PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND "${CHROOT}" / true RESULT_VARIABLE allowed OUTPUT_QUIET ERROR_QUIET)
  if(NOT allowed STREQUAL "0")
    set(${skip} "chroot is not permitted here: it needs root" PARENT_SCOPE)
    return()
  endif()

  # debootstrap works in a folder of its own that becomes the root only once
  # complete, so an interrupted run leaves nothing that passes for a root, and
  # the next run starts that folder afresh.
  if(NOT EXISTS "${root}")
    set(partial "${root}.partial")
    debian_root_remove("${partial}")
    message(STATUS "making a Debian ${version} root in ${root} with debootstrap")
    execute_process(
      COMMAND "${DEBOOTSTRAP}" --variant=minbase ${suite} "${partial}"
      OUTPUT_VARIABLE log
      ERROR_VARIABLE log
      RESULT_VARIABLE result)
    if(NOT result STREQUAL "0")
      debian_root_remove("${partial}")
      if(log MATCHES "E: (Failed getting release file|Couldn't download)[^\n]*")
        set(${skip} "debootstrap cannot reach the archive: ${CMAKE_MATCH_0}" PARENT_SCOPE)
        return()
      endif()
      message(FATAL_ERROR "debootstrap failed (${result}):\n${log}")
    endif()
    file(RENAME "${partial}" "${root}")
  endif()

  file(STRINGS "${root}/etc/debian_version" found LIMIT_COUNT 1)
  if(NOT found MATCHES "^${version}\\.")
    message(FATAL_ERROR "${root} holds Debian ${found}, not ${version}: "
                        "remove it to have it made again")
  endif()
endfunction()
