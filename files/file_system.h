// The few descriptor operations of rimag-cli batch that differ between POSIX systems and
// Windows. Paths are UTF-8 on both; descriptors are the C runtime's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rimag::cli {

// A descriptor for reading `path` as bytes, or -1 with errno set.
[[nodiscard]] int OpenForReading(const std::string& path);

// What a descriptor refers to, as far as the batch command asks.
struct DescriptorStatus {
  bool folder = false;
  bool regular_file = false;
  long long size = 0;  // in bytes; meaningful for a regular file
  // Which file it is: the same two numbers are the same file, whatever the path to it.
  bool identity_known = false;
  unsigned long long device = 0;
  unsigned long long node = 0;
};

// Whether two statuses are of one and the same file.
inline bool SameFile(const DescriptorStatus& a, const DescriptorStatus& b) {
  return a.identity_known && b.identity_known && a.device == b.device && a.node == b.node;
}

// The status of `fd`, or false with errno set when the system cannot tell it.
[[nodiscard]] bool QueryDescriptor(int fd, DescriptorStatus& status);

// The status of the file `path` names (a link followed), or false with errno set when there is
// none or the system cannot tell it.
bool QueryPath(const std::string& path, DescriptorStatus& status);

// Whether `fd` is a terminal.
[[nodiscard]] bool IsTerminal(int fd);

// The keys that end input typed at a terminal: "Ctrl+D at the start of a line" on POSIX
// systems, "Ctrl+Z and Enter" on Windows.
const char* EndOfInputKeys();

// Reads what the system gives of up to `size` bytes in one call: the count read (0 at the end),
// or -1 with errno set.
long long ReadSome(int fd, char* buffer, std::size_t size);

// Writes what the system takes of `bytes` in one call: the count written, or -1 with errno set.
long long WriteSome(int fd, std::string_view bytes);

// Writes all of `bytes`, again after an interrupted call. False with errno set when the system
// reports a failure, or takes nothing (EIO).
[[nodiscard]] bool WriteAll(int fd, std::string_view bytes);

// CloseDescriptor, RemoveFile and RemoveFolder may be called for their effect alone: most
// callers close what they only read, or clear up after a failure already reported.
// Closes `fd`. False with errno set when the system reports a failure (of a delayed write, say).
bool CloseDescriptor(int fd);

// Writes the file's data through to the disk.
[[nodiscard]] bool SyncToDisk(int fd);

// Asks the system to start writing the `length` bytes from `offset` to the disk, and waits until
// all bytes before them are there (handed over by the calls before, so mostly written already). A
// later SyncToDisk then has only the last stretch left to wait for, and the data waiting in memory
// stays small. Does nothing where the system has no such request.
void HandToDisk(int fd, long long offset, long long length);

// Creates a new file from `pattern`, whose last six characters are "XXXXXX" and are replaced,
// and gives its descriptor, open for reading and writing (-1 with errno set when it cannot).
// Only its owner may use it.
[[nodiscard]] int CreateUniqueFile(std::string& pattern);

// Creates a new folder from `pattern`, as CreateUniqueFile makes a file, that only its owner
// may list, enter or write in: no other user can put a file or a link inside it, so that a
// library that makes its files by name alone (with fopen) can make them there safely. False
// with errno set when it cannot.
[[nodiscard]] bool CreatePrivateFolder(std::string& pattern);

// Creates a new file from `pattern` as CreateUniqueFile does, open for reading and writing,
// that goes with its descriptor however the program ends (a signal, a crash): on POSIX systems
// it is removed from its folder at once, on Windows opened to be deleted when closed. -1 with
// errno set when it cannot.
int CreateNamelessFile(std::string& pattern);

// Removes the file at `path`. False with errno set when it cannot.
bool RemoveFile(const char* path);

// Removes the empty folder at `path`. False with errno set when it cannot.
bool RemoveFolder(const char* path);

// Whether a file may be removed while it is open and still be read through its descriptors
// (POSIX systems); on Windows an open file keeps its name until it is closed.
[[nodiscard]] bool OpenFilesOutliveTheirName();

// The folder for temporary files: $TMPDIR, %TEMP% or %TMP%, else /tmp.
std::string TemporaryFolder();

// Standard input and output carry bytes, unchanged (on Windows they default to text mode).
void UseBinaryStandardStreams();

}  // namespace rimag::cli
