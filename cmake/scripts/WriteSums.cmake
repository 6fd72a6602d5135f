# cmake -D OUT=<dir> -D FILES=<name>;... -P WriteSums.cmake
#
# Writes OUT/SHA256SUMS over the downloads FILES names, in that order, as
# sha256sum writes them (the hash, two spaces, the name), so that
# `sha256sum -c --ignore-missing SHA256SUMS` checks whichever were downloaded.
# A download that is not there stops it: sums that leave one out would pass.

set(sums "")
foreach(name IN LISTS FILES)
  if(NOT EXISTS "${OUT}/${name}")
    message(FATAL_ERROR "${OUT}/${name} is missing: no SHA256SUMS without it")
  endif()
  file(SHA256 "${OUT}/${name}" hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE "${OUT}/SHA256SUMS" "${sums}")
message(STATUS "${OUT}:\n${sums}")
