#include "journal/change_journal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <system_error>
#include <unordered_map>

#include "platform/user_folders.h"

#ifdef _WIN32
#include <windows.h>

#include "ui/handles.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ui/unique.h"
#endif

namespace fs = std::filesystem;

namespace {

constexpr char kCurrentName[] = "journal.jsonl";
constexpr char kLockName[] = "journal.lock";
constexpr char kRotatedPrefix[] = "journal-";
constexpr char kSuffix[] = ".jsonl";

bool IsRotated(const fs::path& file) {
  const std::string name = file.filename().string();
  return name.starts_with(kRotatedPrefix) && name.ends_with(kSuffix);
}

// The renamed files, oldest first (their names carry the time).
std::vector<fs::path> RotatedFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    if (entry.is_regular_file(error) && IsRotated(entry.path())) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string Stamp() {
  std::string stamp;
  for (const char c : UtcNow())
    if (c != '-' && c != ':' && c != '.') stamp += c;
  return stamp;
}

#ifdef _WIN32
// Held while it lives: the journal's lock, for one append (and a rename).
class JournalLock {
public:
  explicit JournalLock(const fs::path& folder)
      : file_(::CreateFileW((folder / kLockName).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {
    OVERLAPPED whole{};
    locked_ = file_ && ::LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
  }
  bool locked() const { return locked_; }

private:
  ui::FileHandle file_;  // closing it releases the lock
  bool locked_ = false;
};

bool MakeFolder(const fs::path& folder, std::string& error) {
  std::error_code code;
  fs::create_directories(folder, code);
  if (code) error = "cannot make the folder " + folder.string() + ": " + code.message();
  return !code;
}

bool AppendDurably(const fs::path& file, const std::string& line, std::string& error) {
  const ui::FileHandle out(::CreateFileW(file.c_str(), FILE_APPEND_DATA,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (!out || !::WriteFile(out.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
      written != line.size() || !::FlushFileBuffers(out.get())) {
    error = "cannot write " + file.string() + " (error " + std::to_string(::GetLastError()) + ")";
    return false;
  }
  return true;
}
#else
struct CloseJournalFd {
  static int Invalid() noexcept { return -1; }
  void operator()(int fd) const noexcept { ::close(fd); }
};
using JournalFd = ui::Unique<int, CloseJournalFd>;

class JournalLock {
public:
  explicit JournalLock(const fs::path& folder)
      : file_(::open((folder / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    locked_ = file_ && ::flock(file_.get(), LOCK_EX) == 0;
  }
  bool locked() const { return locked_; }

private:
  JournalFd file_;  // closing it releases the lock
  bool locked_ = false;
};

// The folder, only the user's: its passwords are in the clear here.
bool MakeFolder(const fs::path& folder, std::string& error) {
  std::error_code code;
  fs::create_directories(folder, code);
  if (code || ::chmod(folder.c_str(), 0700) != 0) {
    error = "cannot make the folder " + folder.string() + (code ? ": " + code.message() : "");
    return false;
  }
  return true;
}

bool AppendDurably(const fs::path& file, const std::string& line, std::string& error) {
  const JournalFd out(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  bool ok = out && ::fchmod(out.get(), 0600) == 0;
  // One write call: an append of the whole line, so two writers never mix.
  for (std::size_t at = 0; ok && at < line.size();) {
    const ssize_t n = ::write(out.get(), line.data() + at, line.size() - at);
    if (n <= 0) ok = false;
    else at += static_cast<std::size_t>(n);
  }
  if (!ok || ::fsync(out.get()) != 0) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}
#endif

}  // namespace

std::optional<fs::path> DefaultJournalFolder() {
#ifdef _WIN32
  const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
  if (!local || !*local) return std::nullopt;
  return fs::path(local) / L"LN48R" / L"journal";
#else
  const std::optional<fs::path> state = XdgFolder("XDG_STATE_HOME", ".local/state");
  if (!state) return std::nullopt;
  return *state / "ln48r";
#endif
}

std::string UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return UtcText(std::chrono::system_clock::to_time_t(now), static_cast<int>(ms));
}

std::string UtcText(std::time_t seconds, int ms) {
  std::tm utc{};
#ifdef _WIN32
  ::gmtime_s(&utc, &seconds);
#else
  ::gmtime_r(&seconds, &utc);
#endif
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, ms);
  return text;
}

std::string NewChangeId() {
  std::random_device random;
  const std::uint64_t bits = (std::uint64_t{random()} << 32) | random();
  char tail[17];
  std::snprintf(tail, sizeof tail, "%016llx", static_cast<unsigned long long>(bits));
  return Stamp() + "-" + tail;
}

std::vector<JournaledChange> PairChanges(std::vector<JournalEvent> events) {
  std::vector<JournaledChange> changes;
  std::unordered_map<std::string, std::size_t> byId;
  for (JournalEvent& e : events) {
    if (e.phase == "intent") {
      byId[e.id] = changes.size();
      changes.push_back({std::move(e), std::nullopt});
    } else if (const auto at = byId.find(e.id); at != byId.end()) {
      changes[at->second].outcome = std::move(e);
    }
  }
  return changes;
}

ChangeJournal::ChangeJournal(fs::path folder, const PasswordProtector* sealer, std::uintmax_t fileBytes,
                             std::size_t filesKept)
    : folder_(std::move(folder)), sealer_(sealer), fileBytes_(fileBytes), filesKept_(filesKept) {}

bool ChangeJournal::Append(const JournalEvent& event, std::string& error) const {
  if (!MakeFolder(folder_, error)) return false;
  const JournalLock lock(folder_);
  if (!lock.locked()) {
    error = "cannot lock " + (folder_ / kLockName).string();
    return false;
  }
  const std::string line = JournalLine(event, sealer_) + "\n";
  const fs::path current = folder_ / kCurrentName;
  std::error_code code;
  const std::uintmax_t size = fs::exists(current, code) ? fs::file_size(current, code) : 0;
  if (!code && size > 0 && size + line.size() > fileBytes_) {
    // Renamed aside whole; a rename that fails (a reader holds the file on
    // Windows) only lets the current file grow.
    // "-NNN" after the time keeps two renames of one millisecond in order.
    const std::string stamp = Stamp();
    fs::path aside;
    for (int n = 0; aside.empty() || fs::exists(aside, code); ++n) {
      char sequence[8];
      std::snprintf(sequence, sizeof sequence, "-%03d", n);
      aside = folder_ / (kRotatedPrefix + stamp + sequence + kSuffix);
    }
    fs::rename(current, aside, code);
    if (!code) {
      const std::vector<fs::path> rotated = RotatedFiles(folder_);
      for (std::size_t i = 0; i + filesKept_ < rotated.size(); ++i) fs::remove(rotated[i], code);
    }
  }
  return AppendDurably(current, line, error);
}

std::vector<JournalEvent> ChangeJournal::Read(std::size_t& unreadable) const {
  unreadable = 0;
  std::vector<fs::path> files = RotatedFiles(folder_);
  files.push_back(folder_ / kCurrentName);
  std::vector<JournalEvent> events;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::string line, error;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      if (std::optional<JournalEvent> event = ParseJournalLine(line, sealer_, error)) events.push_back(std::move(*event));
      else ++unreadable;
    }
  }
  return events;
}
