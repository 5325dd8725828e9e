/*
 * Turns the end of a command into its exit status and, with JSON on, one object on stdout. A
 * command fills the payload and then calls Done or Fail once, as each call prints an ending. After
 * OpenList the payload is already out, so members added later are not printed.
 */
#include "cli/command_report.h"

#include <cstdio>

#include "cli/exit_status.h"
#include "cli/terminal/standard_output.h"
#include "cli/terminal/terminal.h"
#include "protocol/result_codes.h"

namespace {

// Indent -1 keeps the value on one line, and the splicing in Print and OpenList relies on an
// object starting and ending with its bare brace.
std::string Dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

int CommandReport::Done(std::optional<std::int32_t> result) {
  Print(result, nullptr);
  return kExitOk;
}

int CommandReport::Fail(int status, std::optional<std::int32_t> result, const std::string& why) {
  if (!json_) Complain(why);
  Print(result, &why);
  return status;
}

void CommandReport::Print(std::optional<std::int32_t> result, const std::string* why) {
  if (!json_) return;
  Json head = Json::object();
  head["result"] = result ? Json(*result) : Json(nullptr);
  if (why) head["error"] = *why;
  if (listOpen_) {
    // The list is out already: close it and add what the end knows.
    const std::string rest = Dump(head);
    // Skipping the opening brace joins the tail to the object already begun: {"result":0} is
    // printed as "result":0} after the comma. `head` has at least "result", so that comma is never
    // left dangling.
    std::printf("\n],%s\n", rest.c_str() + 1);
    FlushOutput();
    return;
  }
  // Copied last, so a payload member named "result" or "error" would replace the one set above.
  for (const auto& [key, value] : payload_.items()) head[key] = value;
  PrintJson(head);
}

void CommandReport::OpenList(std::string_view key) {
  if (!json_) return;
  std::string opening = Dump(payload_);
  opening.pop_back();  // the closing brace
  // An empty payload is down to its opening brace here and takes no comma; {"a":1} becomes {"a":1,
  // before the key.
  if (opening.size() > 1) opening += ',';
  std::printf("%s%s:[", opening.c_str(), Dump(Json(std::string(key))).c_str());
  FlushOutput();
  listOpen_ = true;
}

void CommandReport::ListItem(const Json& item) {
  if (!json_) return;
  // The comma goes before an item, not after it, so the list can be closed at any moment without a
  // trailing one.
  std::printf("%s\n%s", listEmpty_ ? "" : ",", Dump(item).c_str());
  FlushOutput();
  listEmpty_ = false;
}

void PrintJson(const Json& value) {
  std::fputs(Dump(value).c_str(), stdout);
  std::fputc('\n', stdout);
  FlushOutput();
}

std::string ResultText(std::int32_t result) {
  std::string what;
  switch (result) {
    case kResultOk: what = "done"; break;
    case kResultNoReply: what = "no reply"; break;
    case kResultSocket: what = "socket not created"; break;
    case kResultBroadcastOption: what = "broadcast permission refused"; break;
    case kResultBind: what = "bind to the host address failed"; break;
    case kResultSend: what = "send or stream failure"; break;
    case kResultStopped: what = "stopped"; break;
    case kResultTimeout: what = "timed out"; break;
    default: what = "unexpected result"; break;
  }
  return what + " (result " + std::to_string(result) + ")";
}
