/*
 * Opens the journal's folder and files, moves their bytes and takes the lock, once for Windows and
 * once for POSIX with the same results. JournalFolder::Open gives a held folder, its OpenFile a
 * JournalFile; both examine the open handle with NotPlain before handing it out, so the check and
 * the later use concern the same object. When reading, something that does not exist gives nothing
 * with an empty `error`, while any other failure fills it. JournalFileLock opens its file the same
 * way and polls for it, and the lock lasts as long as that file stays open. Append only promises
 * whole lines between writers who hold this lock.
 */
#include "journal/journal_files.h"

#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// How often a held lock is tried again.
constexpr std::chrono::milliseconds kLockPoll{50};

#ifdef _WIN32
std::string SystemError(DWORD code) { return std::system_category().message(static_cast<int>(code)); }

// What the handle is: a regular file or folder (never a reparse point or a
// device); why not otherwise.
std::optional<std::string> NotPlain(HANDLE handle, bool folder) {
  // Asked of the handle, not the path: the name may come to mean something else after the open,
  // the handle cannot.
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info))
    return std::string("not a file on a disk");
  // Seen only because the callers open with FILE_FLAG_OPEN_REPARSE_POINT; without it the handle
  // would be the link's target and this test would pass.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return std::string("a link (reparse point)");
  const bool isFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (isFolder != folder) return std::string(folder ? "not a folder" : "a folder");
  if (!folder && info.nNumberOfLinks != 1) return std::string("a file with more than one name (a hard link)");
  return std::nullopt;
}
#else
std::string SystemError(int code) { return std::strerror(code); }

// What the open descriptor is: a regular file (a folder when `folder`) of
// this user's; why not otherwise.
std::optional<std::string> NotPlain(int fd, bool folder) {
  // fstat looks at what was opened, so a name replaced after the open does not change the answer.
  struct stat st {};
  if (::fstat(fd, &st) != 0) return "cannot be examined (" + SystemError(errno) + ")";
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
    return std::string(folder ? "not a folder" : S_ISDIR(st.st_mode) ? "a folder" : "not a regular file (a pipe or a device)");
  // Compared with the effective user: a process running as root is refused a folder that belongs
  // to uid 1000, for example.
  if (st.st_uid != ::geteuid()) return "owned by another user (uid " + std::to_string(st.st_uid) + ")";
  // Only files are tested, as a folder commonly has a link count above 1 from its own "." and its
  // subfolders.
  if (!folder && st.st_nlink != 1) return std::string("a file with more than one name (a hard link)");
  return std::nullopt;
}

// Why `name` in the folder `dir` could not be opened without following it.
std::string OpenFailure(int dir, const char* name, int code) {
  struct stat st {};
  // These codes are what an open gives for a link, for something other than a folder or for a pipe
  // or socket, so only they are worth a second look. It serves the wording alone: the open has
  // already failed. The code comes as an argument because fstatat may overwrite errno.
  if ((code == ELOOP || code == ENOTDIR || code == ENXIO) && ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) return "a symbolic link (the journal never follows one)";
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return "not a regular file (a pipe or a device)";
  }
  return SystemError(code);
}
#endif

std::string Refused(const fs::path& path, const std::string& why) {
  return "refused " + path.string() + ": " + why;
}

}  // namespace

// --- JournalFile ------------------------------------------------------------

#ifdef _WIN32
std::optional<std::uint64_t> JournalFile::Size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle_.get(), &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

// The 64-bit offset goes in as two halves: 0x100000005 becomes Offset 5 and OffsetHigh 1. Nothing
// is returned at or past the end. On Windows this also moves the handle's position, so a Read
// after it would go on from there.
std::optional<char> JournalFile::ByteAt(std::uint64_t offset) const {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  char byte = 0;
  DWORD read = 0;
  if (!::ReadFile(handle_.get(), &byte, 1, &read, &at) || read != 1) return std::nullopt;
  return byte;
}

std::ptrdiff_t JournalFile::Read(char* into, std::size_t size) const {
  DWORD read = 0;
  // ReadFile counts in 32 bits, so one call asks for 1 GiB at most. The caller must expect fewer
  // bytes than it wanted and call again: 0 means the end, -1 a failure.
  const DWORD want = size > 1u << 30 ? 1u << 30 : static_cast<DWORD>(size);
  if (!::ReadFile(handle_.get(), into, want, &read, nullptr)) return -1;
  return static_cast<std::ptrdiff_t>(read);
}

