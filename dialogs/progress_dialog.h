// The progress dialog, DlgProcess: one exchange runs on a worker thread
// while it stands modal over its owner. A command hands it one request of
// its kind and the texts to show, and gets back how the dialog ended and
// the worker's result code; nothing else of the dialog is reachable.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "dialogs/worker_launch.h"
#include "protocol/device_table.h"
#include "protocol/result_codes.h"
#include "protocol/search_tally.h"

// One request per kind of operation. Whatever a request points to belongs
// to the command and must live until RunProcess returns.
namespace request {
struct Search {
  std::string password;          // sent as "%-8.8s"
  SearchTally* tally = nullptr;  // filled with every unit heard, listed or not
};
struct Write {
  DeviceEntry* target = nullptr;
};
struct Firmware {
  DeviceEntry* target = nullptr;
  std::span<const std::uint8_t> image;  // the payload, without the file's marker
};
struct PinStatus {
  DeviceEntry* target = nullptr;
};
struct Reset {
  MacAddress mac{};
};
}  // namespace request
using ProcessRequest = std::variant<request::Search, request::Write, request::Firmware, request::PinStatus, request::Reset>;

struct ProcessTexts {
  std::wstring headline;  // msg1Text
  std::wstring notice;    // msg2Text
};

struct ProcessOutcome {
  // The modal result: IDOK when the worker's end (or the monitor's close
  // button) ended the dialog, -1 when it could not run or failed.
  INT_PTR ended = -1;
  // The worker's result code; 0 until its end arrived.
  std::int32_t result = kResultOk;

  bool Done() const { return ended == IDOK && result == kResultOk; }
};

// Runs `request` under the progress dialog, modal over `owner`; its worker
// starts as `launch` says (the defaults: the kind's own procedure on a
// thread of its own).
ProcessOutcome RunProcess(HWND owner, const ProcessRequest& request, const ProcessTexts& texts,
                          const WorkerLaunch& launch = {});

// Texts the dialog shows for a firmware progress and its moving dots.
// Until the unit has confirmed the whole image, at most 99.9 %.
std::wstring ProgressPercentText(std::uint32_t sent, std::uint32_t total, bool confirmed = true);
std::wstring ProgressBytesText(std::uint32_t sent, std::uint32_t total);
std::wstring DotsText(std::uint32_t tickCount);
