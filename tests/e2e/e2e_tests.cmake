# The end-to-end tests run the real executable, each with its real 15 s pause.
# Each case of the driver's table is a test of its own, e2e.<case>; CTest runs
# them side by side (the native test presets' 96 jobs), so the suite costs
# about one pause.

# pi_add_e2e_tests(<prefix> DRIVER <pi-e2e> DIGITS <digit file> COMMAND <command>...
#                  [FEATURES <feature>...] [NEEDS <feature>...] [ONLY <case>...]
#                  [PROPERTIES <property> <value>...])
# Registers <prefix>.<case> for every case `<pi-e2e> --list` names, when CTest
# reads the tests (e2e_cases.cmake), each running
# `<pi-e2e> --digits <digit file> --case <case> -- <command>...`. FEATURES are
# what the tree offers a case beyond a plain run (pi_e2e_features), as --list
# names a case's needs (address-limit, stack-limit, file-size-limit,
# non-blocking-stdout, pty); NEEDS are what every case of this run needs on
# top of its own. A case runs where every need it has is among FEATURES and is
# registered disabled, labelled with what is missing, where one is not. ONLY,
# if given, keeps just the cases it names. COST puts the 15 s cases first in
# CTest's queue.
function(pi_add_e2e_tests prefix)
  cmake_parse_arguments(PARSE_ARGV 1 e2e "" "DRIVER;DIGITS"
                        "COMMAND;FEATURES;NEEDS;ONLY;PROPERTIES")
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${prefix}_tests.cmake")
  file(
    GENERATE
    OUTPUT "${script}"
    CONTENT
      "set(PREFIX [==[${prefix}]==])
set(DRIVER [==[${e2e_DRIVER}]==])
set(DIGITS [==[${e2e_DIGITS}]==])
set(COMMAND [==[${e2e_COMMAND}]==])
set(FEATURES [==[${e2e_FEATURES}]==])
set(NEEDS [==[${e2e_NEEDS}]==])
set(ONLY [==[${e2e_ONLY}]==])
set(PROPERTIES [==[COST;15;${e2e_PROPERTIES}]==])
include([==[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/e2e_cases.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# pi_e2e_features(<variable>)
# Sets <variable> to what this tree offers the cases: PI_E2E_FEATURES, which
# each preset declares, less what this machine lacks: a terminal (pty) where
# devpts is not mounted, as in a bare chroot, and qemu-x86_64 where it is not
# installed, and syscall-faults where strace is missing or may not trace (a
# container may forbid ptrace) or the program is not static.
function(pi_e2e_features out)
  set(features ${PI_E2E_FEATURES})
  if(NOT EXISTS /dev/pts/ptmx)
    list(REMOVE_ITEM features pty)
  endif()
  # The faults are made in the program's own calls, counted from its first:
  # it must make none before main, nor want descriptors there, so it is linked
  # statically (a dynamic loader reads the libraries first).
  if("syscall-faults" IN_LIST features)
    find_program(PI_STRACE strace)
    set(strace_status 1)
    if(PI_STRACE AND PI_STATIC)
      execute_process(COMMAND "${PI_STRACE}" -f -qq -o /dev/null true RESULT_VARIABLE strace_status
                      OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(NOT strace_status STREQUAL "0")
      list(REMOVE_ITEM features syscall-faults)
    endif()
  endif()
  if("qemu-x86_64" IN_LIST features)
    find_program(PI_QEMU_X86_64 NAMES qemu-x86_64-static qemu-x86_64)
    if(NOT PI_QEMU_X86_64)
      list(REMOVE_ITEM features qemu-x86_64)
    endif()
  endif()
  set(${out} ${features} PARENT_SCOPE)
endfunction()

# pi_add_hidden_digits_test(DRIVER <pi-e2e> DIGITS <digit file> COMMAND <command>...)
# e2e-digit-file-hidden: the digits come from the executable alone, even with
# DIGITS, the file it was built from, out of sight.
function(pi_add_hidden_digits_test)
  cmake_parse_arguments(PARSE_ARGV 0 hidden "" "DRIVER;DIGITS" "COMMAND")
  find_program(PI_UNSHARE unshare)
  if(PI_UNSHARE)
    add_test(NAME e2e-digit-file-hidden
             COMMAND "${CMAKE_COMMAND}" -D "UNSHARE=${PI_UNSHARE}" -D "DIGITS=${hidden_DIGITS}"
                     -D "COMMAND=${hidden_DRIVER};--case;birthday;--case;last-digits;--;${hidden_COMMAND}"
                     -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/hidden_digits.cmake")
    set_tests_properties(e2e-digit-file-hidden PROPERTIES TIMEOUT 240 SKIP_REGULAR_EXPRESSION
                                                                     "SKIPPED:")
  endif()
endfunction()

# pi_add_emulated_e2e_tests(DRIVER <pi-e2e> DIGITS <digit file> EMULATOR <command>...
#                           [BASELINE_EMULATOR <command>...]
#                           [PROPERTIES <property> <value>...])
# The end-to-end tests of a cross build, each running the program under
# EMULATOR and having PROPERTIES; with BASELINE_EMULATOR, the cases that take
# each of the program's code paths once more under it
# (e2e-baseline-cpu.<case>). The driver is a POSIX host program, so a cross
# build borrows a native build's.
function(pi_add_emulated_e2e_tests)
  cmake_parse_arguments(PARSE_ARGV 0 emulated "" "DRIVER;DIGITS"
                        "EMULATOR;BASELINE_EMULATOR;PROPERTIES")
  set(program ${emulated_EMULATOR} "$<TARGET_FILE:pi-birthday>")
  # What the emulator leaves the cases: PI_E2E_FEATURES (tests/CMakeLists.txt).
  pi_e2e_features(features)
  pi_add_e2e_tests(
    e2e
    DRIVER "${emulated_DRIVER}"
    DIGITS "${emulated_DIGITS}"
    COMMAND ${program}
    FEATURES ${features}
    PROPERTIES TIMEOUT 240 ${emulated_PROPERTIES})
  if(emulated_BASELINE_EMULATOR)
    # On the oldest CPU, one case for each code path that could hold an
    # instruction beyond that CPU: the start and the answer, a short needle's
    # full scan, a short needle found at the end, and a long needle's full scan.
    # The other cases test the program's handling of its streams and limits,
    # which is the same code on any CPU model.
    pi_add_e2e_tests(
      e2e-baseline-cpu
      DRIVER "${emulated_DRIVER}"
      DIGITS "${emulated_DIGITS}"
      COMMAND ${emulated_BASELINE_EMULATOR} "$<TARGET_FILE:pi-birthday>"
      FEATURES ${features}
      ONLY birthday not-found last-digits long-not-found
      PROPERTIES TIMEOUT 240 ${emulated_PROPERTIES})
  endif()
  if(WIN32)
    # The console path (ReadConsoleW and WriteConsoleW), driven through a
    # terminal; the driver says what the prompt is (pi-e2e --prompt).
    find_program(PI_TMUX tmux REQUIRED)
    add_test(NAME e2e-console
             COMMAND "${CMAKE_COMMAND}" -D "TMUX=${PI_TMUX}" -D "DRIVER=${emulated_DRIVER}"
                     -D "WORK=${CMAKE_CURRENT_BINARY_DIR}/console" -D "COMMAND=${program}" -P
                     "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/console_wine.cmake")
    set_tests_properties(e2e-console PROPERTIES TIMEOUT 240 ${emulated_PROPERTIES})

    pi_add_relayed_e2e_tests(DRIVER "${emulated_DRIVER}" DIGITS "${emulated_DIGITS}"
                             EMULATOR ${emulated_EMULATOR} PROPERTIES ${emulated_PROPERTIES})

    # wrestool (icoutils) lists and extracts the .exe's resources.
    find_program(PI_WRESTOOL wrestool)
    if(NOT PI_WRESTOOL)
      message(FATAL_ERROR "Testing a cross build for Windows needs wrestool: install icoutils, "
                          "or configure with -D PI_BUILD_TESTS=OFF")
    endif()
    add_test(NAME exe-imports
             COMMAND "${CMAKE_COMMAND}" -D "OBJDUMP=${CMAKE_OBJDUMP}" -D "WRESTOOL=${PI_WRESTOOL}"
                     -D "EXE=$<TARGET_FILE:pi-birthday>" -D "VERSION=${PROJECT_VERSION}" -P
                     "${PROJECT_SOURCE_DIR}/tests/release/exe_imports.cmake")
  else()
    # The same program as the native one, on another processor. The native
    # tree's e2e-bullseye does not carry over: it runs in a root of x86-64 Debian.
    pi_add_hidden_digits_test(DRIVER "${emulated_DRIVER}" DIGITS "${emulated_DIGITS}"
                              COMMAND ${program})
  endif()
endfunction()

# pi_add_relayed_e2e_tests(DRIVER <pi-e2e> DIGITS <digit file> EMULATOR <command>...
#                          [PROPERTIES <property> <value>...])
# The Windows program's cases again, with its standard input and output made
# by a Windows parent: pi-relay (relay_win32.cpp), run under EMULATOR in the
# program's place, makes them, starts the program on them and relays the
# driver's streams, so that the program reads a real Windows pipe, which a
# Unix pipe under wine is not, and sees its writer's close as ERROR_BROKEN_PIPE.
# e2e-win-<shape>.<case> for each shape of console_win32.cpp's own paths, with
# the cases that reach them: a pipe, whose read of no bytes is no end (the
# anonymous pipe most parents make, and a named one in message mode, with
# writes of no bytes and a first message longer than a read, and the input a
# byte at a time); a file and NUL, whose read of no bytes is the end; no
# handle. A named pipe in byte mode takes the anonymous pipe's path (CreatePipe
# makes one), and so runs one case. No handle for output is the case that
# checks no output; a file or NUL for output takes a pipe's path.
function(pi_add_relayed_e2e_tests)
  cmake_parse_arguments(PARSE_ARGV 0 relayed "" "DRIVER;DIGITS" "EMULATOR;PROPERTIES")
  add_executable(pi-relay "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/relay_win32.cpp")
  target_compile_features(pi-relay PRIVATE cxx_std_20)
  target_include_directories(pi-relay PRIVATE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/..")
  # NtQuerySystemInformation
  target_link_libraries(pi-relay PRIVATE ntdll)
  set(relay ${relayed_EMULATOR} "$<TARGET_FILE:pi-relay>")
  # The pipe cases: input that ends with white space, right after the token or
  # at once, or stays open after white space of each width, comes late, a piece
  # at a time, is the whole digit text or 2 GiB offered; output whose reader is
  # gone before the prompt, before the answer or inside it, and lines kept whole.
  # Left out, as their reads are those of a case here (or of e2e.<case>):
  # - non-blocking-no-white-space and timed-socket-no-white-space: the token
  #   and the close come together after the wait, as in non-blocking-late
  #   then no-line-feed (the socket is the relay's own input; the program reads
  #   a pipe);
  # - non-blocking-empty: non-blocking-late's wait, in which ReadFile fails at
  #   the writer's close with nothing read, as at empty-input's;
  # - non-blocking-held-open: non-blocking-late's wait, then line-held-open's
  #   input without an end;
  # - stdin-dev-null and stdin-write-only: the relay's own input, which the
  #   program never sees; e2e.<case> gives the program those handles, and
  #   e2e-win-nul.empty-input NUL.
  # The whole digit text goes through the relay with one digit more
  # (whole-digit-text-and-one): all of it read, with a short answer. Echoed
  # whole, the 100 MB would cross the relay twice more, which took wine on two
  # busy cores past the answer's 10 s.
  # On a message pipe the new cases read and write as on the anonymous pipe:
  # the whole digit text in pieces as huge-token-left-unread's, a slow writer's
  # bytes as e2e-win-pieces's, and the reader gone inside the answer fails the
  # same one WriteFile.
  pi_add_relayed_shape(anon RELAY --stdin anon --stdout anon --empty-writes
    CASES birthday no-line-feed empty-input huge-token-left-unread whole-digit-text-and-one
          line-held-open space-held-open non-blocking-late slow-writer stdout-closed
          stdout-reader-gone stdout-reader-gone-mid-answer)
  pi_add_relayed_shape(message RELAY --stdin message --stdout message --empty-writes
                                     --lead-spaces 70000
    CASES birthday no-line-feed ascii-space-held-open nbsp-held-open line-separator-held-open
          huge-token-left-unread line-per-write longest-line-per-write)
  pi_add_relayed_shape(pieces RELAY --stdin message --stdout anon --empty-writes --pieces 20
    CASES ideographic-space lead-byte-held-open)
  pi_add_relayed_shape(byte RELAY --stdin byte --stdout byte CASES birthday)
  pi_add_relayed_shape(file RELAY --stdin file --stdout anon CASES no-line-feed)
  pi_add_relayed_shape(nul RELAY --stdin nul --stdout anon CASES empty-input)
  pi_add_relayed_shape(none RELAY --stdin none --stdout anon CASES stdin-closed)
  pi_add_relayed_shape(none-out RELAY --stdin anon --stdout none CASES stdout-closed)
endfunction()

# pi_add_relayed_shape(<name> RELAY <option>... CASES <case>...)
# e2e-win-<name>.<case> for each case, the program run through pi-relay with
# the options; called by pi_add_relayed_e2e_tests, whose variables it reads.
function(pi_add_relayed_shape name)
  cmake_parse_arguments(PARSE_ARGV 1 shape "" "" "RELAY;CASES")
  pi_add_e2e_tests(
    e2e-win-${name}
    DRIVER "${relayed_DRIVER}"
    DIGITS "${relayed_DIGITS}"
    COMMAND ${relay} ${shape_RELAY} -- "Z:$<TARGET_FILE:pi-birthday>"
    ONLY ${shape_CASES}
    PROPERTIES TIMEOUT 240 ${relayed_PROPERTIES})
endfunction()
