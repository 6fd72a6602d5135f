# The downloads of each platform, made the one reproducible way wherever they
# are made:
#   pi-birthday-<version>-win64.zip            pi-birthday.exe and its texts
#   pi-birthday-<version>-linux-<cpu>.tar.gz   pi-birthday and its texts (cpu x86_64, arm64 or armhf)
#   pi-birthday_<version>_<arch>.deb           the Linux program as a Debian package (amd64, arm64, armhf)
# where the texts are README.txt (the usage), LICENSE.txt and NOTICES.txt (what
# the executable links statically). Target "packages" makes this tree's into
# PI_PACKAGE_DIR, target "archive" its archive alone; the release
# (Release.cmake) has each of its trees make them in the release folder.
include_guard(GLOBAL)

set(PI_PACKAGE_DIR
    "${PROJECT_BINARY_DIR}/package"
    CACHE PATH "Where the targets \"packages\" and \"archive\" write this tree's downloads")

# Debian 12's zip (not installed by default), its Essential tar, gzip and dpkg:
# CMake's own archives record the files' access and change times (ZIP) and the
# time of packing (the gzip header), so two packings never match. git gives
# the commit's time, which stamps every entry.
find_program(PI_ZIP zip)
find_program(PI_TAR tar)
find_program(PI_GZIP gzip)
find_program(PI_GIT git)
find_program(PI_DPKG_DEB dpkg-deb)
find_program(PI_DPKG_QUERY dpkg-query)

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

# pi_downloads(<platform> <variable>)
# The names of the files <platform>'s tree makes: its archive and its .deb.
function(pi_downloads platform out)
  if(platform STREQUAL "win64")
    set(names "pi-birthday-${PROJECT_VERSION}-${platform}.zip")
  else()
    set(names "pi-birthday-${PROJECT_VERSION}-${platform}.tar.gz")
  endif()
  pi_debian_architecture(${platform} arch)
  if(arch)
    list(APPEND names "pi-birthday_${PROJECT_VERSION}_${arch}.deb")
  endif()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# pi_require_packing_tools(<what> <platform>...)
# Stops, saying what <what> needs, where a tool that the downloads of one of
# the platforms need was not found: for a release, before it builds anything.
function(pi_require_packing_tools what)
  set(tools PI_GIT)
  set(debian PI_DPKG_QUERY)
  foreach(platform IN LISTS ARGN)
    if(platform STREQUAL "win64")
      list(APPEND tools PI_ZIP)
    else()
      list(APPEND tools PI_TAR PI_GZIP)
    endif()
    pi_debian_architecture(${platform} arch)
    if(arch)
      list(APPEND debian PI_DPKG_DEB)
    endif()
  endforeach()
  include("${PROJECT_SOURCE_DIR}/cmake/modules/RequireTools.cmake")
  require_tools("${what}" ${tools})
  foreach(tool IN LISTS debian)
    if(NOT ${tool})
      message(FATAL_ERROR "${what} needs Debian's dpkg-query and dpkg-deb (package dpkg): "
                          "the notices of what the program links come from its packages")
    endif()
  endforeach()
endfunction()

