# cmake -D OUT=<dir> -D NAME=<archive's name> -D FORMAT=zip|tar.gz -D EXE=<file>
#       -D TEXT=<usage text> -D SOURCE_DIR=<dir> -D STAGE=<dir> [-D GIT=<git>]
#       and -D ZIP=<zip> (zip) or -D TAR=<tar> -D GZIP=<gzip> (tar.gz)
#       -P MakeRelease.cmake
# cmake -D OUT=<dir> -D SUMS=<archive>;... -P MakeRelease.cmake
#
# Packs one executable with its usage text, as README.txt in a folder NAME, into
# OUT/NAME.FORMAT (the archives of a release are packed side by side), or
# writes OUT/SHA256SUMS for the archives SUMS names. Every byte of an archive
# follows from the files packed and the commit: entries in a fixed order, each
# stamped with the commit time (SOURCE_DATE_EPOCH if set), fixed permissions
# and owner 0, no times of packing, no local time zone.

if(DEFINED SUMS)
  # The format of sha256sum: the hash, two spaces, the name.
  set(sums "")
  foreach(archive IN LISTS SUMS)
    file(SHA256 "${OUT}/${archive}" hash)
    string(APPEND sums "${hash}  ${archive}\n")
  endforeach()
  file(WRITE "${OUT}/SHA256SUMS" "${sums}")
  message(STATUS "${OUT}:\n${sums}")
  return()
elseif(FORMAT STREQUAL "zip")
  set(tools ZIP)
elseif(FORMAT STREQUAL "tar.gz")
  set(tools TAR GZIP)
else()
  message(FATAL_ERROR "FORMAT must be zip or tar.gz, not \"${FORMAT}\"")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/RequireTools.cmake")
require_tools("Packing a .${FORMAT}" ${tools})

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
elseif(GIT)
  execute_process(
    COMMAND "${GIT}" -C "${SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE result ERROR_QUIET)
  if(NOT result STREQUAL "0")
    set(epoch "")
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "No time to stamp the archives with: ${SOURCE_DIR} is not a git "
                      "checkout; set SOURCE_DATE_EPOCH to the release's time in seconds")
endif()
# ZIP stores local time; UTC makes it the same wherever it is packed.
set(ENV{TZ} UTC)

function(run)
  execute_process(COMMAND ${ARGV} WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE result)
  if(NOT result STREQUAL "0")
    list(JOIN ARGV " " command)
    message(FATAL_ERROR "${command}: ${result}")
  endif()
endfunction()

# stage(<folder>): <folder>/<EXE's name> and <folder>/README.txt, all three
# with permissions that do not depend on the umask, and the commit time.
function(stage folder)
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  get_filename_component(exe_name "${EXE}" NAME)
  file(COPY_FILE "${EXE}" "${folder}/${exe_name}")
  file(COPY_FILE "${TEXT}" "${folder}/README.txt")
  file(CHMOD "${folder}" "${folder}/${exe_name}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(CHMOD "${folder}/README.txt" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  run(touch -d "@${epoch}" "${folder}/${exe_name}" "${folder}/README.txt" "${folder}")
endfunction()

file(MAKE_DIRECTORY "${OUT}" "${STAGE}")
# Sums of an earlier packing must not outlive its archives.
file(REMOVE "${OUT}/SHA256SUMS")
stage("${STAGE}/${NAME}")
set(archive "${OUT}/${NAME}.${FORMAT}")
file(REMOVE "${archive}" "${archive}.part")
if(FORMAT STREQUAL "zip")
  # A ZIP as Explorer opens it. -X leaves out the extra fields that hold owners
  # and access times; the entries go in the order given.
  get_filename_component(exe_name "${EXE}" NAME)
  run("${ZIP}" -X -9 -q "${archive}.part" "${NAME}/" "${NAME}/${exe_name}" "${NAME}/README.txt")
else()
  # A tarball; gzip -n keeps the time of packing out of its header.
  execute_process(
    COMMAND "${TAR}" --sort=name --format=gnu "--mtime=@${epoch}" --owner=0 --group=0
            --numeric-owner -C "${STAGE}" -cf - "${NAME}"
    COMMAND "${GZIP}" -9 -n
    OUTPUT_FILE "${archive}.part"
    RESULTS_VARIABLE results)
  if(NOT results STREQUAL "0;0")
    message(FATAL_ERROR "tar | gzip failed: ${results}")
  endif()
endif()
file(RENAME "${archive}.part" "${archive}")
