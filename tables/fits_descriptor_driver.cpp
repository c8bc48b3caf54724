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
  bool writable = false;   // given for cfitsio to create its file in
  long long position = 0;  // where cfitsio's next read or write starts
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

// The entry that `name` (the number after the prefix) stands for, or null; under the lock.
OpenInput* Find(const char* name, int& id) {
  char* end = nullptr;
  const long number = std::strtol(name, &end, 10);
  if (end == name || *end != '\0') return nullptr;
  const auto found = Inputs().find(static_cast<int>(number));
  if (found == Inputs().end()) return nullptr;
  id = found->first;
  return &found->second;
}

int Open(char* name, int mode, int* handle) {
  const std::lock_guard lock(inputs_mutex);
  int id = -1;
  OpenInput* input = Find(name, id);
  if (!input) return FILE_NOT_OPENED;
  if (mode != READONLY && !input->writable) return READONLY_FILE;
  input->position = 0;
  *handle = id;
  return 0;
}

// Only a descriptor given for it, which is empty: nothing of another file is overwritten.
int Create(char* name, int* handle) {
  const std::lock_guard lock(inputs_mutex);
  int id = -1;
  OpenInput* input = Find(name, id);
  if (!input || !input->writable || FitsInputSize(input->fd) != 0) return FILE_NOT_CREATED;
  input->position = 0;
  *handle = id;
  return 0;
}

int Truncate(int handle, LONGLONG size) {
  const std::lock_guard lock(inputs_mutex);
  const OpenInput& input = Inputs()[handle];
  if (!input.writable || !TruncateFitsOutput(input.fd, size)) return WRITE_ERROR;
  return 0;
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

int Write(int handle, void* buffer, long bytes) {
  const std::lock_guard lock(inputs_mutex);
  OpenInput& input = Inputs()[handle];
  if (!input.writable ||
      !WriteFitsOutputAt(input.fd, input.position, static_cast<const char*>(buffer),
                         static_cast<std::size_t>(bytes))) {
    return WRITE_ERROR;
  }
  input.position += bytes;
  return 0;
}

bool Registered() {
  static const bool registered =
      fits_register_driver(kPrefix, NoOperation, NoOperation, NoOptions, GiveOptions, GiveVersion,
                           CheckNothing, Open, Create, Truncate, Close, NoRemoval, Size, Flush,
                           Seek, Read, Write) == 0;
  return registered;
}

}  // namespace

FitsDescriptorName::FitsDescriptorName(int fd, Use use) {
  if (!Registered()) return;
  const std::lock_guard lock(inputs_mutex);
  id_ = next_id++;
  Inputs()[id_] = {fd, use == Use::kCreate, 0};
  name_ = kPrefix + std::to_string(id_);
}

FitsDescriptorName::~FitsDescriptorName() {
  if (id_ < 0) return;
  const std::lock_guard lock(inputs_mutex);
  Inputs().erase(id_);
}

}  // namespace rimag::cli
