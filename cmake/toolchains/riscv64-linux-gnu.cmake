# Cross-compiles for 64-bit RISC-V Linux (Debian's riscv64: RV64GC, double-float
# ABI) with Debian's g++-riscv64-linux-gnu. The tests run what it builds under
# qemu-user (qemu-riscv64-static).

include("${CMAKE_CURRENT_LIST_DIR}/common/DebianCross.cmake")
pi_debian_cross(riscv64-linux-gnu)
