# The release: target "release" writes to PI_RELEASE_DIR the downloads of each
# platform (packaging/CMakeLists.txt), this tree's and those of the cross
# builds below, and SHA256SUMS over them for `sha256sum -c --ignore-missing`.
# The same commit gives the same bytes in any clone at any path: see
# PackRelease.cmake and MakeDeb.cmake for the downloads, the presets for the
# executables. Included after packaging/, whose targets and tools it uses.

include("${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake")

# The cross builds, <tree>=<platform>: each a tree of its own beside this one,
# release-<tree>/, configured from the same sources with preset
# release-<tree>, so its flags stay in CMakePresets.json next to the native
# ones. Another platform is one
# more entry (and its preset, and its branch in pi_platform).
set(pi_release_cross win64=win64 arm64=linux-arm64 armhf=linux-armhf)

pi_platform(pi_release_platform)
if(NOT pi_release_platform STREQUAL "linux-x86_64")
  message(FATAL_ERROR "PI_RELEASE_DIR is for a native build on x86-64 Linux, which makes the "
                      "cross builds itself")
endif()
set(pi_release_platforms ${pi_release_platform})
foreach(entry IN LISTS pi_release_cross)
  string(REGEX REPLACE "^.*=" "" platform "${entry}")
  list(APPEND pi_release_platforms ${platform})
endforeach()
pi_require_packing_tools(
  "A release"
  PLATFORMS ${pi_release_platforms}
  GIT "${PI_GIT}"
  ZIP "${PI_ZIP}"
  TAR "${PI_TAR}"
  GZIP "${PI_GZIP}"
  DPKG_DEB "${PI_DPKG_DEB}"
  DPKG_QUERY "${PI_DPKG_QUERY}")

# This tree's downloads are its target "packages"', copied from PI_PACKAGE_DIR.
pi_downloads(${pi_release_platform} ${PROJECT_VERSION} pi_release_archive pi_release_deb)
add_custom_target(
  release-native
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${PI_RELEASE_DIR}"
  COMMAND "${CMAKE_COMMAND}" -E rm -f "${PI_RELEASE_DIR}/SHA256SUMS"
  COMMAND "${CMAKE_COMMAND}" -E copy "${PI_PACKAGE_DIR}/${pi_release_archive}"
          "${PI_PACKAGE_DIR}/${pi_release_deb}" "${PI_RELEASE_DIR}"
  COMMENT "Copying this tree's downloads to ${PI_RELEASE_DIR}"
  VERBATIM)
add_dependencies(release-native packages)

# Each cross tree makes its downloads in PI_RELEASE_DIR with its own target
# "packages". The trees build side by side, and beside this one's packing.
include(ExternalProject)
cmake_path(GET CMAKE_BINARY_DIR PARENT_PATH pi_release_trees_dir)
set(pi_release_trees release-native)
foreach(entry IN LISTS pi_release_cross)
  string(REGEX REPLACE "=.*$" "" tree "${entry}")
  set(dir "${pi_release_trees_dir}/release-${tree}")
  ExternalProject_Add(
    release-${tree}
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${dir}"
    CONFIGURE_COMMAND "${CMAKE_COMMAND}" -S "${PROJECT_SOURCE_DIR}" -B "${dir}" --preset
                      release-${tree} -D "PI_PACKAGE_DIR=${PI_RELEASE_DIR}"
    BUILD_COMMAND "${CMAKE_COMMAND}" --build "${dir}" --target packages
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
  list(APPEND pi_release_trees release-${tree})
endforeach()

set(pi_release_files "")
foreach(platform IN LISTS pi_release_platforms)
  pi_downloads(${platform} ${PROJECT_VERSION} archive deb)
  list(APPEND pi_release_files ${archive} ${deb})
endforeach()
list(SORT pi_release_files)
add_custom_target(
  release
  COMMAND "${CMAKE_COMMAND}" -D "OUT=${PI_RELEASE_DIR}" -D "FILES=${pi_release_files}" -P
          "${CMAKE_CURRENT_LIST_DIR}/../scripts/WriteSums.cmake"
  COMMENT "Writing ${PI_RELEASE_DIR}/SHA256SUMS"
  VERBATIM)
add_dependencies(release ${pi_release_trees})
