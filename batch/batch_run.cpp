#include "batch/batch_run.h"

#include <algorithm>
#include <sstream>
#include <system_error>
#include <utility>

#include "batch/row_message_width.h"
#include "batch/row_rules.h"
#include "calc/calculate.h"
#include "calc/escaped_text.h"
#include "calc/run_time_failure.h"
#include "tables/csv_writer.h"

namespace rimag::cli {

namespace {

// Rows are handed to the output in pieces of about this size.
constexpr std::size_t kFlushBytes = 1 << 20;

std::string LinePrefix(long line) {
  return "line " + std::to_string(line);
}

// A cell's text, empty for a null one (a CSV cell is never null).
std::string_view CellText(const TableCell& cell) {
  return cell.is_null ? std::string_view() : std::string_view(cell.text);
}

}  // namespace

BatchRun::BatchRun(BatchSettings settings, OutputSink output, std::ostream& messages,
                   std::size_t listed_bad_rows)
    : settings_(std::move(settings)),
      on_error_(settings_.on_error),
      output_(std::move(output)),
      messages_(messages),
      listed_bad_rows_(listed_bad_rows),
      reader_(ReaderHandlers()) {}

void BatchRun::ExpectColumns(std::vector<TableColumn> columns, char delimiter, long first_line) {
  reader_.ExpectColumns(std::move(columns));
  dialect_known_ = true;  // ECSV: its header gave the delimiter
  reader_.SetDelimiter(delimiter);
  reader_.SetFirstLine(first_line);
  delimiter_ = delimiter;
  first_line_ = first_line;
  header_place_ = LinePrefix(first_line);
}

void BatchRun::ReadTsv() {
  tsv_input_ = true;
  dialect_known_ = true;  // TSV has no dialect to tell: its cells are written as read
  tsv_ = std::make_unique<TsvReader>(Handlers());
}

TableHandlers BatchRun::Handlers() {
  table_fed_ = true;
  header_place_ = "the header";
  TableHandlers handlers = ReaderHandlers();
  if (!tsv_input_ && ReadsInParallel()) {
    // A binary table's rows, whose cells the workers then make.
    handlers.on_row_range = [this](const RowRange& range) {
      if (stopped_ || !header_seen_) return;
      if (ReadsInParallel()) {
        CollectRange(range);
      } else {
        ReadRangeHere(range, 0);
      }
    };
  }
  return handlers;
}

TableHandlers BatchRun::ReaderHandlers() {
  TableHandlers handlers;
  handlers.on_header = [this](const std::vector<TableColumn>& columns) {
    if (stopped_ || header_seen_) return;
    header_seen_ = true;
    OnHeader(columns);
    FlushWhenFull();
  };
  handlers.on_row = [this](const std::vector<TableCell>& cells, long position) {
    if (stopped_ || !header_seen_) return;
    if (CollectsRows()) {
      CollectRow(cells, position);
      return;
    }
    OnRow(cells, position);
    FlushWhenFull();
  };
  handlers.on_bad_row = [this](const TableFault& fault) {
    if (stopped_ || !header_seen_) return;
    OnBadRecord(fault);
    FlushWhenFull();
  };
  handlers.on_fault = [this](const TableFault& fault) { OnTableFault(fault); };
  return handlers;
}

bool BatchRun::CollectsRows() const {
  return table_fed_ && !tsv_input_ && ReadsInParallel();
}

std::vector<std::string> BatchRun::NotANumber() const {
  std::vector<std::string> why;
  for (const ColumnOrigin& origin : origins_) why.push_back(origin.not_a_number);
  return why;
}

void BatchRun::Fail(const std::string& message) {
  TakeBackEveryRow();
  if (stopped_) return;
  // The message may quote the file or a path (an ECSV header's text, a temporary folder):
  // escaped as every text in a message is.
  NewMessage() << EscapeControlCharacters(message) << '\n';
  Stop(kExitCannotRun);
}

std::string BatchRun::HeaderAsRead(const std::vector<TableColumn>& columns) const {
  // What was read, so that a header split at the wrong separator shows as such.
  constexpr std::size_t kShownCells = 20;
  std::string shown = "; the header's " + std::to_string(columns.size()) +
                      (columns.size() == 1 ? " cell as read: " : " cells as read: ");
  bool semicolon = false;
  bool tab = false;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const std::string& name = columns[k].name;
    semicolon |= name.find(';') != std::string::npos;
    tab |= name.find('\t') != std::string::npos;
    if (k == kShownCells) {
      shown += ", ...";
    } else if (k < kShownCells) {
      shown += (k > 0 ? ", " : "") + QuoteText(name);
    }
  }
  if (tab) {
    shown += "; it looks tab-separated: give --from tsv";
  } else if (semicolon && delimiter_ != ';') {
    shown += "; it looks ';'-separated: give --delimiter ';'";
  }
  return shown;
}

