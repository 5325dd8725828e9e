// `-o FILE` (get, inventory): the command's standard output goes to a
// temporary file beside FILE, which takes FILE's place only once the
// command succeeded and every byte reached the disk, so FILE is never left
// half written; a backup holding passwords is made readable by its owner
// alone (0600). When the command fails, FILE is left as it was and what the
// command printed (its JSON failure object too) goes to standard output, as
// without -o.
#pragma once

#include <optional>
#include <string>

#include "cli/parser_fwd.h"
#include "platform/handles.h"

void AddOutputFileOption(CLI::App& command, std::string& path);

class OutputFile {
public:
  // Does nothing when `path` is empty.
  OutputFile(std::string path, bool secret);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Why the temporary file could not be made; checked before the command
  // sends anything.
  const std::optional<std::string>& Problem() const { return problem_; }
  // The command's end with exit status `status`: FILE put in place, or the
  // output handed on to standard output. The status, or 1 (with a message)
  // when FILE could not be written.
  int Finish(int status);

private:
  void Restore();

  std::string path_, temporary_;
  std::optional<std::string> problem_;
  platform::Fd savedOutput_;  // standard output's own descriptor while it is redirected
};
