# cmake -D FORMAT=<ELF|PE> -D PROCESSOR=<CMAKE_SYSTEM_PROCESSOR> -D STATIC=<ON|OFF>
#       -D FORTIFY=<2|3> -D READELF=<readelf> -D OBJDUMP=<objdump> -D NM=<nm>
#       -D EXE=<program> -D LIBRARIES=<archive>|<archive>... -D PROBE=<probe object>
#       -P exe_hardening.cmake
#
# Reads a program as built, with the target's binutils, and fails naming every
# hardening it lacks (cmake/modules/Hardening.cmake declares the flags;
# BUILDING.md says what each target gets):
#   ELF  position-independent, and bound at start (BIND_NOW), where the target
#        can have it: always when linked dynamically, and statically (as
#        static-pie) on x86-64, arm64 and i386; statically linked, no program
#        interpreter and no shared library, with STATIC; a RELRO segment; a
#        stack that is not executable; no text relocations
#   PE   DllCharacteristics DYNAMIC_BASE, NX_COMPAT and HIGH_ENTROPY_VA, with the
#        base relocations that ASLR needs
#   the program's own objects (LIBRARIES): the stack protector (at least one
#        function guarded; only functions with a local array or an
#        address-taken local get one), and on x86 and arm64 ELF every C++
#        object marked for control-flow protection (IBT and shadow stack;
#        BTI and PAC)
#   the probe (tests/release/hardening_probe.cpp, compiled with the same
#        flags): the stack protector, _FORTIFY_SOURCE at level FORTIFY, and on
#        ELF the code-generation options the compiler recorded
# Anything it cannot read fails it too: it passes only on what it has seen.

cmake_minimum_required(VERSION 3.25)

set(missing "")
macro(lacks what)
  list(APPEND missing "${what}")
endmacro()

# run(<variable> <command>...): the command's output, or a failure.
function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output ERROR_VARIABLE errors
                  RESULT_VARIABLE result)
  if(NOT result STREQUAL "0")
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "`${command}` failed (${result}):\n${errors}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

foreach(tool NM ${FORMAT})
  if(tool STREQUAL "ELF")
    set(tool READELF)
  elseif(tool STREQUAL "PE")
    set(tool OBJDUMP)
  endif()
  if(NOT ${tool})
    message(FATAL_ERROR "No ${tool} given: the check reads the program with the target's binutils")
  endif()
endforeach()
if(NOT FORMAT MATCHES "^(ELF|PE)$")
  message(FATAL_ERROR "FORMAT is \"${FORMAT}\", not ELF or PE")
endif()
string(REPLACE "|" ";" libraries "${LIBRARIES}")
if(NOT libraries OR NOT PROBE)
  message(FATAL_ERROR "No LIBRARIES or no PROBE given")
endif()

# The executable.
if(FORMAT STREQUAL "ELF")
  # -W one line per header, -h the file header, -l the program headers, -d the
  # dynamic section.
  run(headers "${READELF}" -W -h -l -d "${EXE}")
  if(NOT headers MATCHES "\n +Type: +(EXEC|DYN) ")
    message(FATAL_ERROR "${READELF} shows no executable's type for ${EXE}:\n${headers}")
  endif()
  set(type "${CMAKE_MATCH_1}")
  set(interpreter OFF)
  if(headers MATCHES "\n +INTERP ")
    set(interpreter ON)
  endif()
  # static-pie needs glibc's rcrt1.o, which Debian 12 has for these.
  set(static_pie_processors x86_64 aarch64 i686)
  if(NOT STATIC OR PROCESSOR IN_LIST static_pie_processors)
    set(want_pie ON)
  else()
    set(want_pie OFF)
  endif()

  if(type STREQUAL "DYN" AND NOT headers MATCHES "FLAGS_1\\) +Flags:[^\n]* PIE")
    lacks("position independence: a shared object, not an executable (no DF_1_PIE)")
  elseif(want_pie AND NOT type STREQUAL "DYN")
    lacks("position independence: ELF type ${type}, not DYN (static-pie or PIE)")
  endif()
  if(type STREQUAL "DYN" AND NOT headers MATCHES "\\(FLAGS\\) +[^\n]*BIND_NOW"
     AND NOT headers MATCHES "\\(FLAGS_1\\) +Flags:[^\n]* NOW")
    lacks("BIND_NOW: neither DF_BIND_NOW nor DF_1_NOW in the dynamic section (-z now)")
  endif()
  if(STATIC)
    if(interpreter)
      lacks("a static link: it names a program interpreter (PT_INTERP)")
    endif()
    if(headers MATCHES "\\(NEEDED\\)")
      lacks("a static link: it needs shared libraries (DT_NEEDED)")
    endif()
  endif()
  if(headers MATCHES "\\(TEXTREL\\)|\\(FLAGS\\) +[^\n]*TEXTREL")
    lacks("code that needs no relocation: it has text relocations (DT_TEXTREL)")
  endif()
  if(NOT headers MATCHES "\n +GNU_RELRO ")
    lacks("RELRO: no PT_GNU_RELRO segment (-z relro)")
  endif()
  if(NOT headers MATCHES "\n +GNU_STACK +[^\n]* (RW?E?) +0x")
    lacks("a stack that is not executable: no PT_GNU_STACK segment")
  else()
    set(stack "${CMAKE_MATCH_1}")
    if(stack MATCHES "E")
      lacks("a stack that is not executable: PT_GNU_STACK is ${stack} (-z noexecstack)")
    endif()
  endif()
