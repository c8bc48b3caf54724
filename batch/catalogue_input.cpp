/*
 * Takes a catalogue's bytes through three stages: Feed settles whether they are gzip, TakeDecoded
 * gathers enough plain bytes to tell the format, and Pass gives them to that format's reader.
 * Start joins the last two, setting the reader up before the gathered head is passed on. A fault
 * ends the run through run_.Fail, so the steps look at going_on() before they continue. Finish
 * comes after the last Feed: it starts inputs too short to have started, and reads a spooled FITS
 * table.
 */
#include "batch/catalogue_input.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "files/file_system.h"
#include "tables/fits_reader.h"
#include "tables/gzip_inflater.h"
#include "tables/votable_reader.h"

namespace rimag::cli {

CatalogueInput::CatalogueInput(BatchRun& run, InputSettings settings)
    : run_(run), settings_(std::move(settings)) {}

CatalogueInput::~CatalogueInput() {
  if (spool_fd_ >= 0) CloseDescriptor(spool_fd_);
}

bool CatalogueInput::Feed(std::string_view raw) {
  if (done_ || !run_.going_on()) return false;
  if (!gzip_known_) {
    // Two bytes tell gzip; until then they are held with the head.
    head_.append(raw);
    // A lone byte stays in head_, where Finish picks it up if nothing follows.
    if (head_.size() < 2) return true;
    gzip_known_ = true;
    // head_ is emptied before anything is decoded, because TakeDecoded gathers the plain bytes in
    // the same string; raw bytes left there would stand in front of them.
    std::string held = std::move(head_);
    head_.clear();
    if (IsGzip(held)) {
      gzip_ = std::make_unique<GzipInflater>(
          [this](std::string_view bytes) { return TakeDecoded(bytes); });
    }
    // The view now covers the held bytes and this call's together: pieces of 1 and then 100 bytes
    // go on as 101. `held` must live until the return.
    raw = held;
    const bool going_on = gzip_ ? gzip_->Feed(raw) : TakeDecoded(raw);
    // A false without an error text is not made a fault here, since TakeDecoded also answers false
    // when the run has ended or the file has been read whole.
    if (gzip_ && !going_on && !gzip_->error().empty()) run_.Fail(gzip_->error());
    return going_on && !done_ && run_.going_on();
  }
  const bool going_on = gzip_ ? gzip_->Feed(raw) : TakeDecoded(raw);
  if (gzip_ && !going_on && !gzip_->error().empty()) run_.Fail(gzip_->error());
  return going_on && !done_ && run_.going_on();
}

bool CatalogueInput::TakeDecoded(std::string_view bytes) {
  if (started_) return Pass(bytes);
  head_.append(bytes);
  if (head_.size() < kFormatHeadBytes) return true;
  Start();
  return !done_ && run_.going_on();
}

// Runs once, from TakeDecoded when the head is full or from Finish when the input ended sooner. It
// returns nothing: callers look at done_ and going_on() afterwards.
void CatalogueInput::Start() {
  started_ = true;
  format_ = settings_.from ? *settings_.from : DetectTableFormat(head_, settings_.name);
  run_.SetInputFormat(format_);
  if (format_ == TableFormat::kFits && !gzip_ && settings_.is_regular_file) {
    FitsReader reader(settings_.name, FitsReadOptions{settings_.hdu});
    ReadFits(reader);  // cfitsio reads the file itself, range by range
    // Makes Feed ask for no more bytes and Finish do nothing; the gathered head is left unused, as
    // the reader takes the table from the file.
    done_ = true;
    return;
  }
  if (format_ == TableFormat::kFits) {
    // Nameless, so that no signal or crash leaves it behind; read through its descriptor.
    std::string spool_path = TemporaryFolder() + "/.rimag-fits-XXXXXX";
    spool_fd_ = CreateNamelessFile(spool_path);
    if (spool_fd_ < 0) {
      run_.Fail("cannot make a temporary copy of the FITS input in " + TemporaryFolder() + ": " +
                std::strerror(errno));
      // The descriptor stays negative here, but Pass and Finish look at going_on() before they
      // would use it.
      return;
    }
  }
  if (format_ == TableFormat::kTsv) run_.ReadTsv();
  if (format_ == TableFormat::kVotable) {
    run_.CountRows();
    votable_ = std::make_unique<VotableReader>(
        HandlersWithOrigins([this] {
          // Called at the header, when votable_ has long been set. The columns share one copy of
          // the document.
          std::vector<ColumnOrigin> origins;
          const auto document = std::make_shared<const VotableDocument>(votable_->document());
          for (const VotableFieldInfo& field : votable_->field_info()) {
            ColumnOrigin& origin = origins.emplace_back();
            origin.not_a_number = field.not_a_number;
            origin.votable = {field.attributes, field.description, field.null, field.links};
            origin.votable_document = document;
          }
          return origins;
        }),
        VotableReadOptions{settings_.table});
  }
  std::string held = std::move(head_);
  head_.clear();
  static_cast<void>(Pass(held));  // a failure ends the run, which Feed and Finish look at
}

bool CatalogueInput::Pass(std::string_view bytes) {
  if (!run_.going_on()) return false;
  switch (format_) {
    case TableFormat::kCsv:
    case TableFormat::kTsv:
      return run_.Feed(bytes);
    case TableFormat::kEcsv:
      if (!ecsv_table_) {
        // The preamble takes its part of the piece and the remainder is table: if it takes 40
        // bytes of 100, the run is fed the other 60.
        bytes.remove_prefix(ecsv_.Take(bytes));
        if (!ecsv_.done()) return true;
        if (!StartEcsvTable()) return false;
      }
      return run_.Feed(bytes);
    case TableFormat::kFits:
      // FITS bytes are only stored at this point; Finish reads the table from the copy.
      if (!WriteAll(spool_fd_, bytes)) {
        run_.Fail("cannot write the temporary copy of the FITS input " + InputName() + " in " +
                  TemporaryFolder() + ": " + std::strerror(errno));
        return false;
      }
      return true;
    case TableFormat::kVotable:
      votable_->Feed(bytes);
      return run_.going_on();
  }
  return false;
}

bool CatalogueInput::StartEcsvTable() {
  EcsvHeader header;
  std::string error;
  if (!ecsv_.Parse(header, error)) {
    run_.Fail(error);
    return false;
  }
  ecsv_table_ = true;
  run_.ExpectColumns(std::move(header.columns), header.delimiter, ecsv_.next_line());
  return true;
}

std::string CatalogueInput::InputName() const {
  return settings_.name.empty() ? "standard input" : settings_.name;
}

TableHandlers CatalogueInput::HandlersWithOrigins(
    std::function<std::vector<ColumnOrigin>()> origins) {
  TableHandlers handlers = run_.Handlers();
  // The run's own on_header is moved into the wrapper before the wrapper replaces it, so the inner
  // call reaches the run and not itself. The wrapper keeps `this`, so the handlers must not
  // outlive this object.
  handlers.on_header =
      [this, origins = std::move(origins),
       on_header = std::move(handlers.on_header)](const std::vector<TableColumn>& columns) {
        run_.SetColumnOrigins(origins());
        on_header(columns);
      };
  return handlers;
}

void CatalogueInput::ReadFits(FitsReader& reader) {
  run_.CountRows();
  // The lambda refers to the caller's reader, which is sound because the handlers last only for
  // this call. The extension is asked for inside it, once the reader has reached the table.
  const TableHandlers handlers = HandlersWithOrigins([this, &reader] {
    std::vector<ColumnOrigin> origins;
    for (const FitsColumnInfo& column : reader.column_info()) {
      ColumnOrigin& origin = origins.emplace_back();
      origin.not_a_number = column.not_a_number;
      origin.fits = column;
    }
    // The table is one of the file's extensions: a header without the magnitudes names it.
    run_.SetHeaderPlace("extension " + std::to_string(reader.extension()) + " of " + InputName() +
                        (reader.ascii_table() ? " (an ASCII table)" : " (a binary table)"));
    return origins;
  });
  static_cast<void>(reader.Read(handlers));  // a fault comes through the handlers
}

void CatalogueInput::Finish(bool complete) {
  // After a broken-off input nothing is concluded: a partly written FITS copy, for one, is not
  // read.
  if (!complete || done_ || !run_.going_on()) return;
  // Checked ahead of the formats, so that a gzip stream that ends badly fails the run before a
  // spooled table is read.
  if (gzip_ && !gzip_->Finish()) {
    run_.Fail(gzip_->error());
    return;
  }
  if (!gzip_known_ && !head_.empty()) {
    gzip_known_ = true;  // a single byte: too short for gzip
  }
  // Inputs shorter than kFormatHeadBytes, the empty one included, are told and passed on only
  // here. Start may itself read the file or fail, hence the second look below.
  if (!started_) Start();
  if (done_ || !run_.going_on()) return;
  switch (format_) {
    case TableFormat::kVotable:
      static_cast<void>(votable_->Finish());  // a fault comes through the handlers
      return;
    case TableFormat::kEcsv:
      // The input ended while still in the preamble, so the header is parsed from what was taken.
      if (!ecsv_table_) static_cast<void>(StartEcsvTable());  // a failure ends the run
      return;
    case TableFormat::kFits: {
      FitsReader reader(spool_fd_, InputName(), FitsReadOptions{settings_.hdu});
      ReadFits(reader);
      return;
    }
    default:
      return;
  }
}

}  // namespace rimag::cli
