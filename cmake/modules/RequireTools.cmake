# require_tools(<what> <variable>...)
# Stops with what <what> needs and how to install it where a variable names no
# program. A variable's name, less a PI_ prefix and in lower case, is the
# program's and its Debian package's (zip, tar, gzip, zstd).
function(require_tools what)
  foreach(tool IN LISTS ARGN)
    if(NOT ${tool})
      string(REGEX REPLACE "^PI_" "" name "${tool}")
      string(TOLOWER "${name}" name)
      message(FATAL_ERROR "${what} needs ${name}: apt-get install -y ${name}")
    endif()
  endforeach()
endfunction()
