// The sim's control directory: the units file it follows and the files it
// writes for tests to read.
//
//   units.json      read; re-read whenever its modification time, size or inode changes
//   applied         the "generation" of the units file now in force
//   error           why the last units file was refused (removed once one is applied)
//   state.json      {"units":[{"mac":..,"ip":..,"record":hex}]}: every unit's current record
//   received.jsonl  one line per datagram received: {"from":"ip:port","to":"ip","hex":..}
//   firmware-<MAC without colons>.bin   the last firmware payload a unit received
//   firmware-<MAC without colons>.json  {"declaredLength":n,"received":m,"complete":bool,"end":..,
//                                        "stream":k}  (k counts the streams this sim has ended, so a
//                                        reader can wait for the one after those it has seen)
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "sim/unit.h"
#include "sim/unit_definition.h"

namespace sim {

class ControlDir {
public:
  explicit ControlDir(std::filesystem::path dir);

  // A new setup when the units file changed and parses; nothing otherwise
  // (a refused file is reported in `error` and on stderr).
  std::optional<SimSetup> PollUnitsFile();

  void WriteApplied(long long generation);
  void WriteState(const std::vector<Unit>& units);
  void LogReceived(const std::string& from, const std::string& to, std::span<const std::uint8_t> bytes);
  void SaveFirmware(const MacAddress& mac, std::uint32_t declaredLength, const Bytes& payload, bool complete,
                    const std::string& end);

private:
  std::filesystem::path dir_;
  std::string lastStamp_;
  long long firmwareStreams_ = 0;
  platform::StdioFile received_;
};

// Writes a file whole: a temporary beside it, then a rename, so a reader
// never sees half of it.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text);

}  // namespace sim
