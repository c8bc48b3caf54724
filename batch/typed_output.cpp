#include "batch/typed_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "files/file_system.h"
#include "tables/fits_writer.h"
#include "tables/votable_writer.h"

namespace rimag::cli {

namespace {

class VotableOutput : public TypedOutput {
 public:
  VotableOutput(std::vector<OutputColumn> columns, std::function<bool(std::string_view)> sink)
      : columns_(std::move(columns)), sink_(std::move(sink)) {}

  bool Begin(std::string&) override {
    std::vector<VotableOutputField> fields;
    // A VOTable input's version and the elements around its table, which its columns share.
    const VotableDocument* document = nullptr;
    for (const OutputColumn& column : columns_) {
      fields.push_back(VotableField(column));
      if (!document && column.origin.format == TableFormat::kVotable) {
        document = column.origin.votable_document.get();
      }
    }
    writer_ = std::make_unique<VotableWriter>(
        [this](std::string_view bytes) { written_ = written_ && sink_(bytes); }, std::move(fields),
        document ? *document : VotableDocument{});
    return written_;
  }
  bool Row(const std::vector<TableCell>& cells, std::string&) override {
    writer_->WriteRow(cells);
    return written_;
  }
  bool End(std::string&) override {
    writer_->Finish();
    return written_;
  }

 private:
  std::vector<OutputColumn> columns_;
  std::function<bool(std::string_view)> sink_;
  std::unique_ptr<VotableWriter> writer_;
  bool written_ = true;  // false once the sink failed; it has said why
};

// Where the output cannot be rewound, the FITS table is written first into a file of its own:
// cfitsio writes a file by ranges of rows and goes back to its header at the end (NAXIS2), so it
// cannot write into a pipe, and the output may be one. cfitsio makes that file by its name
// alone, with a plain fopen that follows a link and takes a file someone else made: a name left
// free for it in a shared temporary folder (/tmp) could be taken by another user first. So the
// file is made inside a new folder that only this user may enter or write in (mkdtemp, mode
// 0700), where no one else can put anything. (cfitsio could write into memory instead, but a
// table of millions of rows would then be held whole; on disk, memory stays one range of rows.)
class FitsOutput : public TypedOutput {
 public:
  FitsOutput(std::vector<OutputColumn> columns, std::string shown_output,
             std::function<bool(std::string_view)> sink, TypedOutputPlace place)
      : columns_(std::move(columns)),
        shown_output_(std::move(shown_output)),
        sink_(std::move(sink)),
        place_(std::move(place)),
        longest_(columns_.size(), 0) {}

  ~FitsOutput() override {
    writer_.reset();
    if (fd_ >= 0) CloseDescriptor(fd_);
    RemoveNames();
  }

  bool Begin(std::string& error) override {
    if (const std::string problem = FitsColumnCountProblem(columns_.size()); !problem.empty()) {
      error = "cannot write " + shown_output_ + ": " + problem +
              "; VOTable and ECSV have no such limit (--to votable, --to ecsv)";
      return false;
    }
    return true;
  }

  bool Row(const std::vector<TableCell>& cells, std::string& error) override {
    if (failed_) return false;
    if (writer_) return writer_->WriteRow(cells, error);
    // A row of another width is the writer's to refuse, in its words; one that the held texts'
    // 32-bit ends could not hold starts the table first.
    std::size_t row_bytes = 0;
    for (const TableCell& cell : cells) row_bytes += cell.text.size();
    if (cells.size() != columns_.size() ||
        held_text_.size() + row_bytes > std::numeric_limits<std::uint32_t>::max()) {
      return Start(error) && writer_->WriteRow(cells, error);
    }
    for (std::size_t k = 0; k < cells.size(); ++k) {
      longest_[k] = std::max(longest_[k], cells[k].text.size());
      held_text_ += cells[k].text;
      held_cells_.push_back({static_cast<std::uint32_t>(held_text_.size()), cells[k].is_null});
    }
    ++held_rows_;
    return (held_rows_ < kFitsSizingRows && held_text_.size() < kFitsSizingBytes) || Start(error);
  }