else()
  run(headers "${OBJDUMP}" -p "${EXE}")
  if(NOT headers MATCHES "\nDllCharacteristics[ \t]+[0-9a-fA-F]+\n(([ \t]+[A-Z_]+\n)*)")
    message(FATAL_ERROR "${OBJDUMP} shows no DllCharacteristics for ${EXE}:\n${headers}")
  endif()
  set(characteristics "${CMAKE_MATCH_1}")
  foreach(bit "DYNAMIC_BASE:ASLR (--dynamicbase)" "NX_COMPAT:DEP (--nxcompat)"
              "HIGH_ENTROPY_VA:64-bit ASLR (--high-entropy-va)")
    string(REGEX REPLACE ":.*" "" name "${bit}")
    string(REGEX REPLACE "^[^:]*:" "" why "${bit}")
    if(NOT characteristics MATCHES "[ \t]${name}\n")
      lacks("${why}: DllCharacteristics has no ${name}")
    endif()
  endforeach()
  # A base the loader may move needs the base relocations.
  if(headers MATCHES "relocations stripped")
    lacks("ASLR: the base relocations are stripped")
  endif()
  if(NOT headers MATCHES "Entry 5 0*[0-9a-fA-F]+ 0*[1-9a-fA-F][0-9a-fA-F]* Base Relocation Directory")
    lacks("ASLR: no base relocation directory")
  endif()
endif()

# nm_members(<variable> <file>...): "<file>(<member>)=<symbols>" for each
# object in the files, its symbols' lines joined by "|".
function(nm_members out)
  set(members "")
  foreach(file IN LISTS ARGN)
    run(listing "${NM}" "${file}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(member "${file}")
    set(symbols "")
    foreach(line IN LISTS lines ITEMS "end:")
      if(line MATCHES "^([^ \t].*):$")
        if(symbols)
          list(APPEND members "${member}=${symbols}")
        endif()
        get_filename_component(name "${file}" NAME)
        set(member "${name}(${CMAKE_MATCH_1})")
        set(symbols "")
      elseif(line)
        string(APPEND symbols "|${line}")
      endif()
    endforeach()
  endforeach()
  set(${out} "${members}" PARENT_SCOPE)
endfunction()

# The stack protector: a guarded function calls __stack_chk_fail (or i386's
# PIC __stack_chk_fail_local) when its canary is changed.
set(guarded "")
nm_members(members ${libraries})
foreach(entry IN LISTS members)
  if(entry MATCHES "[| ]U __stack_chk_fail(_local)?(\\||$)")
    string(REGEX REPLACE "=.*" "" member "${entry}")
    list(APPEND guarded "${member}")
  endif()
endforeach()
if(NOT guarded)
  lacks("the stack protector: no object of the program's own calls __stack_chk_fail "
        "(-fstack-protector-strong)")
endif()

nm_members(probe_members "${PROBE}")
list(JOIN probe_members "|" probe_symbols)
if(NOT probe_symbols MATCHES "[| ]U __stack_chk_fail(_local)?(\\||$)")
  lacks("the stack protector: the probe calls no __stack_chk_fail (-fstack-protector-strong)")
endif()
if(NOT probe_symbols MATCHES "[| ]U _*memcpy_chk(\\||$)")
  lacks("_FORTIFY_SOURCE: the probe's copies are not checked (no __memcpy_chk)")
elseif(FORTIFY GREATER_EQUAL 3 AND probe_symbols MATCHES "[| ]U _*memcpy(\\||$)")
  lacks("_FORTIFY_SOURCE=3: the probe's copy into a block of run-time size is a plain memcpy")
endif()

if(FORMAT STREQUAL "ELF")
  # The compile options the probe's compiler recorded (-frecord-gcc-switches).
  run(recorded "${READELF}" -p .GCC.command.line "${PROBE}")
  set(options -fstack-protector-strong -fstack-clash-protection -fPIE)
  if(PROCESSOR MATCHES "^(x86_64|i.86)$")
    list(APPEND options -fcf-protection)
  elseif(PROCESSOR STREQUAL "aarch64")
    list(APPEND options -mbranch-protection=standard)
  endif()
  foreach(option IN LISTS options)
    if(NOT recorded MATCHES "(^| )${option}(=[a-z]+)?( |\n)")
      lacks("${option}: not among the probe's compile options")
    endif()
  endforeach()

  # Control-flow protection marks each object compiled with it in its GNU
  # property note; the digit block (an assembler file of data) has none.
  if(PROCESSOR MATCHES "^(x86_64|i.86)$")
    set(marks "x86 feature: IBT, SHSTK")
  elseif(PROCESSOR STREQUAL "aarch64")
    set(marks "AArch64 feature: BTI, PAC")
  else()
    set(marks "")
  endif()
  if(marks)
    foreach(file IN LISTS libraries)
      run(notes "${READELF}" -W -n "${file}")
      string(REGEX MATCHALL "File: [^\n]+\\(([^)\n]+)\\)\n(Displaying[^\n]*\n|[ \t][^\n]*\n|\n)*"
                            objects "${notes}")
      foreach(object IN LISTS objects)
        string(REGEX MATCH "\\(([^)\n]+)\\)" name "${object}")
        if(name MATCHES "\\.cpp\\.o(bj)?\\)$")
          string(FIND "${object}" "${marks}" at)
          if(at LESS 0)
            get_filename_component(archive "${file}" NAME)
            lacks("control-flow protection: ${archive}${name} lacks \"${marks}\"")
          endif()
        endif()
      endforeach()
    endforeach()
  endif()
endif()

if(missing)
  list(JOIN missing "\n  " list)
  message(FATAL_ERROR "${EXE} lacks hardening:\n  ${list}")
endif()
list(JOIN guarded ", " guarded)
message(STATUS "${EXE}: hardened (${FORMAT}, _FORTIFY_SOURCE=${FORTIFY}); "
               "the stack protector in ${guarded}")
