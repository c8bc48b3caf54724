// The few file operations of rimag-cli batch that differ between POSIX systems and Windows.
// Paths are UTF-8 on both; descriptors are the C runtime's.
#pragma once

#include <string>

namespace rimag::cli {

// A descriptor for reading `path` as bytes, or -1 with errno set.
int OpenForReading(const std::string& path);

// What an output name stands for, found before anything is read or written.
enum class OutputKind {
  kNewFile,      // nothing is there yet: a file is made
  kRegularFile,  // an ordinary file, replaced when the run succeeds
  kStream,       // a character device, FIFO or terminal, written to directly
};

struct OutputPlace {
  OutputKind kind = OutputKind::kNewFile;
  // For files, the path with its symbolic links followed: the file that is made or replaced,
  // while the links stay. For streams, the name as given.
  std::string path;
};

// Where the rows for output `name` go, or the reason it cannot be used in `refusal`: a folder,
// another kind of file, a file the user may not write (as a shell redirect would refuse it), or
// another user's file in a sticky folder that is not the user's (the superuser included).
OutputPlace ExamineOutput(const std::string& name, std::string& refusal);

// A descriptor for writing into the stream `path` as it stands, or -1 with errno set.
int OpenStreamForWriting(const std::string& path);

// Creates a new file from `pattern`, whose last six characters are "XXXXXX" and are replaced,
// and gives its descriptor (-1 with errno set when it cannot). Only its owner may use it.
int CreateUniqueFile(std::string& pattern);

// Gives the file `fd` the permissions of `like` if that exists, and its owner and group as far
// as the system lets it, or the permissions of a new file. False with errno set when the
// permissions cannot be set.
bool TakePermissionsOf(int fd, const std::string& like);

// Writes the file's data through to the disk.
bool SyncToDisk(int fd);

// Asks the system to start writing the `length` bytes from `offset` to the disk, and waits until
// all bytes before them are there (handed over by the calls before, so mostly written already). A
// later SyncToDisk then has only the last stretch left to wait for, and the data waiting in memory
// stays small. Does nothing where the system has no such request.
void HandToDisk(int fd, long long offset, long long length);

// Puts `from` in the place of `to`, replacing it in one step. False with the system's reason
// in `reason` when it cannot.
bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& reason);

// Writes the folder holding `path` through to the disk, so that a name just given to a file in
// it survives a power cut. False with errno set when the disk reports a failure; where the
// system or the file system keeps no folder to sync (or the folder cannot be opened to read),
// there is nothing to do.
bool SyncFolderOf(const std::string& path);

bool RemoveFile(const char* path);

// The folder for temporary files: $TMPDIR, %TEMP% or %TMP%, else /tmp.
std::string TemporaryFolder();

// Standard input and output carry bytes, unchanged (on Windows they default to text mode).
void UseBinaryStandardStreams();

}  // namespace rimag::cli
