# The digit file every build embeds, in the one place that states it: how many
# digits of pi after the decimal point, and the SHA-256 of those bytes. CMake
# includes this file (the digit generation and check, the C++ constant
# kPiDigitCount); bench/generator_bench.sh reads the two lines as text, so each
# stays a plain set() on one line.
set(PI_DIGIT_COUNT 100000000)
set(PI_DIGITS_SHA256 413258dd0311891fe0ea61ff843dfec5d3ce81155f5ac0a0baea41a03b3d18fe)
