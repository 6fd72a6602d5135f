# cmake -D ARCHIVE=<dir>/<name>.zip|.tar.gz -D TREE=<build tree> -D COMPONENT=<component>
#       -D STAGE=<dir> -D SOURCE_DIR=<git checkout> [-D GIT=<git>]
#       and -D ZIP=<zip> (.zip) or -D TAR=<tar> -D GZIP=<gzip> (.tar.gz)
#       -P PackRelease.cmake
#
# Installs COMPONENT of TREE into the folder STAGE/<name> with `cmake --install`
# and packs that folder into ARCHIVE, so that the archive holds what the
# install rules list and nothing else (the downloads of a release are packed
# side by side). Every byte of an archive follows from the files installed and
# the commit: entries in a fixed order, each stamped with the commit time
# (SOURCE_DATE_EPOCH if set), fixed permissions and owner 0, no times of
# packing, no local time zone.
#
# Not CPack: CMake 3.25's TGZ and ZIP generators, with SOURCE_DATE_EPOCH set,
# stamp the entries alike and write gzip's header without a time, but they
# record the packing user's uid, gid and names (no setting changes them), and
# take the entries in the order the file system lists the staged folder
# (readdir), which ext4's hashed directories and tmpfs give differently for
# the same names: two clones at different paths on one ext4 give the same
# bytes, one on tmpfs or another machine's disk does not.

get_filename_component(file "${ARCHIVE}" NAME)
if(file MATCHES "^(.+)\\.zip$")
  set(format zip)
  set(tools ZIP)
elseif(file MATCHES "^(.+)\\.tar\\.gz$")
  set(format tar.gz)
  set(tools TAR GZIP)
else()
  message(FATAL_ERROR "ARCHIVE must end in .zip or .tar.gz, not \"${file}\"")
endif()
set(name "${CMAKE_MATCH_1}")
include("${CMAKE_CURRENT_LIST_DIR}/../modules/RequireTools.cmake")
require_tools("Packing a .${format}" ${tools})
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

# The folder as the install rules make it, and its files in their order (the
# install's manifest). The rules give each file its permissions, rw-r--r-- or
# an executable's rwxr-xr-x; the folders get rwxr-xr-x here, whatever the umask.
set(folder "${STAGE}/${name}")
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
run("${CMAKE_COMMAND}" --install "${TREE}" --prefix "${folder}" --component "${COMPONENT}")
file(STRINGS "${TREE}/install_manifest_${COMPONENT}.txt" installed)
if(NOT installed)
  message(FATAL_ERROR "The install of ${COMPONENT} from ${TREE} made no file")
endif()
set(entries "")
foreach(path IN LISTS installed)
  # A file installed to DESTINATION . is listed as <folder>/./<file>.
  cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${STAGE}" OUTPUT_VARIABLE entry)
  cmake_path(NORMAL_PATH entry)
  list(APPEND entries "${entry}")
endforeach()
file(GLOB_RECURSE all LIST_DIRECTORIES true "${folder}/*")
set(folders "${folder}")
foreach(path IN LISTS all)
  if(IS_DIRECTORY "${path}")
    list(APPEND folders "${path}")
  endif()
endforeach()
file(CHMOD ${folders} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
run(touch -d "@${epoch}" ${installed} ${folders})

get_filename_component(out "${ARCHIVE}" DIRECTORY)
file(MAKE_DIRECTORY "${out}")
# Sums of an earlier packing must not outlive its archives.
file(REMOVE "${out}/SHA256SUMS")
file(REMOVE "${ARCHIVE}" "${ARCHIVE}.part")
if(format STREQUAL "zip")
  # A ZIP as Explorer opens it: the folder, then the files as the install
  # lists them. -X leaves out the extra fields that hold owners and access
  # times; the entries go in the order given.
  run("${ZIP}" -X -4 -q "${ARCHIVE}.part" "${name}/" ${entries})
else()
  # A tarball, its entries sorted by name; gzip -n keeps the time of packing
  # out of its header. Level 4: the digits are random, so higher levels cost
  # three times the CPU for a few per cent less (BUILDING.md).
  execute_process(
    COMMAND "${TAR}" --sort=name --format=gnu "--mtime=@${epoch}" --owner=0 --group=0
            --numeric-owner -C "${STAGE}" -cf - "${name}"
    COMMAND "${GZIP}" -4 -n
    OUTPUT_FILE "${ARCHIVE}.part"
    RESULTS_VARIABLE results)
  if(NOT results STREQUAL "0;0")
    message(FATAL_ERROR "tar | gzip failed: ${results}")
  endif()
endif()
file(RENAME "${ARCHIVE}.part" "${ARCHIVE}")
