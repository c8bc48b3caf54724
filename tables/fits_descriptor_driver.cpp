#include "tables/fits_descriptor_driver.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include <fitsio.h>
// cfitsio's header of its drivers, which declares them without C linkage for C++.
extern "C" {
#include <fitsio2.h>
}

#include "tables/fits_path.h"

namespace rimag::cli {

namespace {

char kPrefix[] = "rimagfd://";

struct OpenInput {
  int fd = -1;
  long long position = 0;  // where cfitsio's next read starts
};

// The descriptors that cfitsio may open, by the number in their name; cfitsio's handle for an
// open one is that number.
std::mutex inputs_mutex;
std::map<int, OpenInput>& Inputs() {
  static std::map<int, OpenInput> inputs;
  return inputs;
}
int next_id = 0;

int NoOperation() {
  return 0;
}
int NoOptions(int) {
  return 0;
}
int GiveOptions(int* options) {
  *options = 0;
  return 0;
}
int GiveVersion(int* version) {
  *version = 1;
  return 0;
}
int CheckNothing(char*, char*, char*) {
  return 0;
}

int Open(char* name, int mode, int* handle) {
  if (mode != READONLY) return READONLY_FILE;
  const std::lock_guard lock(inputs_mutex);
  char* end = nullptr;
  const long id = std::strtol(name, &end, 10);
  if (end == name || *end != '\0' || Inputs().count(static_cast<int>(id)) == 0) {
    return FILE_NOT_OPENED;
  }
  Inputs()[static_cast<int>(id)].position = 0;
  *handle = static_cast<int>(id);
  return 0;
}

int NoCreation(char*, int*) {
  return FILE_NOT_CREATED;
}
int NoTruncation(int, LONGLONG) {
  return WRITE_ERROR;
}
int Close(int) {
  return 0;
}
int NoRemoval(char*) {
  return 0;
}
int Flush(int) {
  return 0;
}

int Size(int handle, LONGLONG* size) {
  const std::lock_guard lock(inputs_mutex);
  const long long bytes = FitsInputSize(Inputs()[handle].fd);
  if (bytes < 0) return SEEK_ERROR;
  *size = bytes;
  return 0;
}

int Seek(int handle, LONGLONG offset) {
  const std::lock_guard lock(inputs_mutex);
  Inputs()[handle].position = offset;
  return 0;
}

// Like cfitsio's own file driver: a read that the file cannot fill is an error.
int Read(int handle, void* buffer, long bytes) {
  const std::lock_guard lock(inputs_mutex);
  OpenInput& input = Inputs()[handle];
  const long long got = ReadFitsInputAt(input.fd, input.position, static_cast<char*>(buffer),
                                        static_cast<std::size_t>(bytes));
  if (got != bytes) return READ_ERROR;
  input.position += bytes;
  return 0;
}

int NoWrite(int, void*, long) {
  return WRITE_ERROR;
}

bool Registered() {
  static const bool registered =
      fits_register_driver(kPrefix, NoOperation, NoOperation, NoOptions, GiveOptions, GiveVersion,
                           CheckNothing, Open, NoCreation, NoTruncation, Close, NoRemoval, Size,
                           Flush, Seek, Read, NoWrite) == 0;
  return registered;
}

}  // namespace

FitsDescriptorName::FitsDescriptorName(int fd) {
  if (!Registered()) return;
  const std::lock_guard lock(inputs_mutex);
  id_ = next_id++;
  Inputs()[id_].fd = fd;
  name_ = kPrefix + std::to_string(id_);
}

FitsDescriptorName::~FitsDescriptorName() {
  if (id_ < 0) return;
  const std::lock_guard lock(inputs_mutex);
  Inputs().erase(id_);
}

}  // namespace rimag::cli
