// The trace lines of the code under test, kept while a TraceCapture is
// alive. Every test program sends its trace output here from its start
// (BeginTestProgram), so no test changes where the trace goes while other
// threads trace.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

class TraceCapture {
public:
  // Starts keeping lines, from none.
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  static std::vector<std::wstring> Lines();
  static void Clear();
  // How many lines contain every one of the given texts.
  static int Count(std::initializer_list<std::wstring> parts);

  // The test programs' trace output: keeps the line while a capture is alive.
  static void Keep(const std::wstring& text);
};
