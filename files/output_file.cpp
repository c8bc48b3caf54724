#include "files/output_file.h"

#include "files/file_system.h"

namespace rimag::cli {

bool OutputFile::Close() {
  if (!owns_fd_) return true;
  owns_fd_ = false;
  return CloseDescriptor(fd_);
}

}  // namespace rimag::cli
