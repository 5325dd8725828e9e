/*
 * Keeps messages on stderr and JSON on stdout, so output piped to another program holds only JSON,
 * and flushes after each write.
 */
#include "cli/cli_output.h"

#include <cstdio>

void Complain(const std::string& text) {
  std::fprintf(stderr, "ln48r: %s\n", text.c_str());
  std::fflush(stderr);
}

// The indent of -1 puts the whole value on one line, so each call prints one line.
void PrintJson(const Json& value) {
  // Bytes that are not UTF-8 (a unit may send any) become U+FFFD rather than an error.
  std::fputs(value.dump(-1, ' ', false, Json::error_handler_t::replace).c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The number is added to every text, so an unlisted code still tells itself apart: 9 gives
// "unexpected result (result 9)".
std::string ResultText(std::int32_t result) {
  std::string what;
  switch (result) {
    case 0: what = "done"; break;
    case -1: what = "no reply"; break;
    case 3: what = "socket not created"; break;
    case 4: what = "broadcast permission refused"; break;
    case 5: what = "bind to the host address failed"; break;
    case 6: what = "send or stream failure"; break;
    case 14: what = "stopped"; break;
    default: what = "unexpected result"; break;
  }
  return what + " (result " + std::to_string(result) + ")";
}
