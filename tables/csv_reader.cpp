#include "tables/csv_reader.h"

#include <csv.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace rimag::cli {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// libcsv's parser states (its struct is public in csv.h, the names are not).
constexpr int kBetweenRecords = 0;
constexpr int kCellBegun = 2;
constexpr int kCellMightHaveEnded = 3;  // a quote seen in a quoted cell: closing or doubled

// The most storage that the cells of past records may keep for the next one.
constexpr std::size_t kMaxHeldCellsBytes = 2 * kMaxRecordBytes;

// No character counts as a blank around a cell: cells are passed through as they stand.
int NoBlanks(unsigned char) {
  return 0;
}

constexpr bool IsLineEnd(char c) {
  return c == '\n' || c == '\r';
}

// The length of `bytes` up to and including its first line end, a CR and the LF after it
// taken together; all of `bytes` when it holds none.
std::size_t ThroughLineEnd(std::string_view bytes) {
  const char* const begin = bytes.data();
  const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', bytes.size()));
  const std::size_t before_lf = lf != nullptr ? static_cast<std::size_t>(lf - begin) : bytes.size();
  const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', before_lf));
  if (cr == nullptr) return lf != nullptr ? before_lf + 1 : bytes.size();
  const auto at = static_cast<std::size_t>(cr - begin);
  return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? at + 2 : at + 1;
}

}  // namespace

std::string_view DescribeCsvFault(CsvFault fault) {
  switch (fault) {
    case CsvFault::kQuoteInUnquotedCell:
      return "a quote inside a cell that does not start with one (a cell with quotes is quoted "
             "whole, the quotes inside doubled)";
    case CsvFault::kTextAfterClosingQuote:
      return "text after the closing quote of a cell (a cell with quotes is quoted whole, the "
             "quotes inside doubled)";
    case CsvFault::kCellTooLong:
      return "a cell longer than 1 MiB (1048576 bytes)";
    case CsvFault::kRecordTooLong:
      return "a row longer than 2 MiB (2097152 bytes)";
    case CsvFault::kTooManyCells:
      return "a row of more than 65536 cells";
  }
  return "a bad row";
}

CsvReader::CsvReader(TableHandlers handlers)
    : handlers_(std::move(handlers)), parser_(std::make_unique<csv_parser>()) {
  if (csv_init(parser_.get(), CSV_STRICT) != 0) throw std::bad_alloc();
  csv_set_space_func(parser_.get(), NoBlanks);
}

void CsvReader::SetDelimiter(char delimiter) {
  csv_set_delim(parser_.get(), static_cast<unsigned char>(delimiter));
}

CsvReader::~CsvReader() {
  csv_free(parser_.get());
}

void CsvReader::OnCell(void* data, std::size_t size, void* context) {
  auto& reader = *static_cast<CsvReader*>(context);
  if (reader.failed_) return;
  const char* bytes = static_cast<const char*>(data);
  if (reader.cell_count_ == 0) {
    reader.record_bytes_ = size;
  } else {
    reader.record_bytes_ += size + 1;  // and the comma before it
  }
  if (reader.cell_count_ == kMaxRecordCells) {
    reader.too_many_cells_ = true;
    return;
  }
  if (reader.cell_count_ == reader.cells_.size()) {
    reader.cells_capacity_ += reader.cells_.emplace_back().text.capacity();
  }
  std::string& cell = reader.cells_[reader.cell_count_++].text;
  const std::size_t capacity = cell.capacity();
  cell.assign(bytes, size);
  reader.cells_capacity_ += cell.capacity() - capacity;
}

void CsvReader::OnRecordEnd(int /*terminator*/, void* context) {
  auto& reader = *static_cast<CsvReader*>(context);
  if (reader.failed_) return;
  if (reader.too_many_cells_) {
    reader.ReportFault(CsvFault::kTooManyCells, reader.line_);  // at its end: nothing to skip
    return;
  }
  reader.HandOnRecord();
}

void CsvReader::HandOnRecord() {
  std::vector<TableCell>& cells = cells_;
  for (std::size_t k = cell_count_; k < cells.size(); ++k) {
    cells_capacity_ -= cells[k].text.capacity();
  }
  cells.resize(cell_count_);
  if (header_done_) {
    handlers_.on_row(cells, record_line_);
  } else {
    HandOnHeader();
  }
  cell_count_ = 0;
  record_bytes_ = 0;
  // Each cell keeps its storage for the next record, which saves an allocation per cell; but
  // long cells in ever new places would add up, so what records of more than a few long
  // cells leave behind is given back.
  if (cells_capacity_ > kMaxHeldCellsBytes) {
    cells.clear();
    cells.shrink_to_fit();
    cells_capacity_ = 0;
  }
}

void CsvReader::HandOnHeader() {
  header_done_ = true;
  if (expected_columns_) {
    const std::vector<TableColumn> expected = std::move(*expected_columns_);
    expected_columns_.reset();
    bool same = expected.size() == cells_.size();
    for (std::size_t k = 0; same && k < cells_.size(); ++k) {
      same = expected[k].name == cells_[k].text;
    }
    if (!same) {
      failed_ = true;
      handlers_.on_fault(
          {.message = "the line of column names does not match the names of the header above it",
           .position = record_line_});
      return;
    }
    handlers_.on_header(expected);
    return;
  }
  std::vector<TableColumn> columns(cells_.size());
  for (std::size_t k = 0; k < cells_.size(); ++k) columns[k].name = cells_[k].text;
  handlers_.on_header(columns);
}

