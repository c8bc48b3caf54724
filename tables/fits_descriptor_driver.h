// cfitsio reads a FITS file through a descriptor that rimag opened (fits_path.h), by a name of
// this program's own: "rimagfd://" and a number. The name holds nothing that cfitsio's filename
// syntax reads (no brackets, no "~", no blanks), so whatever the file is called, cfitsio reads
// exactly the file rimag opened; and a file removed from its folder once opened (the spool of
// a gzip or standard-input table) is still read through its descriptor. A descriptor open for
// reading and writing may also be given for cfitsio to create its file in: the FITS output
// written in place, into a file that rimag made (and holds) itself.
#pragma once

#include <string>

namespace rimag::cli {

// The name under which cfitsio reads `fd`, for as long as this lives, and, for kCreate, writes
// it: fits_create_file takes the name for an empty file open for reading and writing, whose
// bytes it then writes from the start. The descriptor stays its owner's: it is never closed
// here, and reads and writes go by position, so the descriptor's own offset is not relied on.
class FitsDescriptorName {
 public:
  enum class Use { kRead, kCreate };
  explicit FitsDescriptorName(int fd, Use use = Use::kRead);
  ~FitsDescriptorName();
  FitsDescriptorName(const FitsDescriptorName&) = delete;
  FitsDescriptorName& operator=(const FitsDescriptorName&) = delete;

  // The name to give fits_open_file (fits_create_file for kCreate); "" when cfitsio would not take
  // the driver (it then says it cannot open the file).
  const std::string& name() const { return name_; }

 private:
  int id_ = -1;
  std::string name_;
};

}  // namespace rimag::cli
