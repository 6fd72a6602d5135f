# Tests of a cross build run the .exe under wine: CMAKE_CROSSCOMPILING_EMULATOR,
# set here for the test targets made after this file is included and the
# commands that name it. Every such test requires the fixture "wine", whose
# setup starts the prefix's server and its background processes away from the
# tests' streams and whose cleanup stops them.
#
# wine gets a prefix of its own inside the build tree, so that no test touches
# the user's ~/.wine. WINEDEBUG=-all keeps wine's own notes off the standard
# error the tests check; disabling mscoree and mshtml keeps the prefix from
# asking to install Mono and Gecko, and winemenubuilder from writing desktop
# menu entries. (One entry names all three, "d" for disabled, which keeps the
# value free of the ";" a CMake list would split at.)

find_program(PI_WINE wine)
if(NOT PI_WINE)
  message(FATAL_ERROR "Testing a cross build needs wine: install wine and wine64, "
                      "or configure with -D PI_BUILD_TESTS=OFF")
endif()
find_program(PI_WINESERVER wineserver REQUIRED)
set(PI_WINE_ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine" WINEDEBUG=-all
                        WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d)
set(CMAKE_CROSSCOMPILING_EMULATOR env ${PI_WINE_ENVIRONMENT} "${PI_WINE}")

foreach(action start stop)
  add_test(NAME wine-${action}
           COMMAND "${CMAKE_COMMAND}" -D ACTION=${action} -D "WINE=${PI_WINE}"
                   -D "WINESERVER=${PI_WINESERVER}" -P "${CMAKE_CURRENT_LIST_DIR}/WineServer.cmake")
  set_tests_properties(wine-${action} PROPERTIES ENVIRONMENT "${PI_WINE_ENVIRONMENT}")
endforeach()
set_tests_properties(wine-start PROPERTIES FIXTURES_SETUP wine TIMEOUT 200)
set_tests_properties(wine-stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 90)

set(PI_TEST_PROPERTIES FIXTURES_REQUIRED wine)