std::string BatchRun::Position(long position) const {
  return RowPlace(settings_.positions_are_rows, position);
}

RowWhere BatchRun::WhereIs(long line) const {
  // A table viewer or a data frame numbers the rows, an editor the lines: both are given.
  if (settings_.positions_are_rows) return {line};
  return {counts_.read, line};
}

std::string BatchRun::RowPosition(long line) const {
  return WhereIs(line).Text();
}

void BatchRun::NoteRowNumber(const char* cell, const char* reserved) {
  // The cell starts with "row ", after a quote when it is quoted.
  const std::size_t at =
      pending_.size() + static_cast<std::size_t>(cell - reserved) + (*cell == '"' ? 1 : 0) + 4;
  row_numbers_->push_back({at, counts_.read});
}

bool BatchRun::WriteChunkRows(const RowChunk& chunk, long rows_before) {
  if (chunk.row_numbers.empty()) return chunk.rows.empty() || output_(chunk.rows.view());
  const std::string_view rows = chunk.rows.view();
  std::size_t at = 0;
  for (const RowNumberPlace& place : chunk.row_numbers) {
    pending_.AppendRaw(rows.substr(at, place.offset - at));
    pending_.AppendRaw(std::to_string(rows_before + place.row_in_chunk));
    at = place.offset + std::to_string(place.row_in_chunk).size();
  }
  pending_.AppendRaw(rows.substr(at));
  return Flush();
}

void BatchRun::OnTableFault(const TableFault& fault) {
  TakeBackEveryRow();
  if (stopped_) return;
  // A reader's message may quote the file (a FIELD's name, a datatype, a cell): escaped as every
  // text in a message is.
  std::string place = fault.position > 0 ? Position(fault.position) : std::string();
  if (fault.in_header) place += place.empty() ? "the header" : ", the header";
  if (!fault.column.empty()) {
    place += (place.empty() ? "column " : ", column ") + EscapeControlCharacters(fault.column);
  }
  NewMessage() << (place.empty() ? place : place + ": ") << EscapeControlCharacters(fault.message)
               << '\n';
  Stop(kExitCannotRun);
}

bool BatchRun::Feed(std::string_view bytes) {
  if (stopped_) return false;
  if (!dialect_known_) {
    dialect_head_.append(bytes);
    if (!LearnDialect(false)) return true;
    const std::string held = std::move(dialect_head_);
    dialect_head_ = std::string();
    FeedKnownDialect(held);
    return !stopped_;
  }
  FeedKnownDialect(bytes);
  return !stopped_;
}

void BatchRun::FeedKnownDialect(std::string_view bytes) {
  if (ReadsInParallel()) {
    FeedInParallel(bytes);
  } else {
    ReadHere(bytes);
  }
}

void BatchRun::ReadHere(std::string_view bytes) {
  if (tsv_) {
    tsv_->Feed(bytes);
  } else {
    reader_.Feed(bytes);
  }
}

bool BatchRun::LearnDialect(bool at_end) {
  std::optional<CsvDialect> found = DetectCsvDialect(dialect_head_, at_end);
  if (!found) return false;
  dialect_known_ = true;
  if (settings_.delimiter) {
    found->delimiter = *settings_.delimiter;
    found->decimal_comma = *settings_.delimiter == ';';
  }
  found->decimal_comma = found->decimal_comma || settings_.decimal_comma;
  dialect_ = *found;
  delimiter_ = dialect_.delimiter;
  reader_.SetDelimiter(delimiter_);
  dialect_output_ = settings_.to == TableFormat::kCsv && !settings_.plain_csv && !dialect_.plain();
  return true;
}

