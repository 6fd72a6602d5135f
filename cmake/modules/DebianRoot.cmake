# Debian minbase roots for the tests that run something on another Debian
# release, made by debootstrap from its default mirror. Included by those test
# scripts (cmake -P), which stop with "SKIPPED: <reason>" where no root can be
# made: not root, no debootstrap, no way to the archive. Each function takes
# every tool it runs as an argument.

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

# debian_root_make(<root> <suite> <major version> <skip variable>
#                  DEBOOTSTRAP <debootstrap> CHROOT <chroot>)
# Makes a minbase root of <suite> at <root> with <debootstrap> unless one is
# there, and checks with <chroot> that it can be entered and with its
# debian_version that it holds Debian <major version>. Sets <skip variable> to
# the reason where no root can be made, else to "". An empty or not-found
# <debootstrap> or <chroot> is such a reason.
function(debian_root_make root suite version skip)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "DEBOOTSTRAP;CHROOT" "")
  set(${skip} "" PARENT_SCOPE)
  if(NOT arg_DEBOOTSTRAP OR NOT arg_CHROOT)
    set(${skip} "needs debootstrap and chroot (Debian packages debootstrap and coreutils)"
        PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND "${arg_CHROOT}" / true RESULT_VARIABLE allowed OUTPUT_QUIET ERROR_QUIET)
  if(NOT allowed STREQUAL "0")
    set(${skip} "chroot is not permitted here: it needs root" PARENT_SCOPE)
    return()
  endif()

  # debootstrap works in a folder of its own that becomes the root only once
  # complete, so an interrupted run leaves nothing that passes for a root, and
  # the next run starts that folder afresh. Runs side by side that need the
  # same root wait for one another here, so the root is made once.
  get_filename_component(parent "${root}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(LOCK "${root}.lock" GUARD FUNCTION TIMEOUT 1800)
  if(NOT EXISTS "${root}")
    set(partial "${root}.partial")
    debian_root_remove("${partial}")
    message(STATUS "making a Debian ${version} root in ${root} with debootstrap")
    execute_process(
      COMMAND "${arg_DEBOOTSTRAP}" --variant=minbase ${suite} "${partial}"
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
