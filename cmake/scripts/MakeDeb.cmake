# cmake -D OUT=<dir> -D EXE=<program> -D VERSION=<version> -D ARCHITECTURE=<Debian's>
#       -D PACKAGING=<the sources' packaging/> -D LICENSE=<file>
#       -D NOTICES=<WriteNotices.cmake's folder> -D SOURCE_DIR=<dir> -D STAGE=<dir>
#       -D DPKG_DEB=<dpkg-deb> -D GZIP=<gzip> [-D GIT=<git>] -P MakeDeb.cmake
#
# Writes OUT/pi-birthday_VERSION_ARCHITECTURE.deb with dpkg-deb alone:
#   /usr/bin/pi-birthday                        EXE
#   /usr/share/man/man1/pi-birthday.1.gz        packaging/pi-birthday.1.in
#   /usr/share/man/zh_CN/man1/pi-birthday.1.gz  packaging/pi-birthday.zh_CN.1.in
#   /usr/share/doc/pi-birthday/copyright        LICENSE and the notices, machine-readable
#   /usr/share/doc/pi-birthday/changelog.gz     packaging/changelog (a native package's)
#   /usr/share/lintian/overrides/pi-birthday    packaging/lintian-overrides
# and the control file from packaging/control.in, its Maintainer the latest
# changelog entry's and Built-Using the source packages the program carries
# parts of. The same bytes from the same files and commit: every entry stamped
# with the commit time (SOURCE_DATE_EPOCH if set), fixed permissions, owner
# root, gzip -n, and dpkg-deb's own fixed order.

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../modules/RequireTools.cmake")
require_tools("Making a .deb" DPKG_DEB GZIP)
include("${CMAKE_CURRENT_LIST_DIR}/../modules/ReleaseEpoch.cmake")
release_epoch(epoch "${SOURCE_DIR}" "${GIT}")
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
string(TIMESTAMP DATE "%Y-%m-%d" UTC)

# The version is the changelog's before it is the package's: its latest entry
# must be this one, and names who made it.
file(STRINGS "${PACKAGING}/changelog" changelog)
list(GET changelog 0 head)
if(NOT head MATCHES "^pi-birthday \\(([^)]+)\\) ")
  message(FATAL_ERROR "${PACKAGING}/changelog does not begin with an entry: \"${head}\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${PACKAGING}/changelog's latest entry is for ${CMAKE_MATCH_1}, not "
                      "${VERSION}: add an entry for ${VERSION}")
endif()
list(FILTER changelog INCLUDE REGEX "^ -- ")
list(GET changelog 0 trailer)
if(NOT trailer MATCHES "^ -- (.+ <[^>]+>)  ")
  message(FATAL_ERROR "${PACKAGING}/changelog's latest entry names no maintainer: ${trailer}")
endif()
set(maintainer "${CMAKE_MATCH_1}")

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE result)
  if(NOT result STREQUAL "0")
    list(JOIN ARGV " " command)
    message(FATAL_ERROR "${command}: ${result}")
  endif()
endfunction()

# gzip(<from> <to>): gzip -9 -n, the compression Debian asks for documentation.
function(gzip from to)
  execute_process(
    COMMAND "${GZIP}" -9 -n -c "${from}"
    OUTPUT_FILE "${to}"
    RESULT_VARIABLE result)
  if(NOT result STREQUAL "0")
    message(FATAL_ERROR "gzip ${from}: ${result}")
  endif()
endfunction()

# formatted(<out> <text>): <text> as the lines of a field of the copyright
# format, each indented by one space and an empty one written " .".
function(formatted out text)
  string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}\n")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  # Twice: the first leaves every other line of a run of empty ones.
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(root "${STAGE}/root")
file(REMOVE_RECURSE "${root}")
set(doc "${root}/usr/share/doc/pi-birthday")
file(MAKE_DIRECTORY "${root}/DEBIAN" "${root}/usr/bin" "${root}/usr/share/man/man1"
     "${root}/usr/share/man/zh_CN/man1" "${doc}" "${root}/usr/share/lintian/overrides")

