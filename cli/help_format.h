// The help in the program's own words, fitted to the terminal: no parser
// labels (REQUIRED, Needs:, Excludes:, counts like (1x)), arguments named by
// the values they take, and every line wrapped at a word to the width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

// The terminal's width when standard output is one, else 80.
std::size_t HelpColumns();

// `text` wrapped to `width` at spaces, never inside a word, the spaces
// inside a line kept: a line too long goes on under the text after its
// first wide gap (an option's description, a table's second column), else
// under its indentation. With `reflow`, a paragraph of unindented lines that
// does not fit is joined first, so lines broken by hand for a wider screen
// leave no short stubs. Lines that fit stay as they are.
std::string WrapText(std::string_view text, std::size_t width, bool reflow = false);

class HelpFormatter : public CLI::Formatter {
public:
  explicit HelpFormatter(std::size_t width);
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
  std::string make_footer(const CLI::App* app) const override;
  std::string make_option(const CLI::Option* opt, bool is_positional) const override;
  std::string make_option_name(const CLI::Option* opt, bool is_positional) const override;
  std::string make_option_opts(const CLI::Option* opt) const override;
  std::string make_option_usage(const CLI::Option* opt) const override;

private:
  std::size_t width_;
};
