#include "batch/typed_output.h"

#include <cerrno>
#include <cstring>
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
    for (const OutputColumn& column : columns_) fields.push_back(VotableField(column));
    writer_ = std::make_unique<VotableWriter>(
        [this](std::string_view bytes) { written_ = written_ && sink_(bytes); }, std::move(fields));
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

class FitsOutput : public TypedOutput {
 public:
  FitsOutput(std::vector<OutputColumn> columns, std::function<bool(std::string_view)> sink)
      : columns_(std::move(columns)), sink_(std::move(sink)) {}

  ~FitsOutput() override {
    writer_.reset();
    if (fd_ >= 0) CloseDescriptor(fd_);
    if (!path_.empty()) RemoveFile(path_.c_str());
  }

  bool Begin(std::string& error) override {
    // A unique name is made, and left free for the writer, which makes the file itself.
    path_ = TemporaryFolder() + "/.rimag-fits-out-XXXXXX";
    const int made = CreateUniqueFile(path_);
    if (made < 0) {
      error = "cannot make a temporary file for the FITS output in " + TemporaryFolder() + ": " +
              std::strerror(errno);
      path_.clear();
      return false;
    }
    CloseDescriptor(made);
    RemoveFile(path_.c_str());
    std::vector<FitsOutputColumn> fits;
    for (const OutputColumn& column : columns_) fits.push_back(FitsColumn(column));
    writer_ = std::make_unique<FitsWriter>(path_, std::move(fits));
    if (!writer_->Open(error)) return false;
    // Held open, so that the file can be read back at the end.
    fd_ = OpenForReading(path_);
    if (fd_ < 0) {
      error = "cannot read back the temporary FITS file " + path_ + ": " + std::strerror(errno);
      return false;
    }
    if (OpenFilesOutliveTheirName()) {
      // Without a name, the file goes with the program however it ends; both descriptors keep
      // it until then.
      RemoveFile(path_.c_str());
      path_.clear();
    }
    return true;
  }

  bool Row(const std::vector<TableCell>& cells, std::string& error) override {
    return writer_->WriteRow(cells, error);
  }

  bool End(std::string& error) override {
    if (!writer_->Finish(error)) return false;
    std::vector<char> buffer(1 << 20);
    while (true) {
      const long long got = ReadSome(fd_, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        error = "cannot read back the temporary FITS file " + path_ + ": " + std::strerror(errno);
        return false;
      }
      if (got == 0) return true;
      if (!sink_(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) return false;
    }
  }

 private:
  std::vector<OutputColumn> columns_;
  std::function<bool(std::string_view)> sink_;
  std::unique_ptr<FitsWriter> writer_;
  std::string path_;
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<TypedOutput> MakeTypedOutput(TableFormat format,
                                             std::vector<OutputColumn> columns,
                                             std::function<bool(std::string_view)> sink) {
  if (format == TableFormat::kFits) {
    return std::make_unique<FitsOutput>(std::move(columns), std::move(sink));
  }
  return std::make_unique<VotableOutput>(std::move(columns), std::move(sink));
}

}  // namespace rimag::cli
