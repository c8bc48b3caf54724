// The few descriptor operations of rimag-cli batch that differ between POSIX systems and
// Windows. Paths are UTF-8 on both; descriptors are the C runtime's.
#pragma once

#include <string>
#include <string_view>

namespace rimag::cli {

// A descriptor for reading `path` as bytes, or -1 with errno set.
int OpenForReading(const std::string& path);

// Writes what the system takes of `bytes` in one call: the count written, or -1 with errno set.
long long WriteSome(int fd, std::string_view bytes);

// Closes `fd`. False with errno set when the system reports a failure (of a delayed write, say).
bool CloseDescriptor(int fd);

// Writes the file's data through to the disk.
bool SyncToDisk(int fd);

// Asks the system to start writing the `length` bytes from `offset` to the disk, and waits until
// all bytes before them are there (handed over by the calls before, so mostly written already). A
// later SyncToDisk then has only the last stretch left to wait for, and the data waiting in memory
// stays small. Does nothing where the system has no such request.
void HandToDisk(int fd, long long offset, long long length);

// Creates a new file from `pattern`, whose last six characters are "XXXXXX" and are replaced,
// and gives its descriptor (-1 with errno set when it cannot). Only its owner may use it.
int CreateUniqueFile(std::string& pattern);

// Removes the file at `path`. False with errno set when it cannot.
bool RemoveFile(const char* path);

// The folder for temporary files: $TMPDIR, %TEMP% or %TMP%, else /tmp.
std::string TemporaryFolder();

// Standard input and output carry bytes, unchanged (on Windows they default to text mode).
void UseBinaryStandardStreams();

}  // namespace rimag::cli
