// Reads CSV (RFC 4180: quoted cells with commas, quotes and line breaks; LF or CRLF) as a stream
// of records, each with the input line on which it starts. A UTF-8 byte-order mark at the start
// is dropped. Cells are kept byte for byte: no blanks are trimmed and no encoding is assumed.
#pragma once

#include <csv.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rimag::cli {

class CsvReader {
 public:
  // `cells` holds the record's cells (reused from record to record); `line` is 1-based.
  using RecordHandler = std::function<void(const std::vector<std::string>& cells, long line)>;

  explicit CsvReader(RecordHandler on_record);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // Any chunking of the input gives the same records.
  void Feed(std::string_view bytes);

  // Ends the input and hands on the last record. False, with the line in `unclosed_line`, when
  // the input ends inside a quoted cell.
  bool Finish(long& unclosed_line);

  // Bytes taken so far, the byte-order mark included.
  std::size_t bytes_read() const { return bytes_read_; }

 private:
  static void OnCell(void* data, std::size_t size, void* reader);
  static void OnRecordEnd(int terminator, void* reader);
  void ParseLines(std::string_view bytes);

  RecordHandler on_record_;
  csv_parser parser_{};
  std::vector<std::string> cells_;
  std::size_t cell_count_ = 0;
  long line_ = 1;           // the line being parsed
  long record_line_ = 1;    // the line on which the current record starts
  long last_end_line_ = 0;  // the line on which the last record ended
  std::string head_;        // the first bytes, held until the byte-order mark can be told
  bool head_done_ = false;
  std::size_t bytes_read_ = 0;
};

}  // namespace rimag::cli
