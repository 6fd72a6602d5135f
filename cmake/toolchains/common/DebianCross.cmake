# pi_debian_cross(<triple>)
#
# For a toolchain file: Linux on the processor of the GNU triple <triple>, with
# Debian's cross compilers for it (package g++-<triple>), their sysroot
# /usr/<triple>, and as CMAKE_SYSTEM_PROCESSOR the triple's processor, which is
# what Debian's own builds set (aarch64, arm, i686, powerpc64le, ...). Debian
# builds each compiler for its port's baseline CPU and ABI, so no CPU or ABI
# flags are needed; tests/release/exe_elf.cmake checks what comes out. The
# hardening flags are chosen for every target alike (cmake/modules/Hardening.cmake).

function(pi_debian_cross triple)
  string(REGEX MATCH "^[^-]+" processor "${triple}")
  set(CMAKE_SYSTEM_NAME Linux PARENT_SCOPE)
  set(CMAKE_SYSTEM_PROCESSOR ${processor} PARENT_SCOPE)
  set(CMAKE_C_COMPILER ${triple}-gcc PARENT_SCOPE)
  set(CMAKE_CXX_COMPILER ${triple}-g++ PARENT_SCOPE)
  set(CMAKE_ASM_COMPILER ${triple}-gcc PARENT_SCOPE)
  set(CMAKE_FIND_ROOT_PATH /usr/${triple} PARENT_SCOPE)
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/CrossFindRoot.cmake")
