// pi-relay --stdin SHAPE --stdout SHAPE [--empty-writes] [--lead-spaces N] [--pieces MS]
//          -- PROGRAM [ARG]...
//
// Runs PROGRAM, a Windows program, on standard input and output handles that
// this process makes as a Windows parent does, and relays between them and its
// own standard streams, so that the end-to-end driver, a POSIX program that
// runs this under wine, can run its cases through Windows handles: under wine a
// Unix pipe handed to a Windows program is no named pipe, but every pipe a
// Windows parent makes is one, whose read after the writer's close fails with
// ERROR_BROKEN_PIPE.
//
// SHAPE is what the program gets:
//   anon     an anonymous pipe (CreatePipe, its default size), as cmd's | and
//            most parents make
//   byte     a named pipe in byte mode
//   message  a named pipe in message mode: each write of this side is one
//            message to the program, and each write of the program one message
//            to this side
//   file     (input only) a file, which holds all of this side's input before
//            the program starts
//   nul      the NUL device
//   none     no handle at all
// Over a pipe, this side's input goes to the program as it comes, each read in
// one write, and the pipe is closed when that input ends; it stays open while
// the input does. What the program writes comes out here the same way, each
// read in one write, so that a line the program wrote in one write (up to
// 64 KiB) stays one write. With nul or none the program's input or output is
// only that, and this side's own is left alone.
//
// --empty-writes writes no bytes before each write of input, which a reader of
// a message-mode pipe gets as a read of no bytes; --lead-spaces N puts N spaces,
// white space the program skips, in front of the input's first write (70,000
// are more than the program's 64 KiB read buffer, so that on a message-mode pipe
// that message comes in parts); --pieces MS writes the input a byte at a time,
// MS milliseconds apart. None changes what the program must answer.
//
// Once this side's own output fails (its reader gone), the program's output
// pipe is closed, so that the program's writes fail as they would at a reader
// gone. Exits with the program's exit status, once it has ended and its output
// is out; the program is in a job that ends it should this process end first.
// The driver sees only this process's CPU time, so the program is held here to
// the driver's rule: its CPU time in its pause, from its last output to its
// end (read once a second), at most a quarter of the pause; where no output
// came out, its CPU time in the whole run at most the run less three quarters
// of a pause. Any failure here, or the program's spinning, is said on standard
// error, which the driver checks to be empty.

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "contract.h"

namespace {

enum class Shape { kAnonymous, kBytePipe, kMessagePipe, kFile, kNul, kNone };

struct NamedShape {
  std::string_view name;
  Shape shape;
};

constexpr NamedShape kShapes[] = {
    {"anon", Shape::kAnonymous}, {"byte", Shape::kBytePipe}, {"message", Shape::kMessagePipe},
    {"file", Shape::kFile},      {"nul", Shape::kNul},       {"none", Shape::kNone},
};

bool IsPipe(Shape shape) {
  return shape == Shape::kAnonymous || shape == Shape::kBytePipe || shape == Shape::kMessagePipe;
}

struct Options {
  Shape in = Shape::kAnonymous;
  Shape out = Shape::kAnonymous;
  bool empty_writes = false;
  std::size_t lead_spaces = 0;
  bool pieces = false;
  DWORD piece_gap_ms = 0;
  std::string command;  // the program's command line
};

// The buffer of each read here, and of each named pipe: the program's own read
// buffer, and far more than a line.
constexpr DWORD kBufferSize = 64 * 1024;

// The program's CPU time in its pause may be this share of it, as the driver
// allows the programs it runs directly; its CPU time is read in ticks of
// 15.6 ms or 10 ms, so a few of them more.
constexpr double kWaitCpuShare = 0.25;
constexpr double kCpuTicksAllowed = 0.05;

void Fail(const char* what) {
  std::fprintf(stderr, "pi-relay: %s (error %lu)\n", what, GetLastError());
  std::exit(2);
}

// The handle the program gets, inheritable, and this side's end of it where
// there is one.
struct Ends {
  HANDLE program = nullptr;
  HANDLE relay = nullptr;
};

SECURITY_ATTRIBUTES Inheritable() { return {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE}; }

// A pipe of the shape; `to_program` if the program reads it.
Ends MakePipe(Shape shape, bool to_program) {
  Ends ends;
  if (shape == Shape::kAnonymous) {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (CreatePipe(&read, &write, nullptr, 0) == 0) Fail("CreatePipe failed");
    ends = to_program ? Ends{read, write} : Ends{write, read};
    if (SetHandleInformation(ends.program, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) == 0) {
      Fail("SetHandleInformation failed");
    }
    return ends;
  }
  // This side holds the server's end, the program the client's, as a parent
  // that lets a child connect to it would.
  static int serial = 0;
  const std::string name = "\\\\.\\pipe\\pi-relay-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(serial++);
  const DWORD mode = shape == Shape::kMessagePipe ? PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE
                                                  : PIPE_TYPE_BYTE | PIPE_READMODE_BYTE;
  ends.relay = CreateNamedPipeA(
      name.c_str(),
      (to_program ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND) | FILE_FLAG_FIRST_PIPE_INSTANCE,
      mode | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kBufferSize, kBufferSize, 0, nullptr);
  if (ends.relay == INVALID_HANDLE_VALUE) Fail("CreateNamedPipe failed");
  // The reader's read mode is its own: a client that reads a message pipe sets it.
  SECURITY_ATTRIBUTES inheritable = Inheritable();
  ends.program =
      CreateFileA(name.c_str(), to_program ? GENERIC_READ | FILE_WRITE_ATTRIBUTES : GENERIC_WRITE,
                  0, &inheritable, OPEN_EXISTING, 0, nullptr);
  if (ends.program == INVALID_HANDLE_VALUE) Fail("cannot open the pipe's client end");
  if (shape == Shape::kMessagePipe && to_program) {
    DWORD read_mode = PIPE_READMODE_MESSAGE;
    if (SetNamedPipeHandleState(ends.program, &read_mode, nullptr, nullptr) == 0) {
      Fail("SetNamedPipeHandleState failed");
    }
  }
  return ends;
}

bool WriteAll(HANDLE handle, std::string_view bytes) {
  do {
    DWORD wrote = 0;
    if (WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) == 0) {
      return false;
    }
    bytes.remove_prefix(wrote);
  } while (!bytes.empty());
  return true;
}

