# pi_test_emulator(<command-var> <properties-var> [<baseline-command-var>])
#
# A cross build's tests run the target's programs on this machine under an
# emulator: wine for Windows, qemu-user for Linux on another processor. Sets
# <command-var> to the command that goes in front of a target program and
# <properties-var> to the test properties that every test running one needs.
# qemu emulates by default a CPU with every feature it knows (NEON, AVX2, ...),
# so that each of the search's kernels runs; <baseline-command-var>, if given,
# is set to a command that emulates instead the oldest CPU the target's Debian
# port supports, on which an instruction beyond it is an illegal instruction
# (empty for Windows).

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
    if(ARGC GREATER 2)
      set(${ARGV2} "" PARENT_SCOPE)
    endif()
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

    # The CPU models nearest each port's baseline: arm64 ARMv8.0-A (the
    # Cortex-A53 of a Raspberry Pi 3); armhf ARMv7 with VFPv3-D16 and no NEON,
    # which among qemu's models only the Cortex-R5F has; i386 an i686 without
    # SSE; ppc64el POWER8; riscv64 RV64GC (SiFive U54). qemu cannot emulate
    # s390x's z196 model, and of what came after it stops only the vector
    # facility (z13), so s390x gets qemu's own model without that.
    set(baseline_aarch64 cortex-a53)
    set(baseline_arm cortex-r5f)
    set(baseline_i686 pentium2)
    set(baseline_powerpc64le power8)
    set(baseline_riscv64 sifive-u54)
    set(baseline_s390x qemu,vx=off,vxeh=off,vxeh2=off,vxpd=off,vxpdeh=off)
    if(ARGC GREATER 2)
      set(model "${baseline_${CMAKE_SYSTEM_PROCESSOR}}")
      if(NOT model)
        message(FATAL_ERROR "No baseline CPU is known for ${CMAKE_SYSTEM_PROCESSOR}")
      endif()
      set(${ARGV2} ${command} -cpu ${model} PARENT_SCOPE)
    endif()
  endif()
endfunction()
