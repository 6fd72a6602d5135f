# Cross-compiles for 32-bit x86 Linux (Debian's i386: the i686 instruction set,
# without SSE) with Debian's g++-i686-linux-gnu. The tests run what it builds
# under qemu-user (qemu-i386-static).

include("${CMAKE_CURRENT_LIST_DIR}/common/DebianCross.cmake")
pi_debian_cross(i686-linux-gnu)
