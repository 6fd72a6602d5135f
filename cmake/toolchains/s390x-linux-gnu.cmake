# Cross-compiles for IBM Z Linux (Debian's s390x, whose compiler targets z196;
# the one big-endian processor the program is built for) with Debian's
# g++-s390x-linux-gnu. The tests run what it builds under qemu-user
# (qemu-s390x-static).

include("${CMAKE_CURRENT_LIST_DIR}/common/DebianCross.cmake")
pi_debian_cross(s390x-linux-gnu)
