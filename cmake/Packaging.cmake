# The download of each platform, packed the one reproducible way
# (MakeRelease.cmake) wherever it is made:
#   pi-birthday-<version>-win64.zip          pi-birthday.exe and README.txt
#   pi-birthday-<version>-linux-<cpu>.tar.gz pi-birthday and README.txt (cpu x86_64 or arm64)
# Target "archive" packs this tree's program into PI_PACKAGE_DIR; the release
# (Release.cmake) has each of its trees pack one into the release folder.

set(PI_PACKAGE_DIR
    "${PROJECT_BINARY_DIR}/package"
    CACHE PATH "Where the target \"archive\" writes this tree's archive")

if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(PI_PLATFORM win64)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(PI_PLATFORM linux-x86_64)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(PI_PLATFORM linux-arm64)
else()
  set(PI_PLATFORM "")
endif()
set(PI_ARCHIVE_NAME "pi-birthday-${PROJECT_VERSION}-${PI_PLATFORM}")

# Debian 12's zip (not installed by default) and its Essential tar and gzip:
# CMake's own archives record the files' access and change times (ZIP) and the
# time of packing (the gzip header), so two packings never match. git gives
# the commit's time, which stamps every entry.
find_program(PI_ZIP zip)
find_program(PI_TAR tar)
find_program(PI_GZIP gzip)
find_program(PI_GIT git)

# pi_add_archive(<target> <folder>): a target that packs this tree's program and
# its usage text into <folder>/${PI_ARCHIVE_NAME}.zip (Windows) or .tar.gz, and
# does so every time: the archive's stamp is the commit's time, which no file
# dependency sees.
function(pi_add_archive target folder)
  if(WIN32)
    set(format zip)
    set(text README-windows.txt)
    set(tools -D "ZIP=${PI_ZIP}")
  else()
    set(format tar.gz)
    set(text README-linux.txt)
    set(tools -D "TAR=${PI_TAR}" -D "GZIP=${PI_GZIP}")
  endif()
  add_custom_target(
    ${target}
    COMMAND
      "${CMAKE_COMMAND}" -D "OUT=${folder}" -D "NAME=${PI_ARCHIVE_NAME}" -D FORMAT=${format}
      -D "EXE=$<TARGET_FILE:pi-birthday>" -D "TEXT=${PROJECT_SOURCE_DIR}/packaging/${text}"
      -D "SOURCE_DIR=${PROJECT_SOURCE_DIR}" -D "STAGE=${CMAKE_BINARY_DIR}/${target}-stage"
      -D "GIT=${PI_GIT}" ${tools} -P "${PROJECT_SOURCE_DIR}/cmake/MakeRelease.cmake"
    COMMENT "Packing ${folder}/${PI_ARCHIVE_NAME}.${format}"
    VERBATIM)
  add_dependencies(${target} pi-birthday)
endfunction()

if(PI_PLATFORM)
  pi_add_archive(archive "${PI_PACKAGE_DIR}")
endif()

# A Windows download is a folder to unpack, with the program and its usage
# text at its top; cmake --install makes the same folder.
if(WIN32)
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/README-windows.txt" DESTINATION .
          RENAME README.txt)
endif()
