// The output contract every command keeps. Text is for people: the command
// prints its payload on stdout, and a failure goes to stderr as
// "ln48r: <why>". With --json, stdout carries exactly one JSON object, on
// success and on failure alike:
//   {"result": <the exchange's result code, null when none ran>,
//    "error": "<why>" (on failure only), <payload: "units", "unit", ...>}
// The exit status (cli/exit_status.h) says the same as the object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// The generation of the JSON shapes (`ln48r --version --json` gives it as
// "json"): raised whenever a command's object changes so that a program
// reading the old shape would misread it (a member renamed, removed or given
// another meaning); members added leave it as it is.
constexpr int kJsonShapes = 1;

class CommandReport {
public:
  explicit CommandReport(bool json) : json_(json) {}
  CommandReport(const CommandReport&) = delete;
  CommandReport& operator=(const CommandReport&) = delete;

  bool json() const { return json_; }
  // The members the command adds to the object (unused as text).
  Json& payload() { return payload_; }

  // Success with the exchange's `result` (nullopt: none ran): prints the
  // object; kExitOk.
  int Done(std::optional<std::int32_t> result = 0);
  // Failure with exit status `status`; `result` is the code of the exchange
  // that ran (nullopt: none). Prints the object or the complaint; returns
  // `status`.
  int Fail(int status, std::optional<std::int32_t> result, const std::string& why);

  // For a command whose payload is a list that grows while it runs
  // (monitor): prints the object's opening, the payload so far and
  // `"key":[`, so a reader sees each item as it comes; Done or Fail then
  // closes the list and the object.
  void OpenList(std::string_view key);
  void ListItem(const Json& item);

private:
  void Print(std::optional<std::int32_t> result, const std::string* why);

  bool json_;
  Json payload_ = Json::object();
  bool listOpen_ = false;
  bool listEmpty_ = true;
};

// One JSON value and a line end on standard output, flushed; bytes that are
// not UTF-8 (a unit may send any) become U+FFFD rather than an error.
void PrintJson(const Json& value);
// How every "not found" message ends: where to look next.
inline constexpr char kDoctorHint[] = "`ln48r doctor` can tell why";
// A short English name of a result code, for messages.
std::string ResultText(std::int32_t result);
