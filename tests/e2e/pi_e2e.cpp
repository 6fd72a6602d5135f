// pi-e2e [--digits FILE] [--case NAME]... -- COMMAND [ARG]...
// pi-e2e --list
// pi-e2e --prompt
//
// Runs COMMAND, the built program (or an emulator in front of it), once per case
// and all cases at the same time; checks each run's standard output byte for
// byte, its empty standard error and exit status 0, and, by when each line of
// the output arrived, that the answer came soon after the input's end and the
// exit a full pause after the answer; where a case says so, also its peak
// memory or that each line came in one write, or runs it under a resource
// limit. Every run's CPU time is checked too: a program that waits (for its
// input, for a slow reader, in its pause) must not spin while it does. Each
// run starts in an empty temporary directory, which must still be empty
// afterwards. FILE is the digit text the program carries, which some
// cases send as their input. Each run is a process group of its own, killed
// whole once the program has ended or the case gives up on it: at more output
// than the case expects, or still running at the run limit. Prints one line
// per case and exits 1 if any failed.
//
// --list prints the case names, one a line, each followed by what the case
// needs of the system it runs on (address-limit, stack-limit, file-size-limit,
// non-blocking-stdout, pty, syscall-faults): the build registers one test per
// name, leaving out those a tree cannot run. --prompt prints the prompt line
// the program must write first.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "contract.h"

