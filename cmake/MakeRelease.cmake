# cmake -D PART=win64|linux|sums -D OUT=<dir> -D NAME=pi-birthday-<version>
#       [win64, linux: -D SOURCE_DIR=<dir> -D STAGE=<dir> -D EXE=<file> [-D GIT=<git>]
#        and -D ZIP=<zip> (win64) or -D TAR=<tar> -D GZIP=<gzip> (linux)]
#       -P MakeRelease.cmake
#
# Packs one executable with its usage text into an archive in OUT (win64, linux;
# the two run side by side), or writes OUT/SHA256SUMS for both archives (sums).
# Every byte of an archive follows from the files packed and the commit: entries
# in a fixed order, each stamped with the commit time (SOURCE_DATE_EPOCH if set),
# fixed permissions and owner 0, no times of packing, no local time zone.

set(zip_name "${NAME}-win64.zip")
set(tgz_name "${NAME}-linux-x86_64.tar.gz")

if(PART STREQUAL "sums")
  # The format of sha256sum: the hash, two spaces, the name.
  set(sums "")
  foreach(archive "${tgz_name}" "${zip_name}")
    file(SHA256 "${OUT}/${archive}" hash)
    string(APPEND sums "${hash}  ${archive}\n")
  endforeach()
  file(WRITE "${OUT}/SHA256SUMS" "${sums}")
  message(STATUS "${OUT}:\n${sums}")
  return()
elseif(NOT PART MATCHES "^(win64|linux)$")
  message(FATAL_ERROR "PART must be win64, linux or sums, not \"${PART}\"")
endif()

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

# stage(<folder> <usage text>): <folder>/<EXE's name> and <folder>/README.txt,
# all three with permissions that do not depend on the umask, and the commit time.
function(stage folder text)
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  get_filename_component(exe_name "${EXE}" NAME)
  file(COPY_FILE "${EXE}" "${folder}/${exe_name}")
  file(COPY_FILE "${text}" "${folder}/README.txt")
  file(CHMOD "${folder}" "${folder}/${exe_name}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(CHMOD "${folder}/README.txt" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  run(touch -d "@${epoch}" "${folder}/${exe_name}" "${folder}/README.txt" "${folder}")
endfunction()

file(MAKE_DIRECTORY "${OUT}" "${STAGE}")
# Sums of an earlier packing must not outlive its archives.
file(REMOVE "${OUT}/SHA256SUMS")

if(PART STREQUAL "win64")
  # A ZIP as Explorer opens it. -X leaves out the extra fields that hold owners
  # and access times; the entries go in the order given.
  set(dir "${NAME}-win64")
  stage("${STAGE}/${dir}" "${SOURCE_DIR}/packaging/README-windows.txt")
  file(REMOVE "${OUT}/${zip_name}" "${OUT}/${zip_name}.part")
  run("${ZIP}" -X -9 -q "${OUT}/${zip_name}.part" "${dir}/" "${dir}/pi-birthday.exe"
      "${dir}/README.txt")
  file(RENAME "${OUT}/${zip_name}.part" "${OUT}/${zip_name}")
else()
  # A tarball; gzip -n keeps the time of packing out of its header.
  set(dir "${NAME}-linux-x86_64")
  stage("${STAGE}/${dir}" "${SOURCE_DIR}/packaging/README-linux.txt")
  file(REMOVE "${OUT}/${tgz_name}")
  execute_process(
    COMMAND "${TAR}" --sort=name --format=gnu "--mtime=@${epoch}" --owner=0 --group=0
            --numeric-owner -C "${STAGE}" -cf - "${dir}"
    COMMAND "${GZIP}" -9 -n
    OUTPUT_FILE "${OUT}/${tgz_name}.part"
    RESULTS_VARIABLE results)
  if(NOT results STREQUAL "0;0")
    message(FATAL_ERROR "tar | gzip failed: ${results}")
  endif()
  file(RENAME "${OUT}/${tgz_name}.part" "${OUT}/${tgz_name}")
endif()
