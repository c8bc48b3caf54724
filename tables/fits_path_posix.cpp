#include "tables/fits_path.h"

#include <utility>

namespace rimag::cli {

// The C library takes a path's bytes as they are.
std::string FitsNativePath(const std::string& utf8_path) {
  return utf8_path;
}

FitsCreation::FitsCreation(std::string utf8_path)
    : utf8_path_(std::move(utf8_path)), native_path_(utf8_path_) {}

FitsCreation::~FitsCreation() = default;

// The file already has its own name.
bool FitsCreation::Finish(std::string&) {
  renamed_ = true;
  return true;
}

}  // namespace rimag::cli