file(COPY_FILE "${EXE}" "${root}/usr/bin/pi-birthday")
foreach(page "man1/pi-birthday.1=pi-birthday.1.in" "zh_CN/man1/pi-birthday.1=pi-birthday.zh_CN.1.in")
  string(REPLACE "=" ";" page "${page}")
  list(GET page 0 to)
  list(GET page 1 from)
  file(READ "${PACKAGING}/${from}" text)
  string(CONFIGURE "${text}" text @ONLY)
  file(WRITE "${STAGE}/page" "${text}")
  gzip("${STAGE}/page" "${root}/usr/share/man/${to}.gz")
endforeach()
gzip("${PACKAGING}/changelog" "${doc}/changelog.gz")
file(COPY_FILE "${PACKAGING}/lintian-overrides" "${root}/usr/share/lintian/overrides/pi-birthday")

# The copyright file: the program's MIT licence (Expat, as the format names it),
# and in the header's comment the notices of what the executable carries.
file(READ "${LICENSE}" license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "${LICENSE} has no line \"Copyright (c) ...\" before its terms")
endif()
set(holders "${CMAKE_MATCH_1}")
formatted(terms "${CMAKE_MATCH_2}")
file(READ "${NOTICES}/notices.txt" notices)
formatted(notices "${notices}")
file(
  WRITE "${doc}/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: pi-birthday\n"
  "Comment:\n${notices}\n\n"
  "Files: *\n"
  "Copyright: ${holders}\n"
  "License: Expat\n${terms}\n")

# Installed-Size as dpkg-gencontrol counts it: each file's size in KiB, rounded
# up, and 1 KiB for each directory.
set(kib 0)
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${root}" "${root}/usr/*")
list(APPEND entries usr)
list(SORT entries)
set(sums "")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${root}/${entry}")
    math(EXPR kib "${kib} + 1")
    file(CHMOD "${root}/${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(SIZE "${root}/${entry}" size)
    math(EXPR kib "${kib} + (${size} + 1023) / 1024")
    file(MD5 "${root}/${entry}" md5)
    string(APPEND sums "${md5}  ${entry}\n")
    if(entry STREQUAL "usr/bin/pi-birthday")
      file(CHMOD "${root}/${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
           GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
      file(CHMOD "${root}/${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
  endif()
endforeach()
file(WRITE "${root}/DEBIAN/md5sums" "${sums}")

set(INSTALLED_SIZE ${kib})
set(MAINTAINER "${maintainer}")
file(READ "${NOTICES}/built-using" BUILT_USING)
configure_file("${PACKAGING}/control.in" "${root}/DEBIAN/control" @ONLY)
file(CHMOD "${root}/DEBIAN" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD "${root}/DEBIAN/control" "${root}/DEBIAN/md5sums" PERMISSIONS OWNER_READ OWNER_WRITE
     GROUP_READ WORLD_READ)
list(TRANSFORM entries PREPEND "${root}/")
run(touch -h -d "@${epoch}" ${entries} "${root}/DEBIAN" "${root}/DEBIAN/control"
    "${root}/DEBIAN/md5sums" "${root}")

file(MAKE_DIRECTORY "${OUT}")
# Sums of an earlier packing must not outlive its packages.
file(REMOVE "${OUT}/SHA256SUMS")
set(deb "${OUT}/pi-birthday_${VERSION}_${ARCHITECTURE}.deb")
file(REMOVE "${deb}" "${deb}.part")
# xz at level 1: the digits take 47.2 MB at level 1 in 4 s, 44.4 MB at level 6
# in 58 s on 15 threads; Debian 11's dpkg reads no zstd. Its output does not
# depend on the number of threads.
run("${DPKG_DEB}" --root-owner-group -Zxz -z1 --build "${root}" "${deb}.part")
file(RENAME "${deb}.part" "${deb}")