namespace {

using namespace std::string_view_literals;
using Clock = std::chrono::steady_clock;

// A held-open input stays open this long at most, well past the pause.
constexpr auto kHeldOpenLimit = std::chrono::seconds(40);
// A run still going this long after its start is killed: far past the pause
// and an emulated full scan, so only a program that never ends reaches it,
// and the case fails at once rather than at the test's timeout.
constexpr auto kRunLimit = std::chrono::seconds(90);
// How long a slow input or reader waits, from the prompt's arrival, before it
// starts.
constexpr auto kSlowStart = std::chrono::seconds(1);
// The receive timeout of a kTimedSocket: well inside kSlowStart, so that a
// read waiting for the late input fails with EAGAIN first.
constexpr auto kReceiveTimeout = std::chrono::milliseconds(200);
// How much of the answer a kClosedMidAnswer reader takes before it goes: one
// pipe's worth, so that the program is still in the answer's first write, with
// as much again in the pipe, when that write fails.
constexpr std::size_t kMidAnswerBytes = 65536;
// How many bytes of output, beyond those the case expects, the driver keeps
// before it stops reading and kills the run: a program that writes without end
// must fail its case, not fill the driver's memory.
constexpr std::size_t kOutputMargin = 65536;

// The most CPU time a run may use while it waits, as a share of the wait: a
// program that waits in poll or sleep uses next to none, one that polls
// without waiting uses all of it. A wait's CPU time is read off the clock
// ticks of /proc, 10 ms each, so a few of them more are allowed.
constexpr double kWaitCpuShare = 0.25;
constexpr double kCpuTicksAllowed = 0.05;

enum class Input {
  kBytes,      // the case's digits and bytes, then end of input (but see held_open and late)
  kClosed,     // file descriptor 0 is not open
  kWriteOnly,  // open for writing only, so that a read fails (EBADF)
  kDirectory,  // a directory, which cannot be read (EISDIR)
  kDevNull,    // /dev/null, which is at its end at once
  kFile,       // the case's digits and bytes in a regular file
  kHuge,       // 2 GiB of digits with no white space, as fast as the program takes them
  kZeros,      // NUL bytes without end, as fast as the program takes them
};

// What standard input (kBytes) or output (kPipe, kSlowNonBlock) is connected
// to. Input and output both on a pty share one, as at a terminal: the same open
// file, so non-blocking for both.
enum class Channel {
  kPipe,
  kSocket,       // a Unix stream socket
  kTimedSocket,  // the same with a receive timeout (kReceiveTimeout) on the program's end
  kPty,          // a pseudo-terminal in raw mode, so that bytes pass as they are
  // A pseudo-terminal in canonical mode, as a shell leaves it, without echo: a
  // read returns a line, or what precedes a Ctrl+D, and a Ctrl+D at a line's
  // start reads as the end of input. Its controlling side cannot close the
  // input instead: that hangs the terminal up and drops what is unread.
  kTerminal,
};

enum class Output {
  kPipe,               // captured and compared
  kClosed,             // file descriptor 1 is not open
  kClosedAfterPrompt,  // a pipe whose reader goes away after the prompt line
  // A pipe whose reader goes away after the prompt line and the next
  // kMidAnswerBytes bytes, read exactly: in the middle of a longer answer.
  kClosedMidAnswer,
  kSlowNonBlock,  // non-blocking, read from kSlowStart after the prompt
  kFile,          // a file, so that a file-size limit applies to it
  kRecords,       // a socket that keeps each write a record of its own, read as it comes
};

// A resource limit the program runs under, set as the shell's ulimit sets it.
enum class Limit {
  kNone,
  kAddressSpace,  // ulimit -v, in KiB
  kStack,         // ulimit -s, in KiB
  kFileSize,      // ulimit -f, in blocks of 512 bytes
  kOpenFiles,     // ulimit -n: at 0 a poll of one descriptor fails (EINVAL)
};

// All of the digit text, as Case::digits.
constexpr std::size_t kAllDigits = std::string_view::npos;

struct Case {
  std::string_view name;
  Input input = Input::kBytes;
  std::size_t digits = 0;    // the input begins with this many bytes of the digit text
  std::string_view bytes{};  // the rest of the input
  Output output = Output::kPipe;
  bool echoes_digits = false;  // the answer begins with those digits: they are the token
  std::string_view answer{};   // what follows the prompt line (and those digits)
  Limit limit = Limit::kNone;
  long limit_value = 0;
  long max_rss_kib = 0;  // 0: not checked
  Channel stdin_channel = Channel::kPipe;
  Channel stdout_channel = Channel::kPipe;
  // The most input the program may read, in bytes, counting what the pipe
  // holds: it must stop reading once the token cannot occur. 0: not checked.
  std::size_t max_input_read = 0;
  // No end of input until the program has ended (or kHeldOpenLimit), as from
  // a terminal.
  bool held_open = false;
  // The bytes only kSlowStart after the prompt, so that the program finds
  // nothing to read first.
  bool late = false;
  // Where not 0, the bytes (not the digits before them) go out one per write,
  // this far apart, as from a slow writer: each read returns a piece of the
  // input, and only the last read of no bytes its end.
  std::chrono::milliseconds piece_gap{0};
  bool non_blocking = false;  // standard input handed over in non-blocking mode
  // Errors strace makes the program's calls return, one `-e inject=` each,
  // separated by spaces ("read:error=EINTR:when=1": the first read fails with
  // EINTR without being made).
  std::string_view inject{};
  // The program is stopped and continued while it waits in a read, then held
  // until it waits in poll: on a socket with a receive timeout the read fails
  // with EINTR (signal(7)), and the next with EAGAIN once the timeout passes.
  bool stop_in_read = false;
  bool no_prompt = false;  // the prompt is lost: its write fails for good
};

constexpr std::string_view kNotFound = "不存在\n";
constexpr std::string_view kBirthday = "20000619 存在\n位置 57847645\n";
constexpr std::string_view kAtZero = " 存在\n位置 0\n";
// The answers that cases of white space and of late input share: 2000 is
// first at offset 599, 1415 at 0.
constexpr std::string_view k2000At599 = "2000 存在\n位置 599\n";
constexpr std::string_view k1415AtZero = "1415 存在\n位置 0\n";

// The 100 MB image and about 85 MiB more: far less than a second copy of a
// token as long as the digit text would need.
constexpr long kAddressLimitKib = 190000;

const Case kCases[] = {
    {.name = "birthday", .bytes = "20000619\n", .answer = kBirthday},
    {.name = "not-found", .bytes = "19900101\n", .answer = kNotFound},
    {.name = "at-zero", .bytes = "1415\n", .answer = k1415AtZero},
    {.name = "leading-blank-lines",
     .bytes = "\n\n   999999 and more words\n",
     .answer = "999999 存在\n位置 761\n"},
    {.name = "first-token-only", .bytes = "2000 06 19\n", .answer = k2000At599},
    {.name = "ideographic-space", .bytes = "2000\u30000619\n", .answer = k2000At599},
    {.name = "hyphens", .bytes = "2000-06-19\n", .answer = kNotFound},
    {.name = "crlf", .bytes = "20000619\r\n", .answer = kBirthday},
    {.name = "no-line-feed", .bytes = "19491001", .answer = "19491001 存在\n位置 82267376\n"},
    {.name = "last-digits", .bytes = "0187751592\n", .answer = "0187751592 存在\n位置 99999990\n"},
    // A needle too long for the short-needle path, absent: the long path's
    // filter over the whole text.
    {.name = "long-not-found", .digits = 100, .bytes = "0\n", .answer = kNotFound},
    {.name = "empty-input", .bytes = "", .answer = kAtZero},
    {.name = "white-space-only", .bytes = " \n\t\u3000\n", .answer = kAtZero},
    {.name = "invalid-utf8", .bytes = "1415\xff\n", .answer = kNotFound},
    {.name = "nul-byte",
     .bytes = "14\0"
              "15\n"sv,
     .answer = kNotFound},
    {.name = "stdin-closed", .input = Input::kClosed, .answer = kAtZero},
    {.name = "stdin-directory", .input = Input::kDirectory, .answer = kAtZero},
    // Nothing to compare: the checks are the status, stderr and the pause.
    {.name = "stdout-closed", .bytes = "20000619\n", .output = Output::kClosed},
    {.name = "stdout-reader-gone", .bytes = "20000619\n", .output = Output::kClosedAfterPrompt},
    // The reader gone inside the answer's first write, 1 MB of digits echoed:
    // the write fails after a part went out, and the rest is dropped like any
    // failed write's.
    {.name = "stdout-reader-gone-mid-answer",
     .digits = 1'000'000,
     .bytes = "\n",
     .output = Output::kClosedMidAnswer,
     .echoes_digits = true,
     .answer = kAtZero},
    // A token of 2 GiB offered, which the program must stop reading once its
    // first 4 KiB are nowhere in the digits (a pipe's and two reads' worth
    // later), within the 95 MiB of digits that the search touches and a few
    // MiB more: the token itself is never held.
    {.name = "huge-token-left-unread",
     .input = Input::kHuge,
     .answer = kNotFound,
     .max_rss_kib = 120L * 1024,
     .max_input_read = std::size_t{1} << 20},
    {.name = "stdin-file", .input = Input::kFile, .bytes = "20000619\n", .answer = kBirthday},
    // A read that returns less than its buffer is no end: the token a byte at
    // a time, 30 ms apart.
    {.name = "slow-writer",
     .bytes = "20000619\n",
     .answer = kBirthday,
     .piece_gap = std::chrono::milliseconds(30)},
    // The whole digit text as the token, and a line feed: found at 0, echoed
    // whole.
    {.name = "whole-digit-text",
     .digits = kAllDigits,
     .bytes = "\n",
     .echoes_digits = true,
     .answer = kAtZero},
    // The whole digit text and one digit more: all of it read, and not found,
    // with no long answer to write.
    {.name = "whole-digit-text-and-one", .digits = kAllDigits, .bytes = "1\n", .answer = kNotFound},
    // The answer must not wait for more than the line that ends the token, even
    // when that line's last character could have begun a longer white space.
    {.name = "line-held-open", .bytes = "20000619\n", .answer = kBirthday, .held_open = true},
    {.name = "lead-byte-held-open", .bytes = "1415\xE2\n", .answer = kNotFound, .held_open = true},
    // White space of each width ends the token with no more input: 1, 2 and 3
    // bytes, and the 3-byte ones that begin as another does.
    {.name = "space-held-open", .bytes = "2000\u3000", .answer = k2000At599, .held_open = true},
    {.name = "ascii-space-held-open", .bytes = "2000 ", .answer = k2000At599, .held_open = true},
    {.name = "nbsp-held-open", .bytes = "2000\u00A0", .answer = k2000At599, .held_open = true},
    {.name = "line-separator-held-open",
     .bytes = "2000\u2028",
     .answer = k2000At599,
     .held_open = true},
    // Ctrl+Z ends the input only at a console; in a pipe it is a byte of the token.
    {.name = "ctrl-z-byte", .bytes = "1415\x1A\n", .answer = kNotFound},
    // A descriptor handed over in non-blocking mode reads as "nothing yet" until
    // the input comes; the program must wait for it, not take it for the end.
    {.name = "non-blocking-late",
     .bytes = "1415\n",
     .answer = k1415AtZero,
     .late = true,
     .non_blocking = true},
    {.name = "non-blocking-late-socket",
     .bytes = "1415\n",
     .answer = k1415AtZero,
     .stdin_channel = Channel::kSocket,
     .late = true,
     .non_blocking = true},
    {.name = "non-blocking-late-pty",
     .bytes = "1415\n",
     .answer = k1415AtZero,
     .stdin_channel = Channel::kPty,
     .late = true,
     .non_blocking = true},
    // Likewise on the way out: a write to a full non-blocking pipe fails at once,
    // and the program must wait for room, not drop the rest. 1 MB is some sixteen
    // times what a pipe holds.
    {.name = "slow-non-blocking-reader",
     .digits = 1'000'000,
     .bytes = "\n",
     .output = Output::kSlowNonBlock,
     .echoes_digits = true,
     .answer = kAtZero},
    {.name = "slow-non-blocking-reader-socket",
     .digits = 1'000'000,
     .bytes = "\n",
     .output = Output::kSlowNonBlock,
     .echoes_digits = true,
     .answer = kAtZero,
     .stdout_channel = Channel::kSocket},
    {.name = "slow-non-blocking-reader-pty",
     .digits = 1'000'000,
     .bytes = "\n",
     .output = Output::kSlowNonBlock,
     .echoes_digits = true,
     .answer = kAtZero,
     .stdout_channel = Channel::kPty},
    // A terminal left in non-blocking mode: input and output the same pty, the
    // input late and the output read slowly.
    {.name = "non-blocking-terminal",
     .digits = 1'000'000,
     .bytes = "\n",
     .output = Output::kSlowNonBlock,
     .echoes_digits = true,
     .answer = kAtZero,
     .stdin_channel = Channel::kPty,
     .stdout_channel = Channel::kPty,
     .late = true,
     .non_blocking = true},
    // Tokens as long as the digit text and longer, under an address-space limit
    // far below a second copy of them.
    {.name = "address-limit-whole",
     .digits = kAllDigits,
     .echoes_digits = true,
     .answer = kAtZero,
     .limit = Limit::kAddressSpace,
     .limit_value = kAddressLimitKib},
    {.name = "address-limit-beyond",
     .digits = kAllDigits,
     .bytes = "1",
     .answer = kNotFound,
     .limit = Limit::kAddressSpace,
     .limit_value = kAddressLimitKib},
    // The program must stop reading.
    {.name = "address-limit-endless",
     .input = Input::kZeros,
     .answer = kNotFound,
     .limit = Limit::kAddressSpace,
     .limit_value = kAddressLimitKib},
    // The write that would pass a file-size limit must fail like any other, not
    // kill the program with SIGXFSZ: the file holds the output's first blocks and
    // the run goes on to its pause. At 0 not even the prompt fits; at 1 the
    // answer's first write is cut off in the middle.
    {.name = "file-size-limit-0",
     .bytes = "20000619\n",
     .output = Output::kFile,
     .answer = kBirthday,
     .limit = Limit::kFileSize,
     .limit_value = 0},
    {.name = "file-size-limit-1",
     .digits = kAllDigits,
     .output = Output::kFile,
     .echoes_digits = true,
     .answer = kAtZero,
     .limit = Limit::kFileSize,
     .limit_value = 1},
    // Each line of up to 4,096 bytes (PIPE_BUF on Linux) in one write, so that
    // runs sharing one pipe never cut into each other's lines: the answer's
    // lines, and the longest such line, 4,088 digits and " 存在\n".
    {.name = "line-per-write",
     .bytes = "20000619\n",
     .output = Output::kRecords,
     .answer = kBirthday},
    {.name = "longest-line-per-write",
     .digits = 4088,
     .bytes = "\n",
     .output = Output::kRecords,
     .echoes_digits = true,
     .answer = kAtZero},
    // A small stack (ulimit -s 16), as some shells and services set: the
    // program's buffers must live elsewhere.
    {.name = "small-stack",
     .bytes = "20000619\n",
     .answer = kBirthday,
     .limit = Limit::kStack,
     .limit_value = 16},
    // How input ends, on each shape of standard input: one cell of this
    // table per case, named in it (nb- for non-blocking-, e.g. nb-empty).
    //
    //               held open  closed     no white space  nothing  read fails   interrupted
    // pipe          line-      birthday   no-line-feed    empty-   read-fails   read-
    //               held-open                             input                 interrupted
    // nb pipe       nb-held-   nb-late    nb-no-white-    nb-      nb-read-     nb-read-
    //               open                  space           empty    fails        interrupted
    // file          x          stdin-file  .              .        .            .
    // /dev/null     x          x          x               stdin-dev-null
    // terminal      terminal-  .          terminal-no-    .        .            .
    //               held-open             white-space
    // socket        .          nb-late-socket  .          .        .            .
    // timed socket  (*)        .          timed-socket-   .        .            timed-socket-
    //                                     no-white-space                        interrupted (*)
    //
    // timed-socket-interrupted (*) is held open too. And no standard input:
    // none (stdin-closed), one open for writing only
    // (stdin-write-only), a directory (stdin-directory). A poll that fails or
    // is interrupted, and a write that is or that is refused: nb-poll-fails,
    // nb-poll-interrupted, write-interrupted, write-refused, write-poll-fails.
    //
    // A shape has no code of its own in the program: its path through the
    // program is the sequence of what its reads return. A cell is left out
    // (.) where that is the sequence of a cell above it in the same column,
    // and cannot be (x) where the shape cannot end so:
    // - a file and a blocking socket give their bytes and then 0, as a pipe
    //   does; a file cannot be held open, nor /dev/null hold anything;
    // - after white space the program reads no more, so the end behind it is
    //   never read but by a non-blocking program's poll, which wakes for a
    //   hang-up too (nb-late, nb-late-socket), where held open it must wake
    //   for the bytes alone (nb-held-open);
    // - a terminal's and a timed socket's nothing read 0 at once, or after a
    //   wait, as the pipe's and the non-blocking pipe's do;
    // - a read that fails, or that is interrupted, on any other shape:
    //   strace's error replaces the call before it reaches the descriptor, so
    //   only blocking or not tells such cases apart (whether the call came
    //   after a wait in poll). Where the kernel makes the error itself, it is
    //   tested so: the timed socket's EINTR, in a read its stop and continue
    //   cut short. A terminal whose controlling side is gone reads as the end
    //   here (0, the hang-up), not EIO.
    //
    // The bytes are 20000619 throughout, so that an end taken too early gives
    // the empty token's answer; at a non-blocking or timed descriptor they come
    // late, so that the program meets "nothing yet" first.
    {.name = "non-blocking-held-open",
     .bytes = "20000619\n",
     .answer = kBirthday,
     .held_open = true,
     .late = true,
     .non_blocking = true},
    // The end read right after the token, after a wait in poll: a read of 0
    // bytes with errno still EAGAIN from the read before it is the end, not
    // "nothing yet" (taken so, the program spins at the hang-up for good).
    {.name = "non-blocking-no-white-space",
     .bytes = "20000619",
     .answer = kBirthday,
     .late = true,
     .non_blocking = true},
    {.name = "non-blocking-empty", .answer = kAtZero, .late = true, .non_blocking = true},
    {.name = "terminal-held-open",
     .bytes = "20000619\n",
     .answer = kBirthday,
     .stdin_channel = Channel::kTerminal,
     .held_open = true},
    // Typed as 20000619 and Ctrl+D twice: the first ends the line without
    // white space, the second, at the line's start, the input.
    {.name = "terminal-no-white-space",
     .bytes = "20000619\x04\x04",
     .answer = kBirthday,
     .stdin_channel = Channel::kTerminal},
    {.name = "stdin-dev-null", .input = Input::kDevNull, .answer = kAtZero},
    {.name = "stdin-write-only", .input = Input::kWriteOnly, .answer = kAtZero},
    // A read on a socket with a receive timeout: one that the program's stop
    // and continue interrupts (EINTR) must be made again, and one that the
    // timeout ends (EAGAIN, though the descriptor blocks) waited out in poll.
    {.name = "timed-socket-interrupted",
     .bytes = "20000619\n",
     .answer = kBirthday,
     .stdin_channel = Channel::kTimedSocket,
     .held_open = true,
     .late = true,
     .stop_in_read = true},
    {.name = "timed-socket-no-white-space",
     .bytes = "20000619",
     .answer = kBirthday,
     .stdin_channel = Channel::kTimedSocket,
     .late = true},
    // Errors the kernel gives no natural way to, made by strace. A read that
    // fails ends the input: the token's bytes, there all along, must not be
    // read by a retry. One that a signal interrupts, or a poll, is made again:
    // the bytes are the token, not an end.
    {.name = "read-fails",
     .bytes = "20000619\n",
     .answer = kAtZero,
     .held_open = true,
     .inject = "read:error=EIO:when=1"},
    {.name = "read-interrupted",
     .bytes = "20000619\n",
     .answer = kBirthday,
     .held_open = true,
     .inject = "read:error=EINTR:when=1"},
    {.name = "non-blocking-read-fails",
     .bytes = "20000619\n",
     .answer = kAtZero,
     .held_open = true,
     .late = true,
     .non_blocking = true,
     .inject = "read:error=EIO:when=2"},
    {.name = "non-blocking-read-interrupted",
     .bytes = "20000619\n",
     .answer = kBirthday,
     .held_open = true,
     .late = true,
     .non_blocking = true,
     .inject = "read:error=EINTR:when=2"},
    {.name = "non-blocking-poll-interrupted",
     .bytes = "20000619\n",
     .answer = kBirthday,
     .held_open = true,
     .late = true,
     .non_blocking = true,
     .inject = "poll,ppoll:error=EINTR:when=1"},
    // A poll that fails, here with EINVAL since one descriptor is more than the
    // limit of 0 allows, ends the input like a failed read: retried, the
    // program would spin.
    {.name = "non-blocking-poll-fails",
     .bytes = "20000619\n",
     .answer = kAtZero,
     .limit = Limit::kOpenFiles,
     .limit_value = 0,
     .held_open = true,
     .late = true,
     .non_blocking = true},
    // The same on the way out: a write that a signal interrupts, or that the
    // descriptor refuses for now (EAGAIN) and a poll interrupted in its wait
    // for room, is made again; a write refused whose poll fails is dropped.
    {.name = "write-interrupted",
     .bytes = "20000619\n",
     .answer = kBirthday,
     .inject = "write:error=EINTR:when=1"},
    {.name = "write-refused",
     .bytes = "20000619\n",
     .answer = kBirthday,
     .inject = "write:error=EAGAIN:when=1 poll,ppoll:error=EINTR:when=1"},
    {.name = "write-poll-fails",
     .bytes = "20000619\n",
     .answer = kBirthday,
     .inject = "write:error=EAGAIN:when=1 poll,ppoll:error=EINVAL:when=1",
     .no_prompt = true},
};

bool IsPty(Channel channel) { return channel == Channel::kPty || channel == Channel::kTerminal; }

// What a case needs of the system it runs on, as --list names it; empty if
// nothing out of the ordinary.
std::vector<std::string_view> Needs(const Case& c) {
  std::vector<std::string_view> needs;
  if (c.limit == Limit::kAddressSpace) needs.push_back("address-limit");
  if (c.limit == Limit::kStack) needs.push_back("stack-limit");
  if (c.limit == Limit::kFileSize) needs.push_back("file-size-limit");
  if (c.output == Output::kSlowNonBlock) needs.push_back("non-blocking-stdout");
  if (IsPty(c.stdin_channel) || IsPty(c.stdout_channel)) needs.push_back("pty");
  // strace, a stop timed by what /proc says the program waits in, and an
  // open-file limit of 0 work on the program itself only where nothing stands
  // between: not behind an emulator (whose own calls would be the ones
  // counted, and which wants descriptors of its own) nor with a sanitizer's
  // runtime (which reads files of its own before main).
  if (!c.inject.empty() || c.stop_in_read || c.limit == Limit::kOpenFiles) {
    needs.push_back("syscall-faults");
  }
  return needs;
}

// The shell's command that sets the case's limit and then runs "$0" "$@", or an
// empty string where the case has none.
std::string LimitScript(const Case& c) {
  const char* option = "";
  switch (c.limit) {
    case Limit::kNone:
      return "";
    case Limit::kAddressSpace:
      option = "-v";
      break;
    case Limit::kStack:
      option = "-s";
      break;
    case Limit::kFileSize:
      option = "-f";
      break;
    case Limit::kOpenFiles:
      option = "-n";
      break;
  }
  return std::string("ulimit ") + option + " " + std::to_string(c.limit_value) +
         " && exec \"$0\" \"$@\"";
}

bool NeedsDigits(const Case& c) { return c.digits != 0; }

// Hands `take` the first `count` bytes of the digit text in `file` (all of it
// for kAllDigits), a piece at a time; false if the file cannot be read or `take`
// returns false. The text is read where it is needed, never held: a child
// starts with its parent's peak memory counted as its own (ru_maxrss), so the
// driver keeps its own small.
bool ReadDigits(const std::string& file, std::size_t count,
                const std::function<bool(std::string_view)>& take) {
  if (count == 0) return true;
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<char> buffer(1u << 20);
  std::size_t left = count;
  ssize_t got = 0;
  while (left > 0) {
    got = read(fd, buffer.data(), std::min(buffer.size(), left));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || !take({buffer.data(), static_cast<std::size_t>(got)})) break;
    if (count != kAllDigits) left -= static_cast<std::size_t>(got);
  }
  close(fd);
  return left == 0 || (count == kAllDigits && got == 0);
}

