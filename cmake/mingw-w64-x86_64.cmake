# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, which std::thread needs) and runs what it builds under wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_ASM_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run the .exe through wine, with a prefix of its own inside the build tree
# so that no test touches the user's ~/.wine. WINEDEBUG=-all keeps wine's own
# notes off the standard error the tests check; disabling mscoree and mshtml
# keeps the prefix from asking to install Mono and Gecko, and winemenubuilder
# from writing desktop menu entries.
# (Both entries of the overrides are "disabled": an empty load order and "d" mean
# the same, which keeps the value free of the ";" a CMake list would split at.)
find_program(PI_WINE wine)
if(PI_WINE)
  set(PI_WINE_ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine" WINEDEBUG=-all
                          WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d)
  set(CMAKE_CROSSCOMPILING_EMULATOR env ${PI_WINE_ENVIRONMENT} "${PI_WINE}")
endif()
