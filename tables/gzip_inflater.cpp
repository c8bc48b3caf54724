#include "tables/gzip_inflater.h"

#include <zlib.h>

#include <new>
#include <vector>

namespace rimag::cli {

namespace {
constexpr std::size_t kOutBytes = 1 << 18;
constexpr int kGzipOnly = 15 + 16;  // the largest window, gzip's header and trailer
}  // namespace

struct GzipInflater::Stream {
  z_stream z{};
  std::vector<unsigned char> out = std::vector<unsigned char>(kOutBytes);
};

GzipInflater::GzipInflater(std::function<bool(std::string_view)> out)
    : stream_(std::make_unique<Stream>()), out_(std::move(out)) {
  if (inflateInit2(&stream_->z, kGzipOnly) != Z_OK) throw std::bad_alloc();
}

GzipInflater::~GzipInflater() {
  inflateEnd(&stream_->z);
}

bool GzipInflater::Feed(std::string_view bytes) {
  z_stream& z = stream_->z;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  // Until the input is used up and the last call left room in the output: a full output may
  // mean that more is waiting.
  bool output_full = false;
  while (z.avail_in > 0 || output_full) {
    if (z.avail_in > 0) in_member_ = true;
    z.next_out = stream_->out.data();
    z.avail_out = static_cast<uInt>(stream_->out.size());
    const int status = inflate(&z, Z_NO_FLUSH);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      error_ =
          std::string("the gzip data are damaged: ") + (z.msg != nullptr ? z.msg : "unreadable");
      return false;
    }
    const std::size_t produced = stream_->out.size() - z.avail_out;
    output_full = z.avail_out == 0;
    if (produced > 0 &&
        !out_(std::string_view(reinterpret_cast<const char*>(stream_->out.data()), produced))) {
      return false;
    }
    if (status == Z_STREAM_END) {
      in_member_ = false;
      output_full = false;
      inflateReset(&z);  // a further member may follow
    } else if (status == Z_BUF_ERROR) {
      break;  // no progress possible until more input comes
    }
  }
  return true;
}

bool GzipInflater::Finish() {
  if (!in_member_) return true;
  error_ = "the gzip data end before their end: the file is cut short";
  return false;
}

}  // namespace rimag::cli
