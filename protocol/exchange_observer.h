// What an exchange tells whoever runs it while it runs. Every call comes on
// the exchange's own thread and must return at once: an observer hands the
// report on and never waits for its reader. Each report has an empty
// default, so an observer takes only the ones it shows, and a plain
// ExchangeObserver shows nothing.
#pragma once

#include <cstdint>

#include "protocol/line_status.h"

class ExchangeObserver {
public:
  virtual ~ExchangeObserver() = default;

  // Firmware transfer: `sent` of `total` payload bytes are out.
  virtual void OnProgress(std::uint32_t sent, std::uint32_t total) {
    (void)sent;
    (void)total;
  }
  // Firmware transfer, once its stream has ended: how many payload bytes
  // the unit is known to have taken (acknowledged by its side of the
  // connection; all of them once it read the whole stream). Not called where
  // the system does not tell.
  virtual void OnTaken(std::uint32_t taken) { (void)taken; }
  // Pin status exchange: one status as it came in.
  virtual void OnLineStatus(const LineStatus& status) { (void)status; }
  // A runner's worker is done with its exchange; `result` is its result code.
  virtual void OnEnd(std::int32_t result) { (void)result; }
};