std::string BatchRun::UnclosedQuoteMessage(long line) {
  return LinePrefix(line) + ": a quoted cell is not closed before the end of the input";
}

int BatchRun::Finish(bool input_complete) {
  if (!dialect_known_ && !stopped_) {
    LearnDialect(true);
    const std::string held = std::move(dialect_head_);
    dialect_head_ = std::string();
    FeedKnownDialect(held);
  }
  if (cut_ && !in_order_ && !stopped_) {
    if (input_complete) CutAndHandOn(true);
    if (!stopped_ && !in_order_) {
      if (!header_seen_) {
        // The header's record never ended: what is left is read here, as one reader would.
        ReadHere(carry_);
      } else if (pool_) {
        // The last chunk: its reader ends the input. An input cut short keeps the complete
        // records read, as the reader in order would, and is not ended.
        HandOn(carry_, carry_line_, input_complete);
      } else {
        ReadTheRestInOrder();  // a table of one chunk: no threads started for it
      }
      carry_.clear();
    }
  }
  if (!stopped_) HandOnCollected();
  TakeBackAll();
  pool_.reset();
  if (!stopped_ && input_complete && tsv_) {
    tsv_->Finish();  // the last line, or the names held when no data line came
  } else if (!stopped_ && input_complete && !table_fed_) {
    long unclosed_line = 0;
    if (!reader_.Finish(unclosed_line)) {
      NewMessage() << UnclosedQuoteMessage(unclosed_line) << '\n';
      Stop(kBatchExitStopped);
    }
  }
  if (!stopped_ && input_complete && !header_seen_) {
    NewMessage() << "the input is empty: there is no header row\n";
    Stop(kExitCannotRun);
  }
  // A typed table is ended whether the run completed or not: a run that stops keeps the
  // complete rows before the bad one, in a well-formed table.
  if (typed_ && (!stopped_ || *stopped_ == kBatchExitStopped)) {
    if (std::string error; !typed_->End(error)) {
      if (!error.empty()) NewMessage() << EscapeControlCharacters(error) << '\n';
      Stop(kExitCannotRun);
    }
  }
  // A run that stops keeps the complete rows before the bad one.
  if (!Flush() && !stopped_) Stop(kExitCannotRun);
  if (stopped_) return *stopped_;
  if (!input_complete) return kExitCannotRun;
  if (on_error_ != OnError::kStop) {
    SumUpUnlisted();
    NewMessage() << counts_.read << (counts_.read == 1 ? " row read, " : " rows read, ")
                 << counts_.written << " written, "
                 << (on_error_ == OnError::kSkip ? counts_.skipped : counts_.marked)
                 << (on_error_ == OnError::kSkip ? " skipped" : " marked") << '\n';
  }
  return counts_.skipped + counts_.marked > 0 ? kBatchExitRowsLeftOutOrMarked : kBatchExitDone;
}

std::ostream& BatchRun::NewMessage() {
  return messages_ << kBatchMessagePrefix;
}

void BatchRun::Stop(int status) {
  if (!stopped_) stopped_ = status;
}

bool BatchRun::Flush() {
  if (pending_.empty()) return true;
  const bool written = output_(pending_.view());
  pending_.clear();
  return written;
}

void BatchRun::FlushWhenFull() {
  // Handed on by the megabyte, so that a chunk of input that holds many rows never makes the
  // output wait in memory. A worker's copy has no output: its chunk keeps the rows.
  if (!output_) return;
  if (!stopped_ && pending_.size() >= kFlushBytes && !Flush()) Stop(kExitCannotRun);
}

void BatchRun::SumUpUnlisted() {
  for (const auto& [kind, count] : unlisted_) {
    NewMessage() << count << (listed_ > 0 ? " more" : "") << (count == 1 ? " row" : " rows")
                 << " not listed: " << kind << '\n';
  }
}