// The whole of standard output the case must see.
std::string Expected(const Case& c, const std::string& digits) {
  if (c.output == Output::kClosedAfterPrompt) return std::string(kPromptLine);
  std::string expected(c.no_prompt ? ""sv : kPromptLine);
  if (c.echoes_digits) {
    ReadDigits(digits, c.digits, [&](std::string_view piece) {
      expected += piece;
      return true;
    });
  }
  expected += c.answer;
  if (c.output == Output::kFile) {
    expected.resize(std::min(expected.size(), static_cast<std::size_t>(c.limit_value) * 512));
  }
  if (c.output == Output::kClosedMidAnswer) {
    expected.resize(std::min(expected.size(), kPromptLine.size() + kMidAnswerBytes));
  }
  return expected;
}

// The size of Expected(c, digits), without holding the digits: the driver's
// own memory stays small (ReadDigits).
std::size_t ExpectedSize(const Case& c, const std::string& digits) {
  std::size_t size = (c.no_prompt ? 0 : kPromptLine.size()) + c.answer.size();
  if (c.echoes_digits) {
    ReadDigits(digits, c.digits, [&](std::string_view piece) {
      size += piece.size();
      return true;
    });
  }
  return size;
}

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe MakePipe() {
  int fds[2];
  // Close-on-exec, so that no other case's child holds this pipe open.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    std::perror("pipe2");
    std::exit(2);
  }
  return {fds[0], fds[1]};
}

