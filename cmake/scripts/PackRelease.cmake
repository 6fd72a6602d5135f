# cmake -D OUT=<dir> -D NAME=<archive's name> -D FORMAT=zip|tar.gz -D EXE=<file>
#       -D TEXT=<usage text> -D LICENSE=<file> -D NOTICES=<file>
#       -D SOURCE_DIR=<dir> -D STAGE=<dir> [-D GIT=<git>]
#       and -D ZIP=<zip> (zip) or -D TAR=<tar> -D GZIP=<gzip> (tar.gz)
#       -P PackRelease.cmake
#
# Packs one executable with its usage text, its licence and the notices of
# what it links statically (WriteNotices.cmake), as README.txt, LICENSE.txt and
# NOTICES.txt in a folder NAME, into OUT/NAME.FORMAT (the downloads of a
# release are packed side by side). Every byte of an archive follows from the
# files packed and the commit: entries in a fixed order, each stamped with the
# commit time (SOURCE_DATE_EPOCH if set), fixed permissions and owner 0, no
# times of packing, no local time zone.

if(FORMAT STREQUAL "zip")
  set(tools ZIP)
elseif(FORMAT STREQUAL "tar.gz")
  set(tools TAR GZIP)
else()
  message(FATAL_ERROR "FORMAT must be zip or tar.gz, not \"${FORMAT}\"")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/../modules/RequireTools.cmake")
require_tools("Packing a .${FORMAT}" ${tools})
include("${CMAKE_CURRENT_LIST_DIR}/../modules/ReleaseEpoch.cmake")
release_epoch(epoch "${SOURCE_DIR}" "${GIT}")
# ZIP stores local time; UTC makes it the same wherever it is packed.
set(ENV{TZ} UTC)

function(run)
  execute_process(COMMAND ${ARGV} WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE result)
  if(NOT result STREQUAL "0")
    list(JOIN ARGV " " command)
    message(FATAL_ERROR "${command}: ${result}")
  endif()
endfunction()

# The folder's entries, in the order they are packed: the program first.
get_filename_component(exe_name "${EXE}" NAME)
set(texts README.txt LICENSE.txt NOTICES.txt)

# stage(<folder>): the program and the texts in <folder>, all with permissions
# that do not depend on the umask, and the commit time.
function(stage folder)
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${EXE}" "${folder}/${exe_name}")
  file(COPY_FILE "${TEXT}" "${folder}/README.txt")
  file(COPY_FILE "${LICENSE}" "${folder}/LICENSE.txt")
  file(COPY_FILE "${NOTICES}" "${folder}/NOTICES.txt")
  file(CHMOD "${folder}" "${folder}/${exe_name}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  list(TRANSFORM texts PREPEND "${folder}/" OUTPUT_VARIABLE paths)
  file(CHMOD ${paths} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  run(touch -d "@${epoch}" "${folder}/${exe_name}" ${paths} "${folder}")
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
  list(TRANSFORM texts PREPEND "${NAME}/" OUTPUT_VARIABLE entries)
  run("${ZIP}" -X -9 -q "${archive}.part" "${NAME}/" "${NAME}/${exe_name}" ${entries})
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
