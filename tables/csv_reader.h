// Reads CSV (RFC 4180: quoted cells with commas, quotes and line breaks; LF, CRLF or CR line
// ends) as a stream of records, each with the input line on which it starts. A UTF-8 byte-order
// mark at the start is dropped. Cells are kept byte for byte: no blanks are trimmed and no
// encoding is assumed.
//
// The reader is strict: a quote inside a cell that does not start with one, or a closing quote
// followed by anything but a comma or a line end, makes the record a bad one. So does a cell or
// a record longer than the limits below, so that no input makes the reader hold more than that.
// A bad record is reported instead of handed on, and reading goes on at the next line end.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
  // `cells` holds the record's cells (reused from record to record); `line` is 1-based.
  using RecordHandler = std::function<void(const std::vector<std::string>& cells, long line)>;
  // A bad record: the line on which it starts, the line on which the fault was found, and the
  // (0-based) cell in which it lies.
  using FaultHandler =
      std::function<void(CsvFault fault, long line, long fault_line, std::size_t cell)>;

  CsvReader(RecordHandler on_record, FaultHandler on_fault);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // Before the first Feed: cells separated by `delimiter` instead of commas (ECSV's space),
  // and the first byte on line `first_line` (the lines of a header read before it counted).
  void SetDelimiter(char delimiter);
  void SetFirstLine(long first_line) { line_ = record_line_ = first_line; }
  // Before the first Feed, for a piece of a stream cut between records: its first bytes are
  // cells, not a byte-order mark.
  void StartInsideStream() { head_done_ = true; }

  // Any chunking of the input gives the same records.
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
  void ReportFault(CsvFault fault, long fault_line);
  void Fault(CsvFault fault, long fault_line);

  RecordHandler on_record_;
  FaultHandler on_fault_;
  std::unique_ptr<csv_parser> parser_;
  std::vector<std::string> cells_;
  std::size_t cells_capacity_ = 0;  // the bytes that the strings of cells_ hold
  std::size_t cell_count_ = 0;
  std::size_t record_bytes_ = 0;  // the bytes of the current record's cells so far, with commas
  long line_ = 1;                 // the line of the next byte
  long record_line_ = 1;          // the line on which the current record starts
  bool after_cr_ = false;         // the last byte taken was a CR: an LF next ends no new line
  bool skipping_ = false;         // after a bad record, until the next line end
  bool too_many_cells_ = false;   // cells beyond kMaxRecordCells were dropped
  std::string head_;              // the first bytes, held until the byte-order mark can be told
  bool head_done_ = false;
  std::size_t bytes_read_ = 0;
};

}  // namespace rimag::cli
