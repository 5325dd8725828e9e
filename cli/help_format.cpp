#include "cli/help_format.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "cli/terminal/terminal.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

// Help narrower than this is harder to read than a wrapped terminal line.
constexpr std::size_t kNarrowest = 40;
// Where option descriptions start: room for "  --password-stdin" and more.
constexpr std::size_t kDescriptionColumn = 24;

std::size_t Indentation(std::string_view line) {
  const std::size_t at = line.find_first_not_of(' ');
  return at == std::string_view::npos ? line.size() : at;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Where a too-long line goes on: under the text after the first gap of two
// spaces in an indented line, else two columns in from its indentation;
// never so deep that less than half the width is left.
std::size_t HangColumn(std::string_view line, std::size_t width) {
  const std::size_t indent = Indentation(line);
  if (indent == 0) return 0;
  std::size_t hang = indent + 2;
  if (const std::size_t gap = line.find("  ", indent); gap != std::string_view::npos)
    if (const std::size_t at = line.find_first_not_of(' ', gap); at != std::string_view::npos) hang = at;
  return hang <= width / 2 ? hang : std::min(indent + 2, width / 2);
}

// One line broken at spaces, the spaces between the words it keeps as they were.
void WrapLine(std::string_view line, std::size_t width, std::string& out) {
  const std::size_t hang = HangColumn(line, width);
  std::string current(line.substr(0, Indentation(line)));
  bool hasWord = false;
  std::size_t at = current.size();
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(line.find(' ', start), line.size());
    if (hasWord && current.size() + (end - at) > width) {
      out += current + "\n";
      current.assign(hang, ' ');
      hasWord = false;
    }
    current += line.substr(hasWord ? at : start, end - (hasWord ? at : start));
    hasWord = true;
    at = end;
  }
  out += current + "\n";
}

}  // namespace

std::size_t HelpColumns() {
  if (!isatty(fileno(stdout))) return 80;
  return std::max(TerminalColumns(), kNarrowest);
}

std::string WrapText(std::string_view text, std::size_t width, bool reflow) {
  const std::vector<std::string_view> lines = Lines(text);
  std::string out;
  for (std::size_t i = 0; i < lines.size();) {
    // A paragraph: unindented lines up to a blank or indented one, or to one
    // ending in a colon (what follows is its list).
    std::size_t end = i + 1;
    if (reflow && !lines[i].empty() && Indentation(lines[i]) == 0)
      while (end < lines.size() && !lines[end].empty() && Indentation(lines[end]) == 0 &&
             lines[end - 1].back() != ':')
        ++end;
    const bool fits = std::all_of(lines.begin() + i, lines.begin() + end, [&](std::string_view l) { return l.size() <= width; });
    if (fits || end - i == 1) {
      for (std::size_t k = i; k < end; ++k) WrapLine(lines[k], width, out);
    } else {
      std::string joined;
      for (std::size_t k = i; k < end; ++k) joined += (joined.empty() ? "" : " ") + std::string(lines[k]);
      WrapLine(joined, width, out);
    }
    i = end;
  }
  if (!text.empty() && text.back() != '\n' && !out.empty()) out.pop_back();
  return out;
}

HelpFormatter::HelpFormatter(std::size_t width) : width_(width) {
  column_width(kDescriptionColumn);
  label("Positionals", "Arguments");
  label("SUBCOMMAND", "COMMAND");
  label("SUBCOMMANDS", "COMMAND");
}

std::string HelpFormatter::make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const {
  return WrapText(CLI::Formatter::make_help(app, std::move(name), mode), width_);
}

std::string HelpFormatter::make_footer(const CLI::App* app) const {
  const std::string footer = app->get_footer();
  return footer.empty() ? std::string() : WrapText(footer, width_, true) + "\n";
}

std::string HelpFormatter::make_option(const CLI::Option* opt, bool is_positional) const {
  // An argument is named by what it takes; an option, by its names and what it takes.
  std::stringstream out;
  CLI::detail::format_help(out, make_option_name(opt, is_positional) + (is_positional ? "" : make_option_opts(opt)),
                           make_option_desc(opt), get_column_width());
  return out.str();
}

std::string HelpFormatter::make_option_name(const CLI::Option* opt, bool is_positional) const {
  if (is_positional) return opt->get_type_name().empty() ? opt->get_name(true, false) : opt->get_type_name();
  return opt->get_name(false, true);
}

std::string HelpFormatter::make_option_opts(const CLI::Option* opt) const {
  if (opt->get_type_size() == 0 || opt->get_type_name().empty()) return {};
  return " " + opt->get_type_name() + (opt->get_expected_max() >= CLI::detail::expected_max_vector_size ? " ..." : "");
}

std::string HelpFormatter::make_option_usage(const CLI::Option* opt) const {
  std::string name = make_option_name(opt, true);
  if (opt->get_expected_max() >= CLI::detail::expected_max_vector_size) name += "...";
  return opt->get_required() ? name : "[" + name + "]";
}
