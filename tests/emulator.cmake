# pi_test_emulator(<command-var> <properties-var>)
#
# A cross build's tests run the target's programs on this machine under an
# emulator: wine for Windows, qemu-user for Linux on another processor. Sets
# <command-var> to the command that goes in front of a target program and
# <properties-var> to the test properties that every test running one needs.

function(pi_test_emulator command_var properties_var)
  if(WIN32)
    # wine gets a prefix of its own inside the build tree, so that no test
    # touches the user's ~/.wine. WINEDEBUG=-all keeps wine's own notes off the
    # standard error the tests check; disabling mscoree and mshtml keeps the
    # prefix from asking to install Mono and Gecko, and winemenubuilder from
    # writing desktop menu entries. (One entry names all three, "d" for
    # disabled, which keeps the value free of the ";" a CMake list would split at.)
    find_program(PI_WINE wine)
    if(NOT PI_WINE)
      message(FATAL_ERROR "Testing a cross build for Windows needs wine: install wine and "
                          "wine64, or configure with -D PI_BUILD_TESTS=OFF")
    endif()
    find_program(PI_WINESERVER wineserver REQUIRED)
    set(environment "WINEPREFIX=${CMAKE_BINARY_DIR}/wine" WINEDEBUG=-all
                    WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d)
    # The fixture "wine": its setup starts the prefix's server and background
    # processes away from the tests' streams, its cleanup stops them.
    foreach(action start stop)
      add_test(NAME wine-${action}
               COMMAND "${CMAKE_COMMAND}" -D ACTION=${action} -D "WINE=${PI_WINE}"
                       -D "WINESERVER=${PI_WINESERVER}" -P
                       "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/wine_server.cmake")
      set_tests_properties(wine-${action} PROPERTIES ENVIRONMENT "${environment}")
    endforeach()
    set_tests_properties(wine-start PROPERTIES FIXTURES_SETUP wine TIMEOUT 200)
    set_tests_properties(wine-stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 90)
    set(${command_var} env ${environment} "${PI_WINE}" PARENT_SCOPE)
    set(${properties_var} FIXTURES_REQUIRED wine PARENT_SCOPE)
  else()
    # qemu-user names most processors as GNU triples do, but not these.
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
      set(cpu arm)
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
      set(cpu i386)
    elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "powerpc64le")
      set(cpu ppc64le)
    else()
      set(cpu ${CMAKE_SYSTEM_PROCESSOR})
    endif()
    set(qemu qemu-${cpu}-static)
    find_program(PI_QEMU ${qemu})
    if(NOT PI_QEMU)
      message(FATAL_ERROR "Testing a cross build for ${CMAKE_SYSTEM_PROCESSOR} needs ${qemu}: "
                          "apt-get install -y qemu-user-static, or configure with "
                          "-D PI_BUILD_TESTS=OFF")
    endif()
    # The program is static; the unit tests are not, and qemu finds the
    # target's loader and shared libraries under the toolchain's root.
    set(command "${PI_QEMU}")
    if(CMAKE_FIND_ROOT_PATH)
      list(GET CMAKE_FIND_ROOT_PATH 0 root)
      list(APPEND command -L "${root}")
    endif()
    set(${command_var} ${command} PARENT_SCOPE)
    set(${properties_var} "" PARENT_SCOPE)
  endif()
endfunction()
