// The catalogue run on several threads: the cutting of the input, the workers' copies of the
// run, and the taking back of their chunks in input order. Apart from the rest of the run, so
// that the per-row code is compiled as before.
#include <algorithm>
#include <sstream>
#include <system_error>

#include "batch/batch_run.h"
#include "tables/csv_record_cut.h"
#include "tables/tsv_line_cut.h"

namespace rimag::cli {

BatchRun::BatchRun(const BatchRun& whole, std::ostream& unused_messages)
    : BatchRun(whole.settings_, OutputSink(), unused_messages, whole.listed_bad_rows_) {
  input_format_ = whole.input_format_;
  origins_ = whole.origins_;
  rules_ = whole.rules_;
  layout_ = whole.layout_;
  header_seen_ = true;
  delimiter_ = whole.delimiter_;
  dialect_known_ = true;
  dialect_ = whole.dialect_;
  dialect_output_ = whole.dialect_output_;
  ecsv_logical_columns_ = whole.ecsv_logical_columns_;
  tsv_input_ = whole.tsv_input_;
  tsv_numeric_ = whole.tsv_ ? whole.tsv_->numeric_columns() : whole.tsv_numeric_;
  in_order_ = true;
}

// The typed outputs (VOTable, FITS) are written by one writer as the rows come: read in order.
// So is every input from where the run could not go on in parallel (in_order_).
bool BatchRun::ReadsInParallel() const {
  return (settings_.jobs > 1 || settings_.chunk_bytes > 0) && !in_order_ &&
         settings_.to != TableFormat::kVotable && settings_.to != TableFormat::kFits;
}

void BatchRun::FeedInParallel(std::string_view bytes) {
  if (!cut_) {
    if (tsv_input_) {
      cut_ = std::make_unique<TsvLineCut>();
    } else {
      cut_ = std::make_unique<CsvRecordCut>(delimiter_);
    }
    carry_line_ = first_line_;
  }
  carry_.append(bytes);
  CutAndHandOn(false);
}

void BatchRun::CutAndHandOn(bool at_end) {
  const std::size_t chunk_bytes =
      settings_.chunk_bytes > 0 ? settings_.chunk_bytes : kRowChunkBytes;
  std::size_t taken = 0;
  while (!stopped_) {
    const std::string_view rest = std::string_view(carry_).substr(taken);
    // Up to the header, record by record here; then chunks of records for the workers.
    const std::size_t length = cut_->Next(rest, header_seen_ ? chunk_bytes : 1, at_end);
    if (length == 0) break;
    const long first_line = carry_line_;
    carry_line_ += cut_->Cut(length);
    taken += length;
    if (!header_seen_) {
      ReadHere(rest.substr(0, length));
      FlushWhenFull();
    } else if (pool_ || StartWorkers()) {
      HandOn(rest.substr(0, length), first_line, false);
    } else {
      carry_line_ = first_line;
      taken -= length;
      break;
    }
  }
  carry_.erase(0, taken);
  if ((cut_->lost() || no_workers_) && !stopped_) ReadTheRestInOrder();
}

bool BatchRun::StartWorkers() {
  static std::ostringstream unused;  // a copy writes no message of its own
  prototype_.reset(new BatchRun(*this, unused));
  const BatchRun* prototype = prototype_.get();
  try {
    pool_ = std::make_unique<RowChunkPool>(
        std::max(settings_.jobs, 1), 2 * static_cast<std::size_t>(std::max(settings_.jobs, 1)) + 2,
        [prototype](RowChunk& chunk) { prototype->ReadChunk(chunk); });
  } catch (const std::system_error&) {
    // No threads to be had (the address space is used up, say): the rows are read in order.
    prototype_.reset();
    no_workers_ = true;
    return false;
  }
  return true;
}

void BatchRun::ReadTheRestInOrder() {
  TakeBackAll();
  in_order_ = true;
  if (stopped_) return;
  // The run's own reader stands between records, where it stopped before the first chunk.
  if (tsv_) {
    tsv_->StartAfterHeader(tsv_->numeric_columns(), carry_line_);
  } else {
    reader_.SetFirstLine(carry_line_);
  }
  std::string rest = std::move(carry_);
  carry_.clear();
  ReadHere(rest);
  FlushWhenFull();
}

std::unique_ptr<RowChunk> BatchRun::FreeChunk() {
  std::unique_ptr<RowChunk> chunk = pool_->Free();
  while (!chunk) {
    TakeBack(true);
    chunk = pool_->Free();
  }
  return chunk;
}

void BatchRun::Submit(std::unique_ptr<RowChunk> chunk) {
  pool_->HandOn(std::move(chunk));
  TakeBack(false);
}

void BatchRun::HandOn(std::string_view piece, long first_line, bool last) {
  std::unique_ptr<RowChunk> chunk = FreeChunk();
  chunk->input.assign(piece);
  chunk->first_line = first_line;
  chunk->last = last;
  Submit(std::move(chunk));
}

void BatchRun::CollectRow(const std::vector<TableCell>& cells, long position) {
  if (!collecting_) {
    if (!pool_ && !StartWorkers()) {
      in_order_ = true;  // no threads to be had: this row and the rest are read here
      OnRow(cells, position);
      FlushWhenFull();
      return;
    }
    collecting_ = FreeChunk();
    collecting_->first_line = position;
  }
  RowChunk& chunk = *collecting_;
  if (chunk.row_count == chunk.input_rows.size()) chunk.input_rows.emplace_back();
  std::vector<TableCell>& row = chunk.input_rows[chunk.row_count++];
  row.resize(cells.size());
  for (std::size_t k = 0; k < cells.size(); ++k) {
    row[k].text.assign(cells[k].text);
    row[k].is_null = cells[k].is_null;
    chunk.cell_bytes += cells[k].text.size() + 1;  // and a separator's byte, for empty cells
  }
  chunk.positions.push_back(position);
  const std::size_t chunk_bytes =
      settings_.chunk_bytes > 0 ? settings_.chunk_bytes : kRowBatchTextBytes;
  if (chunk.cell_bytes >= chunk_bytes) HandOnCollected();
}

void BatchRun::CollectRange(const RowRange& range) {
  // Tests cut a range in pieces of a few rows, down to one, as they cut collected rows.
  const long rows_per_chunk =
      settings_.chunk_bytes > 0
          ? std::max<long>(static_cast<long>(settings_.chunk_bytes / kRangeRowBytesForTests), 1)
          : range.count;
  for (long from = 0; from < range.count && !stopped_; from += rows_per_chunk) {
    if (!pool_ && !StartWorkers()) {
      in_order_ = true;  // no threads to be had: these rows and the rest are read here
      ReadRangeHere(range, from);
      return;
    }
    HandOnCollected();  // rows handed on one by one before it come first
    std::unique_ptr<RowChunk> chunk = FreeChunk();
    if (stopped_) {
      pool_->Recycle(std::move(chunk));  // a run ended while a slot was waited for
      return;
    }
    chunk->range = range;
    chunk->range_from = from;
    chunk->range_rows = std::min(rows_per_chunk, range.count - from);
    chunk->first_line = range.first + from;
    Submit(std::move(chunk));
  }
}

void BatchRun::ReadRangeHere(const RowRange& range, long from) {
  std::vector<TableCell> cells;
  for (long k = from; k < range.count && !stopped_; ++k) {
    range.fill(k, cells);
    OnRow(cells, range.first + k);
    FlushWhenFull();
  }
}

void BatchRun::HandOnCollected() {
  if (!collecting_) return;
  std::unique_ptr<RowChunk> chunk = std::move(collecting_);
  if (stopped_) {
    pool_->Recycle(std::move(chunk));  // a run already ended drops its rows
    return;
  }
  Submit(std::move(chunk));
}

void BatchRun::TakeBackEveryRow() {
  if (stopped_ || in_order_) return;
  if (cut_ && header_seen_) {
    // The records complete so far, as a run in order has read them: the run ends after them.
    ReadTheRestInOrder();
    return;
  }
  HandOnCollected();
  TakeBackAll();
}

void BatchRun::ReadChunk(RowChunk& chunk) const {
  // Messages other than the bad rows' (the reader's own) are kept whole with the chunk.
  std::ostringstream chunk_messages;
  BatchRun part(*this, chunk_messages);
  part.bad_row_notes_ = &chunk.bad_rows;
  // A binary table's messages name its rows by their own numbers, as the reader gave them.
  if (!settings_.positions_are_rows) part.row_numbers_ = &chunk.row_numbers;
  part.pending_ = std::move(chunk.rows);  // its storage, kept from chunk to chunk
  if (chunk.range.fill) {
    ReadRangeChunk(part, chunk);
  } else if (!chunk.positions.empty()) {
    ReadRowsChunk(part, chunk);
  } else if (tsv_input_) {
    ReadTsvChunk(part, chunk);
  } else {
    ReadCsvChunk(part, chunk);
  }
  chunk.rows = std::move(part.pending_);
  chunk.counts = part.counts_;
  chunk.stopped = part.stopped_;
  chunk.end_messages = chunk_messages.str();
}

void BatchRun::ReadCsvChunk(BatchRun& part, RowChunk& chunk) const {
  part.reader_.SetDelimiter(delimiter_);
  part.reader_.SetFirstLine(chunk.first_line);
  part.reader_.StartInsideStream();
  part.reader_.TakeNoHeader();  // the run has read it
  part.reader_.Feed(chunk.input);
  if (chunk.last && !part.stopped_) {
    if (long unclosed_line = 0; !part.reader_.Finish(unclosed_line)) {
      part.NewMessage() << UnclosedQuoteMessage(unclosed_line) << '\n';
      part.Stop(kBatchExitStopped);
    }
  }
}

void BatchRun::ReadTsvChunk(BatchRun& part, RowChunk& chunk) const {
  TsvReader reader(part.Handlers());
  reader.StartAfterHeader(tsv_numeric_, chunk.first_line);
  reader.Feed(chunk.input);
  if (chunk.last && !part.stopped_) reader.Finish();
}

void BatchRun::ReadRowsChunk(BatchRun& part, const RowChunk& chunk) {
  for (std::size_t k = 0; k < chunk.row_count && !part.stopped_; ++k) {
    part.OnRow(chunk.input_rows[k], chunk.positions[k]);
  }
}

void BatchRun::ReadRangeChunk(BatchRun& part, RowChunk& chunk) {
  // The storage of the cells kept from chunk to chunk, as a chunk of collected rows keeps it.
  if (chunk.input_rows.empty()) chunk.input_rows.emplace_back();
  std::vector<TableCell>& cells = chunk.input_rows.front();
  for (long k = 0; k < chunk.range_rows && !part.stopped_; ++k) {
    chunk.range.fill(chunk.range_from + k, cells);
    part.OnRow(cells, chunk.first_line + k);
  }
}

void BatchRun::TakeBack(bool wait) {
  while (pool_) {
    std::unique_ptr<RowChunk> chunk = pool_->TakeBack(wait);
    if (!chunk) return;
    ++chunks_read_;
    Merge(*chunk);
    pool_->Recycle(std::move(chunk));
    if (wait) return;
  }
}

void BatchRun::TakeBackAll() {
  while (pool_ && pool_->any_out()) TakeBack(true);
}

void BatchRun::Merge(const RowChunk& chunk) {
  if (chunk.failure) {
    failed_chunk_line_ = chunk.first_line;
    std::rethrow_exception(chunk.failure);
  }
  if (stopped_) return;  // the chunks after the one that ended the run are dropped
  const long rows_before = counts_.read;
  for (const BadRowNote& note : chunk.bad_rows) {
    if (note.row_in_chunk == 0) {
      ListBadRow(note.message, note.kind);
      continue;
    }
    // A worker numbers the rows from its chunk's first: "row N" is renumbered in the run.
    const std::size_t digits = std::to_string(note.row_in_chunk).size();
    ListBadRow(
        "row " + std::to_string(rows_before + note.row_in_chunk) + note.message.substr(4 + digits),
        note.kind);
  }
  messages_ << chunk.end_messages;
  counts_.read += chunk.counts.read;
  counts_.written += chunk.counts.written;
  counts_.skipped += chunk.counts.skipped;
  counts_.marked += chunk.counts.marked;
  if (!Flush() || !WriteChunkRows(chunk, rows_before)) Stop(kExitCannotRun);
  if (chunk.stopped) Stop(*chunk.stopped);
}

}  // namespace rimag::cli
