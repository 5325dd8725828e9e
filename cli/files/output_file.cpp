/*
 * Redirects file descriptor 1 into a temporary file, so code that prints to stdout needs no
 * change. The constructor makes the file and swaps the descriptor, Finish moves the file into
 * place or copies it back out, and Restore undoes the redirection. savedOutput_ is set while
 * descriptor 1 is redirected, and temporary_ names a file still to be finished or removed.
 * stdout's buffer must be flushed before each swap, or its text would land on the wrong side.
 */
#include "cli/files/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

#include <CLI/CLI.hpp>

#include "cli/command_report.h"
#include "cli/exit_status.h"
#include "cli/terminal/standard_output.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
int Dup(int fd) { return _dup(fd); }
int Dup2(int from, int to) { return _dup2(from, to); }
int SyncToDisk(int fd) { return _commit(fd); }
int ProcessId() { return _getpid(); }
int CreateNew(const std::string& path, bool) {
  // The folder's own permissions apply; text mode as `>` writes.
  return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
bool PutInPlace(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
std::string LastError() { return "Windows error " + std::to_string(GetLastError()); }
#else
// The copy gets number 3 or higher, clear of the standard streams, and is closed on exec so that a
// new program does not inherit it.
int Dup(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 3); }
int Dup2(int from, int to) { return dup2(from, to); }
int SyncToDisk(int fd) { return fsync(fd); }
int ProcessId() { return static_cast<int>(getpid()); }
int CreateNew(const std::string& path, bool secret) {
  // O_EXCL refuses a name that already exists, even a symbolic link. The umask still narrows 0666;
  // 0600 applies from creation, before any byte is written.
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, secret ? 0600 : 0666);
}
bool PutInPlace(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
std::string LastError() { return std::strerror(errno); }
#endif

}  // namespace

void AddOutputFileOption(CLI::App& command, std::string& path) {
  command
      .add_option("-o,--output", path,
                  "write the output to FILE, replacing it only when complete (a failure leaves it as it was)")
      ->type_name("FILE");
}

OutputFile::OutputFile(std::string path, bool secret) : path_(std::move(path)) {
  if (path_.empty()) return;
  const std::size_t slash = path_.find_last_of(
#ifdef _WIN32
      "/\\:"
#else
      "/"
#endif
  );
  // The temporary file shares FILE's folder because rename works only within one file system. For
  // `out/units.csv` in process 4711, the first name tried is `out/.units.csv.tmp-4711-0`.
  const std::string folder = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  const std::string name = path_.substr(folder.size());
  if (name.empty()) {
    problem_ = path_ + ": not a file name";
    return;
  }
  platform::Fd file;
  for (int attempt = 0; !file && attempt < 100; ++attempt) {
    temporary_ = folder + "." + name + ".tmp-" + std::to_string(ProcessId()) + "-" + std::to_string(attempt);
    file.Reset(CreateNew(temporary_, secret));
    // Only a name already taken is worth another try.
    if (!file && errno != EEXIST) break;
  }
  if (!file) {
    problem_ = path_ + ": no file can be made beside it (" + std::strerror(errno) + ")";
    temporary_.clear();
    return;
  }
  // Anything printed earlier still belongs to the real standard output.
  std::fflush(stdout);
  savedOutput_.Reset(Dup(1));
  if (!savedOutput_ || Dup2(file.get(), 1) < 0) {
    problem_ = path_ + ": standard output could not be redirected (" + std::strerror(errno) + ")";
    Restore();
  }
}

// When Finish was not reached, this puts standard output back and discards the temporary file;
// after Finish both members are empty and nothing is left to undo.
OutputFile::~OutputFile() { Restore(); }

void OutputFile::Restore() {
  if (savedOutput_) {
    std::fflush(stdout);
    std::clearerr(stdout);  // the temporary file's failures are not standard output's
    Dup2(savedOutput_.get(), 1);
    savedOutput_.Reset();
  }
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
}

int OutputFile::Finish(int status) {
  if (temporary_.empty()) return status;
  const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout) && SyncToDisk(1) == 0;
  const std::string why = written ? std::string() : std::strerror(errno);
  if (status == kExitOk && written) {
    std::fflush(stdout);
    // Windows will not move a file that descriptor 1 still holds open, so it is released before
    // the move.
    Dup2(savedOutput_.get(), 1);
    savedOutput_.Reset();
    if (PutInPlace(temporary_, path_)) {
      temporary_.clear();
      return status;
    }
    Complain(path_ + ": could not be replaced (" + LastError() + "); it was left as it was");
    Restore();
    return kExitFailed;
  }
  // Not complete: FILE stays, and what was printed goes where it would have.
  const std::string kept = temporary_;
  // With the name cleared, Restore puts the descriptor back but does not delete the file, which
  // may still have to be copied out.
  temporary_.clear();
  Restore();
  if (!written) {
    std::remove(kept.c_str());
    Complain(path_ + ": could not be written (" + why + "); it was left as it was");
    return kExitFailed;
  }
  if (const platform::StdioFile in(std::fopen(kept.c_str(), "r")); in) {
    char chunk[16384];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;) std::fwrite(chunk, 1, got, stdout);
  }
  std::remove(kept.c_str());
  return status;
}
