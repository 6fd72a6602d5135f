// Compiled with the program's hardening flags (pi-hardening) and linked into
// nothing: exe_hardening.cmake reads its object to see what the flags do to
// code, which the program's own objects show only where their code happens to
// give the flags something to do.

#include <cstddef>
#include <cstdlib>
#include <cstring>

// A local array: -fstack-protector-strong guards the frame (__stack_chk_fail),
// and _FORTIFY_SOURCE checks the copy against the array's 64 bytes
// (__memcpy_chk).
int PiProbeLocalArray(const char* s, std::size_t n) {
  char bytes[64];
  std::memcpy(bytes, s, n);
  return bytes[n / 2];
}

// A block whose size only run time knows: _FORTIFY_SOURCE=3 checks the copy
// (__memcpy_chk), 2 leaves it a plain memcpy.
char* PiProbeHeap(const char* s, std::size_t size, std::size_t n) {
  auto* bytes = static_cast<char*>(std::malloc(size));
  if (bytes != nullptr) {
    std::memcpy(bytes, s, n);
  }
  return bytes;
}