void BatchRun::OnBadRecord(const TableFault& fault) {
  ++counts_.read;
  std::string message = RowPosition(fault.position);
  if (fault.cell != kWholeRecord) {
    message += fault.cell < layout_->header.size() ? ", column " + layout_->ShownHeader(fault.cell)
                                                   : ", cell " + std::to_string(fault.cell + 1);
  }
  message += ": ";
  message += fault.message;
  if (fault.found_on_line > fault.position) {
    // Only a quoted cell goes on over line ends: most likely one whose quote was left open.
    message +=
        ", running on to line " + std::to_string(fault.found_on_line) + " (a quote left open?)";
  }
  // The row's cells could not be read: in its place a row of empty cells with the message.
  BadRow({}, message, fault.kind);
}

void BatchRun::OnHeader(const std::vector<TableColumn>& columns) {
  LayoutOrError plan = PlanBatchLayout(
      columns, settings_.columns, on_error_ == OnError::kMark, NotANumber(),
      {.empty_as_initial = settings_.empty_as_initial, .results_prefix = settings_.results_prefix});
  if (!plan.layout) {
    NewMessage() << header_place_ << ": " << plan.error
                 << (plan.no_v_column ? HeaderAsRead(columns) : std::string()) << '\n';
    Stop(kExitCannotRun);
    return;
  }
  for (const std::string& warning : plan.warnings)
    NewMessage() << header_place_ << ": " << warning << '\n';
  layout_ = std::move(plan.layout);
  rules_ = RowRules(*layout_, settings_.empty_as_initial);
  WriteHeader();
}

void BatchRun::WriteHeader() {
  const TableFormat to = settings_.to;
  if (dialect_output_) {
    std::string& line = dialect_line_;
    line.clear();
    if (dialect_.byte_order_mark) line += "\xEF\xBB\xBF";
    for (std::size_t column = 0; column < layout_->header.size(); ++column) {
      if (column > 0) line += dialect_.delimiter;
      AppendDialectHeaderCell(line, layout_->header[column], dialect_.delimiter);
    }
    for (const ResultColumn& result : layout_->results) {
      line += dialect_.delimiter;
      AppendDialectHeaderCell(line, result.name, dialect_.delimiter);
    }
    if (layout_->error_column) {
      line += dialect_.delimiter;
      line += "error";
    }
    AppendDialectLineEnd(line);
    pending_.AppendRaw(line);
    return;
  }
  if (to == TableFormat::kCsv || to == TableFormat::kTsv) {
    const char separator = to == TableFormat::kTsv ? '\t' : ',';
    auto put = [this, to](std::string_view name) {
      char* out = pending_.Reserve(CsvBuffer::CellRoom(name.size()));
      pending_.Commit(to == TableFormat::kTsv ? CsvBuffer::PutTsvCell(out, name)
                                              : CsvBuffer::PutCell(out, name));
    };
    for (std::size_t column = 0; column < layout_->header.size(); ++column) {
      if (column > 0) pending_.AppendRaw(separator);
      put(layout_->header[column]);
    }
    for (const ResultColumn& result : layout_->results) {
      pending_.AppendRaw(separator);
      put(result.name);
    }
    if (layout_->error_column) {
      pending_.AppendRaw(separator);
      put(layout_->error_column_name);
    }
    pending_.AppendRaw('\n');
    return;
  }
  // The typed formats: each input column with what its reader knew, then the results.
  std::vector<OutputColumn> columns;
  for (std::size_t k = 0; k < layout_->columns.size(); ++k) {
    OutputColumn& column = columns.emplace_back();
    column.column = layout_->columns[k];
    if (k < origins_.size()) column.origin = origins_[k];
    column.origin.format = input_format_;
  }
  for (const ResultColumn& result : layout_->results) {
    columns.push_back(
        {{std::string(result.name), "mag", std::string(result.ucd), "double"}, {}, true});
  }
  if (layout_->error_column) {
    columns.push_back({{layout_->error_column_name, "", "", ""},
                       {},
                       false,
                       true,
                       LongestRowMessage(*layout_, !table_fed_)});
  }
  if (to == TableFormat::kEcsv) {
    for (std::size_t k = 0; k < layout_->columns.size(); ++k) {
      if (TypeOf(columns[k]) == ValueType::kLogical) ecsv_logical_columns_.push_back(k);
    }
    std::string header;
    if (std::string error; !EcsvHeaderText(columns, header, error)) {
      NewMessage() << error << '\n';  // its name quoted and escaped already
      Stop(kExitCannotRun);
      return;
    }
    pending_.AppendRaw(header);
    return;
  }
  typed_ = MakeTypedOutput(
      to, std::move(columns), settings_.output_name,
      [this](std::string_view bytes) {
        pending_.AppendRaw(bytes);
        // Handed on by the megabyte, as rows are.
        return pending_.size() < kFlushBytes || Flush();
      },
      settings_.typed_output);
  if (std::string error; !typed_->Begin(error)) {
    typed_.reset();
    Fail(error);
  }
}

