// The journal folder's files, kept the user's alone: the folder is a real
// folder (never a symbolic link or, on Windows, a reparse point) owned by
// the user, and each file in it a regular file reached without following a
// link, never a pipe or a device, so nothing the tool opens there can point
// elsewhere or block it. What the tool makes it makes private (folder 0700,
// files 0600); what it finds it never re-modes. A refusal names the path
// and why.
//
// A lock file in the folder orders the writers of the journal (and of
// whatever else the folder holds): JournalFileLock takes one, polling so
// that a wait can be stopped, said and bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/lock_wait.h"
#include "platform/handles.h"

#ifdef _WIN32
using JournalHandle = platform::FileHandle;
#else
using JournalHandle = platform::Fd;
#endif

// One file of the journal folder, opened by JournalFolder::Open.
class JournalFile {
public:
  explicit JournalFile(JournalHandle handle, std::filesystem::path path)
      : handle_(std::move(handle)), path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }
  const JournalHandle& handle() const { return handle_; }

  // Its size now; nothing when the system cannot tell.
  std::optional<std::uint64_t> Size() const;
  // The byte at `offset`; nothing when it cannot be read.
  std::optional<char> ByteAt(std::uint64_t offset) const;
  // Up to `size` bytes from the current position: 0 at the end, -1 on an error.
  std::ptrdiff_t Read(char* into, std::size_t size) const;
  // Writes `bytes` at the end; how many went out before an error (all of them when none).
  std::size_t Append(std::string_view bytes) const;
  // Cuts the file back to `size` bytes.
  bool Truncate(std::uint64_t size) const;
  // Makes what was written durable (flushed to the disk).
  bool Sync() const;

private:
  JournalHandle handle_;
  std::filesystem::path path_;
};

// A journal folder, held open while the object lives: on Linux its files
// are opened relative to it, on Windows it cannot be renamed or removed
// meanwhile.
class JournalFolder {
public:
  enum class Use { Read, Write };  // Write makes the folder, or a file, when it is missing

  // The folder at `path`. Use::Write makes it (0700, its parents as the
  // system makes them) when it is missing. Nothing, and why in `error`, when
  // it is refused or cannot be made; nothing and no error when Use::Read
  // finds no folder.
  static std::optional<JournalFolder> Open(const std::filesystem::path& path, Use use, std::string& error);

  // The file `name` of the folder, for reading or (Use::Write) for reading
  // and appending, made (0600) when it is missing. Nothing, and why in
  // `error`, when it is refused (not a regular file of the user's, a link)
  // or cannot be opened; nothing and no error when Use::Read finds no file.
  std::optional<JournalFile> OpenFile(const std::string& name, Use use, std::string& error) const;

  // The names of the folder's entries.
  std::vector<std::string> Names() const;
  // Renames `from` to `to`, never replacing a file named `to`.
  bool Rename(const std::string& from, const std::string& to, std::string& error) const;
  bool Remove(const std::string& name) const;

  const std::filesystem::path& path() const { return path_; }

private:
  JournalFolder(JournalHandle handle, std::filesystem::path path) : handle_(std::move(handle)), path_(std::move(path)) {}
  JournalHandle handle_;
  std::filesystem::path path_;
};

// The file `name` in the folder `folder`: JournalFolder::Open, then OpenFile.
std::optional<JournalFile> OpenJournalFile(const std::filesystem::path& folder, const std::string& name,
                                           JournalFolder::Use use, std::string& error);

// Held while it lives: the exclusive lock of the file `name` in the journal
// folder (the file made when missing). Another process, or another
// JournalFileLock of this one, waits for it.
class JournalFileLock {
public:
  enum class State { Held, Stopped, TimedOut, Refused };

  JournalFileLock(const JournalFolder& folder, const std::string& name, const LockWait& wait = {});
  // The folder opened (made) first.
  JournalFileLock(const std::filesystem::path& folder, const std::string& name, const LockWait& wait = {});
  ~JournalFileLock();
  JournalFileLock(const JournalFileLock&) = delete;
  JournalFileLock& operator=(const JournalFileLock&) = delete;

  State state() const { return state_; }
  bool held() const { return state_ == State::Held; }
  // Why it is not held, naming the lock file; empty when it is.
  const std::string& error() const { return error_; }

private:
  void Take(const JournalFolder& folder, const std::string& name, const LockWait& wait);

  std::optional<JournalFile> file_;  // closing it releases the lock
  State state_ = State::Refused;
  std::string error_;
};