  bool End(std::string& error) override {
    if (failed_ || (!writer_ && !Start(error))) return false;
    if (!writer_->Finish(error)) return false;
    if (place_.file >= 0) return true;
    // Where an open file keeps its name, it is opened once cfitsio is done with it.
    if (fd_ < 0 && !OpenForReadingBack(error)) return false;
    DescriptorStatus spool;
    const long long size = QueryDescriptor(fd_, spool) ? spool.size : 0;
    std::vector<char> buffer(1 << 20);
    long long copied = 0;
    ShowFinalProgress(0, size);
    while (true) {
      const long long got = ReadSome(fd_, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error = "cannot read back " + SpoolShown() + ": " + std::strerror(errno);
        return false;
      }
      if (got == 0) return true;
      if (!sink_(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) return false;
      copied += got;
      ShowFinalProgress(copied, size);
    }
  }

 private:
  void ShowFinalProgress(long long done, long long size) const {
    if (!place_.on_final_progress) return;
    place_.on_final_progress(size > 0 ? static_cast<double>(done) / static_cast<double>(size) : 1);
  }

  // The table's header, its text columns sized by the rows held, and those rows. Once it has
  // failed (it has said why) the output takes nothing more.
  bool Start(std::string& error) {
    failed_ = true;
    std::vector<FitsOutputColumn> fits;
    for (std::size_t k = 0; k < columns_.size(); ++k) {
      fits.push_back(FitsColumn(columns_[k], longest_[k]));
    }
    if (place_.file >= 0) {
      writer_ = std::make_unique<FitsWriter>(place_.file, std::move(fits), shown_output_);
      if (!writer_->Open(error)) return false;
    } else if (!OpenSpool(std::move(fits), error)) {
      return false;
    }
    std::vector<TableCell> cells(columns_.size());
    std::size_t start = 0;
    for (std::size_t at = 0; at < held_cells_.size();) {
      for (TableCell& cell : cells) {
        const HeldCell& held = held_cells_[at++];
        cell.text.assign(held_text_, start, held.end - start);
        cell.is_null = held.is_null;
        start = held.end;
      }
      if (!writer_->WriteRow(cells, error)) return false;
    }
    held_text_ = {};
    held_cells_ = {};
    failed_ = false;
    return true;
  }

  bool OpenSpool(std::vector<FitsOutputColumn> fits, std::string& error) {
    folder_ = TemporaryFolder() + "/.rimag-fits-out-XXXXXX";
    if (!CreatePrivateFolder(folder_)) {
      error = "cannot make a temporary folder for the FITS table of " + shown_output_ + " in " +
              TemporaryFolder() + ": " + std::strerror(errno);
      folder_.clear();
      return false;
    }
    path_ = folder_ + "/table.fits";
    writer_ = std::make_unique<FitsWriter>(path_, std::move(fits), SpoolShown());
    if (!writer_->Open(error)) return false;
    if (OpenFilesOutliveTheirName()) {
      // Held open, to be read back at the end; without names, the file and its folder go with
      // the program however it ends.
      if (!OpenForReadingBack(error)) return false;
      RemoveNames();
    }
    return true;
  }

  // How messages name the file in the temporary folder.
  std::string SpoolShown() const {
    return "the FITS table for " + shown_output_ + " in the temporary folder " + TemporaryFolder();
  }

  bool OpenForReadingBack(std::string& error) {
    fd_ = OpenForReading(path_);
    if (fd_ >= 0) return true;
    error = "cannot read back " + SpoolShown() + ": " + std::strerror(errno);
    return false;
  }

  void RemoveNames() {
    if (!path_.empty()) RemoveFile(path_.c_str());
    if (!folder_.empty()) RemoveFolder(folder_.c_str());
    path_.clear();
    folder_.clear();
  }

  std::vector<OutputColumn> columns_;
  std::string shown_output_;
  std::function<bool(std::string_view)> sink_;
  TypedOutputPlace place_;
  // The first rows, held until the text columns are sized: their cells' texts one after
  // another, where each ends and whether it is null, and each column's longest text.
  struct HeldCell {
    std::uint32_t end;
    bool is_null;
  };
  std::string held_text_;
  std::vector<HeldCell> held_cells_;
  std::size_t held_rows_ = 0;
  std::vector<std::size_t> longest_;
  std::unique_ptr<FitsWriter> writer_;
  bool failed_ = false;
  std::string folder_;  // the private folder, until its name is removed
  std::string path_;    // the file in it, likewise
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<TypedOutput> MakeTypedOutput(TableFormat format, std::vector<OutputColumn> columns,
                                             const std::string& shown_output,
                                             std::function<bool(std::string_view)> sink,
                                             TypedOutputPlace place) {
  if (format == TableFormat::kFits) {
    return std::make_unique<FitsOutput>(std::move(columns), shown_output, std::move(sink),
                                        std::move(place));
  }
  return std::make_unique<VotableOutput>(std::move(columns), std::move(sink));
}

}  // namespace rimag::cli
