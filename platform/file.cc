#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file_parts.h"

// The part of files that is the same on every system; each system's own
// is in file_posix.cc or file_windows.cc.
namespace platform {

namespace file_parts {

// A read of bytes held in memory, as a read of a file at an offset.
int64_t FromMemory(const uint8_t* memory, int64_t held, int64_t offset, void* dest, int64_t size) {
  // With nothing held this returns before memcpy, so `memory` may be null then. A read that
  // crosses the end is cut: 100 bytes held, offset 90 and size 20 give 10.
  if (offset >= held || size <= 0) return 0;
  const int64_t count = std::min(size, held - offset);
  std::memcpy(dest, memory + offset, static_cast<size_t>(count));
  return count;
}

bool SyncAndClose(int fd) {
  const bool synced = SyncFile(fd);
  const int syncError = errno;
  const bool closed = CloseFile(fd) == 0;
  if (!synced) errno = syncError;
  return synced && closed;
}

}  // namespace file_parts

using file_parts::CloseFile;
using file_parts::CreateNew;
using file_parts::SyncFile;
using file_parts::WriteAll;

namespace {

// `text` into `out`, cut to fit, as snprintf's "%s" would.
template <size_t N>
void CopyCut(const char* text, char (&out)[N]) {
  const size_t length = strnlen(text, N - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
}

}  // namespace

bool File::ReadIntoMemory() {
  // Grown by doubling, from malloc, so that a failure to get memory is an
  // error said, not an exception.
  int64_t capacity = 0;
  int64_t held = 0;
  while (true) {
    if (held == capacity) {
      if (capacity == kMemoryLimit) {
        uint8_t probe;
        const int64_t more = ReadOnward(&probe, 1);
        if (more == 0) break;
        errno = more < 0 ? errno : EFBIG;
        return false;
      }
      const int64_t grown = std::min(kMemoryLimit, std::max<int64_t>(capacity * 2, 1 << 16));
      void* bigger = std::realloc(memory_, static_cast<size_t>(grown));
      if (bigger == nullptr) {
        errno = ENOMEM;
        return false;
      }
      memory_ = static_cast<uint8_t*>(bigger);
      capacity = grown;
    }
    const int64_t got = ReadOnward(memory_ + held, capacity - held);
    if (got < 0) return false;
    if (got == 0) break;
    held += got;
  }
  size_ = held;
  return true;
}

bool Output::Write(const char* name, const uint8_t* data, size_t size) {
  Discard();
  CopyCut(name, name_);
  // A name of its own beside the file: another run writing the same folder
  // at the same time takes another.
  int fd = -1;
  const std::string process = std::to_string(ProcessId());
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    std::string temporary(name);
    temporary.append(".tmp-").append(process).append("-").append(std::to_string(attempt));
    CopyCut(temporary.c_str(), temporary_);
    fd = CreateNew(temporary_);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    temporary_[0] = '\0';
    return false;
  }
  // On the disk before it is named: a power loss never leaves a short file
  // under a good name.
  const bool written = WriteAll(fd, data, size) && SyncFile(fd);
  const int error = errno;
  const bool closed = CloseFile(fd) == 0;
  if (written && closed) return true;
  const int why = written ? errno : error;
  Discard();
  errno = why;
  return false;
}

void Output::Discard() {
  if (temporary_[0] == '\0') return;
  const int error = errno;
  std::remove(temporary_);
  temporary_[0] = '\0';
  errno = error;
}

bool OutputFile::Append(const uint8_t* data, size_t size) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  // One failed write gives up the whole file: the temporary is removed, and later Append and
  // Commit calls fail with EBADF, so a file with a gap can't be committed.
  if (WriteAll(fd_, data, size)) return true;
  Discard();
  return false;
}

}  // namespace platform
