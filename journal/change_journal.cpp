#include "journal/change_journal.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <unordered_map>

#include "journal/journal_files.h"
#include "platform/user_folders.h"

namespace fs = std::filesystem;
using Use = JournalFolder::Use;

namespace {

constexpr char kCurrentName[] = "journal.jsonl";
constexpr char kRotatedPrefix[] = "journal-";
constexpr char kSuffix[] = ".jsonl";

// Where a renamed file stands among the others: the files of older versions
// (journal-<UTC time>-<n>.jsonl, ordered by their names) first, then the
// counted ones (journal-<n>-<UTC time>.jsonl) by their count.
struct RotatedName {
  bool counted = false;
  std::uint64_t count = 0;
  std::string name;
  auto operator<=>(const RotatedName&) const = default;
};

std::optional<RotatedName> ParseRotated(const std::string& name) {
  if (!name.starts_with(kRotatedPrefix) || !name.ends_with(kSuffix) || name.size() <= sizeof kRotatedPrefix) return std::nullopt;
  const char* digits = name.data() + sizeof kRotatedPrefix - 1;
  const char* end = name.data() + name.size();
  RotatedName rotated{false, 0, name};
  const auto [past, code] = std::from_chars(digits, end, rotated.count);
  // An older version's name begins with its date, eight digits and a 'T'.
  rotated.counted = code == std::errc{} && past < end && *past == '-';
  if (!rotated.counted) rotated.count = 0;
  return rotated;
}

// The renamed files, oldest first.
std::vector<RotatedName> RotatedFiles(const JournalFolder& folder) {
  std::vector<RotatedName> files;
  for (const std::string& name : folder.Names())
    if (auto rotated = ParseRotated(name)) files.push_back(std::move(*rotated));
  std::sort(files.begin(), files.end());
  return files;
}

std::string Stamp() {
  std::string stamp;
  for (const char c : UtcNow())
    if (c != '-' && c != ':' && c != '.') stamp += c;
  return stamp;
}

// Sets the current file aside under the next count and drops the oldest
// renamed files beyond `kept`, never the one just set aside. A rename that
// fails (a reader holds the file on Windows) only lets the current file grow.
void Rotate(const JournalFolder& folder, std::size_t kept) {
  std::vector<RotatedName> rotated = RotatedFiles(folder);
  const std::uint64_t last = rotated.empty() || !rotated.back().counted ? 0 : rotated.back().count;
  char count[24];
  std::snprintf(count, sizeof count, "%06llu", static_cast<unsigned long long>(last + 1));
  const std::string aside = kRotatedPrefix + std::string(count) + "-" + Stamp() + kSuffix;
  std::string error;
  if (!folder.Rename(kCurrentName, aside, error)) return;
  kept = std::max<std::size_t>(kept, 1);
  for (std::size_t i = 0; i + kept < rotated.size() + 1; ++i) folder.Remove(rotated[i].name);
}

// The events of one file, line by line, in chunks: a line longer than
// kJournalLineBytes is skipped to its end and counted, never held whole.
void ReadEvents(const JournalFile& file, const PasswordProtector* sealer, std::vector<JournalEvent>& events,
                std::size_t& unreadable) {
  std::string line, error;
  bool tooLong = false;
  const auto take = [&] {
    if (tooLong) ++unreadable;
    else if (!line.empty()) {
      if (std::optional<JournalEvent> event = ParseJournalLine(line, sealer, error)) events.push_back(std::move(*event));
      else ++unreadable;
    }
    line.clear();
    tooLong = false;
  };
  std::vector<char> chunk(64 * 1024);
  for (;;) {
    const std::ptrdiff_t n = file.Read(chunk.data(), chunk.size());
    if (n <= 0) break;
    for (const char* at = chunk.data(); at < chunk.data() + n;) {
      const char* end = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(chunk.data() + n - at)));
      const char* stop = end ? end : chunk.data() + n;
      if (!tooLong) {
        line.append(at, stop);
        if (line.size() > kJournalLineBytes) {
          tooLong = true;
          std::string().swap(line);
        }
      }
      if (end) take();
      at = end ? end + 1 : stop;
    }
  }
  take();  // a last line without its end
}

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

std::string ShortChangeId(const std::string& id) {
  const std::size_t dash = id.rfind('-');
  return dash == std::string::npos ? id : id.substr(dash + 1, 8);
}

bool NamesChange(const std::string& id, std::string_view given) {
  if (given == id) return true;
  const std::size_t dash = id.rfind('-');
  if (dash == std::string::npos || given.size() < 6) return false;
  return std::string_view(id).substr(dash + 1).starts_with(given);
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

ChangeJournal::ChangeJournal(fs::path folder, const PasswordProtector* sealer, LockWait wait, std::uintmax_t fileBytes,
                             std::size_t filesKept)
    : folder_(std::move(folder)), sealer_(sealer), wait_(std::move(wait)), fileBytes_(fileBytes), filesKept_(filesKept) {}

bool ChangeJournal::Append(const JournalEvent& event, std::string& error) const {
  const std::optional<JournalFolder> folder = JournalFolder::Open(folder_, Use::Write, error);
  if (!folder) return false;
  const JournalFileLock lock(*folder, kJournalLockName, wait_);
  if (!lock.held()) {
    error = lock.error();
    return false;
  }
  std::string line = JournalLine(event, sealer_) + "\n";
  std::optional<JournalFile> current = folder->OpenFile(kCurrentName, Use::Write, error);
  if (!current) return false;
  std::optional<std::uint64_t> size = current->Size();
  if (size && *size > 0 && *size + line.size() > fileBytes_) {
    current.reset();
    Rotate(*folder, filesKept_);
    current = folder->OpenFile(kCurrentName, Use::Write, error);
    if (!current) return false;
    size = current->Size();
  }
  if (!size) {
    error = "cannot write " + current->path().string() + ": its size is unknown";
    return false;
  }
  // After a line cut off (a full disk, a crash), the event starts a line
  // of its own: the broken tail stays one unreadable line.
  if (*size > 0 && current->ByteAt(*size - 1) != '\n') line.insert(line.begin(), '\n');
  const std::size_t written = current->Append(line);
  if (written != line.size() || !current->Sync()) {
    // Cut back to where it was; should that fail too, the next append
    // still starts a line of its own.
    if (written != 0 && current->Truncate(*size)) current->Sync();
    error = "cannot write " + current->path().string() + " (" + std::to_string(written) + " of " +
            std::to_string(line.size()) + " bytes written)";
    return false;
  }
  return true;
}

std::vector<JournalEvent> ChangeJournal::Read(std::size_t& unreadable, std::vector<std::string>* refused) const {
  unreadable = 0;
  std::vector<JournalEvent> events;
  std::string error;
  const std::optional<JournalFolder> folder = JournalFolder::Open(folder_, Use::Read, error);
  if (!folder) {
    if (refused && !error.empty()) refused->push_back(error);
    return events;
  }
  std::vector<std::string> names;
  for (RotatedName& r : RotatedFiles(*folder)) names.push_back(std::move(r.name));
  names.push_back(kCurrentName);
  for (const std::string& name : names) {
    if (const std::optional<JournalFile> file = folder->OpenFile(name, Use::Read, error))
      ReadEvents(*file, sealer_, events, unreadable);
    else if (refused && !error.empty())
      refused->push_back(error);
  }
  return events;
}
