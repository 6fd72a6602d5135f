# Cross-compiles for 64-bit little-endian POWER Linux (Debian's ppc64el: POWER8,
# ELFv2 ABI) with Debian's g++-powerpc64le-linux-gnu. The tests run what it
# builds under qemu-user (qemu-ppc64le-static).

include("${CMAKE_CURRENT_LIST_DIR}/common/DebianCross.cmake")
pi_debian_cross(powerpc64le-linux-gnu)
