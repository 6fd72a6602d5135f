# The release: target "release" writes to PI_RELEASE_DIR the archive of each
# platform (Packaging.cmake), this tree's and those of the cross builds in
# win64/ and arm64/ (the presets release-win64 and release-arm64), and
# SHA256SUMS over them for `sha256sum -c`. The same commit gives the same bytes
# in any clone at any path: see MakeRelease.cmake for the archives, the presets
# for the executables.

if(NOT PI_PLATFORM STREQUAL "linux-x86_64")
  message(FATAL_ERROR "PI_RELEASE_DIR is for a native build on x86-64 Linux, which makes the "
                      "cross builds itself")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/RequireTools.cmake")
require_tools("A release" PI_ZIP PI_TAR PI_GZIP)

pi_add_archive(release-${PI_PLATFORM} "${PI_RELEASE_DIR}")

# Each cross build is a tree of its own, configured from the same sources with
# its own preset, so its flags stay in CMakePresets.json next to the native
# ones; it packs its archive into PI_RELEASE_DIR with its own target "archive".
# The trees build side by side, and beside this one's packing.
include(ExternalProject)
foreach(tree win64 arm64)
  set(dir "${CMAKE_BINARY_DIR}/${tree}")
  ExternalProject_Add(
    release-${tree}
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${dir}"
    CONFIGURE_COMMAND "${CMAKE_COMMAND}" -S "${PROJECT_SOURCE_DIR}" -B "${dir}" --preset
                      release-${tree} -D "PI_PACKAGE_DIR=${PI_RELEASE_DIR}"
    BUILD_COMMAND "${CMAKE_COMMAND}" --build "${dir}" --target archive
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
endforeach()

set(pi_release_name "pi-birthday-${PROJECT_VERSION}")
set(pi_release_archives "${pi_release_name}-linux-arm64.tar.gz"
                        "${pi_release_name}-linux-x86_64.tar.gz" "${pi_release_name}-win64.zip")
add_custom_target(
  release
  COMMAND "${CMAKE_COMMAND}" -D "OUT=${PI_RELEASE_DIR}" -D "SUMS=${pi_release_archives}" -P
          "${CMAKE_CURRENT_LIST_DIR}/MakeRelease.cmake"
  COMMENT "Writing ${PI_RELEASE_DIR}/SHA256SUMS"
  VERBATIM)
add_dependencies(release release-${PI_PLATFORM} release-win64 release-arm64)
