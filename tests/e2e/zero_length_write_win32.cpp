// zero-length-write PROGRAM
//
// Runs PROGRAM, the built Windows program, with standard input a pipe of each
// shape a Windows parent can hand over, and writes to it what a Unix pipe cannot
// carry: a write of no bytes before the token, which a reader of a
// message-mode pipe gets as a read of no bytes, and a message longer than the
// program's read buffer, which it gets in parts. Neither is the end of input:
// the answer must be the token's. Ends each run once the answer is in, without
// its pause; exits 1 if any run answered wrong, naming it.

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "contract.h"

namespace {

constexpr std::string_view kAnswer = "1415 存在\n位置 0\n";

struct Shape {
  const char* name;
  bool message_mode;           // a named pipe read in message mode, else an anonymous one
  std::size_t leading_spaces;  // the token's message starts with this many spaces
};

// The read end of a pipe for the program's standard input, inheritable, and the
// write end for this side.
bool MakeInput(const Shape& shape, HANDLE& read, HANDLE& write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!shape.message_mode) {
    if (CreatePipe(&read, &write, &inherit, 0) == 0) return false;
    return SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0) != 0;
  }
  char name[64];
  std::snprintf(name, sizeof name, "\\\\.\\pipe\\pi-zero-length-%lu", GetCurrentProcessId());
  write = CreateNamedPipeA(name, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_MESSAGE | PIPE_WAIT, 1, 1 << 20,
                           1 << 20, 0, nullptr);
  if (write == INVALID_HANDLE_VALUE) return false;
  read = CreateFileA(name, GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, &inherit, OPEN_EXISTING, 0,
                     nullptr);
  if (read == INVALID_HANDLE_VALUE) return false;
  DWORD mode = PIPE_READMODE_MESSAGE;
  return SetNamedPipeHandleState(read, &mode, nullptr, nullptr) != 0;
}

bool Write(HANDLE handle, std::string_view bytes) {
  DWORD wrote = 0;
  return WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) != 0 &&
         wrote == bytes.size();
}

// Runs the program once; returns what went wrong, or an empty string.
std::string Run(const Shape& shape, const char* program) {
  HANDLE in_read = nullptr;
  HANDLE in_write = nullptr;
  HANDLE out_read = nullptr;
  HANDLE out_write = nullptr;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!MakeInput(shape, in_read, in_write) || CreatePipe(&out_read, &out_write, &inherit, 0) == 0 ||
      SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0) == 0) {
    return "cannot make the pipes";
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  std::string command = std::string("\"") + program + "\"";
  if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process) == 0) {
    return "cannot start " + std::string(program);
  }
  CloseHandle(in_read);
  CloseHandle(out_write);

  // The zero-length write while the program waits in its first read, then the
  // token in a message of its own.
  std::string output;
  char buffer[4096];
  DWORD got = 0;
  while (output.size() < kPromptLine.size() &&
         ReadFile(out_read, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
    output.append(buffer, got);
  }
  Sleep(200);
  const bool wrote =
      Write(in_write, "") && Write(in_write, std::string(shape.leading_spaces, ' ') + "1415\n");
  const std::string expected = std::string(kPromptLine) + std::string(kAnswer);
  while (output.size() < expected.size() &&
         ReadFile(out_read, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
    output.append(buffer, got);
  }
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(in_write);
  CloseHandle(out_read);
  if (!wrote) return "the program stopped reading before the token";
  if (output != expected) return "stdout \"" + output + "\"";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zero-length-write PROGRAM\n");
    return 2;
  }
  // 70,000 spaces: more than the program's 64 KiB read buffer.
  const Shape shapes[] = {
      {"anonymous pipe", false, 0},
      {"message-mode pipe", true, 0},
      {"message-mode pipe, a message longer than a read", true, 70'000},
  };
  int failed = 0;
  for (const Shape& shape : shapes) {
    const std::string failure = Run(shape, argv[1]);
    std::printf("%s %s%s%s\n", failure.empty() ? "ok    " : "FAILED", shape.name,
                failure.empty() ? "" : ": ", failure.c_str());
    if (!failure.empty()) ++failed;
  }
  return failed == 0 ? 0 : 1;
}
