// The bytes as a FITS file through the FITS reader: it never crashes, and what it hands on is
// one header, then rows numbered 1, 2, 3 ... of the header's width, then at most one fault,
// which it also returns. The reader reads paths, so the bytes go to a file in a folder of the
// process's own, removed at exit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "tables/fits_reader.h"

namespace {

std::filesystem::path folder;

// A new folder of the process's own in the temporary folder, removed at exit.
const std::filesystem::path& InputPath() {
  static const std::filesystem::path path = [] {
    std::random_device random;
    const auto temporary = std::filesystem::temp_directory_path();
    do {
      folder = temporary / ("rimag_fuzz_fits_" + std::to_string(random()));
    } while (!std::filesystem::create_directory(folder));
    std::atexit([] { std::filesystem::remove_all(folder); });
    return folder / "input.fits";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& path = InputPath();
  {
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
  }
  long headers = 0;
  std::size_t width = 0;
  long rows = 0;
  long faults = 0;
  rimag::cli::TableHandlers handlers{
      [&](const std::vector<rimag::cli::TableColumn>& columns) {
        if (headers++ != 0 || faults != 0) std::abort();
        width = columns.size();
      },
      [&](const std::vector<rimag::cli::TableCell>& cells, long position) {
        if (headers != 1 || faults != 0 || cells.size() != width || position != ++rows) {
          std::abort();
        }
      },
      [&](const rimag::cli::TableFault& fault) {
        if (faults++ != 0 || fault.message.empty() || fault.position < 0 ||
            fault.position > rows + 1) {
          std::abort();
        }
      }};
  // Every extension number the first byte can name, the first table by default.
  const int hdu = size > 0 && data[0] < 4 ? data[0] : -1;
  rimag::cli::FitsReader reader(path.string(), {hdu});
  const bool complete = reader.Read(handlers);
  if (complete != (faults == 0)) std::abort();
  if (reader.column_info().size() != width && headers == 1) std::abort();
  return 0;
}
