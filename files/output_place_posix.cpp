#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <deque>
#include <string_view>
#include <vector>

#include "calc/escaped_text.h"
#include "files/output_place_posix.h"

namespace rimag::cli {

namespace {

constexpr long kProcSuperMagic = 0x9fa0;  // the process file system, as statfs names it
constexpr int kMostLinks = 40;            // as the system follows them

// The parts of `path`, in order; a path that ends in a slash ends in ".", so that its last part
// must be a folder.
std::vector<std::string> PartsOf(std::string_view path) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start < path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (path.ends_with('/') && !parts.empty()) parts.emplace_back(".");
  return parts;
}

bool IsProcessFileSystem(int folder) {
  struct statfs status {};
  return fstatfs(folder, &status) == 0 && status.f_type == kProcSuperMagic;
}

// Whether `folder` is this process's own folder of descriptors.
bool IsOwnDescriptorFolder(int folder) {
  struct stat own {};
  struct stat status {};
  return stat("/proc/self/fd", &own) == 0 && fstat(folder, &status) == 0 &&
         own.st_dev == status.st_dev && own.st_ino == status.st_ino;
}

std::optional<int> DescriptorNumber(std::string_view digits) {
  int number = -1;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (failure != std::errc() || end != digits.data() + digits.size() || number < 0) {
    return std::nullopt;
  }
  return number;
}

// A link is followed as the kernel's rule for protected links has it, whatever the system is
// set to: in a sticky folder that anyone may write, only a link of the user's own or of the
// folder's owner. Another user's link there is how a file elsewhere is made to be replaced.
bool MayFollow(const struct stat& folder, const struct stat& link) {
  const bool open_to_all = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !open_to_all || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

}  // namespace

bool FindOutputPlace(const std::string& name, const std::string& shown, OutputPlace& place,
                     std::string& error) {
  Descriptor folder(open(name.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) {
    error = "cannot write to the folder of " + shown + ": " + std::strerror(errno);
    return false;
  }
  const std::vector<std::string> first = PartsOf(name);
  std::deque<std::string> parts(first.begin(), first.end());
  std::string folder_name;  // the last part of the folder's own path
  int links = 0;
  // A part in a folder of descriptors: this process's own descriptor, or a refusal.
  auto take_descriptor = [&](const std::string& part) {
    place.descriptor = DescriptorNumber(part);
    if (place.descriptor && IsOwnDescriptorFolder(folder.get())) return true;
    error = "the output " + shown + " is a descriptor of another program";
    return false;
  };
  while (!parts.empty()) {
    const std::string part = std::move(parts.front());
    parts.pop_front();
    const bool last = parts.empty();
    if (part == ".") continue;
    const bool in_descriptor_folder = folder_name == "fd" && IsProcessFileSystem(folder.get());
    struct stat status {};
    if (fstatat(folder.get(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (in_descriptor_folder) return take_descriptor(part);
      if (errno == ENOENT && last) {
        place.name = part;  // a new file
        break;
      }
      error = (last ? "cannot use the output " : "cannot write to the folder of ") + shown + ": " +
              std::strerror(errno);
      return false;
    }
    if (S_ISLNK(status.st_mode)) {
      struct stat folder_status {};
      if (++links > kMostLinks || fstat(folder.get(), &folder_status) != 0) {
        error = "cannot follow the links of the output " + shown + ": " + std::strerror(ELOOP);
        return false;
      }
      if (!MayFollow(folder_status, status)) {
        error = "the output " + shown + " leads through the symbolic link " +
                QuoteText(part, kWholeText) +
                ", another user's, in a sticky folder that anyone may write; such a link is not "
                "followed";
        return false;
      }
      if (in_descriptor_folder) return take_descriptor(part);
      std::string target(PATH_MAX, '\0');
      const ssize_t length = readlinkat(folder.get(), part.c_str(), target.data(), target.size());
      if (length < 0 || static_cast<std::size_t>(length) == target.size()) {
        error = "cannot follow the links of the output " + shown + ": " +
                std::strerror(length < 0 ? errno : ENAMETOOLONG);
        return false;
      }
      target.resize(static_cast<std::size_t>(length));
      if (target.starts_with('/')) {
        folder = Descriptor(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        folder_name.clear();
      }
      const std::vector<std::string> more = PartsOf(target);
      parts.insert(parts.begin(), more.begin(), more.end());
      continue;
    }
    if (last) {
      place.name = part;
      break;
    }
    Descriptor next(
        openat(folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) {
      error = "cannot write to the folder of " + shown + ": " + std::strerror(errno);
      return false;
    }
    folder = std::move(next);
    folder_name = part;
  }
  place.folder = std::move(folder);
  return true;
}

}  // namespace rimag::cli
