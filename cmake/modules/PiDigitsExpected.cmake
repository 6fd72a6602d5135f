# The digit file every build embeds, in the one place that states it: how many
# digits of pi after the decimal point, the SHA-256 of those bytes, and the
# facts by which a file that fails the hash is told wrong (the first 50 and
# last 20 digits, how often each digit 0..9 occurs in the whole text). CMake
# includes this file (the digit checks, the C++ constant kPiDigitCount);
# bench/generator_bench.sh reads the first two lines as text, so each stays a
# plain set() on one line.
set(PI_DIGIT_COUNT 100000000)
set(PI_DIGITS_SHA256 413258dd0311891fe0ea61ff843dfec5d3ce81155f5ac0a0baea41a03b3d18fe)
set(PI_DIGITS_HEAD 14159265358979323846264338327950288419716939937510)
set(PI_DIGITS_TAIL 14970581120187751592)
set(PI_DIGIT_COUNTS 9999922 10002475 10001092 9998442 10003863 9993478 9999417 9999610 10002180
                    9999521)

# The count as a person reads it, in groups of three: 100,000,000.
set(PI_DIGIT_COUNT_TEXT ${PI_DIGIT_COUNT})
while(PI_DIGIT_COUNT_TEXT MATCHES "^([0-9]+)([0-9][0-9][0-9])(,.*)?$")
  set(PI_DIGIT_COUNT_TEXT "${CMAKE_MATCH_1},${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
endwhile()
