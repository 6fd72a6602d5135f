# The functions that make the downloads of each platform, the one reproducible
# way wherever they are made:
#   pi-birthday-<version>-win64.zip            pi-birthday.exe and its texts
#   pi-birthday-<version>-linux-<cpu>.tar.gz   pi-birthday and its texts (cpu x86_64, arm64 or armhf)
#   pi-birthday_<version>_<arch>.deb           the Linux program as a Debian package (amd64, arm64, armhf)
# What each holds is the install rules' (packaging/CMakeLists.txt): an archive
# packs one component staged by `cmake --install`, a .deb the components it
# names staged under usr/. Every input is an argument: the tree to install
# from, the files to write and their stages, the version, and each tool, which
# the caller finds. packaging/CMakeLists.txt makes each tree's own targets,
# Release.cmake those of the release.
include_guard(GLOBAL)

# pi_platform(<variable>)
# The platform this tree builds for, as the downloads name it, or "" where
# there are none. A new platform is a branch here, and its Debian architecture
# in pi_debian_architecture where it is Linux.
function(pi_platform out)
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(platform win64)
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    set(platform linux-x86_64)
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(platform linux-arm64)
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(arm|armv7.*)$")
    set(platform linux-armhf)
  else()
    set(platform "")
  endif()
  set(${out} "${platform}" PARENT_SCOPE)
endfunction()

# pi_debian_architecture(<platform> <variable>)
# The Debian architecture of <platform>'s .deb, or "" where it has none.
function(pi_debian_architecture platform out)
  set(table linux-x86_64=amd64 linux-arm64=arm64 linux-armhf=armhf)
  set(${out} "" PARENT_SCOPE)
  foreach(row IN LISTS table)
    if(row MATCHES "^${platform}=(.+)$")
      set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# pi_downloads(<platform> <version> <archive variable> <deb variable>)
# The names of the files <platform>'s tree makes: its archive, and its .deb or
# "" where it has none.
function(pi_downloads platform version archive_out deb_out)
  if(platform STREQUAL "win64")
    set(${archive_out} "pi-birthday-${version}-${platform}.zip" PARENT_SCOPE)
  else()
    set(${archive_out} "pi-birthday-${version}-${platform}.tar.gz" PARENT_SCOPE)
  endif()
  pi_debian_architecture(${platform} arch)
  if(arch)
    set(${deb_out} "pi-birthday_${version}_${arch}.deb" PARENT_SCOPE)
  else()
    set(${deb_out} "" PARENT_SCOPE)
  endif()
endfunction()

# pi_require_packing_tools(<what> PLATFORMS <platform>... GIT <git> ZIP <zip>
#                          TAR <tar> GZIP <gzip> DPKG_DEB <dpkg-deb> DPKG_QUERY <dpkg-query>)
# Stops, saying what <what> needs, where a tool that the downloads of one of
# the PLATFORMS need is missing: for a release, before it builds anything.
function(pi_require_packing_tools what)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "GIT;ZIP;TAR;GZIP;DPKG_DEB;DPKG_QUERY" "PLATFORMS")
  # Named as require_tools names the program and its package.
  set(git "${arg_GIT}")
  set(zip "${arg_ZIP}")
  set(tar "${arg_TAR}")
  set(gzip "${arg_GZIP}")
  set(dpkg_query "${arg_DPKG_QUERY}")
  set(dpkg_deb "${arg_DPKG_DEB}")
  set(tools git)
  set(debian dpkg_query)
  foreach(platform IN LISTS arg_PLATFORMS)
    if(platform STREQUAL "win64")
      list(APPEND tools zip)
    else()
      list(APPEND tools tar gzip)
    endif()
    pi_debian_architecture(${platform} arch)
    if(arch)
      list(APPEND debian dpkg_deb)
    endif()
  endforeach()
  include("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RequireTools.cmake")
  require_tools("${what}" ${tools})
  foreach(tool IN LISTS debian)
    if(NOT ${tool})
      message(FATAL_ERROR "${what} needs Debian's dpkg-query and dpkg-deb (package dpkg): "
                          "the notices of what the program links come from its packages")
    endif()
  endforeach()
endfunction()

