// Debug trace: printf-style wide text handed to the system's debug output.
//
// Formats follow the Windows convention of the program's wide texts: "%s"
// takes a wide text and "%S" an 8-bit text. On Windows the text goes to
// OutputDebugStringW. On Linux it goes to standard error when the
// environment variable LN48R_TRACE is set to a non-empty value other than
// "0", and to a test's sink when one is installed; otherwise it is dropped.
#pragma once

#include <string>

void DebugTrace(const wchar_t* format, ...);

// Whether the trace goes to standard error (LN48R_TRACE), as read once, at
// the first call or the first trace.
bool DebugTraceOnStderr();

// For tests: every trace line also goes to this function while it is set.
// Set it only while no other thread traces.
using DebugTraceSink = void (*)(const std::wstring& text);
void SetDebugTraceSink(DebugTraceSink sink);
