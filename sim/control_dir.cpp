/*
 * Exchanges files with whoever drives the simulator. PollUnitsFile follows units.json and hands
 * out a parsed setup once per change, while the state, status and firmware files are each replaced
 * whole. Received datagrams instead go to a log that stays open and grows line by line. The last
 * file stamp and the stream count carry over between calls.
 */
#include "sim/control_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "protocol/hex_text.h"

namespace sim {

using nlohmann::json;

namespace {

std::string MacFileStem(const MacAddress& mac) {
  std::string s = FormatMac(mac);
  std::erase(s, ':');
  return s;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text) {
  // The temporary shares the target's directory because a rename replaces a file in one step only
  // within a file system. The process id keeps two processes from using the same temporary name.
  const std::filesystem::path temp = path.string() + ".tmp" + std::to_string(getpid());
  {
    // The inner block closes the stream before the rename, so buffered text is written out by the
    // time the file gets its final name.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!(out << text)) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

ControlDir::ControlDir(std::filesystem::path dir) : dir_(std::move(dir)) {
  // Append mode keeps the lines of an earlier run. If the file cannot be opened, received_ is
  // empty and LogReceived does nothing.
  received_.Reset(std::fopen((dir_ / "received.jsonl").c_str(), "a"));
}

std::optional<SimSetup> ControlDir::PollUnitsFile() {
  const std::filesystem::path path = dir_ / "units.json";
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  // A file put in place by rename has another inode than the one it replaces, so the change shows
  // even when size and time are equal.
  const std::string stamp = std::to_string(st.st_ino) + "/" + std::to_string(st.st_size) + "/" +
                            std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  if (stamp == lastStamp_) return std::nullopt;
  // Stored before parsing, so a refused file is reported once, not at each poll. The stamp also
  // predates the read: a change in between gives a new stamp and another read next time.
  lastStamp_ = stamp;

  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  std::optional<SimSetup> setup;
  // The last argument turns exceptions off; a syntax error comes back as a discarded value.
  const json doc = json::parse(text.str(), nullptr, false);
  if (doc.is_discarded()) error = "units.json is not valid JSON";
  else setup = ParseSetup(doc, error);
  if (!setup) {
    std::fprintf(stderr, "ln48r-sim: %s: %s\n", path.c_str(), error.c_str());
    WriteFileAtomically(dir_ / "error", error + "\n");
    return std::nullopt;
  }
  std::filesystem::remove(dir_ / "error");
  return setup;
}

void ControlDir::WriteApplied(long long generation) {
  WriteFileAtomically(dir_ / "applied", std::to_string(generation) + "\n");
}

void ControlDir::WriteState(const std::vector<Unit>& units) {
  // Starts as an array so that a sim without units writes [] and not null.
  json list = json::array();
  for (const Unit& u : units)
    list.push_back({{"mac", FormatMac(u.mac())}, {"ip", FormatIpv4(u.ip())}, {"record", HexText(u.record())}});
  WriteFileAtomically(dir_ / "state.json", json{{"units", list}}.dump() + "\n");
}

void ControlDir::LogReceived(const std::string& from, const std::string& to, std::span<const std::uint8_t> bytes) {
  if (!received_) return;
  // The steady clock is the kernel's monotonic clock, shared by every
  // namespace: a reader can time the requests it sent.
  const auto at = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  const std::string line =
      json{{"from", from}, {"to", to}, {"hex", HexText(bytes)}, {"atUs", at.count()}}.dump() + "\n";
  std::fwrite(line.data(), 1, line.size(), received_.get());
  // Flushed per line, so a reader following the log need not wait for the buffer to fill.
  std::fflush(received_.get());
}

void ControlDir::SaveFirmware(const MacAddress& mac, std::uint32_t declaredLength, const Bytes& payload,
                              bool complete, const std::string& end) {
  const std::string stem = "firmware-" + MacFileStem(mac);
  // The payload goes out before the status, so a reader waiting for the next stream number finds
  // the matching payload already in place.
  WriteFileAtomically(dir_ / (stem + ".bin"), std::string(payload.begin(), payload.end()));
  // The stream count is shared by all units and starts at 1.
  const json status{{"mac", FormatMac(mac)},
                    {"declaredLength", declaredLength},
                    {"received", payload.size()},
                    {"complete", complete},
                    {"end", end},
                    {"stream", ++firmwareStreams_}};
  WriteFileAtomically(dir_ / (stem + ".json"), status.dump() + "\n");
}

}  // namespace sim