# pi_add_notices(<target> EXE <executable target> MAP <its link map> OWN <dir>...
#                OUT <dir> DPKG_QUERY <dpkg-query>)
# A target that writes to OUT the notices of what <executable target> links
# statically (cmake/scripts/WriteNotices.cmake), from MAP, the map that the
# executable's link writes (its own CMake asks the linker for it). Files under
# an OWN folder are the program's own. It runs every time: the packages
# installed, which it reads, are no file that the build sees.
function(pi_add_notices target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXE;MAP;OUT;DPKG_QUERY" "OWN")
  add_custom_target(
    ${target}
    COMMAND
      "${CMAKE_COMMAND}" -D "MAP=${arg_MAP}" -D "OWN=${arg_OWN}"
      -D "PROGRAM=$<TARGET_FILE:${arg_EXE}>" -D "DPKG_QUERY=${arg_DPKG_QUERY}"
      -D "OUT=${arg_OUT}" -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/WriteNotices.cmake"
    COMMENT "Finding the notices of what $<TARGET_FILE_NAME:${arg_EXE}> links"
    VERBATIM)
  add_dependencies(${target} ${arg_EXE})
endfunction()

# pi_add_archive(<target> FILE <folder>/<name>.zip|.tar.gz TREE <build tree>
#                COMPONENT <component> STAGE <dir> SOURCE_DIR <git checkout>
#                GIT <git> {ZIP <zip> | TAR <tar> GZIP <gzip>} DEPENDS <target>...)
# A target that installs COMPONENT of TREE into STAGE/<name> and packs that
# folder into FILE (cmake/scripts/PackRelease.cmake), stamped with the commit
# time of SOURCE_DIR, after DEPENDS (what the install rules install). It does
# so every time: the stamp is the commit's time, which no file dependency sees.
function(pi_add_archive target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILE;TREE;COMPONENT;STAGE;SOURCE_DIR;GIT;ZIP;TAR;GZIP"
                        "DEPENDS")
  get_filename_component(name "${arg_FILE}" NAME)
  add_custom_target(
    ${target}
    COMMAND
      "${CMAKE_COMMAND}" -D "ARCHIVE=${arg_FILE}" -D "TREE=${arg_TREE}"
      -D "COMPONENT=${arg_COMPONENT}" -D "STAGE=${arg_STAGE}" -D "SOURCE_DIR=${arg_SOURCE_DIR}"
      -D "GIT=${arg_GIT}" -D "ZIP=${arg_ZIP}" -D "TAR=${arg_TAR}" -D "GZIP=${arg_GZIP}" -P
      "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/PackRelease.cmake"
    COMMENT "Packing ${arg_FILE}"
    VERBATIM)
  add_dependencies(${target} ${arg_DEPENDS})
endfunction()

# pi_add_deb(<target> FILE <folder>/<package>.deb VERSION <version> ARCHITECTURE <Debian's>
#            TREE <build tree> COMPONENTS <component>... STAGE <dir> CONTROL <control.in>
#            LICENSE <file> NOTICES <pi_add_notices' OUT> SOURCE_DIR <git checkout>
#            GIT <git> GZIP <gzip> DPKG_DEB <dpkg-deb> DEPENDS <target>...)
# A target that installs COMPONENTS of TREE under STAGE's package root, usr/,
# and makes FILE of it with dpkg-deb (cmake/scripts/MakeDeb.cmake), every time,
# as pi_add_archive's.
function(pi_add_deb target)
  cmake_parse_arguments(
    PARSE_ARGV 1 arg ""
    "FILE;VERSION;ARCHITECTURE;TREE;STAGE;CONTROL;LICENSE;NOTICES;SOURCE_DIR;GIT;GZIP;DPKG_DEB"
    "COMPONENTS;DEPENDS")
  add_custom_target(
    ${target}
    COMMAND
      "${CMAKE_COMMAND}" -D "DEB=${arg_FILE}" -D "VERSION=${arg_VERSION}"
      -D "ARCHITECTURE=${arg_ARCHITECTURE}" -D "TREE=${arg_TREE}"
      -D "COMPONENTS=${arg_COMPONENTS}" -D "STAGE=${arg_STAGE}" -D "CONTROL=${arg_CONTROL}"
      -D "LICENSE=${arg_LICENSE}" -D "NOTICES=${arg_NOTICES}" -D "SOURCE_DIR=${arg_SOURCE_DIR}"
      -D "GIT=${arg_GIT}" -D "GZIP=${arg_GZIP}" -D "DPKG_DEB=${arg_DPKG_DEB}" -P
      "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/MakeDeb.cmake"
    COMMENT "Making ${arg_FILE}"
    VERBATIM)
  add_dependencies(${target} ${arg_DEPENDS})
endfunction()
