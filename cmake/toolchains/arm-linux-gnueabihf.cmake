# Cross-compiles for 32-bit ARM Linux (Debian's armhf: ARMv7-A, Thumb-2,
# VFPv3-D16, hard float; what Raspberry Pi OS 32-bit runs) with Debian's
# g++-arm-linux-gnueabihf. The tests run what it builds under qemu-user
# (qemu-arm-static).

include("${CMAKE_CURRENT_LIST_DIR}/common/DebianCross.cmake")
pi_debian_cross(arm-linux-gnueabihf)
