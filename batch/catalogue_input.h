// The bytes of a catalogue, in whatever format, into a BatchRun: gzip is inflated as it comes,
// the format is told from the first bytes (or given), and each format goes to its reader. CSV,
// ECSV's table and TSV go to the run's own reader of them (which may cut them for several
// threads); VOTable and FITS through the run's table handlers. FITS, which is read by ranges of
// rows from a file, is read from the input file itself, or from a temporary copy when it comes
// from standard input or through gzip.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_run.h"
#include "tables/ecsv_header.h"
#include "tables/table_format.h"

namespace rimag::cli {

struct InputSettings {
  std::optional<TableFormat> from;  // --from; told from the content when absent
  int hdu = -1;                     // --hdu: FITS' extension, -1 for the first table
  int table = 0;                    // --table: VOTable's TABLE, 0 the first
  std::string name;                 // the input's name, "" for standard input
  bool is_regular_file = false;     // a file the FITS reader may open itself
};

class FitsReader;
class GzipInflater;
class VotableReader;

class CatalogueInput {
 public:
  CatalogueInput(BatchRun& run, InputSettings settings);
  ~CatalogueInput();
  CatalogueInput(const CatalogueInput&) = delete;
  CatalogueInput& operator=(const CatalogueInput&) = delete;

  // The input's bytes as read, in any chunking. False once no more are wanted: the run has
  // ended, or the reader has read the file itself.
  [[nodiscard]] bool Feed(std::string_view raw);
  // The end of the input; `complete` is false when it could not be read to its end.
  void Finish(bool complete);

 private:
  [[nodiscard]] bool TakeDecoded(std::string_view bytes);
  void Start();
  [[nodiscard]] bool Pass(std::string_view bytes);
  void ReadFits(FitsReader& reader);
  // The run's handlers, which give it what the reader knew of each column (`origins`, asked
  // once the reader has read its columns) before the header.
  TableHandlers HandlersWithOrigins(std::function<std::vector<ColumnOrigin>()> origins);
  // The input as the user named it: its path, or "standard input".
  std::string InputName() const;
  // The ECSV header read: its columns and delimiter handed to the run, or the run failed.
  [[nodiscard]] bool StartEcsvTable();

  BatchRun& run_;
  InputSettings settings_;
  std::string head_;  // the first bytes, until the format can be told
  bool gzip_known_ = false;
  bool started_ = false;
  bool done_ = false;  // the reader read the file itself
  TableFormat format_ = TableFormat::kCsv;
  std::unique_ptr<GzipInflater> gzip_;
  std::unique_ptr<VotableReader> votable_;
  EcsvPreamble ecsv_;
  bool ecsv_table_ = false;  // the ECSV header is read: the rest goes to the run
  int spool_fd_ = -1;        // the nameless temporary copy of a FITS file
};

}  // namespace rimag::cli
