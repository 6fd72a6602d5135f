// Compiled with the program's hardening flags (pi-hardening), this must not
// compile: a format string that is not a literal, with no arguments, is what
// -Werror=format-security stops. The test hardening-format-security builds it and
// looks for that error.

#include <cstdio>

void PiProbeFormat(const char* text) { std::printf(text); }
