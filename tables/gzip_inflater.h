// Inflates gzip data as it comes, one member after another (as gzip and zcat read them), with
// zlib: never more than one piece of input and one of output in memory.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace rimag::cli {

class GzipInflater {
 public:
  // Each piece of output is handed to `out`, which returns false to stop.
  explicit GzipInflater(std::function<bool(std::string_view)> out);
  ~GzipInflater();
  GzipInflater(const GzipInflater&) = delete;
  GzipInflater& operator=(const GzipInflater&) = delete;

  // False when the data are no gzip data (`error()` says how) or `out` stopped.
  [[nodiscard]] bool Feed(std::string_view bytes);
  // False, with `error()`, when the data end inside a member: the file is cut short.
  [[nodiscard]] bool Finish();
  const std::string& error() const { return error_; }

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
  std::function<bool(std::string_view)> out_;
  std::string error_;
  bool in_member_ = false;
};

}  // namespace rimag::cli
