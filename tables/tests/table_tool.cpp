// The FITS and VOTable readers and writers as a command, for the interoperation tests with
// astropy (astropy_interop.py) and for timing the readers:
//   table_tool read-fits PATH [HDU]        the table as JSON on standard output
//   table_tool read-votable PATH [TABLE]
//   table_tool count-fits PATH             rows and the time taken, nothing else kept
//   table_tool count-votable PATH
//   table_tool write-fits PATH             from a description on standard input:
//   table_tool write-votable PATH            a line of columns, tab-separated, each
//                                            name|unit|ucd|datatype|tscal|tzero|tnull|arraysize,
//                                            then rows of tab-separated cells, \N for a null
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tables/fits_reader.h"
#include "tables/fits_writer.h"
#include "tables/votable_reader.h"
#include "tables/votable_writer.h"

namespace {

using namespace rimag::cli;

// Quotes, backslashes and control characters are escaped, while every other byte passes through
// unchanged, so UTF-8 text stays UTF-8.
std::string Json(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xCE would be negative and fall into the control
    // character branch; unsigned, it is 206 and is copied as it is.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Prints the table as JSON, or only counts its rows.
struct Printer {
  bool count_only = false;
  long rows = 0;
  std::string out;
  std::string fault;
  long fault_position = 0;

  // The handlers capture `this`, so the printer has to stay in place for as long as a reader may
  // call them.
  TableHandlers Handlers() {
    return {[this](const std::vector<TableColumn>& columns) {
              if (count_only) return;
              out += "{\"header\": [";
              for (std::size_t k = 0; k < columns.size(); ++k) {
                const auto& c = columns[k];
                out += (k ? ", " : "") + std::string("{\"name\": ") + Json(c.name) +
                       ", \"unit\": " + Json(c.unit) + ", \"ucd\": " + Json(c.ucd) +
                       ", \"datatype\": " + Json(c.datatype) + "}";
              }
              out += "],\n\"rows\": [";
            },
            [this](const std::vector<TableCell>& cells, long) {
              if (count_only) {
                ++rows;
                return;
              }
              // The old value of `rows` decides the comma: the first row sees 0 and gets none,
              // each later one does.
              out += rows++ ? ",\n[" : "\n[";
              for (std::size_t k = 0; k < cells.size(); ++k) {
                // A null is the bare word, so a cell whose text is "null" stays distinct from it
                // by its quotes.
                out += (k ? ", " : "") + (cells[k].is_null ? "null" : Json(cells[k].text));
              }
              out += "]";
            },
            [this](const TableFault& table_fault) {
              fault = table_fault.message;
              fault_position = table_fault.position;
            }};
  }

  // Gives the exit status of the read commands: 0 without a fault, 1 with one, after printing the
  // rows that came before it.
  int Print(double seconds) {
    if (count_only) {
      std::printf("%ld rows in %.3f s%s%s\n", rows, seconds,
                  fault.empty() ? "" : "; fault: ", fault.c_str());
    } else {
      // No header came, as when a fault precedes the columns; this opening keeps the brackets
      // closed below balanced.
      if (out.empty()) out = "{\"header\": [], \"rows\": [";
      out += "],\n\"fault\": " + Json(fault) +
             ", \"fault_position\": " + std::to_string(fault_position) + "}\n";
      std::fputs(out.c_str(), stdout);
    }
    return fault.empty() ? 0 : 1;
  }
};

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) parts.push_back(part);
  // getline yields no part after a final separator, so "a\t" would lose its empty last cell; an
  // empty text still gives no parts.
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

int Write(bool fits, const std::string& path) {
  std::string line;
  std::getline(std::cin, line);
  std::vector<FitsOutputColumn> columns;
  std::vector<VotableOutputField> fields;
  for (const auto& spec : Split(line, '\t')) {
    auto parts = Split(spec, '|');
    // Short specs are padded with empty parts, so the indexes up to 7 below are valid.
    parts.resize(8);
    columns.push_back(
        {{parts[0], parts[1], parts[2], parts[3]}, {parts[4], parts[5], parts[6], ""}});
    // Only the column's own description goes into the VOTable field; tscal, tzero and tnull serve
    // FITS alone, and arraysize VOTable alone.
    fields.push_back(FieldFromColumn(columns.back().column));
    if (!parts[7].empty()) fields.back().attributes.emplace_back("arraysize", parts[7]);
  }
  std::vector<std::vector<TableCell>> rows;
  while (std::getline(std::cin, line)) {
    std::vector<TableCell> cells;
    for (const auto& text : Split(line, '\t')) {
      // Only a cell that is exactly \N is null; an empty one is an empty text.
      cells.push_back(text == "\\N" ? TableCell{"", true} : TableCell{text, false});
    }
    rows.push_back(cells);
  }
  if (fits) {
    FitsWriter writer(path, columns);
    std::string error;
    bool ok = writer.Open(error);
    // The first failure ends the loop and skips Finish, so `error` still holds that failure's
    // message.
    for (std::size_t r = 0; ok && r < rows.size(); ++r) ok = writer.WriteRow(rows[r], error);
    if (ok) ok = writer.Finish(error);
    if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
    return ok ? 0 : 1;
  }
  std::ofstream out(path, std::ios::binary);
  VotableWriter writer([&](std::string_view bytes) { out.write(bytes.data(), bytes.size()); },
                       fields);
  for (const auto& row : rows) writer.WriteRow(row);
  writer.Finish();
  // A failed open sets a fail bit that the writes do not clear, so it shows here as status 1.
  return out.good() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: table_tool read-fits|read-votable|count-fits|count-votable|"
                 "write-fits|write-votable PATH [NUMBER]\n");
    return 2;
  }
  const std::string command = argv[1];
  const std::string path = argv[2];
  const int number = argc > 3 ? std::stoi(argv[3]) : -1;
  if (command == "write-fits" || command == "write-votable") {
    return Write(command == "write-fits", path);
  }
  Printer printer;
  printer.count_only = command.rfind("count-", 0) == 0;
  const auto start = std::chrono::steady_clock::now();
  if (command.find("fits") != std::string::npos) {
    FitsReader reader(path, {number});
    static_cast<void>(reader.Read(printer.Handlers()));  // a fault comes to the printer too
  } else {
    // Without a number FITS gets -1 as it is, whereas here it becomes 0, the first TABLE.
    VotableReader reader(printer.Handlers(), {number < 0 ? 0 : number});
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 16);
    // The last, short read fails but still leaves bytes: a file of 70000 gives 65536, then 4464
    // through gcount, then 0, which ends the loop.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
      reader.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    }
    // Finish is what notices a document that is cut short or empty, so a file that could not be
    // opened ends as a fault too.
    static_cast<void>(reader.Finish());  // a fault comes to the printer too
  }
  // Taken before Print, so the time covers opening, reading and the handlers, but not the output.
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  return printer.Print(seconds.count());
}
