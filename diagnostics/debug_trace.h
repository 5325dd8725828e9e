// Debug trace: printf-style wide text handed to the system's debug output.
//
// Formats follow the Windows convention of the program's wide texts: "%s"
// takes a wide text and "%S" an 8-bit text. On Windows the text goes to
// OutputDebugStringW. It goes to standard error when the environment
// variable LN48R_TRACE is set to a non-empty value other than "0", and to
// the program's trace output when the program set one.
#pragma once

#include <string>

void DebugTrace(const wchar_t* format, ...);

// Whether the trace goes to standard error (LN48R_TRACE), as read once, at
// the first call or the first trace.
bool DebugTraceOnStderr();

// Where a program keeps its trace lines besides (a test program: for its
// tests to read). The program sets it once, in main, before any thread
// traces; it is never changed after.
using TraceOutput = void (*)(const std::wstring& text);
void SetTraceOutput(TraceOutput output);
