/*
 * Quotes cells on the way out and undoes that on the way in. ParseCsv walks the text once,
 * gathering characters into a cell, cells into a row and rows into the result; `quoted` decides
 * whether commas and line ends are data or separators. Line feeds inside quoted cells are counted
 * too, so later rows keep their place in the file.
 */
#include "cli/files/csv_text.h"

std::string CsvRow(const std::vector<std::string>& cells) {
  std::string row;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::string& cell = cells[i];
    if (i > 0) row += ',';
    if (cell.find_first_of(",\"\r\n") == std::string::npos) {
      row += cell;
      continue;
    }
    row += '"';
    for (char c : cell) row += c == '"' ? std::string("\"\"") : std::string(1, c);
    row += '"';
  }
  return row + "\r\n";
}

std::variant<std::vector<CsvRecord>, std::string> ParseCsv(const std::string& text) {
  std::vector<CsvRecord> rows;
  CsvRecord row{1, {}};
  std::string cell;
  int line = 1;
  bool quoted = false, cellStarted = false;
  int quoteLine = 0;
  const auto endRow = [&] {
    // cellStarted tells an empty cell from no cell: `a,` gives two cells, `""` alone gives one,
    // and a blank line gives no row.
    if (cellStarted || !row.cells.empty()) {
      row.cells.push_back(cell);
      rows.push_back(std::move(row));
    }
    row = CsvRecord{line, {}};
    cell.clear();
    cellStarted = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        if (c == '\n') ++line;
        cell += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = cellStarted = true;
      quoteLine = line;
    } else if (c == ',') {
      row.cells.push_back(cell);
      cell.clear();
      cellStarted = true;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      // Counted before endRow, which stamps the next row with `line`.
      ++line;
      endRow();
    } else {
      cell += c;
      cellStarted = true;
    }
  }
  if (quoted) return "line " + std::to_string(quoteLine) + ": a quoted cell is never closed";
  // The last row may lack a line end; after one, this adds nothing.
  endRow();
  return rows;
}
