// The calculation over every row of a catalogue: each row is one Calculate (or, for single
// stars, one star pass) over fresh fields with their initial texts and the row's inputs, and
// the results are the fields' texts, exactly as the window would show them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/batch_layout.h"
#include "batch/exit_status.h"
#include "batch/row_chunk_pool.h"
#include "batch/row_rules.h"
#include "batch/typed_output.h"
#include "calc/field_store.h"
#include "tables/column_types.h"
#include "tables/csv_dialect.h"
#include "tables/csv_reader.h"
#include "tables/csv_writer.h"
#include "tables/record_cut.h"
#include "tables/table_format.h"
#include "tables/table_source.h"
#include "tables/tsv_reader.h"

namespace rimag::cli {

enum class OnError {
  kStop,  // the first bad row ends the run (exit 1)
  kSkip,  // a bad row is left out
  kMark,  // a bad row is written with empty results and its message in a last column "error"
};

// Every message of a run starts with it, so that it stands out among other programs' messages.
inline constexpr std::string_view kBatchMessagePrefix = "rimag-cli batch: ";

// Where the output goes, in pieces of whole rows. False when writing failed; the sink has
// said why.
using OutputSink = std::function<bool(std::string_view bytes)>;

// Messages about bad rows listed one by one before the rest are only counted, by kind.
inline constexpr std::size_t kListedBadRows = 100;

// A text input read on several threads is cut into pieces of about this size.
inline constexpr std::size_t kRowChunkBytes = std::size_t{256} << 10;
// A binary table's rows are handed to the workers in batches of about this much cell text (a
// byte more for each cell): their cells, each a string, take about six times as much memory.
inline constexpr std::size_t kRowBatchTextBytes = std::size_t{48} << 10;
// With a test's chunk size, the bytes counted for each row of a range that a reader hands on
// (TableHandlers::on_row_range), so that small sizes cut it at every row.
inline constexpr std::size_t kRangeRowBytesForTests = 64;

struct BatchSettings {
  OnError on_error = OnError::kStop;
  // An empty, null or NaN input is the empty text, as an empty box in the window reads; without
  // it an empty V, or a star's B and B-V both empty, is a bad row.
  bool empty_as_initial = false;
  std::vector<ColumnMapping> columns = {};  // --column
  std::string results_prefix = {};          // --results-prefix
  bool positions_are_rows = false;          // messages say "row N" (binary tables), not "line N"
  TableFormat to = TableFormat::kCsv;       // --to
  // A CSV input's separator (--delimiter) and its decimal comma (--decimal-comma); without
  // them told from the header line (see DetectCsvDialect).
  std::optional<char> delimiter = std::nullopt;
  bool decimal_comma = false;
  // The CSV output in RFC 4180's plain form (--plain-csv), not in the input's dialect.
  bool plain_csv = false;
  std::string output_name = "standard output";  // how messages name the output
  // The threads that run the per-row rules (--jobs); 1 runs them on the caller's, as it reads.
  // The rows and messages are the same for every count.
  int jobs = 1;
  // The size of the pieces, 0 for kRowChunkBytes (kRowBatchTextBytes for a binary table's
  // rows). Tests give one (down to 1 byte, to cut at every record), which makes even one job
  // cut the input and hand it to one worker.
  std::size_t chunk_bytes = 0;
  // Where a FITS output may be written in place, and who is told how its final phase goes.
  TypedOutputPlace typed_output = {};
};

class BatchRun {
 public:
  // Messages about bad rows go to `messages`, one line each, for the first `listed_bad_rows`;
  // the rest are counted by kind and summed up at the end, one line for each kind. The message
  // of a row that stops the run is always given.
  BatchRun(BatchSettings settings, OutputSink output, std::ostream& messages,
           std::size_t listed_bad_rows = kListedBadRows);
  BatchRun(OnError on_error, OutputSink output, std::ostream& messages,
           std::size_t listed_bad_rows = kListedBadRows)
      : BatchRun(BatchSettings{.on_error = on_error}, std::move(output), messages,
                 listed_bad_rows) {}

  // Feeds the catalogue's bytes in any chunking, as CSV (its dialect told from its header line);
  // false once the run has ended early. The run's own reader of the text (a CsvReader, or a
  // TsvReader after ReadTsv) hands the table on through the handlers that Handlers() gives
  // every other reader; on several threads the bytes are cut between records and each chunk is
  // read by a worker's own reader.
  [[nodiscard]] bool Feed(std::string_view bytes);

  // Before the first Feed, for a text whose header came before its CSV (ECSV): the columns it
  // gave, which the reader checks that the first record names, the cells' delimiter, and the
  // line that Feed's first byte stands on.
  void ExpectColumns(std::vector<TableColumn> columns, char delimiter, long first_line);

  // Before the first Feed: the bytes are TSV, read by the run's own TsvReader (and, on several
  // threads, cut between lines once its header is read).
  void ReadTsv();

