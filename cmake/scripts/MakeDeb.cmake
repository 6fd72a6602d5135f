# cmake -D DEB=<dir>/pi-birthday_<version>_<architecture>.deb -D VERSION=<version>
#       -D ARCHITECTURE=<Debian's> -D TREE=<build tree> -D COMPONENTS=<component>;...
#       -D STAGE=<dir> -D CONTROL=<control.in> -D LICENSE=<file>
#       -D NOTICES=<WriteNotices.cmake's folder> -D SOURCE_DIR=<git checkout>
#       -D DPKG_DEB=<dpkg-deb> -D GZIP=<gzip> [-D GIT=<git>] -P MakeDeb.cmake
#
# Writes DEB with dpkg-deb alone. Its files are those that COMPONENTS of TREE
# install (`cmake --install --prefix <root>/usr`, packaging/CMakeLists.txt):
#   /usr/bin/pi-birthday                        the program
#   /usr/share/man/man1/pi-birthday.1.gz        packaging/pi-birthday.1.in
#   /usr/share/man/zh_CN/man1/pi-birthday.1.gz  packaging/pi-birthday.zh_CN.1.in
#   /usr/share/doc/pi-birthday/changelog.gz     packaging/changelog (a native package's)
#   /usr/share/lintian/overrides/pi-birthday    packaging/lintian-overrides
# with the man pages and the changelog compressed here, as Debian asks, and
# beside them what Debian's formats make of the rest:
#   /usr/share/doc/pi-birthday/copyright        LICENSE and the notices, machine-readable
# and the control file from CONTROL, its Maintainer the latest changelog
# entry's and Built-Using the source packages the program carries parts of.
# The same bytes from the same files and commit: every entry stamped with the
# commit time (SOURCE_DATE_EPOCH if set), fixed permissions, owner root,
# gzip -n, and dpkg-deb's own fixed order.

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../modules/RequireTools.cmake")
require_tools("Making a .deb" DPKG_DEB GZIP)
include("${CMAKE_CURRENT_LIST_DIR}/../modules/ReleaseEpoch.cmake")
release_epoch(epoch "${SOURCE_DIR}" "${GIT}")
# dpkg-deb stamps the package's ar members with it.
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE result)
  if(NOT result STREQUAL "0")
    list(JOIN ARGV " " command)
    message(FATAL_ERROR "${command}: ${result}")
  endif()
endfunction()

set(root "${STAGE}/root")
file(REMOVE_RECURSE "${root}")
file(MAKE_DIRECTORY "${root}/DEBIAN")
foreach(component IN LISTS COMPONENTS)
  run("${CMAKE_COMMAND}" --install "${TREE}" --prefix "${root}/usr" --component ${component})
endforeach()
set(doc "${root}/usr/share/doc/pi-birthday")

# The version is the changelog's before it is the package's: its latest entry
# must be this one, and names who made it.
set(changelog_file "${doc}/changelog")
if(NOT EXISTS "${changelog_file}")
  message(FATAL_ERROR "The install of ${COMPONENTS} made no ${changelog_file}")
endif()
file(STRINGS "${changelog_file}" changelog)
list(GET changelog 0 head)
if(NOT head MATCHES "^pi-birthday \\(([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with an entry: \"${head}\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "packaging/changelog's latest entry is for ${CMAKE_MATCH_1}, not "
                      "${VERSION}: add an entry for ${VERSION}")
endif()
list(FILTER changelog INCLUDE REGEX "^ -- ")
list(GET changelog 0 trailer)
if(NOT trailer MATCHES "^ -- (.+ <[^>]+>)  ")
  message(FATAL_ERROR "packaging/changelog's latest entry names no maintainer: ${trailer}")
endif()
set(maintainer "${CMAKE_MATCH_1}")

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

# The man pages and the changelog, compressed in place.
file(GLOB_RECURSE pages "${root}/usr/share/man/*")
foreach(path IN LISTS pages ITEMS "${changelog_file}")
  gzip("${path}" "${path}.gz")
  file(REMOVE "${path}")
endforeach()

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
    if(entry MATCHES "^usr/bin/")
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
configure_file("${CONTROL}" "${root}/DEBIAN/control" @ONLY)
file(CHMOD "${root}/DEBIAN" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD "${root}/DEBIAN/control" "${root}/DEBIAN/md5sums" PERMISSIONS OWNER_READ OWNER_WRITE
     GROUP_READ WORLD_READ)
list(TRANSFORM entries PREPEND "${root}/")
run(touch -h -d "@${epoch}" ${entries} "${root}/DEBIAN" "${root}/DEBIAN/control"
    "${root}/DEBIAN/md5sums" "${root}")

get_filename_component(out "${DEB}" DIRECTORY)
file(MAKE_DIRECTORY "${out}")
# Sums of an earlier packing must not outlive its packages.
file(REMOVE "${out}/SHA256SUMS")
set(deb "${DEB}")
file(REMOVE "${deb}" "${deb}.part")
# gzip at level 4, as the archives: random digits leave a compressor nothing
# but their entropy to take, so every method and level ends within a few per
# cent of the same size, and this one costs a third of xz's least CPU time
# (BUILDING.md). Debian 11's dpkg reads no zstd.
run("${DPKG_DEB}" --root-owner-group -Zgzip -z4 --build "${root}" "${deb}.part")
file(RENAME "${deb}.part" "${deb}")
