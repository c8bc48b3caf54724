#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/escaped_text.h"
#include "cli/batch/output_file.h"
#include "cli/batch/temporary_name.h"

namespace rimag::cli {

namespace {

// A descriptor, closed with its owner.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Descriptor() { Reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace

struct OutputFile::State {
  std::string shown;  // how messages name the output
  // For a file: its folder, held (so that a folder renamed during the run is still the one the
  // file is put in; the temporary file's name is in it), its name there, and the file that was
  // there when it was examined (held, and its status then).
  Descriptor folder;
  std::string name;
  Descriptor examined;
  struct stat examined_status {};
};

namespace {

constexpr long kProcSuperMagic = 0x9fa0;  // the process file system, as statfs names it
constexpr int kMostLinks = 40;            // as the system follows them

// The temporary output file, for the signal handler to remove: its folder and its name there.
int g_temporary_folder = -1;
char g_temporary_name[256] = {};

// The signals whose default action ends the program, and with it the run.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE, SIGQUIT,   SIGXFSZ,
                                  SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF};

void RemoveTemporaryAndDie(int signal_number) {
  if (g_temporary_name[0] != '\0') unlinkat(g_temporary_folder, g_temporary_name, 0);
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Each ending signal removes the temporary file first. A signal the program was started with
// ignored (nohup, a shell's background job) stays ignored, so that it does not end the run.
void RemoveTemporaryOnSignals() {
  for (const int signal_number : kEndingSignals) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction cleanup {};
    cleanup.sa_handler = RemoveTemporaryAndDie;
    sigemptyset(&cleanup.sa_mask);
    sigaction(signal_number, &cleanup, nullptr);
  }
}

// The ending signals held back while it lives: one that comes while the temporary file is made
// waits until the handler can know its name.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : kEndingSignals) sigaddset(&held, signal_number);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// The parts of `path`, in order; a path that ends in a slash ends in ".", so that its last part
// must be a folder.
std::vector<std::string> PartsOf(std::string_view path) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    const std::string_view part = path.substr(0, path.find('/'));
    path.remove_prefix(std::min(path.size(), part.size() + 1));
    if (!part.empty()) parts.emplace_back(part);
    if (path.empty() && part.empty() && !parts.empty()) parts.emplace_back(".");
  }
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

// What an output name leads to: a name in a folder (empty for the folder itself), or a
// descriptor of this process (for /dev/stdout, /dev/fd/N, /proc/self/fd/N and links to them).
struct Place {
  Descriptor folder;
  std::string name;
  std::optional<int> descriptor;
};

// A link is followed as the kernel's rule for protected links has it, whatever the system is
// set to: in a sticky folder that anyone may write, only a link of the user's own or of the
// folder's owner. Another user's link there is how a file elsewhere is made to be replaced.
bool MayFollow(const struct stat& folder, const struct stat& link) {
  const bool open_to_all = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !open_to_all || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

// Follows `name` part by part as the system would open it, every symbolic link on the way
// checked by MayFollow. A link in this process's own folder of descriptors stands for that
// descriptor, not for the path its text gives.
bool FindPlace(const std::string& name, const std::string& shown, Place& place,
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

}  // namespace

OutputFile::OutputFile() : state_(std::make_unique<State>()) {}

OutputFile::~OutputFile() {
  Discard();
}

namespace {

// Rows written through a descriptor the program was started with, as where they would go
// without -o: appended where it was opened to append, never replacing what it refers to.
bool MayUseDescriptor(int descriptor, const std::string& shown, std::string& error) {
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0) {
    error = "the output " + shown + " is the descriptor " + std::to_string(descriptor) +
            ", which is not open";
    return false;
  }
  if ((flags & O_ACCMODE) == O_RDONLY) {
    error = "the output " + shown + " is the descriptor " + std::to_string(descriptor) +
            ", which is open only for reading";
    return false;
  }
  return true;
}

// The group's own bits of an access ACL: in the mode of a file that has one, the group bits
// are its mask, which is not the group's due.
mode_t GroupEntryBits(acl_t acl) {
  acl_entry_t entry;
  for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;
       which = ACL_NEXT_ENTRY) {
    acl_tag_t tag;
    acl_permset_t permissions;
    if (acl_get_tag_type(entry, &tag) != 0 || tag != ACL_GROUP_OBJ ||
        acl_get_permset(entry, &permissions) != 0) {
      continue;
    }
    return (acl_get_perm(permissions, ACL_READ) == 1 ? 040 : 0) |
           (acl_get_perm(permissions, ACL_WRITE) == 1 ? 020 : 0) |
           (acl_get_perm(permissions, ACL_EXECUTE) == 1 ? 010 : 0);
  }
  return 0;
}

// Gives the temporary file `fd` the owner, group, permissions and access ACL of the file
// examined (as far as the system lets it), or the permissions of a new file.
bool TakePermissions(int fd, const OutputFile::State& state) {
  if (!state.examined.valid()) {
    // mkstemp's private mode is not a new file's: the user's mask decides.
    const mode_t mask = umask(0);
    umask(mask);
    return fchmod(fd, 0666 & ~mask) == 0;
  }
  const struct stat& existing = state.examined_status;
  // Owner and group first, since a change of owner may clear the set-id bits. Only the
  // superuser may give a file away; anyone may give it one of their own groups.
  if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
    [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
  }
  mode_t mode = existing.st_mode & 07777;
  const std::string examined = "/proc/self/fd/" + std::to_string(state.examined.get());
  acl_t acl = acl_get_file(examined.c_str(), ACL_TYPE_ACCESS);
  if (acl != nullptr && acl_equiv_mode(acl, nullptr) == 1) {  // more than the mode says
    if (fchmod(fd, mode) != 0) {
      acl_free(acl);
      return false;
    }
    if (acl_set_fd(fd, acl) == 0) {
      acl_free(acl);
      return true;
    }
    // Where the ACL cannot be given, no one gains: the group keeps its own bits, within the
    // mask, and the users named in the ACL lose their access.
    mode = (mode & ~mode_t{070}) | (GroupEntryBits(acl) & mode & 070);
  }
  if (acl != nullptr) acl_free(acl);
  return fchmod(fd, mode) == 0;
}

}  // namespace