  // Where a reader of a table that comes as rows (VOTable, FITS, the Python module's arrays)
  // hands it on, instead of Feed: the same handlers as the run's own readers of text use. A
  // fault ends the run (exit 2) after the rows before it.
  TableHandlers Handlers();
  // Before the header: the format read, and what its reader knew of each column beyond its
  // TableColumn (a FITS or VOTable reader: why its cells are not one number each, its keywords
  // or attributes), for the layout and the output's types.
  void SetInputFormat(TableFormat format) { input_format_ = format; }
  void SetColumnOrigins(std::vector<ColumnOrigin> origins) { origins_ = std::move(origins); }
  // Messages name rows ("row 5", the first data row being 1), not lines: binary tables.
  void CountRows() { settings_.positions_are_rows = true; }
  // Before the header, after Handlers: where messages about the header say it is, for a file
  // of several tables ("extension 1 of x.fits (an ASCII table)").
  void SetHeaderPlace(std::string place) { header_place_ = std::move(place); }
  // Ends the run (exit 2) with `message`, escaped: the input cannot be read further.
  void Fail(const std::string& message);
  // False once the run has ended early: a reader may stop reading.
  bool going_on() const { return !stopped_; }

  // Ends the input, writes what is left, and gives the exit status (kBatchExit...). When the
  // input could not be read to its end (`input_complete` false) the complete rows read are
  // written, nothing is said about the input's end, which was not seen, nor is the run summed
  // up, and the status is kExitCannotRun unless a bad row stopped the run before.
  [[nodiscard]] int Finish(bool input_complete = true);

  const BatchCounts& counts() const { return counts_; }
  // Where the bad row that stopped the run stands ("row 4 (line 5)"), or empty.
  const std::string& stopped_at() const { return stopped_at_; }
  std::size_t bytes_read() const { return reader_.bytes_read(); }
  // The chunks of the input that workers have read and the run has taken back.
  std::size_t chunks_read() const { return chunks_read_; }
  // The line of the input on which the row being read starts; on several threads, the first
  // line of the chunk whose reading failed.
  long line() const { return failed_chunk_line_ > 0 ? failed_chunk_line_ : reader_.record_line(); }

 private:
  // A copy that reads chunks of the table on a worker: the layout and settings of `whole`,
  // whose header is read; its bad rows are noted, not listed.
  BatchRun(const BatchRun& whole, std::ostream& unused_messages);
  // On a worker: the per-row rules over `chunk`, by a copy of this run.
  void ReadChunk(RowChunk& chunk) const;
  // The input's dialect told from the bytes held so far (all of them when `at_end`): false
  // while its header line is not complete.
  bool LearnDialect(bool at_end);
  void FeedKnownDialect(std::string_view bytes);
  // Bytes to the run's own reader of the input's text format, in order.
  void ReadHere(std::string_view bytes);
  void AppendDialectRow(const std::vector<TableCell>& cells, bool with_results,
                        std::string_view error);
  void AppendDialectLineEnd(std::string& line) const;
  // Feed on several threads: the bytes are cut between records; the records up to the header's
  // are read here, the chunks after it on the workers.
  void FeedInParallel(std::string_view bytes);
  void CutAndHandOn(bool at_end);
  void HandOn(std::string_view piece, long first_line, bool last);
  // A slot for a chunk, once one is free (the oldest taken back until then).
  [[nodiscard]] std::unique_ptr<RowChunk> FreeChunk();
  void Submit(std::unique_ptr<RowChunk> chunk);
  // A binary table's row gathered into the chunk being filled, handed on once it is full.
  void CollectRow(const std::vector<TableCell>& cells, long position);
  void HandOnCollected();
  // A binary table's range of rows handed on in chunks, whose workers make the rows' cells.
  void CollectRange(const RowRange& range);
  // A range's rows through the per-row rules here, in order.
  void ReadRangeHere(const RowRange& range, long from);
  // Before a message written here: every row read so far handed on and taken back, so that
  // the message comes after their rows and messages, as in a run in order.
  void TakeBackEveryRow();
  // A worker's reading of each kind of chunk, into `part`.
  void ReadCsvChunk(BatchRun& part, RowChunk& chunk) const;
  void ReadTsvChunk(BatchRun& part, RowChunk& chunk) const;
  static void ReadRowsChunk(BatchRun& part, const RowChunk& chunk);
  static void ReadRangeChunk(BatchRun& part, RowChunk& chunk);
  // The workers, over a copy of the run; false when no thread can be started.
  [[nodiscard]] bool StartWorkers();
  // The chunks taken back in input order: their rows written, their bad rows listed or counted.
  void TakeBack(bool wait);
  void TakeBackAll();
  void Merge(const RowChunk& chunk);
  // Ends the parallel reading: the rest of the input is read here, in order.
  void ReadTheRestInOrder();
  [[nodiscard]] bool ReadsInParallel() const;
  static std::string UnclosedQuoteMessage(long line);
  // Lists a bad row's message, or counts it by kind past the listed ones.
  void ListBadRow(const std::string& message, std::string_view kind);

