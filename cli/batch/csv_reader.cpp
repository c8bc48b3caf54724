#include "cli/batch/csv_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace rimag::cli {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// No character counts as a blank around a cell: cells are passed through as they stand.
int NoBlanks(unsigned char) {
  return 0;
}

}  // namespace

CsvReader::CsvReader(RecordHandler on_record) : on_record_(std::move(on_record)) {
  if (csv_init(&parser_, 0) != 0) throw std::bad_alloc();
  csv_set_space_func(&parser_, NoBlanks);
}

CsvReader::~CsvReader() {
  csv_free(&parser_);
}

void CsvReader::OnCell(void* data, std::size_t size, void* context) {
  auto& reader = *static_cast<CsvReader*>(context);
  const char* bytes = static_cast<const char*>(data);
  if (reader.cell_count_ == 0) {
    // The first cell ends on the current line; line breaks inside it go back to its start.
    reader.record_line_ = reader.line_ - std::count(bytes, bytes + size, '\n');
  }
  if (reader.cell_count_ == reader.cells_.size()) reader.cells_.emplace_back();
  reader.cells_[reader.cell_count_++].assign(bytes, size);
}

void CsvReader::OnRecordEnd(int /*terminator*/, void* context) {
  auto& reader = *static_cast<CsvReader*>(context);
  if (reader.cell_count_ == 0) reader.record_line_ = reader.line_;
  reader.cells_.resize(reader.cell_count_);
  reader.on_record_(reader.cells_, reader.record_line_);
  reader.cell_count_ = 0;
  reader.last_end_line_ = reader.line_;
}

void CsvReader::ParseLines(std::string_view bytes) {
  // Line by line, so that the callbacks know on which line they are.
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::size_t length = end == std::string_view::npos ? bytes.size() : end + 1;
    if (csv_parse(&parser_, bytes.data(), length, OnCell, OnRecordEnd, this) != length) {
      throw std::bad_alloc();  // the only error outside strict mode: no memory for a cell
    }
    if (end != std::string_view::npos) ++line_;
    bytes.remove_prefix(length);
  }
}

void CsvReader::Feed(std::string_view bytes) {
  bytes_read_ += bytes.size();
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
  if (!head_done_) {
    head_done_ = true;
    if (head_ != kByteOrderMark.substr(0, head_.size())) ParseLines(head_);
  }
  // libcsv reports an open quoted cell at the end only in strict mode, which also refuses stray
  // quotes inside cells; its parser state (public in csv.h) tells it without that: a cell begun
  // (state 2) inside quotes.
  constexpr int kCellBegun = 2;
  if (parser_.pstate == kCellBegun && parser_.quoted != 0) {
    unclosed_line = cell_count_ > 0 ? record_line_ : last_end_line_ + 1;
    csv_fini(&parser_, nullptr, nullptr, nullptr);  // the open record is not handed on
    return false;
  }
  csv_fini(&parser_, OnCell, OnRecordEnd, this);
  return true;
}

}  // namespace rimag::cli
