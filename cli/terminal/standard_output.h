// Standard output that did not arrive is a failure, never success: every
// flush of the reports goes through here, and main ends with FinalStatus.
// A reader that went away (EPIPE) is a stop, as Ctrl-C is; any other write
// failure (a full disk) stops as well, since nothing more can be reported,
// and ends the program with exit 1.
#pragma once

#include <string>

// "ln48r: <text>" on standard error, the status line wiped first.
void Complain(const std::string& text);

// Flushes standard output; false (and the stop raised) when it failed, now
// or at any earlier write.
bool FlushOutput();

// The program's exit status once its command returned `status`: the same
// when standard output took everything; otherwise a message on stderr and
// 130 for a closed output, 1 for any other failure.
int FinalStatus(int status);
