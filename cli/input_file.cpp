/*
 * Loads a whole input into memory and returns its bytes or a one-line complaint: ReadInputFile
 * picks the stream, then ReadAll drains it in chunks until fread yields nothing.
 */
#include "cli/input_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::variant<std::vector<std::uint8_t>, std::string> ReadAll(std::FILE* f, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  // fread returns 0 at the end and on an error alike; after an error the bytes read so far are
  // dropped.
  if (std::ferror(f)) return path + ": " + std::strerror(errno);
  return bytes;
}

}  // namespace

std::variant<std::vector<std::uint8_t>, std::string> ReadInputFile(const std::string& path) {
  if (path == "-") {
#ifdef _WIN32
    // In text mode Windows would turn CR LF into LF and stop at Ctrl-Z, which spoils binary input.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    return ReadAll(stdin, "standard input");
  }
  errno = 0;
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return path + ": " + std::strerror(errno);
  return ReadAll(file.get(), path);
}
