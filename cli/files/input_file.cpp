/*
 * Loads a whole file or standard input into memory under a byte limit. ReadInputFile opens the
 * source and ReadBounded drains it; ReadTextFile adds the text limit and the conversion by
 * Utf8Text. Each of the three returns either its data or a message that names the source.
 */
#include "cli/files/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/files/text_encoding.h"
#include "platform/handles.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

std::variant<std::vector<std::uint8_t>, std::string> ReadBounded(std::FILE* f, const std::string& name,
                                                                 std::size_t limit) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  std::size_t got;
  // One byte past the limit tells a file at the limit from a longer one.
  while (bytes.size() <= limit && (got = std::fread(chunk, 1, std::min(sizeof chunk, limit + 1 - bytes.size()), f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  // fread returns 0 both at the end and on an error; ferror tells them apart.
  if (std::ferror(f)) return name + ": " + std::strerror(errno);
  if (bytes.size() > limit) return name + ": larger than " + std::to_string(limit) + " bytes, the most it may hold";
  return bytes;
}

}  // namespace

std::variant<std::vector<std::uint8_t>, std::string> ReadInputFile(const std::string& path, std::size_t limit) {
  if (path == "-") {
#ifdef _WIN32
    // In text mode Windows would turn CRLF into LF and stop at a Ctrl-Z byte, which damages a
    // binary image.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    return ReadBounded(stdin, "standard input", limit);
  }
  // The C standard does not oblige fopen to set errno, so an old value must not be reported.
  errno = 0;
  const platform::StdioFile file(std::fopen(path.c_str(), "rb"));
  if (!file) return path + ": " + std::strerror(errno);
  return ReadBounded(file.get(), path, limit);
}

std::variant<InputText, std::string> ReadTextFile(const std::string& path) {
  auto read = ReadInputFile(path, kTextFileLimit);
  if (auto* why = std::get_if<std::string>(&read)) return std::move(*why);
  auto text = Utf8Text(std::get<std::vector<std::uint8_t>>(read));
  if (auto* why = std::get_if<std::string>(&text)) return (path == "-" ? "standard input" : path) + ": " + *why;
  return InputText{std::move(std::get<Utf8>(text).text)};
}
