# Tests of a cross build run the .exe under wine (CMAKE_CROSSCOMPILING_EMULATOR,
# set with PI_WINE_ENVIRONMENT by the toolchain file). Every such test requires
# the fixture "wine", whose setup starts the prefix's server and its background
# processes away from the tests' streams and whose cleanup stops them.

if(NOT PI_WINE)
  message(FATAL_ERROR "Testing a cross build needs wine: install wine and wine64, "
                      "or configure with -D PI_BUILD_TESTS=OFF")
endif()
find_program(PI_WINESERVER wineserver REQUIRED)

foreach(action start stop)
  add_test(NAME wine-${action}
           COMMAND "${CMAKE_COMMAND}" -D ACTION=${action} -D "WINE=${PI_WINE}"
                   -D "WINESERVER=${PI_WINESERVER}" -P "${CMAKE_CURRENT_LIST_DIR}/WineServer.cmake")
  set_tests_properties(wine-${action} PROPERTIES ENVIRONMENT "${PI_WINE_ENVIRONMENT}")
endforeach()
set_tests_properties(wine-start PROPERTIES FIXTURES_SETUP wine TIMEOUT 200)
set_tests_properties(wine-stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 90)

set(PI_TEST_PROPERTIES FIXTURES_REQUIRED wine)
