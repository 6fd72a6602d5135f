# For a toolchain file, after it sets CMAKE_FIND_ROOT_PATH to the target's
# sysroot: libraries, headers and packages come from the target's tree only,
# programs (the build's own tools) from the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