void BatchRun::OnRow(const std::vector<TableCell>& cells, long line) {
  // A row of empty cells only (",,,,", as spreadsheets save the rows below a table) is a blank
  // line in a text format; in VOTable and FITS a row of nulls is a row.
  if (!settings_.positions_are_rows && !cells.empty() && CellText(cells[0]).empty() &&
      std::all_of(cells.begin(), cells.end(),
                  [](const TableCell& cell) { return CellText(cell).empty(); })) {
    return;
  }
  ++counts_.read;
  if (cells.size() != layout_->header.size()) {
    BadRow(cells,
           RowPosition(line) + ": ragged row: " + std::to_string(cells.size()) +
               " cells where the header has " + std::to_string(layout_->header.size()),
           "ragged row");
    return;
  }
  fields_.Reset();
  // The fields that have no value: those whose cell is empty, null or NaN, and a B whose column
  // is missing (its initial text is empty).
  unsigned empty_fields = rules_.initially_empty();
  for (const InputColumn& input : layout_->inputs) {
    const TableCell& cell = cells[input.column];
    if (cell.is_null || IsNoValue(CellText(cell))) {
      empty_fields |= 1U << input.field;
      fields_.SetText(input.field, {});
    } else {
      empty_fields &= ~(1U << input.field);
      fields_.SetText(input.field, dialect_.decimal_comma
                                       ? WithDecimalPoint(CellText(cell), decimal_point_text_)
                                       : CellText(cell));
    }
  }
  if (RowFault fault; !rules_.Run(*layout_, fields_, empty_fields, WhereIs(line), fault)) {
    BadRow(cells, fault.message, fault.kind);
    return;
  }
  AppendRow(cells, true, {});
  ++counts_.written;
}

void BatchRun::ListBadRow(const std::string& message, std::string_view kind) {
  if (bad_row_notes_) {
    // A text table's rows are counted in the chunk, and renumbered when it is taken back.
    const bool renumbered = !settings_.positions_are_rows && message.starts_with("row ");
    bad_row_notes_->push_back({message, kind, renumbered ? counts_.read : 0});
    return;
  }
  if (on_error_ == OnError::kStop) {
    // The message starts with the row's place, up to its first comma or colon.
    stopped_at_ = message.substr(0, message.find_first_of(",:"));
  }
  if (on_error_ == OnError::kStop || listed_ < listed_bad_rows_) {
    NewMessage() << message << '\n';
    ++listed_;
  } else {
    auto counted = std::find_if(unlisted_.begin(), unlisted_.end(),
                                [kind](const auto& entry) { return entry.first == kind; });
    if (counted == unlisted_.end()) counted = unlisted_.insert(unlisted_.end(), {kind, 0});
    ++counted->second;
  }
}

void BatchRun::BadRow(const std::vector<TableCell>& cells, const std::string& message,
                      std::string_view kind) {
  ListBadRow(message, kind);
  switch (on_error_) {
    case OnError::kStop:
      Stop(kBatchExitStopped);
      return;
    case OnError::kSkip:
      ++counts_.skipped;
      return;
    case OnError::kMark:
      AppendRow(cells, false, message);
      ++counts_.marked;
      ++counts_.written;
      return;
  }
}

