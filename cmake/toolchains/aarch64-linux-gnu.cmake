# Cross-compiles for 64-bit ARM Linux (Debian's arm64: ARMv8-A) with Debian's
# g++-aarch64-linux-gnu. The tests run what it builds under qemu-user
# (qemu-aarch64-static).

include("${CMAKE_CURRENT_LIST_DIR}/common/DebianCross.cmake")
pi_debian_cross(aarch64-linux-gnu)