# pi_add_notices(<target> EXE <executable target>)
# A target that writes the notices of what <executable target> links
# statically (cmake/scripts/WriteNotices.cmake) to the folder ${CMAKE_BINARY_DIR}/<target>,
# from the link's map, which the link then writes beside the executable. It
# runs every time: the packages installed, which it reads, are no file that
# the build sees.
function(pi_add_notices target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXE" "")
  set(map "$<TARGET_FILE:${arg_EXE}>.map")
  target_link_options(${arg_EXE} PRIVATE "LINKER:-Map=${map}")
  add_custom_target(
    ${target}
    COMMAND
      "${CMAKE_COMMAND}" -D "MAP=${map}" -D "TREE=${CMAKE_BINARY_DIR}"
      -D "SOURCE_DIR=${PROJECT_SOURCE_DIR}" -D "PROGRAM=$<TARGET_FILE_NAME:${arg_EXE}>"
      -D "DPKG_QUERY=${PI_DPKG_QUERY}" -D "OUT=${CMAKE_BINARY_DIR}/${target}" -P
      "${PROJECT_SOURCE_DIR}/cmake/scripts/WriteNotices.cmake"
    COMMENT "Finding the notices of what $<TARGET_FILE_NAME:${arg_EXE}> links"
    VERBATIM)
  add_dependencies(${target} ${arg_EXE})
endfunction()

# pi_add_archive(<target> FOLDER <folder> PLATFORM <platform> NOTICES <notices target>)
# A target that packs pi-birthday, its usage text, LICENSE and the notices into
# <folder>/pi-birthday-<version>-<platform>.zip (Windows) or .tar.gz
# (cmake/scripts/PackRelease.cmake), and does so every time: the archive's stamp is the
# commit's time, which no file dependency sees.
function(pi_add_archive target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER;PLATFORM;NOTICES" "")
  if(arg_PLATFORM STREQUAL "win64")
    set(format zip)
    set(text README-windows.txt)
    set(tools -D "ZIP=${PI_ZIP}")
  else()
    set(format tar.gz)
    set(text README-linux.txt)
    set(tools -D "TAR=${PI_TAR}" -D "GZIP=${PI_GZIP}")
  endif()
  set(name "pi-birthday-${PROJECT_VERSION}-${arg_PLATFORM}")
  add_custom_target(
    ${target}
    COMMAND
      "${CMAKE_COMMAND}" -D "OUT=${arg_FOLDER}" -D "NAME=${name}" -D FORMAT=${format}
      -D "EXE=$<TARGET_FILE:pi-birthday>" -D "TEXT=${PROJECT_SOURCE_DIR}/packaging/${text}"
      -D "LICENSE=${PROJECT_SOURCE_DIR}/LICENSE"
      -D "NOTICES=${CMAKE_BINARY_DIR}/${arg_NOTICES}/NOTICES.txt"
      -D "SOURCE_DIR=${PROJECT_SOURCE_DIR}" -D "STAGE=${CMAKE_BINARY_DIR}/${target}-stage"
      -D "GIT=${PI_GIT}" ${tools} -P "${PROJECT_SOURCE_DIR}/cmake/scripts/PackRelease.cmake"
    COMMENT "Packing ${arg_FOLDER}/${name}.${format}"
    VERBATIM)
  add_dependencies(${target} pi-birthday ${arg_NOTICES})
endfunction()

# pi_add_deb(<target> FOLDER <folder> ARCHITECTURE <Debian's> NOTICES <notices target>)
# A target that makes pi-birthday's Debian package
# <folder>/pi-birthday_<version>_<architecture>.deb (cmake/scripts/MakeDeb.cmake), every
# time, as pi_add_archive's.
function(pi_add_deb target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER;ARCHITECTURE;NOTICES" "")
  add_custom_target(
    ${target}
    COMMAND
      "${CMAKE_COMMAND}" -D "OUT=${arg_FOLDER}" -D "EXE=$<TARGET_FILE:pi-birthday>"
      -D "VERSION=${PROJECT_VERSION}" -D "ARCHITECTURE=${arg_ARCHITECTURE}"
      -D "PACKAGING=${PROJECT_SOURCE_DIR}/packaging" -D "LICENSE=${PROJECT_SOURCE_DIR}/LICENSE"
      -D "NOTICES=${CMAKE_BINARY_DIR}/${arg_NOTICES}" -D "SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      -D "STAGE=${CMAKE_BINARY_DIR}/${target}-stage" -D "DPKG_DEB=${PI_DPKG_DEB}"
      -D "GZIP=${PI_GZIP}" -D "GIT=${PI_GIT}" -P "${PROJECT_SOURCE_DIR}/cmake/scripts/MakeDeb.cmake"
    COMMENT "Making ${arg_FOLDER}/pi-birthday_${PROJECT_VERSION}_${arg_ARCHITECTURE}.deb"
    VERBATIM)
  add_dependencies(${target} pi-birthday ${arg_NOTICES})
endfunction()

pi_platform(pi_package_platform)
if(pi_package_platform)
  pi_add_notices(notices EXE pi-birthday)
  pi_add_archive(archive FOLDER "${PI_PACKAGE_DIR}" PLATFORM ${pi_package_platform} NOTICES notices)
  add_custom_target(packages)
  add_dependencies(packages archive)
  pi_debian_architecture(${pi_package_platform} pi_architecture)
  if(pi_architecture)
    pi_add_deb(deb FOLDER "${PI_PACKAGE_DIR}" ARCHITECTURE ${pi_architecture} NOTICES notices)
    add_dependencies(packages deb)
  endif()
endif()

# A Windows download is a folder to unpack, with the program and its texts at
# its top; cmake --install makes the same folder.
if(WIN32)
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/README-windows.txt" DESTINATION .
          RENAME README.txt)
  install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION . RENAME LICENSE.txt)
endif()