// All of this side's input, until its end: a read of no bytes, or a failure.
// This side's standard input is a Unix pipe or file, so no named pipe, whose
// read of no bytes may be a write of none.
void ReadAll(HANDLE from, const std::function<bool(std::string_view)>& take) {
  std::vector<char> buffer(kBufferSize);
  DWORD got = 0;
  while (from != nullptr && ReadFile(from, buffer.data(), kBufferSize, &got, nullptr) != 0 &&
         got > 0) {
    if (!take({buffer.data(), got})) return;
  }
}

// An input file the program reads from its start, gone once the last handle
// to it is closed.
Ends MakeInputFile(HANDLE from) {
  char directory[MAX_PATH];
  char path[MAX_PATH];
  if (GetTempPathA(MAX_PATH, directory) == 0 || GetTempFileNameA(directory, "pi", 0, path) == 0) {
    Fail("cannot name a temporary file");
  }
  SECURITY_ATTRIBUTES inheritable = Inheritable();
  const HANDLE file =
      CreateFileA(path, GENERIC_READ | GENERIC_WRITE | DELETE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("cannot create the input file");
  bool written = true;
  ReadAll(from, [&](std::string_view piece) { return written = WriteAll(file, piece); });
  if (!written || SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0) {
    Fail("cannot write the input file");
  }
  return {file, nullptr};
}

Ends MakeNul(bool to_program) {
  SECURITY_ATTRIBUTES inheritable = Inheritable();
  const HANDLE nul =
      CreateFileA("NUL", to_program ? GENERIC_READ : GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
  if (nul == INVALID_HANDLE_VALUE) Fail("cannot open NUL");
  return {nul, nullptr};
}

// Copies this side's input to the program's pipe as the options say, then
// closes the pipe; stops once the program no longer reads.
struct Feed {
  HANDLE from;
  HANDLE to;
  const Options* options;
};

bool Send(const Feed& feed, std::string_view bytes) {
  const Options& options = *feed.options;
  const std::size_t piece = options.pieces ? 1 : bytes.size();
  do {
    if (options.empty_writes && !WriteAll(feed.to, {})) return false;
    if (!WriteAll(feed.to, bytes.substr(0, piece))) return false;
    bytes.remove_prefix(std::min(piece, bytes.size()));
    if (options.pieces && !bytes.empty()) Sleep(options.piece_gap_ms);
  } while (!bytes.empty());
  return true;
}

DWORD WINAPI FeedProgram(void* argument) {
  const Feed& feed = *static_cast<const Feed*>(argument);
  std::string lead(feed.options->lead_spaces, ' ');
  bool sent = true;
  ReadAll(feed.from, [&](std::string_view piece) {
    if (!lead.empty()) {
      lead += piece;
      sent = Send(feed, lead);
      lead.clear();
      lead.shrink_to_fit();
    } else {
      sent = Send(feed, piece);
    }
    return sent;
  });
  if (sent && !lead.empty()) Send(feed, lead);
  CloseHandle(feed.to);
  return 0;
}

double Now() { return static_cast<double>(GetTickCount64()) / 1e3; }

// The CPU time, user and kernel, that the process `id` has used so far, in
// seconds, or a negative number once it has ended. GetProcessTimes would not
// do: under wine it gives no other process's times (0.02 s for one that had
// spun for 3 s), but the system's list of processes has them, there and on
// Windows.
double CpuSeconds(DWORD id) {
  static std::vector<char> list(1 << 16);
  ULONG size = 0;
  NTSTATUS status = 0;
  while ((status = NtQuerySystemInformation(SystemProcessInformation, list.data(),
                                            static_cast<ULONG>(list.size()), &size)) ==
         static_cast<NTSTATUS>(0xC0000004L)) {  // STATUS_INFO_LENGTH_MISMATCH
    list.resize(std::max<std::size_t>(2 * list.size(), size));
  }
  if (status < 0) Fail("cannot list the processes");
  for (std::size_t at = 0;;) {
    const auto* process = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(list.data() + at);
    if (reinterpret_cast<ULONG_PTR>(process->UniqueProcessId) == id) {
      return static_cast<double>(process->UserTime.QuadPart + process->KernelTime.QuadPart) / 1e7;
    }
    if (process->NextEntryOffset == 0) return -1;
    at += process->NextEntryOffset;
  }
}

// A reading of the program's CPU time, and when it was taken.
struct Reading {
  double at = 0;
  double cpu = -1;  // none yet
};

// What the output's thread and the main one share: the reading at the
// program's last output, and the latest.
struct Watch {
  DWORD id = 0;
  SRWLOCK lock = SRWLOCK_INIT;
  Reading last_output;
  Reading latest;

  // The reading is taken under the lock too: CpuSeconds's buffer is shared.
  void Read(Reading Watch::*into) {
    AcquireSRWLockExclusive(&lock);
    const Reading reading{Now(), CpuSeconds(id)};
    if (reading.cpu >= 0) this->*into = reading;
    ReleaseSRWLockExclusive(&lock);
  }
};

struct Output {
  HANDLE from;
  HANDLE to;
  Watch* watch;
};

// Copies the program's output to this side's, each read in one write, until
// the program's end of output; closes the pipe at once when a write here
// fails, so that the program's next write fails too.
DWORD WINAPI CollectOutput(void* argument) {
  const Output& output = *static_cast<const Output*>(argument);
  std::vector<char> buffer(kBufferSize);
  for (;;) {
    DWORD got = 0;
    // A message longer than the buffer comes in parts, each but the last with
    // ERROR_MORE_DATA; the program's end of output is ERROR_BROKEN_PIPE.
    if (ReadFile(output.from, buffer.data(), kBufferSize, &got, nullptr) == 0 &&
        GetLastError() != ERROR_MORE_DATA) {
      break;
    }
    if (got == 0) continue;  // a write of no bytes
    output.watch->Read(&Watch::last_output);
    if (output.to == nullptr || !WriteAll(output.to, {buffer.data(), got})) break;
  }
  CloseHandle(output.from);
  return 0;
}

std::string Quote(std::string_view word) {
  if (!word.empty() && word.find_first_of(" \t\"") == std::string_view::npos) {
    return std::string(word);
  }
  // Quotes and the backslashes in front of them escaped, as the C runtime's
  // reading of a command line expects.
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

int Usage() {
  std::fprintf(stderr,
               "usage: pi-relay --stdin SHAPE --stdout SHAPE [--empty-writes] [--lead-spaces N]\n"
               "                [--pieces MS] -- PROGRAM [ARG]...\n"
               "SHAPE: anon, byte, message, file (input only), nul or none\n");
  return 2;
}

bool ParseShape(const char* text, Shape& shape) {
  for (const NamedShape& named : kShapes) {
    if (named.name == text) {
      shape = named.shape;
      return true;
    }
  }
  return false;
}

bool Parse(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    const std::string_view option = argv[i];
    const bool has_value = i + 1 < argc;
    if (option == "--stdin" && has_value) {
      if (!ParseShape(argv[++i], options.in)) return false;
    } else if (option == "--stdout" && has_value) {
      if (!ParseShape(argv[++i], options.out) || options.out == Shape::kFile) return false;
    } else if (option == "--empty-writes") {
      options.empty_writes = true;
    } else if (option == "--lead-spaces" && has_value) {
      options.lead_spaces = std::strtoul(argv[++i], nullptr, 10);
    } else if (option == "--pieces" && has_value) {
      options.pieces = true;
      options.piece_gap_ms = std::strtoul(argv[++i], nullptr, 10);
    } else {
      return false;
    }
  }
  for (++i; i < argc; ++i) {
    if (!options.command.empty()) options.command += ' ';
    options.command += Quote(argv[i]);
  }
  return !options.command.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) return Usage();

  // This side's own streams are not the program's: only the handles made for
  // it, and the standard error both share, are inherited.
  const HANDLE own_in = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE own_out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE own_err = GetStdHandle(STD_ERROR_HANDLE);
  const auto valid = [](HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
  };
  for (const HANDLE handle : {own_in, own_out}) {
    if (valid(handle)) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
  }
  if (valid(own_err)) SetHandleInformation(own_err, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

  Ends in;
  switch (options.in) {
    case Shape::kFile:
      in = MakeInputFile(valid(own_in) ? own_in : nullptr);
      break;
    case Shape::kNul:
      in = MakeNul(true);
      break;
    case Shape::kNone:
      break;
    default:
      in = MakePipe(options.in, true);
  }
  Ends out;
  if (options.out == Shape::kNul) {
    out = MakeNul(false);
  } else if (IsPipe(options.out)) {
    out = MakePipe(options.out, false);
  }

  // Exactly these handles are inherited, whatever else is inheritable here.
  std::vector<HANDLE> inherited;
  for (const HANDLE handle : {in.program, out.program, own_err}) {
    if (valid(handle)) inherited.push_back(handle);
  }
  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_bytes(list_size);
  const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.data());
  if (InitializeProcThreadAttributeList(list, 1, 0, &list_size) == 0 ||
      UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                inherited.size() * sizeof(HANDLE), nullptr, nullptr) == 0) {
    Fail("cannot list the inherited handles");
  }
  STARTUPINFOEXA startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in.program;
  startup.StartupInfo.hStdOutput = out.program;
  startup.StartupInfo.hStdError = own_err;
  startup.lpAttributeList = list;

  // The program ends with this process, however it ends: a job that kills
  // what is in it once its last handle, this process's, is closed.
  const HANDLE job = CreateJobObjectA(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job == nullptr || SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                                sizeof limits) == 0) {
    Fail("cannot make the job");
  }
  PROCESS_INFORMATION process{};
  if (CreateProcessA(nullptr, options.command.data(), nullptr, nullptr, TRUE,
                     CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                     &startup.StartupInfo, &process) == 0) {
    Fail(("cannot start " + options.command).c_str());
  }
  if (AssignProcessToJobObject(job, process.hProcess) == 0)
    Fail("cannot put the program in the job");
  ResumeThread(process.hThread);
  DeleteProcThreadAttributeList(list);
  for (const HANDLE handle : {in.program, out.program}) {
    if (valid(handle)) CloseHandle(handle);
  }

  Feed feed{valid(own_in) ? own_in : nullptr, in.relay, &options};
  if (in.relay != nullptr && CreateThread(nullptr, 0, FeedProgram, &feed, 0, nullptr) == nullptr) {
    Fail("cannot start the input's thread");
  }
  Watch watch;
  watch.id = process.dwProcessId;
  Output output{out.relay, valid(own_out) ? own_out : nullptr, &watch};
  const HANDLE collector =
      out.relay == nullptr ? nullptr : CreateThread(nullptr, 0, CollectOutput, &output, 0, nullptr);
  if (out.relay != nullptr && collector == nullptr) Fail("cannot start the output's thread");

  // The program's CPU time is read once a second until it ends: once it has,
  // the system lists it no more.
  const Reading start{Now(), 0};
  while (WaitForSingleObject(process.hProcess, 1000) == WAIT_TIMEOUT) watch.Read(&Watch::latest);
  if (collector != nullptr) WaitForSingleObject(collector, INFINITE);
  DWORD status = 0;
  if (GetExitCodeProcess(process.hProcess, &status) == 0) Fail("GetExitCodeProcess failed");
  const Reading& last = watch.last_output;
  const Reading& latest = watch.latest;
  if (last.cpu >= 0 && latest.at > last.at) {
    const double pause = latest.at - last.at;
    if (latest.cpu - last.cpu > kWaitCpuShare * pause + kCpuTicksAllowed) {
      std::fprintf(stderr, "pi-relay: the program used %.2f s of CPU time in %.2f s of its pause\n",
                   latest.cpu - last.cpu, pause);
    }
  } else if (last.cpu < 0 && latest.cpu >= 0 &&
             latest.cpu > latest.at - start.at - (1 - kWaitCpuShare) * kPauseSeconds) {
    std::fprintf(stderr, "pi-relay: the program used %.2f s of CPU time in %.2f s with its pause\n",
                 latest.cpu, latest.at - start.at);
  }
  // The input's thread may still wait on this side's input held open: ending
  // the process ends it.
  ExitProcess(status);
}
