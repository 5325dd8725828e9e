// Comma-separated values as RFC 4180 writes them: `inventory` writes them and
// `apply` reads them back, so both sides quote by the same rules.
#pragma once

#include <string>
#include <variant>
#include <vector>

// One row with its line end (CRLF, as the RFC writes it); a cell holding a
// comma, a quote or a line end is quoted, its quotes doubled.
std::string CsvRow(const std::vector<std::string>& cells);

struct CsvRecord {
  int line;  // the line of the file the row starts on, from 1
  std::vector<std::string> cells;
};
// Every row of `text`, quoted cells undone; rows of no text at all (a blank
// line) are skipped. Line ends may be CRLF or LF. A quote left open is an
// error naming the line it opened on.
std::variant<std::vector<CsvRecord>, std::string> ParseCsv(const std::string& text);
