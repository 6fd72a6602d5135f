#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// The program's only contact with the console: standard input and output as
// byte streams. One implementation per platform, chosen by the build.

// Readies the streams before the first write; failures here change nothing the
// user could act on, so there is nothing to report.
void PrepareConsole();

// Reads what standard input has next into `buffer`; returns 0 at the end of input
// and on any failure, which the program treats alike.
std::size_t ReadInput(std::span<char> buffer);

// Writes all of `bytes` to standard output, unbuffered, so a line is on screen
// before the program waits for input. A failed write is dropped: the program has
// no one to tell.
void WriteOutput(std::string_view bytes);
