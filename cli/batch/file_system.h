// The few file operations of rimag-cli batch that differ between POSIX systems and Windows.
// Paths are UTF-8 on both; descriptors are the C runtime's.
#pragma once

#include <string>

namespace rimag::cli {

// A descriptor for reading `path` as bytes, or -1 with errno set.
int OpenForReading(const std::string& path);

// Creates a new file from `pattern`, whose last six characters are "XXXXXX" and are replaced,
// and gives its descriptor (-1 with errno set when it cannot). The file gets the permissions of
// `like` if that exists, or those of a new file.
int CreateUniqueFile(std::string& pattern, const std::string& like);

// Writes the file's data through to the disk.
bool SyncToDisk(int fd);

// Asks the system to start writing the `length` bytes from `offset` to the disk, and waits until
// all bytes before them are there (handed over by the calls before, so mostly written already). A
// later SyncToDisk then has only the last stretch left to wait for, and the data waiting in memory
// stays small. Does nothing where the system has no such request.
void HandToDisk(int fd, long long offset, long long length);

// Puts `from` in the place of `to`, replacing it in one step.
bool MoveIntoPlace(const std::string& from, const std::string& to);

bool RemoveFile(const char* path);

// Standard input and output carry bytes, unchanged (on Windows they default to text mode).
void UseBinaryStandardStreams();

}  // namespace rimag::cli