void BatchRun::AppendTypedRow(const std::vector<TableCell>& cells, bool with_results,
                              std::string_view error) {
  // The input cells in their places (a short ragged row padded with nulls, the extra cells of
  // a long one left out: a typed table has no place for them), the results, the error.
  const std::size_t width = layout_->header.size();
  typed_cells_.resize(width + layout_->results.size() + (layout_->error_column ? 1 : 0));
  std::size_t at = 0;
  for (; at < width; ++at) {
    TableCell& cell = typed_cells_[at];
    if (at < cells.size()) {
      cell.text = CellText(cells[at]);
      cell.is_null = cells[at].is_null;
    } else {
      cell.text.clear();
      cell.is_null = true;
    }
  }
  for (const ResultColumn& result : layout_->results) {
    TableCell& cell = typed_cells_[at++];
    cell.text = with_results ? fields_.Text(result.field) : std::string_view();
    cell.is_null = cell.text.empty();
  }
  if (layout_->error_column) {
    typed_cells_[at].text = error;
    typed_cells_[at].is_null = error.empty();
  }
  if (std::string message; !typed_->Row(typed_cells_, message)) {
    if (!message.empty()) Fail(message);
    Stop(kExitCannotRun);
  }
}

void BatchRun::AppendTsvRow(const std::vector<TableCell>& cells, bool with_results,
                            std::string_view error) {
  // As a CSV row, with tabs; the extra cells of a long ragged row are left out, which a
  // tab-separated table has no place for.
  const std::size_t width = layout_->header.size();
  for (std::size_t column = 0; column < width; ++column) {
    const std::string_view text =
        column < cells.size() ? CellText(cells[column]) : std::string_view();
    char* out = pending_.Reserve(CsvBuffer::CellRoom(text.size()) + 1);
    if (column > 0) *out++ = '\t';
    pending_.Commit(CsvBuffer::PutTsvCell(out, text));
  }
  for (const ResultColumn& result : layout_->results) {
    const std::string_view text = with_results ? fields_.Text(result.field) : std::string_view();
    char* out = pending_.Reserve(CsvBuffer::CellRoom(text.size()) + 1);
    *out++ = '\t';
    pending_.Commit(CsvBuffer::PutTsvCell(out, text));
  }
  if (layout_->error_column) {
    char* const reserved = pending_.Reserve(CsvBuffer::CellRoom(error.size()) + 1);
    char* out = reserved;
    *out++ = '\t';
    char* const end = CsvBuffer::PutTsvCell(out, error);
    if (row_numbers_ && !error.empty()) NoteRowNumber(out, reserved);
    pending_.Commit(end);
  }
  pending_.AppendRaw('\n');
}

void BatchRun::AppendEcsvRowSpellingLogicals(const std::vector<TableCell>& cells, bool with_results,
                                             std::string_view error) {
  std::vector<TableCell> spelt;
  spelt.reserve(cells.size());
  for (const TableCell& cell : cells) spelt.push_back({std::string(CellText(cell)), cell.is_null});
  for (const std::size_t column : ecsv_logical_columns_) {
    if (column < spelt.size()) spelt[column].text = EcsvLogicalText(spelt[column].text);
  }
  // The row itself is written as any other, with no columns left to spell.
  const std::vector<std::size_t> logicals = std::exchange(ecsv_logical_columns_, {});
  AppendRow(spelt, with_results, error);
  ecsv_logical_columns_ = logicals;
}