bool OutputFile::Open(const std::string& name, const std::string& shown, std::string& error) {
  State& state = *state_;
  state.shown = shown;
  Place place;
  if (!FindPlace(name, shown, place, error)) return false;
  if (place.descriptor) {
    if (!MayUseDescriptor(*place.descriptor, shown, error)) return false;
    fd_ = *place.descriptor;
    return true;
  }
  if (place.name.empty()) {
    error = "the output " + shown + " is a folder";
    return false;
  }
  const int folder = place.folder.get();
  const char* const file = place.name.c_str();
  Descriptor examined(openat(folder, file, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!examined.valid() && errno != ENOENT) {
    error = "cannot use the output " + shown + ": " + std::strerror(errno);
    return false;
  }
  if (examined.valid()) {
    if (fstat(examined.get(), &state.examined_status) != 0) {
      error = "cannot use the output " + shown + ": " + std::strerror(errno);
      return false;
    }
    const mode_t type = state.examined_status.st_mode & S_IFMT;
    if (type == S_IFCHR || type == S_IFIFO) {
      fd_ = openat(folder, file, O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
      if (fd_ < 0) {
        error = "cannot open the output " + shown + ": " + std::strerror(errno);
        return false;
      }
      owns_fd_ = true;
      return true;
    }
    if (type == S_IFDIR) {
      error = "the output " + shown + " is a folder";
      return false;
    }
    if (type != S_IFREG) {
      error = "the output " + shown +
              " is neither an ordinary file nor a character device or FIFO; it is left alone";
      return false;
    }
    if (faccessat(folder, file, W_OK, 0) != 0) {
      error = "the output " + shown + " may not be written: " + std::strerror(errno);
      return false;
    }
    // In a folder with the sticky bit (such as /tmp) another user's file is left alone unless
    // the folder is ours, the superuser's runs included: it is how files there are attacked.
    struct stat folder_status {};
    const uid_t user = geteuid();
    if (fstat(folder, &folder_status) == 0 && (folder_status.st_mode & S_ISVTX) != 0 &&
        state.examined_status.st_uid != user && folder_status.st_uid != user) {
      error = "the output " + shown +
              " belongs to another user in a folder where only its owner may replace it";
      return false;
    }
  }

  RemoveTemporaryOnSignals();
  const std::string pattern = TemporaryNamePattern(place.name);
  {
    const EndingSignalsHeld held;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      temporary_ = UniqueName(pattern);
      fd_ = openat(folder, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
      temporary_.clear();
      error = "cannot write to the folder of " + shown + ": " + std::strerror(errno);
      return false;
    }
    owns_fd_ = true;
    g_temporary_folder = folder;
    std::memcpy(g_temporary_name, temporary_.c_str(), temporary_.size() + 1);
  }
  state.folder = std::move(place.folder);
  state.name = std::move(place.name);
  state.examined = std::move(examined);
  if (!TakePermissions(fd_, state)) {
    error = "cannot give the new file for " + shown + " its permissions: " + std::strerror(errno);
    Discard();
    return false;
  }
  return true;
}

bool OutputFile::PutInPlace(std::string& error) {
  State& state = *state_;
  const int folder = state.folder.get();
  const char* const temporary = temporary_.c_str();
  const char* const file = state.name.c_str();
  bool moved = false;
  if (state.examined.valid()) {
    // The name must still lead to the file examined, whose owner and permissions were taken.
    struct stat now {};
    const bool same = fstatat(folder, file, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                      now.st_dev == state.examined_status.st_dev &&
                      now.st_ino == state.examined_status.st_ino;
    if (!same) {
      error = "the output " + state.shown +
              " was replaced by another file during the run; it is left as it is";
      Discard();
      return false;
    }
    moved = renameat(folder, temporary, folder, file) == 0;
  } else {
    // Nothing was there: nothing may be replaced, whoever made it in the meantime.
    moved = renameat2(folder, temporary, folder, file, RENAME_NOREPLACE) == 0;
    if (!moved && (errno == EINVAL || errno == ENOSYS)) {  // a file system without the flag
      struct stat now {};
      if (fstatat(folder, file, &now, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
      } else {
        moved = renameat(folder, temporary, folder, file) == 0;
      }
    }
    if (!moved && errno == EEXIST) {
      error = "the output " + state.shown +
              " was made by someone else during the run; it is left as it is";
      Discard();
      return false;
    }
  }
  if (!moved) {
    error = "cannot replace " + state.shown + ": " + std::strerror(errno);
    Discard();
    return false;
  }
  temporary_.clear();
  g_temporary_name[0] = '\0';
  return true;
}

bool OutputFile::SyncFolder() {
  const int folder = openat(state_->folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return true;  // a folder the user may write but not read cannot be synced
  const bool synced = fsync(folder) == 0 || errno == EINVAL;  // EINVAL: no folder sync there
  const int reason = errno;
  close(folder);
  errno = reason;
  return synced;
}

void OutputFile::Discard() {
  State& state = *state_;
  Close();
  if (!temporary_.empty()) unlinkat(state.folder.get(), temporary_.c_str(), 0);
  temporary_.clear();
  g_temporary_name[0] = '\0';
}

}  // namespace rimag::cli
