# release_epoch(<variable> <source dir> <git>)
# The time, in seconds since 1970, that stamps every file of a download: the
# environment's SOURCE_DATE_EPOCH if set, else the commit time of <source dir>,
# so that two clones of one commit stamp alike. Stops where there is neither.

function(release_epoch out source_dir git)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  elseif(git)
    execute_process(
      COMMAND "${git}" -C "${source_dir}" log -1 --format=%ct
      OUTPUT_VARIABLE epoch
      OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE result ERROR_QUIET)
    if(NOT result STREQUAL "0")
      set(epoch "")
    endif()
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "No time to stamp the downloads with: ${source_dir} is not a git "
                        "checkout; set SOURCE_DATE_EPOCH to the release's time in seconds")
  endif()
  set(${out} "${epoch}" PARENT_SCOPE)
endfunction()