std::size_t JournalFile::Append(std::string_view bytes) const {
  LARGE_INTEGER end{};
  // The handle is not in append mode, so the end is looked up here. Another writer could add bytes
  // between this and the write; the journal's lock is what prevents it.
  if (!::SetFilePointerEx(handle_.get(), LARGE_INTEGER{}, &end, FILE_END)) return 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    DWORD written = 0;
    const std::size_t left = bytes.size() - at;
    const DWORD want = left > 1u << 30 ? 1u << 30 : static_cast<DWORD>(left);
    // Stops at the first failure and returns the bytes already written. A count below bytes.size()
    // may mean that part of a line is in the file, which Truncate can cut back to the size before.
    if (!::WriteFile(handle_.get(), bytes.data() + at, want, &written, nullptr) || written == 0) break;
    at += written;
  }
  return at;
}

bool JournalFile::Truncate(std::uint64_t size) const {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile cuts at the current position, so the pointer must be moved first.
  return ::SetFilePointerEx(handle_.get(), to, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle_.get());
}

bool JournalFile::Sync() const { return ::FlushFileBuffers(handle_.get()) != 0; }
#else
std::optional<std::uint64_t> JournalFile::Size() const {
  struct stat st {};
  if (::fstat(handle_.get(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

// pread has an offset of its own and leaves the position of Read alone. At the end of the file it
// gives 0 bytes, so the result is empty there too.
std::optional<char> JournalFile::ByteAt(std::uint64_t offset) const {
  char byte = 0;
  if (::pread(handle_.get(), &byte, 1, static_cast<off_t>(offset)) != 1) return std::nullopt;
  return byte;
}

std::ptrdiff_t JournalFile::Read(char* into, std::size_t size) const {
  for (;;) {
    const ssize_t n = ::read(handle_.get(), into, size);
    // Only a signal that came before any byte was read is tried again. A short count is returned
    // as it is, 0 at the end and -1 on failure.
    if (n >= 0 || errno != EINTR) return n;
  }
}

// A file opened for writing has O_APPEND, so each write lands at the end of the file. A line may
// still take several writes, and only the lock keeps another writer's bytes from falling between
// them. The return value is the number of bytes that got in, less than asked after a failure.
std::size_t JournalFile::Append(std::string_view bytes) const {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(handle_.get(), bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  return at;
}

// Nothing needs to be repositioned: with O_APPEND the next write starts at the new end.
bool JournalFile::Truncate(std::uint64_t size) const { return ::ftruncate(handle_.get(), static_cast<off_t>(size)) == 0; }

bool JournalFile::Sync() const { return ::fsync(handle_.get()) == 0; }
#endif

// --- JournalFolder ------------------------------------------------------------

#ifdef _WIN32
std::optional<JournalFolder> JournalFolder::Open(const fs::path& path, Use use, std::string& error) {
  error.clear();
  if (use == Use::Write) {
    std::error_code code;
    // The result is not looked at: when the parent could not be made, CreateDirectoryW fails as
    // well and its error is the one reported.
    fs::create_directories(path.parent_path(), code);
    // A folder made here inherits the user's private folder's access.
    if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
      error = "cannot make the folder " + path.string() + ": " + SystemError(::GetLastError());
      return std::nullopt;
    }
  }
  // Held without FILE_SHARE_DELETE: the folder cannot be renamed or
  // replaced while its files are used.
  JournalHandle folder(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!folder) {
    // Taken before the message is built, since building it may call the system and change the last
    // error.
    const DWORD code = ::GetLastError();
    if (use == Use::Read && (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)) return std::nullopt;
    error = "cannot open the folder " + path.string() + ": " + SystemError(code);
    return std::nullopt;
  }
  // The open takes a link or a plain file as readily as a folder, so this is where those are
  // turned away.
  if (const auto why = NotPlain(folder.get(), true)) {
    error = Refused(path, *why);
    return std::nullopt;
  }
  return JournalFolder(std::move(folder), path);
}

std::optional<JournalFile> JournalFolder::OpenFile(const std::string& name, Use use, std::string& error) const {
  error.clear();
  const fs::path file = path_ / name;
  // FILE_SHARE_DELETE lets one tool rename or remove the file while the other has it open, as the
  // rotation needs. OPEN_ALWAYS makes a missing file for a writer, who also gets read access for
  // ByteAt.
  JournalHandle handle(::CreateFileW(file.c_str(), use == Use::Write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     use == Use::Write ? OPEN_ALWAYS : OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle) {
    const DWORD code = ::GetLastError();
    if (use == Use::Read && (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)) return std::nullopt;
    error = "cannot open " + file.string() + ": " + SystemError(code);
    return std::nullopt;
  }
  if (const auto why = NotPlain(handle.get(), false)) {
    error = Refused(file, *why);
    return std::nullopt;
  }
  return JournalFile(std::move(handle), file);
}

bool JournalFolder::Rename(const std::string& from, const std::string& to, std::string& error) const {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when `to` exists, so no renamed journal is
  // overwritten.
  if (::MoveFileExW((path_ / from).c_str(), (path_ / to).c_str(), 0)) return true;
  error = "cannot rename " + (path_ / from).string() + ": " + SystemError(::GetLastError());
  return false;
}

bool JournalFolder::Remove(const std::string& name) const { return ::DeleteFileW((path_ / name).c_str()) != 0; }

std::vector<std::string> JournalFolder::Names() const {
  std::vector<std::string> names;
  std::error_code code;
  // An error leaves the loop with nothing to visit, so a folder that cannot be listed looks empty.
  // Every entry is given, the lock file too, in no promised order; the caller has to filter and
  // sort.
  for (const fs::directory_entry& entry : fs::directory_iterator(path_, code))
    names.push_back(entry.path().filename().string());
  return names;
}
#else
std::optional<JournalFolder> JournalFolder::Open(const fs::path& path, Use use, std::string& error) {
  error.clear();
  if (use == Use::Write) {
    std::error_code code;
    fs::create_directories(path.parent_path(), code);
    // Made private; one found is used as it is.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot make the folder " + path.string() + ": " + SystemError(errno);
      return std::nullopt;
    }
  }
  // O_NOFOLLOW concerns only the last part of the path, so a home folder that is itself reached
  // through a link still works.
  JournalHandle folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) {
    // Saved because the lstat below may overwrite errno.
    const int code = errno;
    if (use == Use::Read && code == ENOENT) return std::nullopt;
    struct stat st {};
    // Asked before ENOTDIR, because with O_DIRECTORY a link can fail with that same code and would
    // then be reported as "not a folder".
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      error = Refused(path, "a symbolic link (the journal's folder must be a real folder)");
    else if (code == ENOTDIR) error = Refused(path, "not a folder");
    else error = "cannot open the folder " + path.string() + ": " + SystemError(code);
    return std::nullopt;
  }
  if (const auto why = NotPlain(folder.get(), true)) {
    error = Refused(path, *why);
    return std::nullopt;
  }
  return JournalFolder(std::move(folder), path);
}

std::optional<JournalFile> JournalFolder::OpenFile(const std::string& name, Use use, std::string& error) const {
  error.clear();
  const fs::path file = path_ / name;
  // O_NONBLOCK: a pipe put in a file's place cannot hold the open up; it
  // is refused once it is seen for what it is.
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (use == Use::Write ? O_RDWR | O_APPEND : O_RDONLY);
  JournalHandle handle;
  // O_EXCL makes a new file or fails, even on a link that points nowhere, and 0600 applies only to
  // a file made here. When the name is taken, by the other tool a moment ago perhaps, errno is
  // EEXIST and the next line opens what is there without creating. A reader goes straight to that
  // second open.
  if (use == Use::Write) handle.Reset(::openat(handle_.get(), name.c_str(), flags | O_CREAT | O_EXCL, 0600));
  if (!handle && (use == Use::Read || errno == EEXIST)) handle.Reset(::openat(handle_.get(), name.c_str(), flags));
  if (!handle) {
    const int code = errno;
    if (use == Use::Read && code == ENOENT) return std::nullopt;
    // ELOOP and ENXIO mean that the name holds something the journal will not use, so the message
    // says refused; other codes are failures of the open itself.
    error = (code == ELOOP || code == ENXIO) ? Refused(file, OpenFailure(handle_.get(), name.c_str(), code))
                                             : "cannot open " + file.string() + ": " + OpenFailure(handle_.get(), name.c_str(), code);
    return std::nullopt;
  }
  // O_NOFOLLOW stops links only: a folder, a pipe, another user's file or one with a second name
  // can still open and is turned away here.
  if (const auto why = NotPlain(handle.get(), false)) {
    error = Refused(file, *why);
    return std::nullopt;
  }
  // A regular file: reads and writes wait as usual.
  ::fcntl(handle.get(), F_SETFL, ::fcntl(handle.get(), F_GETFL) & ~O_NONBLOCK);
  return JournalFile(std::move(handle), file);
}

bool JournalFolder::Rename(const std::string& from, const std::string& to, std::string& error) const {
  // Under the folder's lock nothing else renames: a name seen free stays free.
  struct stat st {};
  // renameat would silently replace an existing `to`, and with it a whole renamed journal.
  // AT_SYMLINK_NOFOLLOW makes a link that points nowhere count as existing too.
  if (::fstatat(handle_.get(), to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    error = "cannot rename " + (path_ / from).string() + ": " + (path_ / to).string() + " exists";
    return false;
  }
  if (::renameat(handle_.get(), from.c_str(), handle_.get(), to.c_str()) == 0) return true;
  error = "cannot rename " + (path_ / from).string() + ": " + SystemError(errno);
  return false;
}

// With flags 0 this removes files and links but no folders, and of a link the link itself, not its
// target.
bool JournalFolder::Remove(const std::string& name) const { return ::unlinkat(handle_.get(), name.c_str(), 0) == 0; }

std::vector<std::string> JournalFolder::Names() const {
  std::vector<std::string> names;
  // A descriptor of its own: closedir closes it.
  DIR* dir = ::fdopendir(::openat(handle_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}
#endif

// For a caller who needs one file and not the folder. The folder's handle goes on return, and the
// file's handle works on without it.
std::optional<JournalFile> OpenJournalFile(const fs::path& folder, const std::string& name, JournalFolder::Use use,
                                           std::string& error) {
  const std::optional<JournalFolder> opened = JournalFolder::Open(folder, use, error);
  if (!opened) return std::nullopt;
  return opened->OpenFile(name, use, error);
}

// --- JournalFileLock ------------------------------------------------------------

namespace {

// Held is worth another try, Failed is not: Take waits on the first and gives up on the second.
enum class Try { Taken, Held, Failed };

Try TryLock(const JournalFile& file) {
#ifdef _WIN32
  // Offset 0 with the largest length covers the whole file and beyond its end, so an empty lock
  // file can be locked as well.
  OVERLAPPED whole{};
  if (::LockFileEx(file.handle().get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                   &whole))
    return Try::Taken;
  return ::GetLastError() == ERROR_LOCK_VIOLATION || ::GetLastError() == ERROR_IO_PENDING ? Try::Held : Try::Failed;
#else
  // Never a blocking flock: a stop could not end it (signals restart it).
  if (::flock(file.handle().get(), LOCK_EX | LOCK_NB) == 0) return Try::Taken;
  // EINTR counts as held: a signal says nothing about the lock, and Take tries again after its
  // pause. The lock belongs to this open of the file, so a second open in the same process has to
  // wait for it like another program.
  return errno == EWOULDBLOCK || errno == EINTR ? Try::Held : Try::Failed;
#endif
}

}  // namespace

JournalFileLock::JournalFileLock(const JournalFolder& folder, const std::string& name, const LockWait& wait) {
  Take(folder, name, wait);
}

// Made with Use::Write, so the folder is created when missing. If that fails, error_ says why and
// no lock is held.
JournalFileLock::JournalFileLock(const fs::path& folder, const std::string& name, const LockWait& wait) {
  const std::optional<JournalFolder> opened = JournalFolder::Open(folder, JournalFolder::Use::Write, error_);
  if (opened) Take(*opened, name, wait);
}

// On POSIX, closing file_ releases the lock. The lock file itself stays in the folder: were it
// removed, one writer could lock a new file of that name while another still held the old one.
JournalFileLock::~JournalFileLock() {
#ifdef _WIN32
  // Released at once, not whenever the system gets round to the close.
  if (held()) {
    OVERLAPPED whole{};
    ::UnlockFileEx(file_->handle().get(), 0, MAXDWORD, MAXDWORD, &whole);
  }
#endif
}

void JournalFileLock::Take(const JournalFolder& folder, const std::string& name, const LockWait& wait) {
  file_ = folder.OpenFile(name, JournalFolder::Use::Write, error_);
  if (!file_) return;
  // The first try comes before the stop and the limit are looked at, so a free lock is taken even
  // with a limit of 0 or a stop already requested. The steady clock keeps the wait's length right
  // when the system time is set.
  const auto start = std::chrono::steady_clock::now();
  bool said = false;
  for (;;) {
    const Try tried = TryLock(*file_);
    if (tried == Try::Taken) {
      state_ = State::Held;
      return;
    }
    if (tried == Try::Failed) {
      error_ = "cannot lock " + file_->path().string();
      break;
    }
    // Looked at after each try that found the lock held, so a stop is noticed after one pause of
    // kLockPoll, about 50 ms.
    if (wait.stop.Requested()) {
      state_ = State::Stopped;
      error_ = "stopped while waiting for the lock of " + file_->path().string();
      break;
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    // Tested before the notice, so a noticeAfter at or above the limit never gives one. The
    // message counts whole seconds: a limit of 1500 ms reads "1 s".
    if (waited >= wait.limit) {
      state_ = State::TimedOut;
      error_ = file_->path().string() + " is still locked after " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait.limit).count()) +
               " s (another program holds it)";
      break;
    }
    if (!said && waited >= wait.noticeAfter) {
      said = true;
      // Runs on the waiting thread, and the time it takes counts towards the limit. `said` keeps
      // it to one call per wait.
      if (wait.onWaiting) wait.onWaiting(file_->path());
    }
    std::this_thread::sleep_for(kLockPoll);
  }
  // Reached only without the lock, as a taken one returns from inside the loop. It closes the
  // file, and must come after the messages that use its path.
  file_.reset();
}
