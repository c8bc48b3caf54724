// Reads CSV (RFC 4180: quoted cells with commas, quotes and line breaks; LF, CRLF or CR line
// ends) as a table through TableHandlers: the first record names the columns (or, where a header
// before the CSV gave them, as ECSV's does, must name those), and each record after it is a row,
// handed on with the input line on which it starts. A UTF-8 byte-order mark at the start is
// dropped. Cells are kept byte for byte: no blanks are trimmed and no encoding is assumed.
//
// The reader is strict: a quote inside a cell that does not start with one, or a closing quote
// followed by anything but a comma or a line end, makes the record a bad one. So does a cell or
// a record longer than the limits below, so that no input makes the reader hold more than that.
// A bad row is handed to on_bad_row instead of on_row, and reading goes on at the next line end;
// a bad header, or one that does not name the columns given, goes to on_fault and ends the table.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/table_source.h"

// libcsv's parser, known only to the reader's own source: users of the reader need no libcsv.
struct csv_parser;

namespace rimag::cli {

// The longest cell, and the longest record (its cells' bytes and the commas between them): a
// record may hold a cell of the longest with the results written after it, so that what the
// batch writes reads back.
inline constexpr std::size_t kMaxCellBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxRecordBytes = std::size_t{2} << 20;
// The most cells in a record, which bounds the memory that a record of commas takes.
inline constexpr std::size_t kMaxRecordCells = 65536;

enum class CsvFault {
  kQuoteInUnquotedCell,    // a quote inside a cell that does not start with a quote
  kTextAfterClosingQuote,  // a closing quote followed by something other than a comma or line end
  kCellTooLong,            // a cell longer than kMaxCellBytes
  kRecordTooLong,          // a record longer than kMaxRecordBytes
  kTooManyCells,           // a record of more than kMaxRecordCells cells
};

// "a quote inside a cell that does not start with one", ...
std::string_view DescribeCsvFault(CsvFault fault);

class CsvReader {
 public:
  // Hands the table to `handlers`, any of the four of which it may call. A row's cells are
  // reused from row to row. A bad row's fault, or a bad header's, is the reader's description of
  // it (DescribeCsvFault, as both its message and its kind), with the cell in which it lies
  // (kWholeRecord for a record too long or of too many cells) and the line on which it was found.
  explicit CsvReader(TableHandlers handlers);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // Before the first Feed: cells separated by `delimiter` instead of commas (ECSV's space),
  // and the first byte on line `first_line` (the lines of a header read before it counted).
  void SetDelimiter(char delimiter);
  void SetFirstLine(long first_line) { line_ = record_line_ = first_line; }
  // Before the first Feed, for a table whose columns a header before the CSV gave (ECSV's): the
  // first record must name them, in order, and they are the header handed on.
  void ExpectColumns(std::vector<TableColumn> columns) { expected_columns_ = std::move(columns); }
  // Before the first Feed, for a piece of a stream cut between records: its first bytes are
  // cells, not a byte-order mark.
  void StartInsideStream() { head_done_ = true; }
  // Before the first Feed: every record is a row, none names the columns (a piece after the
  // header, which another reader has read, or a text whose records are all wanted as rows).
  void TakeNoHeader() { header_done_ = true; }

  // Any chunking of the input gives the same rows.
  void Feed(std::string_view bytes);

  // Ends the input and hands on the last record. False, with the line in `unclosed_line`, when
  // the input ends inside a quoted cell.
  [[nodiscard]] bool Finish(long& unclosed_line);

  // The line on which the record being read starts (that of the next record between two).
  long record_line() const { return record_line_; }

  // Bytes taken so far, the byte-order mark included.
  std::size_t bytes_read() const { return bytes_read_; }

 private:
  static void OnCell(void* data, std::size_t size, void* reader);
  static void OnRecordEnd(int terminator, void* reader);
  void ParseLines(std::string_view bytes);
  void CountLines(std::string_view taken);
  std::size_t HeldCellBytes() const;
  void HandOnRecord();
  void HandOnHeader();
  void ReportFault(CsvFault fault, long fault_line);
  void Fault(CsvFault fault, long fault_line);

  TableHandlers handlers_;
  std::unique_ptr<csv_parser> parser_;
  std::vector<TableCell> cells_;    // never null: a CSV cell is its text
  std::size_t cells_capacity_ = 0;  // the bytes that the texts of cells_ hold
  std::size_t cell_count_ = 0;
  std::size_t record_bytes_ = 0;  // the bytes of the current record's cells so far, with commas
  long line_ = 1;                 // the line of the next byte
  long record_line_ = 1;          // the line on which the current record starts
  bool after_cr_ = false;         // the last byte taken was a CR: an LF next ends no new line
  bool skipping_ = false;         // after a bad record, until the next line end
  bool too_many_cells_ = false;   // cells beyond kMaxRecordCells were dropped
  std::string head_;              // the first bytes, held until the byte-order mark can be told
  bool head_done_ = false;
  bool header_done_ = false;  // the columns are named: every record from now on is a row
  std::optional<std::vector<TableColumn>> expected_columns_;  // given by a header before the CSV
  bool failed_ = false;  // a fault ended the table: nothing more is read
  std::size_t bytes_read_ = 0;
};

}  // namespace rimag::cli
