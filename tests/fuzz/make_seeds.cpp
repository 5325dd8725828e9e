// Writes the seed corpora of the fuzz targets from the simulated unit's own
// answers: for every reply fault of ln48r-sim, the datagrams it sends to a
// search, a settings write and a factory reset, framed as DatagramFeed reads
// them; its line-status datagrams; its factory record for the field decoding.
// Usage: make_fuzz_seeds CORPUS_DIR   (normally tests/fuzz/corpus)
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/faults.h"
#include "sim/unit.h"
#include "sim/unit_definition.h"

namespace {

namespace fs = std::filesystem;
using sim::Bytes;

// The harnesses' units: MAC 00:80:4C:F0:00:05 (reset selector 0x05,
// settings selector 0x0A for a 191-byte entry).
constexpr char kMac[] = "00:80:4C:F0:00:05";

void Write(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
}

Bytes Framed(std::uint8_t selector, const std::vector<Bytes>& datagrams) {
  Bytes out{selector};
  for (const Bytes& d : datagrams) {
    out.push_back(static_cast<std::uint8_t>(d.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(d.size()));
    out.insert(out.end(), d.begin(), d.end());
  }
  return out;
}

sim::UnitDefinition Define(nlohmann::json unit) {
  unit["mac"] = kMac;
  unit["ip"] = "192.0.2.10";
  std::string error;
  const auto def = sim::ParseUnit(unit, error);
  if (!def) {
    std::fprintf(stderr, "make_seeds: %s\n", error.c_str());
    std::exit(1);
  }
  return *def;
}

// What the unit sends for one request, shaped by its faults.
std::vector<Bytes> Answer(const sim::UnitDefinition& def, const char* tag, const Bytes& request) {
  sim::Unit unit(def);
  sim::RequestEffect effect;
  const Bytes reply = unit.Handle(request, effect);
  return reply.empty() ? std::vector<Bytes>{} : sim::ShapeReply(def, tag, reply);
}

Bytes Request(const char* tag, const Bytes& body) {
  Bytes out(tag, tag + 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_DIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  const std::vector<std::pair<std::string, nlohmann::json>> shapes = {
      {"plain", nlohmann::json::object()},
      {"short", {{"fault", "short"}}},
      {"ln46", {{"fault", "ln46"}}},
      {"other-mac", {{"fault", "other-mac"}, {"thenAnswer", 1}}},
      {"prefix", {{"fault", "prefix"}, {"faultArg", 3}}},
      {"zero-prefix", {{"fault", "zero-prefix"}, {"thenAnswer", 1}}},
      {"oversize", {{"fault", "oversize"}, {"faultArg", 300}}},
      {"oversize-2100", {{"fault", "oversize"}, {"faultArg", 2100}}},
      {"flood", {{"flood", 3}}},
      {"repeat", {{"repeat", 2}}},
      {"record-220", {{"recordLength", 220}}},
      {"kind-3", {{"kind", 3}}},
  };
  const sim::UnitDefinition plain = Define(nlohmann::json::object());
  const Bytes record = sim::FactoryRecord(plain);
  const Bytes mac(record.begin() + 4, record.begin() + 10);

  for (const auto& [name, shape] : shapes) {
    const sim::UnitDefinition def = Define(shape);
    const auto iami = Answer(def, "FOND", Request("FOND", Bytes(8, ' ')));
    for (std::uint8_t fill : {0, 1, 2}) Write(root / "discovery_reply", name + "-fill" + std::to_string(fill), Framed(fill, iami));
    if (!iami.empty()) {  // tag_search: selector 0 ("IAMI") and one datagram
      Bytes raw{0};
      raw.insert(raw.end(), iami.back().begin(), iami.back().end());
      Write(root / "tag_search", name, raw);
    }
    const Bytes sets = Request("SETS", Bytes(record.begin() + 4, record.begin() + 191));
    Write(root / "settings_reply", name, Framed(0x0A, Answer(def, "SETS", sets)));
    Write(root / "reset_reply", name, Framed(0x05, Answer(def, "REST", Request("REST", mac))));
  }
  // Line status as the sim pushes it ("SCPS" + four characters), then cut short.
  int n = 0;
  for (const std::string chars : {"0000", "1011", "1 01"}) {
    const Bytes scps = Request("SCPS", Bytes(chars.begin(), chars.end()));
    Write(root / "pin_status", "scps-" + std::to_string(++n), Framed(0, {scps, Bytes(scps.begin(), scps.begin() + 7)}));
  }
  Bytes fields = record;
  const char text[] = "unit.example";
  fields.insert(fields.end(), text, text + sizeof text - 1);
  Write(root / "record_fields", "factory", fields);
  return 0;
}