// A pair of sockets that keep each write a record of its own, which a read
// returns whole and alone: a line cut into two writes arrives as two reads.
Pipe MakeRecordSocket() {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
    std::perror("socketpair");
    std::exit(2);
  }
  return {fds[0], fds[1]};
}

// A pseudo-terminal in raw mode, or in canonical mode without echo: `read` the
// controlling side, `write` the terminal the program gets.
Pipe MakePty(bool canonical) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("posix_openpt");
    std::exit(2);
  }
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios mode{};
  if (terminal < 0 || tcgetattr(terminal, &mode) != 0) {
    std::perror("pty");
    std::exit(2);
  }
  cfmakeraw(&mode);
  if (canonical) mode.c_lflag |= ICANON;
  tcsetattr(terminal, TCSANOW, &mode);
  return {master, terminal};
}

// The ends of a stream to the program (`to_program`) or from it, over
// `channel`: `read` the reading end, `write` the writing one.
Pipe MakeChannel(Channel channel, bool to_program) {
  switch (channel) {
    case Channel::kPipe:
      break;
    case Channel::kSocket:
    case Channel::kTimedSocket: {
      int fds[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        std::perror("socketpair");
        std::exit(2);
      }
      const timeval timeout = {
          .tv_sec = 0,
          .tv_usec = std::chrono::microseconds(kReceiveTimeout).count(),
      };
      if (channel == Channel::kTimedSocket &&
          setsockopt(to_program ? fds[0] : fds[1], SOL_SOCKET, SO_RCVTIMEO, &timeout,
                     sizeof timeout) != 0) {
        std::perror("setsockopt");
        std::exit(2);
      }
      return {fds[0], fds[1]};
    }
    case Channel::kPty:
    case Channel::kTerminal: {
      const Pipe pty = MakePty(channel == Channel::kTerminal);
      return to_program ? Pipe{pty.write, pty.read} : pty;
    }
  }
  return MakePipe();
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool SetNonBlocking(int fd) { return fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0; }

// Writes all of `bytes`, adding what went out to *written when given; false
// once the program has stopped reading, as it may. A descriptor in
// non-blocking mode is waited on a step at a time until *gone says the program
// has ended: a pty's controlling side, whose writer an ended program that left
// its input unread would never wake.
bool WriteAll(int fd, std::string_view bytes, std::size_t* written = nullptr,
              const std::atomic<bool>* gone = nullptr) {
  while (!bytes.empty()) {
    const ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && errno == EAGAIN && gone != nullptr && !*gone) {
      pollfd room = {.fd = fd, .events = POLLOUT, .revents = 0};
      poll(&room, 1, 100);
      continue;
    }
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
    if (written != nullptr) *written += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Writes `chunk` over and over, `times` times or without end, until the program
// stops reading; returns the bytes that went out.
std::size_t WriteRepeated(int fd, std::string_view chunk, std::optional<int> times) {
  std::size_t written = 0;
  for (int i = 0; !times || i < *times; ++i) {
    if (!WriteAll(fd, chunk, &written)) break;
  }
  return written;
}

// The CPU time the running process `pid` has used so far, from /proc, in
// seconds; nullopt if it cannot be read.
std::optional<double> CpuSeconds(pid_t pid) {
  // Close-on-exec, as every descriptor here: another case's child may start
  // meanwhile.
  const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[1024];
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return std::nullopt;
  const std::string line(text, static_cast<std::size_t>(got));
  // The fields after the command's name, which ends at the last ')': the
  // state first, user and system time the 12th and 13th, in clock ticks.
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(name_end + 1));
  std::string field;
  double ticks = 0;
  for (int k = 1; k <= 13 && fields >> field; ++k) {
    if (k >= 12) ticks += std::strtod(field.c_str(), nullptr);
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Standard output as it arrived.
struct Received {
  std::string bytes;
  std::vector<double> line_ends;  // when each line feed arrived, in seconds from the start
  std::optional<double> last_byte;
  std::optional<std::size_t> cut_at;       // where a read first ended inside a line, in bytes
  std::optional<double> cpu_at_last_byte;  // the writer's CPU time then, where known
  // The most bytes kept; past them the reading stops, and `overflowed` says so.
  std::size_t keep_at_most = std::string::npos;
  // Where the reading stops, no byte more read, as a reader that leaves there.
  std::size_t stop_at = std::string::npos;
  bool overflowed = false;
};

// Reads until the end of input, or only through the first line feed, noting
// when each line ended and, given the writer's `pid`, its CPU time then. Stops
// at the end, or once more than received.keep_at_most bytes came.
void Receive(int fd, Clock::time_point start, Received& received, bool first_line_only = false,
             pid_t pid = 0) {
  char buffer[65536];
  while (!received.overflowed && received.bytes.size() < received.stop_at) {
    const ssize_t got = read(
        fd, buffer,
        first_line_only ? 1 : std::min(sizeof buffer, received.stop_at - received.bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) {  // a pty's controlling side, non-blocking
      pollfd ready = {.fd = fd, .events = POLLIN, .revents = 0};
      poll(&ready, 1, -1);
      continue;
    }
    if (got <= 0) return;
    const double at = SecondsBetween(start, Clock::now());
    std::string_view piece(buffer, static_cast<std::size_t>(got));
    if (piece.size() > received.keep_at_most - received.bytes.size()) {
      piece = piece.substr(0, received.keep_at_most - received.bytes.size());
      received.overflowed = true;
    }
    received.bytes += piece;
    received.line_ends.insert(
        received.line_ends.end(),
        static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n')), at);
    received.last_byte = at;
    if (pid != 0) received.cpu_at_last_byte = CpuSeconds(pid);
    if (piece.empty()) continue;
    if (piece.back() != '\n' && !received.cut_at) received.cut_at = received.bytes.size();
    if (first_line_only && piece.back() == '\n') return;
  }
}

// The file's first `keep_at_most` bytes.
std::string ReadFile(int fd, std::size_t keep_at_most) {
  std::string bytes;
  char buffer[65536];
  for (off_t offset = 0;;) {
    const ssize_t got =
        pread(fd, buffer, std::min(sizeof buffer, keep_at_most - bytes.size()), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
}

bool IsEmptyDirectory(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return false;
  bool empty = true;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") empty = false;
  }
  closedir(dir);
  return empty;
}

// `bytes` in quotes, with line ends shown as \n and \r.
std::string Quoted(std::string_view bytes) {
  std::string out(1, '"');
  for (const char c : bytes) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// How `got` differs from `expected`, short enough to read when either is the
// whole digit text.
std::string Difference(std::string_view got, std::string_view expected) {
  constexpr std::size_t kShown = 80;
  std::string text;
  if (got.size() > kShown || expected.size() > kShown) {
    const std::size_t at = static_cast<std::size_t>(
        std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first -
        got.begin());
    const std::size_t from = at - std::min(at, kShown / 2);
    text = std::to_string(got.size()) + " bytes, expected " + std::to_string(expected.size()) +
           ", first different at byte " + std::to_string(at) + ": ";
    got = got.substr(std::min(from, got.size()), kShown);
    expected = expected.substr(std::min(from, expected.size()), kShown);
  }
  text += Quoted(got);
  text += ", expected ";
  text += Quoted(expected);
  return text;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

// A started run: the program, its working directory, and this side's ends of
// its streams (-1 where the case gives it none).
struct Child {
  std::string directory;
  pid_t pid = 0;
  Clock::time_point start;
  int in = -1;   // its standard input
  int out = -1;  // its standard output: a pipe, or the file it writes
  int err = -1;  // its standard error
};

// How a run ended, its times in seconds from the start.
struct Outcome {
  int status = 0;
  rusage usage{};
  double exit = 0;
  std::optional<double> input_end;  // where the input has an end the program reaches
  Received out;
  std::string err;
  std::size_t input_written = 0;  // bytes of input that went out to the program
  bool overran = false;           // killed at kRunLimit
  std::string stop_failure;       // what kept a stop_in_read case from its stop
  // A wait the case makes the program sit through before its answer: how long,
  // and the CPU time the program used in it, where known.
  double wait = 0;
  std::optional<double> wait_cpu;
};

// Tells a feeder that a late input may go (`go`) and one that holds the input
// open that the program has ended.
struct ExitSignal {
  std::mutex mutex;
  std::condition_variable changed;
  bool go = false;
  bool exited = false;
  std::atomic<bool> gone = false;  // exited, for a feeder that cannot wait on the lock
};

// Starts the program on the case's descriptors in an empty directory of its
// own; returns an empty string when it runs, else what went wrong.
std::string Start(const Case& c, const std::string& digits, const std::vector<std::string>& command,
                  Child& child) {
  char directory_template[] = "/tmp/pi-e2e.XXXXXX";
  const char* temp = mkdtemp(directory_template);
  if (temp == nullptr) return "mkdtemp failed";
  child.directory = temp;

  Pipe in = MakeChannel(c.stdin_channel, true);
  Pipe out;
  if (c.output == Output::kRecords) {
    out = MakeRecordSocket();
  } else if (IsPty(c.stdin_channel) && c.stdin_channel == c.stdout_channel) {
    out = {fcntl(in.write, F_DUPFD_CLOEXEC, 0), fcntl(in.read, F_DUPFD_CLOEXEC, 0)};
  } else {
    out = MakeChannel(c.stdout_channel, false);
  }
  Pipe err = MakePipe();
  child.in = in.write;
  child.out = out.read;
  child.err = err.read;
  // Files outside the working directory, which must stay empty, and gone from
  // any directory at once: only the descriptors hold them.
  if (c.output == Output::kFile) {
    char file_template[] = "/tmp/pi-e2e-out.XXXXXX";
    const int file = mkostemp(file_template, O_CLOEXEC);
    if (file < 0) return "mkostemp failed";
    unlink(file_template);
    CloseFd(out.read);
    CloseFd(out.write);
    out.write = file;
    child.out = fcntl(file, F_DUPFD_CLOEXEC, 0);
  }
  if (c.input == Input::kFile) {
    char file_template[] = "/tmp/pi-e2e-in.XXXXXX";
    const int file = mkostemp(file_template, O_CLOEXEC);
    if (file < 0) return "mkostemp failed";
    unlink(file_template);
    if (!ReadDigits(digits, c.digits,
                    [&](std::string_view piece) { return WriteAll(file, piece); }) ||
        !WriteAll(file, c.bytes) || lseek(file, 0, SEEK_SET) != 0) {
      close(file);
      return "cannot write the input file";
    }
    CloseFd(in.read);
    CloseFd(in.write);
    in.read = file;
    child.in = -1;
  }

  // The flag belongs to the open pipe, which the child's end shares; a pty's
  // controlling side is an open file of its own.
  if ((IsPty(c.stdin_channel) && !SetNonBlocking(in.write)) ||
      (c.non_blocking && !SetNonBlocking(in.read)) ||
      (c.output == Output::kSlowNonBlock && !SetNonBlocking(out.write))) {
    return "fcntl failed";
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, child.directory.c_str());
  switch (c.input) {
    case Input::kClosed:
      posix_spawn_file_actions_addclose(&actions, 0);
      break;
    case Input::kWriteOnly:
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_WRONLY, 0);
      break;
    case Input::kDirectory:
      posix_spawn_file_actions_addopen(&actions, 0, child.directory.c_str(), O_RDONLY | O_DIRECTORY,
                                       0);
      break;
    case Input::kDevNull:
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
      break;
    case Input::kBytes:
    case Input::kFile:
    case Input::kHuge:
    case Input::kZeros:
      posix_spawn_file_actions_adddup2(&actions, in.read, 0);
      break;
  }
  if (c.output == Output::kClosed) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
  }
  posix_spawn_file_actions_adddup2(&actions, err.write, 2);

  // A limit is set by a shell that then becomes the program, as a user's
  // `ulimit` would: the driver's own threads share one set of limits.
  std::vector<std::string> run;
  const std::string limit = LimitScript(c);
  if (!limit.empty()) run = {"/bin/sh", "-c", limit};
  if (!c.inject.empty()) {
    // strace follows the program behind a launcher too, and writes nothing of
    // its own; it ends with the program's status.
    run.insert(run.end(), {"strace", "-f", "-qq", "-o", "/dev/null"});
    std::string traced;
    std::istringstream injections{std::string(c.inject)};
    for (std::string injection; injections >> injection;) {
      traced += (traced.empty() ? "" : ",") + injection.substr(0, injection.find(':'));
      run.insert(run.end(), {"-e", "inject=" + injection});
    }
    run.insert(run.end(), {"-e", "trace=" + traced, "--"});
  }
  run.insert(run.end(), command.begin(), command.end());
  std::vector<char*> argv;
  argv.reserve(run.size() + 1);
  for (const std::string& arg : run) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // A process group of its own, so that the run ends with everything it
  // started: the shell of a limit, strace, an emulator, and what they start.
  // And every signal as a shell would leave it: the driver ignores SIGPIPE,
  // and an ignored signal stays ignored across exec, which would hide a
  // program that dies of it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t signals;
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  child.start = Clock::now();
  const int spawned =
      posix_spawnp(&child.pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  CloseFd(in.read);
  CloseFd(out.write);
  CloseFd(err.write);
  if (spawned != 0) return std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
  return "";
}

// Writes the case's bytes, at once or a piece at a time (piece_gap); false
// once the program has stopped reading.
bool WriteBytes(const Case& c, int fd, std::size_t& written, const std::atomic<bool>& gone) {
  if (c.piece_gap.count() == 0) return WriteAll(fd, c.bytes, &written, &gone);
  for (std::size_t k = 0; k < c.bytes.size(); ++k) {
    if (k > 0) std::this_thread::sleep_for(c.piece_gap);
    if (!WriteAll(fd, c.bytes.substr(k, 1), &written, &gone)) return false;
  }
  return true;
}

// Writes the case's input to the program's standard input, then ends it; an
// input held open, or at a pty, ends only once the program has, or after
// kHeldOpenLimit. Returns when the input's last byte went out, where the
// program reads it all, and adds the bytes that went out to *written.
std::optional<Clock::time_point> Feed(const Case& c, const std::string& digits, int& fd,
                                      ExitSignal& exit, std::size_t& written) {
  std::optional<Clock::time_point> end;
  switch (c.input) {
    case Input::kClosed:
    case Input::kWriteOnly:
    case Input::kDirectory:
    case Input::kDevNull:
    case Input::kFile:
      end = Clock::now();
      break;
    case Input::kBytes:
      if (c.late) {
        // A program that never prompts is still given its input, late.
        std::unique_lock lock(exit.mutex);
        exit.changed.wait_for(lock, kHeldOpenLimit, [&] { return exit.go || exit.exited; });
      }
      if (ReadDigits(
              digits, c.digits,
              [&](std::string_view piece) { return WriteAll(fd, piece, &written, &exit.gone); }) &&
          WriteBytes(c, fd, written, exit.gone)) {
        end = Clock::now();
      }
      break;
    case Input::kHuge: {
      std::string chunk;
      while (chunk.size() < (1u << 20)) chunk += "0123456789";
      chunk.resize(1u << 20);
      written += WriteRepeated(fd, chunk, 2048);  // 2 GiB
      break;
    }
    case Input::kZeros:
      written += WriteRepeated(fd, std::string(1u << 20, '\0'), std::nullopt);
      break;
  }
  // A pty that its controlling side closes hangs up, and may drop the input
  // the program has not read yet.
  if (c.held_open || IsPty(c.stdin_channel)) {
    std::unique_lock lock(exit.mutex);
    exit.changed.wait_for(lock, kHeldOpenLimit, [&] { return exit.exited; });
  }
  CloseFd(fd);
  return end;
}

// What /proc/PID/syscall says of the process: the number of the system call
// it waits in, or nullopt while it runs or where that cannot be read.
std::optional<long> WaitingIn(pid_t pid) {
  const int fd = open(("/proc/" + std::to_string(pid) + "/syscall").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[256];
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0 || text[0] < '0' || text[0] > '9') return std::nullopt;
  text[got] = '\0';
  return std::strtol(text, nullptr, 10);
}

// The state letter of /proc/PID/stat: 'T' while stopped.
char State(pid_t pid) {
  const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return '?';
  char text[1024];
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  const std::string_view line(text, got > 0 ? static_cast<std::size_t>(got) : 0);
  const std::size_t name_end = line.rfind(')');
  return name_end == std::string_view::npos || name_end + 2 >= line.size() ? '?'
                                                                           : line[name_end + 2];
}

// Polls `ready` every few milliseconds, for 5 s at most; whether it held.
bool WaitUntil(const std::function<bool()>& ready) {
  const Clock::time_point deadline = Clock::now() + 5 * kSlowStart;
  while (!ready()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool IsPoll(std::optional<long> call) {
#ifdef SYS_poll
  if (call == SYS_poll) return true;
#endif
  return call == SYS_ppoll;
}

// Stops and continues the program while it waits in a read, then waits until
// it waits in poll, as it does once a read has failed with EAGAIN; returns what
// kept it from the stop, or an empty string. A program that does not get as
// far as poll is left to fail its case by its answer.
std::string StopInRead(pid_t pid) {
  if (!WaitUntil([&] { return WaitingIn(pid) == SYS_read; })) {
    return "not seen waiting in a read (/proc/" + std::to_string(pid) + "/syscall)";
  }
  kill(pid, SIGSTOP);
  const bool stopped = WaitUntil([&] { return State(pid) == 'T'; });
  kill(pid, SIGCONT);
  if (!stopped) return "not seen stopped";
  WaitUntil([&] { return IsPoll(WaitingIn(pid)); });
  return "";
}

// The process group of each case's run while it may still hold a process,
// for EndRuns; 0 where there is none.
std::atomic<pid_t> running_groups[std::size(kCases)];

// Ends the runs that are still going and then the driver, by the signal that
// ends it (SIGINT, SIGTERM, SIGHUP): in groups of their own, they would not get it.
void EndRuns(int signal) {
  for (std::atomic<pid_t>& group : running_groups) {
    const pid_t pid = group.load();
    if (pid != 0) kill(-pid, SIGKILL);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Feeds the program, reads what it writes until it has ended, and waits for it.
// Its whole process group is killed once it has ended, or when the case gives
// up on it: at kRunLimit, or at more output than the case expects.
Outcome Collect(const Case& c, const std::string& digits, Child& child, std::size_t expected_size) {
  Outcome outcome;
  outcome.out.keep_at_most = expected_size + kOutputMargin;
  std::atomic<pid_t>& group = running_groups[&c - std::begin(kCases)];
  group = child.pid;
  ExitSignal exit;
  // Kills the run's process group, which is still this run's until the
  // program is reaped: the program's pid names it.
  const auto end_run = [&] {
    const std::lock_guard lock(exit.mutex);
    if (!exit.exited) kill(-child.pid, SIGKILL);
  };
  std::optional<Clock::time_point> input_end;
  std::thread feeder([&] { input_end = Feed(c, digits, child.in, exit, outcome.input_written); });
  std::thread errors([&] {
    Received err;
    err.keep_at_most = kOutputMargin;
    Receive(child.err, child.start, err);
    if (err.overflowed) end_run();
    outcome.err = std::move(err.bytes);
  });
  std::thread watchdog([&] {
    std::unique_lock lock(exit.mutex);
    if (!exit.changed.wait_until(lock, child.start + kRunLimit, [&] { return exit.exited; })) {
      kill(-child.pid, SIGKILL);
      outcome.overran = true;
    }
  });
  std::thread reaper([&] {
    // The program is waited for without being reaped, so that its group is
    // still this run's when what it left behind is killed.
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    kill(-child.pid, SIGKILL);
    group = 0;
    while (wait4(child.pid, &outcome.status, 0, &outcome.usage) < 0 && errno == EINTR) {
    }
    outcome.exit = SecondsBetween(child.start, Clock::now());
    exit.gone = true;
    {
      const std::lock_guard lock(exit.mutex);
      exit.exited = true;
    }
    exit.changed.notify_all();
  });
  if (c.output == Output::kClosedAfterPrompt || c.output == Output::kClosedMidAnswer) {
    // The prompt comes before the program reads anything, so the reader can
    // leave before the answer is written.
    Receive(child.out, child.start, outcome.out, true);
    if (c.output == Output::kClosedMidAnswer) {
      outcome.out.stop_at = outcome.out.bytes.size() + kMidAnswerBytes;
      Receive(child.out, child.start, outcome.out);
    }
    CloseFd(child.out);
  }
  if (c.output == Output::kClosed) CloseFd(child.out);
  // Where only the input is late, what the program writes meanwhile (an
  // answer that does not wait for the input) is read as it comes.
  std::thread rest;
  if (c.late || c.output == Output::kSlowNonBlock) {
    // From the prompt on the program waits: for the late input, or for room
    // in the output that no one reads yet.
    Receive(child.out, child.start, outcome.out, true, child.pid);
    if (c.output != Output::kSlowNonBlock) {
      rest = std::thread([&] { Receive(child.out, child.start, outcome.out, false, child.pid); });
    }
    if (c.stop_in_read) outcome.stop_failure = StopInRead(child.pid);
    const std::optional<double> from = CpuSeconds(child.pid);
    const Clock::time_point wait_start = Clock::now();
    std::this_thread::sleep_for(kSlowStart);
    const std::optional<double> to = CpuSeconds(child.pid);
    outcome.wait = SecondsBetween(wait_start, Clock::now());
    if (from && to) outcome.wait_cpu = *to - *from;
    {
      const std::lock_guard lock(exit.mutex);
      exit.go = true;
    }
    exit.changed.notify_all();
  }
  if (rest.joinable()) {
    rest.join();
  } else if (c.output != Output::kFile && child.out >= 0) {
    Receive(child.out, child.start, outcome.out, false, child.pid);
  }
  if (outcome.out.overflowed) end_run();

  reaper.join();
  feeder.join();
  errors.join();
  watchdog.join();
  if (input_end) outcome.input_end = SecondsBetween(child.start, *input_end);
  if (c.output == Output::kFile) outcome.out.bytes = ReadFile(child.out, outcome.out.keep_at_most);
  CloseFd(child.out);
  CloseFd(child.err);
  return outcome;
}

double CpuSeconds(const rusage& usage) {
  const auto seconds = [](timeval t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// What went wrong in a run that ended as `outcome` in `directory`, or an empty
// string.
std::string Check(const Case& c, const std::string& digits, const Outcome& outcome,
                  const std::string& directory) {
  std::string failure;
  const auto fail = [&](const std::string& what) {
    failure += (failure.empty() ? "" : "; ") + what;
  };
  const int status = outcome.status;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail("exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
         (WIFSIGNALED(status) ? ", killed by signal " + std::to_string(WTERMSIG(status)) : ""));
  }
  if (outcome.exit < kPauseSeconds) fail("ended after " + Seconds(outcome.exit));
  if (outcome.overran) fail("still running after " + Seconds(outcome.exit) + ", killed");
  if (!outcome.stop_failure.empty()) fail(outcome.stop_failure);
  if (outcome.out.overflowed) {
    fail("output longer than " + std::to_string(outcome.out.keep_at_most) + " bytes, killed");
  }

  // Where the answer is seen as it comes, it must come soon after the input's
  // end, and the pause after it.
  const bool answer_seen = c.output == Output::kPipe || c.output == Output::kSlowNonBlock ||
                           c.output == Output::kRecords;
  if (answer_seen && outcome.out.last_byte) {
    const double last = *outcome.out.last_byte;
    if (outcome.input_end && last > *outcome.input_end + kLateSeconds) {
      fail("the answer's last byte came " + Seconds(last) + " after the start, the input's end " +
           Seconds(*outcome.input_end));
    }
    const double pause = outcome.exit - last;
    if (pause < kPauseSeconds - kEarlySeconds || pause > kPauseSeconds + kLateSeconds) {
      fail("ended " + Seconds(pause) + " after the answer's last byte");
    }
  }

  if (c.output != Output::kClosed) {
    const std::string expected = Expected(c, digits);
    if (outcome.out.bytes != expected) fail("stdout " + Difference(outcome.out.bytes, expected));
  }
  if (c.output == Output::kRecords && outcome.out.cut_at) {
    fail("a write ended inside a line, at byte " + std::to_string(*outcome.out.cut_at));
  }
  if (!outcome.err.empty()) fail("stderr " + Difference(outcome.err, ""));
  // Waiting costs next to no CPU time: the pause, where the answer is seen as
  // it comes, else the whole run but the pause; and the case's own wait.
  const double cpu = CpuSeconds(outcome.usage);
  if (answer_seen && outcome.out.cpu_at_last_byte) {
    const double pause_cpu = cpu - *outcome.out.cpu_at_last_byte;
    if (pause_cpu > kWaitCpuShare * kPauseSeconds) {
      fail("used " + Seconds(pause_cpu) + " of CPU time in its pause");
    }
  } else if (cpu > outcome.exit - (1 - kWaitCpuShare) * kPauseSeconds) {
    fail("used " + Seconds(cpu) + " of CPU time in " + Seconds(outcome.exit) + " with its pause");
  }
  if (outcome.wait_cpu && *outcome.wait_cpu > kWaitCpuShare * outcome.wait + kCpuTicksAllowed) {
    fail("used " + Seconds(*outcome.wait_cpu) + " of CPU time in " + Seconds(outcome.wait) +
         " of waiting for its input or reader");
  }
  if (c.max_input_read != 0 && outcome.input_written > c.max_input_read) {
    fail("read " + std::to_string(outcome.input_written) + " bytes of input, at most " +
         std::to_string(c.max_input_read) + " expected");
  }
  if (c.max_rss_kib != 0 && outcome.usage.ru_maxrss > c.max_rss_kib) {
    fail("peak RSS " + std::to_string(outcome.usage.ru_maxrss) + " KiB, limit " +
         std::to_string(c.max_rss_kib) + " KiB");
  }
  if (!IsEmptyDirectory(directory)) fail("files left in the working directory");
  return failure;
}

// Runs one case; returns an empty string when it passes, else what went wrong.
std::string Run(const Case& c, const std::string& digits, const std::vector<std::string>& command) {
  Child child;
  std::string failure = Start(c, digits, command, child);
  if (!failure.empty()) {
    CloseFd(child.in);
    CloseFd(child.out);
    CloseFd(child.err);
    return failure;
  }
  const Outcome outcome = Collect(c, digits, child, ExpectedSize(c, digits));
  failure = Check(c, digits, outcome, child.directory);
  rmdir(child.directory.c_str());
  if (failure.empty()) {
    std::string lines;
    for (const double at : outcome.out.line_ends) {
      lines += ' ';
      lines += Seconds(at);
    }
    std::printf("ok      %-24s lines at%s, exit %s, peak RSS %ld KiB\n",
                std::string(c.name).c_str(), lines.empty() ? " -" : lines.c_str(),
                Seconds(outcome.exit).c_str(), outcome.usage.ru_maxrss);
  }
  return failure;
}

int Usage() {
  std::fprintf(stderr,
               "usage: pi-e2e [--digits FILE] [--case NAME]... -- COMMAND [ARG]...\n"
               "       pi-e2e --list\n"
               "       pi-e2e --prompt\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--list") {
    for (const Case& c : kCases) {
      std::string line(c.name);
      for (const std::string_view need : Needs(c)) {
        line += ' ';
        line += need;
      }
      std::printf("%s\n", line.c_str());
    }
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--prompt") {
    std::fwrite(kPromptLine.data(), 1, kPromptLine.size(), stdout);
    return 0;
  }
  std::vector<std::string_view> selected;
  const char* digits_file = nullptr;
  std::vector<std::string> command;
  int i = 1;
  for (; i < argc && std::string_view(argv[i]) != "--"; ++i) {
    if (std::string_view(argv[i]) == "--case" && i + 1 < argc) {
      selected.push_back(argv[++i]);
    } else if (std::string_view(argv[i]) == "--digits" && i + 1 < argc) {
      digits_file = argv[++i];
    } else {
      return Usage();
    }
  }
  for (++i; i < argc; ++i) command.push_back(argv[i]);
  if (command.empty()) return Usage();
  // Each run starts in a directory of its own, so every word of the command
  // that names a file by a relative path is made whole first: the program, or
  // the program behind a launcher (env, an emulator). A word with a slash that
  // names no file is left as it is, as it may be an option of the launcher's,
  // but the first word must name the program or the launcher.
  for (std::size_t k = 0; k < command.size(); ++k) {
    std::string& word = command[k];
    if (word.find('/') == std::string::npos || word.front() == '/') continue;
    char* whole = realpath(word.c_str(), nullptr);
    if (whole == nullptr) {
      if (k != 0) continue;
      std::fprintf(stderr, "pi-e2e: cannot run %s: %s\n", word.c_str(), std::strerror(errno));
      return 2;
    }
    word = whole;
    std::free(whole);
  }

  // Writes to a child that has stopped reading must fail, not kill the driver.
  std::signal(SIGPIPE, SIG_IGN);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, EndRuns);

  std::vector<const Case*> cases;
  for (const Case& c : kCases) {
    if (selected.empty() || std::find(selected.begin(), selected.end(), c.name) != selected.end()) {
      cases.push_back(&c);
    }
  }
  if (cases.size() < (selected.empty() ? std::size(kCases) : selected.size())) {
    std::fprintf(stderr, "pi-e2e: unknown case name\n");
    return 2;
  }

  // The digit text, which some cases send. Without it, running every case
  // leaves those out and says so; a case asked for by name is an error.
  const std::string digits = digits_file == nullptr ? "" : digits_file;
  if (std::any_of(cases.begin(), cases.end(), [](const Case* c) { return NeedsDigits(*c); })) {
    if (!digits.empty()) {
      if (!ReadDigits(digits, 1, [](std::string_view) { return true; })) {
        std::fprintf(stderr, "pi-e2e: cannot read the digit text from %s\n", digits.c_str());
        return 2;
      }
    } else if (!selected.empty()) {
      std::fprintf(stderr, "pi-e2e: a case asked for sends the digit text: give --digits\n");
      return 2;
    } else {
      std::erase_if(cases, [](const Case* c) {
        if (NeedsDigits(*c)) {
          std::printf("not run %-24s needs --digits\n", std::string(c->name).c_str());
        }
        return NeedsDigits(*c);
      });
    }
  }

  std::vector<std::string> failures(cases.size());
  std::vector<std::thread> runs;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    runs.emplace_back([&, k] { failures[k] = Run(*cases[k], digits, command); });
  }
  for (std::thread& run : runs) run.join();

  int failed = 0;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    if (failures[k].empty()) continue;
    std::printf("FAILED  %-24s %s\n", std::string(cases[k]->name).c_str(), failures[k].c_str());
    ++failed;
  }
  std::printf("%zu of %zu cases passed\n", cases.size() - static_cast<std::size_t>(failed),
              cases.size());
  return failed == 0 ? 0 : 1;
}