// The bytes of the cell being read, without the quote that may be its closing one.
std::size_t CsvReader::HeldCellBytes() const {
  return parser_->entry_pos - (parser_->pstate == kCellMightHaveEnded ? 1 : 0);
}

void CsvReader::ReportFault(CsvFault fault, long fault_line) {
  const std::string_view what = DescribeCsvFault(fault);
  // A record too long, or of too many cells, is bad as a whole; any other in the cell being read.
  const bool whole = fault == CsvFault::kRecordTooLong || fault == CsvFault::kTooManyCells;
  const TableFault bad{.message = std::string(what),
                       .position = record_line_,
                       .cell = whole ? kWholeRecord : cell_count_,
                       .found_on_line = fault_line,
                       .kind = what,
                       .in_header = !header_done_};
  cell_count_ = 0;
  record_bytes_ = 0;
  too_many_cells_ = false;
  if (header_done_) {
    handlers_.on_bad_row(bad);
    return;
  }
  // No columns without their names: the table cannot be read.
  failed_ = true;
  handlers_.on_fault(bad);
}

// A fault in the middle of a record: the rest of it, up to the next line end, is skipped.
void CsvReader::Fault(CsvFault fault, long fault_line) {
  ReportFault(fault, fault_line);
  csv_fini(parser_.get(), nullptr, nullptr, nullptr);  // a fresh parser; the bad record is dropped
  skipping_ = true;
}

// Moves the line count over bytes taken, which hold a line end only at their end.
void CsvReader::CountLines(std::string_view taken) {
  if (taken.empty()) return;
  const char last = taken.back();
  if (last == '\n' && !(taken.size() == 1 && after_cr_)) ++line_;  // LF or CRLF: one line end
  if (last == '\r') ++line_;
  after_cr_ = last == '\r';
}

void CsvReader::ParseLines(std::string_view bytes) {
  // A line at a time, so that the callbacks know on which line they are, and never more than a
  // cell or a record may still grow, so that one too long is caught before it is held.
  while (!bytes.empty() && !failed_) {
    const std::size_t line_length = ThroughLineEnd(bytes);
    if (skipping_) {
      CountLines(bytes.substr(0, line_length));
      skipping_ = !IsLineEnd(bytes[line_length - 1]);
      bytes.remove_prefix(line_length);
      continue;
    }
    // A record begins only where a line begins, the line of a piece that starts between records.
    if (parser_->pstate == kBetweenRecords) record_line_ = line_;
    const std::size_t held = HeldCellBytes();
    const std::size_t record_held = (cell_count_ > 0 ? record_bytes_ + 1 : 0) + held;
    const std::size_t room = std::min(kMaxCellBytes - held, kMaxRecordBytes - record_held) + 1;
    const std::size_t length = std::min(line_length, room);
    const long piece_line = line_;  // the line of every byte of the piece, its line end included
    const std::size_t parsed =
        csv_parse(parser_.get(), bytes.data(), length, OnCell, OnRecordEnd, this);
    CountLines(bytes.substr(0, parsed));
    if (parsed != length) {
      if (csv_error(parser_.get()) != CSV_EPARSE) throw std::bad_alloc();  // no memory for a cell
      // The byte at `parsed` is the fault; the rest of its line is skipped.
      Fault(parser_->pstate == kCellMightHaveEnded ? CsvFault::kTextAfterClosingQuote
                                                   : CsvFault::kQuoteInUnquotedCell,
            piece_line);
      bytes.remove_prefix(parsed);
      continue;
    }
    const bool ended_line = IsLineEnd(bytes[length - 1]);
    bytes.remove_prefix(length);
    const std::size_t now_held = HeldCellBytes();
    if (too_many_cells_) {
      Fault(CsvFault::kTooManyCells, piece_line);
    } else if (now_held > kMaxCellBytes) {
      Fault(CsvFault::kCellTooLong, piece_line);
    } else if ((cell_count_ > 0 ? record_bytes_ + 1 : 0) + now_held > kMaxRecordBytes) {
      Fault(CsvFault::kRecordTooLong, piece_line);
    } else {
      continue;
    }
    skipping_ = !ended_line;  // a line end taken into the cell is where reading goes on
  }
}

void CsvReader::Feed(std::string_view bytes) {
  bytes_read_ += bytes.size();
  if (failed_) return;
  if (!head_done_) {
    head_.append(bytes);
    if (head_.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(head_)) return;
    head_done_ = true;
    std::string_view head = head_;
    if (head.starts_with(kByteOrderMark)) head.remove_prefix(kByteOrderMark.size());
    ParseLines(head);
    head_.clear();
    head_.shrink_to_fit();
    return;
  }
  ParseLines(bytes);
}

bool CsvReader::Finish(long& unclosed_line) {
  if (failed_) return true;  // the fault that ended the table has been told
  if (!head_done_) {
    head_done_ = true;
    if (head_ != kByteOrderMark.substr(0, head_.size())) ParseLines(head_);
    if (failed_) return true;
  }
  // libcsv reports an open quoted cell at the end only with CSV_STRICT_FINI, which would also
  // end the run; its parser state tells it without that: a cell begun inside quotes.
  if (parser_->pstate == kCellBegun && parser_->quoted != 0) {
    unclosed_line = record_line_;
    csv_fini(parser_.get(), nullptr, nullptr, nullptr);  // the open record is not handed on
    return false;
  }
  csv_fini(parser_.get(), OnCell, OnRecordEnd, this);
  return true;
}

}  // namespace rimag::cli
