#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "input_read.h"

// The program's only contact with the console: standard input and output as
// byte streams. One implementation per platform, chosen by the build.

// Readies the streams before the first write; failures here change nothing the
// user could act on, so there is nothing to report.
void PrepareConsole();

// Reads what standard input has next into `buffer`, waiting until there is some;
// says the end of input on any failure too, which the program treats alike.
InputRead ReadInput(std::span<char> buffer);

// Writes all of `bytes` to standard output, unbuffered, so a line is on screen
// before the program waits for input; any length, in constant memory. Bytes of
// one whole line (at most kWholeLineMax, line.h) go out in one system call where
// the stream takes them all, as a pipe does. A failed write is dropped: the
// program has no one to tell.
void WriteOutput(std::string_view bytes);
