# The release: target "release" writes to PI_RELEASE_DIR
#   pi-birthday-<version>-win64.zip          pi-birthday.exe and README.txt
#   pi-birthday-<version>-linux-x86_64.tar.gz pi-birthday and README.txt
#   SHA256SUMS                               for `sha256sum -c`
# from this tree's pi-birthday and a Windows one that a cross build in win64/
# makes with the release-win64 preset. The same commit gives the same bytes in
# any clone at any path: see MakeRelease.cmake for the archives, the presets for
# the executables.

if(CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "PI_RELEASE_DIR is for a native build, which cross-builds the .exe itself")
endif()

# Debian 12's zip (not installed by default) and its Essential tar and gzip:
# CMake's own archives record the files' access and change times (ZIP) and the
# time of packing (the gzip header), so two packings never match.
find_program(PI_ZIP zip)
find_program(PI_TAR tar)
find_program(PI_GZIP gzip)
find_program(PI_GIT git)
foreach(tool PI_ZIP PI_TAR PI_GZIP)
  if(NOT ${tool})
    string(REPLACE "PI_" "" name "${tool}")
    string(TOLOWER "${name}" name)
    message(FATAL_ERROR "A release needs ${name}: apt-get install -y ${name}")
  endif()
endforeach()

include(ExternalProject)
# The cross build is a tree of its own, configured from the same sources with
# its own preset, so its flags stay in CMakePresets.json next to the native ones.
set(pi_win64_dir "${CMAKE_BINARY_DIR}/win64")
ExternalProject_Add(
  pi-birthday-win64
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${pi_win64_dir}"
  CONFIGURE_COMMAND "${CMAKE_COMMAND}" -S "${PROJECT_SOURCE_DIR}" -B "${pi_win64_dir}" --preset
                    release-win64
  BUILD_COMMAND "${CMAKE_COMMAND}" --build "${pi_win64_dir}" --target pi-birthday
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_CONFIGURE ON
  USES_TERMINAL_BUILD ON)

set(pi_release_name "pi-birthday-${PROJECT_VERSION}")
set(pi_release_args -D "OUT=${PI_RELEASE_DIR}" -D "NAME=${pi_release_name}")
set(pi_pack_args ${pi_release_args} -D "SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                 -D "STAGE=${CMAKE_BINARY_DIR}/release-stage" -D "GIT=${PI_GIT}")
# The two archives are packed side by side (10 to 20 s of compression each), and
# every time: their stamp is the commit's time, which no file dependency sees.
add_custom_target(
  release-win64
  COMMAND "${CMAKE_COMMAND}" -D PART=win64 ${pi_pack_args} -D "ZIP=${PI_ZIP}"
          -D "EXE=${pi_win64_dir}/pi-birthday.exe" -P "${CMAKE_CURRENT_LIST_DIR}/MakeRelease.cmake"
  COMMENT "Packing ${pi_release_name}-win64.zip"
  VERBATIM)
add_dependencies(release-win64 pi-birthday-win64)
add_custom_target(
  release-linux
  COMMAND "${CMAKE_COMMAND}" -D PART=linux ${pi_pack_args} -D "TAR=${PI_TAR}" -D "GZIP=${PI_GZIP}"
          -D "EXE=$<TARGET_FILE:pi-birthday>" -P "${CMAKE_CURRENT_LIST_DIR}/MakeRelease.cmake"
  COMMENT "Packing ${pi_release_name}-linux-x86_64.tar.gz"
  VERBATIM)
add_dependencies(release-linux pi-birthday)
add_custom_target(
  release
  COMMAND "${CMAKE_COMMAND}" -D PART=sums ${pi_release_args} -P
          "${CMAKE_CURRENT_LIST_DIR}/MakeRelease.cmake"
  COMMENT "Writing ${PI_RELEASE_DIR}/SHA256SUMS"
  VERBATIM)
add_dependencies(release release-win64 release-linux)