  // The message stream, with the prefix of a new message written.
  std::ostream& NewMessage();
  // The handlers through which every reader, the run's own of a text included, hands on its
  // table: a header, rows, bad rows and a fault.
  TableHandlers ReaderHandlers();
  // The rows of a binary table are gathered here for the workers; a text's are cut as bytes.
  [[nodiscard]] bool CollectsRows() const;
  void OnHeader(const std::vector<TableColumn>& columns);
  void OnTableFault(const TableFault& fault);
  // A row that its reader could not read: listed as bad at its cell, in place of its cells.
  void OnBadRecord(const TableFault& fault);
  std::string Position(long position) const;
  // The header's cells as read, for a header in which no V column is found, and the separator
  // they look split by.
  std::string HeaderAsRead(const std::vector<TableColumn>& columns) const;
  // Where a bad row is: "row 5" in a binary table, "row 4 (line 5)" in a text one, the row
  // counted from the first after the header.
  std::string RowPosition(long line) const;
  // The same as numbers, for the row rules, which write it only into a message.
  RowWhere WhereIs(long line) const;
  // Notes where the error cell starting at `cell` holds its row number, on a worker.
  void NoteRowNumber(const char* cell, const char* reserved);
  // A chunk's rows to the output, with the row numbers of its marked rows' messages made those
  // of the whole table; false when writing fails.
  bool WriteChunkRows(const RowChunk& chunk, long rows_before);
  void OnRow(const std::vector<TableCell>& cells, long line);
  void BadRow(const std::vector<TableCell>& cells, const std::string& message,
              std::string_view kind);
  void SumUpUnlisted();
  void AppendRow(const std::vector<TableCell>& cells, bool with_results, std::string_view error);
  // AppendRow for an ECSV output with logical columns, their cells spelt as ECSV spells them.
  void AppendEcsvRowSpellingLogicals(const std::vector<TableCell>& cells, bool with_results,
                                     std::string_view error);
  void AppendTsvRow(const std::vector<TableCell>& cells, bool with_results, std::string_view error);
  void AppendTypedRow(const std::vector<TableCell>& cells, bool with_results,
                      std::string_view error);
  void WriteHeader();
  std::vector<std::string> NotANumber() const;
  [[nodiscard]] bool Flush();
  void FlushWhenFull();
  void Stop(int status);

  BatchSettings settings_;
  OnError on_error_;
  bool table_fed_ = false;  // the table came through Handlers, not Feed
  TableFormat input_format_ = TableFormat::kCsv;
  std::vector<ColumnOrigin> origins_;
  RowRules rules_;                                 // made from the layout, once the header is read
  std::unique_ptr<TypedOutput> typed_;             // the output in VOTable or FITS
  std::vector<TableCell> typed_cells_;             // the row being written to it
  std::vector<std::size_t> ecsv_logical_columns_;  // the input columns an ECSV output types bool
  std::string header_place_ = "line 1";            // where messages about the header say it is
  OutputSink output_;
  std::ostream& messages_;
  std::size_t listed_bad_rows_;
  std::size_t listed_ = 0;
  std::vector<std::pair<std::string_view, long>> unlisted_;  // by kind, in order of first sight
  std::optional<BatchLayout> layout_;
  bool header_seen_ = false;
  std::optional<int> stopped_;  // the exit status of a run that has ended early
  BatchCounts counts_;
  MemoryFieldStore fields_;
  CsvBuffer pending_;                      // whole rows not yet handed to the output
  std::vector<std::string_view> results_;  // the result texts of the row being written
  CsvReader reader_;                       // of a CSV input, and of ECSV's table after its header
  char delimiter_ = ',';
  // A CSV input's dialect, told from its header line (the bytes up to it held until then), and
  // whether the CSV output is written in it.
  bool dialect_known_ = false;
  std::string dialect_head_;
  CsvDialect dialect_;
  bool dialect_output_ = false;
  std::string dialect_line_;        // the row being written in the dialect
  std::string decimal_point_text_;  // a cell's text with its decimal comma made a point
  long first_line_ = 1;             // of the bytes Feed is given
  // A TSV input: the run's reader of it, and, for a worker's copy, the header's column types.
  bool tsv_input_ = false;
  std::unique_ptr<TsvReader> tsv_;
  std::vector<bool> tsv_numeric_;
  // Reading on several threads: the bytes since the last cut, where the cutter stands, and
  // the workers over a copy of the run made once the header is read (declared before the pool,
  // which reads it until it is gone).
  bool in_order_ = false;    // the input is read here, in order, from now on
  bool no_workers_ = false;  // no thread could be started
  long failed_chunk_line_ = 0;
  std::string carry_;
  long carry_line_ = 1;  // the line of carry_'s first byte
  std::unique_ptr<RecordCut> cut_;
  std::size_t chunks_read_ = 0;
  std::unique_ptr<RowChunk> collecting_;  // a binary table's rows not yet handed on
  std::unique_ptr<BatchRun> prototype_;
  std::unique_ptr<RowChunkPool> pool_;
  std::vector<BadRowNote>* bad_row_notes_ = nullptr;  // a worker's copy notes its bad rows here
  std::string stopped_at_;
  std::vector<RowNumberPlace>* row_numbers_ = nullptr;  // and where its error cells name rows
};

}  // namespace rimag::cli
