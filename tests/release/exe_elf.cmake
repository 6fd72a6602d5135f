# cmake -D READELF=<readelf> -D EXE=<program> -D PROCESSOR=<CMAKE_SYSTEM_PROCESSOR>
#       -D STATIC=<ON|OFF> -P exe_elf.cmake
#
# A Linux program must be for its Debian port's processor and ABI: the ELF
# class, byte order and machine, and the ABI that the header's flags or ARM's
# attributes name (hard float on armhf, ELFv2 on ppc64el, double-float on
# riscv64). The toolchain file only names a compiler; this checks what it made.
# With STATIC, it must also be linked statically: no program interpreter and no
# shared library, so that it runs on any Linux of its processor whatever its
# libraries. A static-pie program has a dynamic section, for its own
# relocations, without either (exe_hardening.cmake checks the rest).

# <processor> class, byte order, machine, then what else the headers must show.
set(expected_aarch64 ELF64 "little endian" AArch64)
set(expected_arm ELF32 "little endian" ARM "hard-float ABI" "Tag_CPU_arch: v7"
                 "Tag_ABI_VFP_args: VFP registers")
set(expected_i686 ELF32 "little endian" "Intel 80386")
set(expected_powerpc64le ELF64 "little endian" PowerPC64 "abiv2")
set(expected_riscv64 ELF64 "little endian" RISC-V "RVC, double-float ABI")
set(expected_s390x ELF64 "big endian" "IBM S/390")
set(expected_x86_64 ELF64 "little endian" "Advanced Micro Devices X86-64")
if(NOT DEFINED expected_${PROCESSOR})
  message(FATAL_ERROR "No ELF facts are known for processor ${PROCESSOR}")
endif()
set(expected "${expected_${PROCESSOR}}")

# -h the file header, -l the program headers, -d the dynamic section, -A the
# architecture's attributes (ARM's build attributes; nothing elsewhere).
execute_process(COMMAND "${READELF}" -h -l -d -A "${EXE}" OUTPUT_VARIABLE headers
                RESULT_VARIABLE result)
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "${READELF} cannot read ${EXE}: ${result}")
endif()

list(POP_FRONT expected class order machine)
foreach(field "Class: +${class}\n" "Data: +[^\n]*, ${order}\n" "Machine: +${machine}\n")
  if(NOT headers MATCHES "${field}")
    message(FATAL_ERROR "${EXE} is not ${class} ${order} ${machine}:\n${headers}")
  endif()
endforeach()
foreach(fact IN LISTS expected)
  string(FIND "${headers}" "${fact}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${EXE}'s headers lack \"${fact}\":\n${headers}")
  endif()
endforeach()

if(STATIC)
  if(headers MATCHES "INTERP" OR headers MATCHES "\\(NEEDED\\)")
    message(FATAL_ERROR "${EXE} is not linked statically:\n${headers}")
  endif()
endif()

list(JOIN expected ", " facts)
message(STATUS "${EXE}: ${class} ${order} ${machine} ${facts}; static: ${STATIC}")