void BatchRun::AppendRow(const std::vector<TableCell>& cells, bool with_results,
                         std::string_view error) {
  if (typed_) {
    AppendTypedRow(cells, with_results, error);
    return;
  }
  if (settings_.to == TableFormat::kTsv) {
    AppendTsvRow(cells, with_results, error);
    return;
  }
  if (dialect_output_) {
    AppendDialectRow(cells, with_results, error);
    return;
  }
  if (!ecsv_logical_columns_.empty()) {
    AppendEcsvRowSpellingLogicals(cells, with_results, error);
    return;
  }
  // The input cells in their places; a short ragged row is padded to the header's width, and
  // the extra cells of a long one follow the result columns so that nothing is lost, before
  // the error column, which stays last. Room for the
  // whole row is made once, from each cell's largest quoted size.
  const std::size_t width = layout_->header.size();
  // ECSV's header types every column: the extra cells of a long ragged row have a place only
  // in CSV.
  const std::size_t cell_count =
      settings_.to == TableFormat::kCsv ? cells.size() : std::min(cells.size(), width);
  const std::size_t result_columns = layout_->results.size();
  const std::size_t result_count = with_results ? result_columns : 0;
  results_.resize(result_count);
  // Separators and the line end: at most one after each column and each cell.
  std::size_t room = width + cell_count + result_columns + 2;
  room += CsvBuffer::CellRoom(error.size());
  for (const TableCell& cell : cells) room += CsvBuffer::CellRoom(CellText(cell).size());
  for (std::size_t k = 0; k < result_count; ++k) {
    results_[k] = fields_.Text(layout_->results[k].field);
    room += CsvBuffer::CellRoom(results_[k].size());
  }

  // The bytes are written through a char pointer, which may alias anything: what the loops
  // read is held in locals, so that it is not fetched again after every byte stored.
  const TableCell* const input = cells.data();
  const std::string_view* const result = results_.data();
  const bool error_column = layout_->error_column;
  char* const reserved = pending_.Reserve(room);
  char* out = reserved;
  // A line of ECSV that starts with '#' would be a comment: its first cell is quoted then.
  if (settings_.to == TableFormat::kEcsv && width > 0 && cell_count > 0) {
    out = CsvBuffer::PutLineStartCell(out, CellText(input[0]));
  } else if (width > 0 && cell_count > 0) {
    out = CsvBuffer::PutCell(out, CellText(input[0]));
  }
  for (std::size_t column = 1; column < width; ++column) {
    *out++ = ',';
    if (column < cell_count) out = CsvBuffer::PutCell(out, CellText(input[column]));
  }
  for (std::size_t k = 0; k < result_columns; ++k) {
    *out++ = ',';
    if (k < result_count) out = CsvBuffer::PutCell(out, result[k]);
  }
  for (std::size_t column = width; column < cell_count; ++column) {
    *out++ = ',';
    out = CsvBuffer::PutCell(out, CellText(input[column]));
  }
  if (error_column) {
    *out++ = ',';
    char* const cell = out;
    out = CsvBuffer::PutCell(out, error);
    if (row_numbers_ && !error.empty()) NoteRowNumber(cell, reserved);
  }
  *out++ = '\n';
  pending_.Commit(out);
}

void BatchRun::AppendDialectLineEnd(std::string& line) const {
  line += dialect_.line_end_text();
}

void BatchRun::AppendDialectRow(const std::vector<TableCell>& cells, bool with_results,
                                std::string_view error) {
  // As a CSV row (a short ragged row padded, the extra cells of a long one after the results),
  // in the input's separator, decimal mark and line end.
  std::string& line = dialect_line_;
  line.clear();
  const char delimiter = dialect_.delimiter;
  const std::size_t width = layout_->header.size();
  for (std::size_t column = 0; column < width; ++column) {
    if (column > 0) line += delimiter;
    if (column < cells.size()) AppendDialectCell(line, CellText(cells[column]), delimiter);
  }
  for (const ResultColumn& result : layout_->results) {
    line += delimiter;
    if (!with_results) continue;
    const std::string_view text = fields_.Text(result.field);
    AppendDialectCell(line, dialect_.decimal_comma ? WithDecimalComma(text) : std::string(text),
                      delimiter);
  }
  for (std::size_t column = width; column < cells.size(); ++column) {
    line += delimiter;
    AppendDialectCell(line, CellText(cells[column]), delimiter);
  }
  if (layout_->error_column) {
    line += delimiter;
    const std::size_t cell = line.size();
    AppendDialectCell(line, error, delimiter);
    if (row_numbers_ && !error.empty()) NoteRowNumber(line.data() + cell, line.data());
  }
  AppendDialectLineEnd(line);
  pending_.AppendRaw(line);
}

}  // namespace rimag::cli
