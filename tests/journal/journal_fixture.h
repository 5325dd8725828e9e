// What the journal's tests share: a folder of their own and a write's intent.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "journal/change_journal.h"
#include "tests/support/sample_record.h"

namespace ln48r::test {

// A folder of the test's own, removed at the end.
class TempFolder {
public:
  TempFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("ln48r-journal-" + std::to_string(random()));
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

private:
  std::filesystem::path path_;
};

inline Bytes SampleRecord() {
  const DeviceEntry entry = MakeSampleEntry();
  const auto record = entry.RecordBytes();
  return {record.begin(), record.end()};
}

inline JournalEvent WriteIntent(const std::string& id) {
  JournalEvent e;
  e.id = id;
  e.phase = "intent";
  e.at = UtcNow();
  e.tool = "ln48r";
  e.version = "2.1.0";
  e.action = "write";
  e.mac = "02:00:00:00:00:01";
  e.unitIp = "192.0.2.10";
  e.hostIp = "192.0.2.1";
  e.before = SampleRecord();
  return e;
}

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace ln48r::test
