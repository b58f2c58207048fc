#include "platform/file.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

// True when the open stream is a folder. Asked of the stream itself, so
// nothing can change between the check and the open.
bool IsFolder(std::FILE* stream) {
#if defined(_WIN32)
  struct _stat64 status;
  return _fstat64(_fileno(stream), &status) == 0 && (status.st_mode & _S_IFDIR) != 0;
#else
  struct stat status;
  return fstat(fileno(stream), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

}  // namespace

std::FILE* OpenForReading(PathRef path) {
  std::FILE* stream = nullptr;
#if defined(_WIN32)
  if (path.wide_ != nullptr) stream = _wfopen(path.wide_, L"rb");
#endif
  if (path.narrow_ != nullptr) stream = std::fopen(path.narrow_, "rb");
  if (stream != nullptr && IsFolder(stream)) {
    std::fclose(stream);
    stream = nullptr;
    errno = EISDIR;
  }
  return stream;
}

int64_t RegularFileSize(std::FILE* stream) {
#if defined(_WIN32)
  struct _stat64 status;
  if (_fstat64(_fileno(stream), &status) != 0 || (status.st_mode & _S_IFREG) == 0) return -1;
#else
  struct stat status;
  if (fstat(fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
#endif
  return static_cast<int64_t>(status.st_size);
}

bool Seek(std::FILE* stream, int64_t offset, int whence) {
#if defined(_WIN32)
  return _fseeki64(stream, offset, whence) == 0;
#else
  static_assert(sizeof(off_t) >= sizeof(int64_t), "build with _FILE_OFFSET_BITS=64");
  return fseeko(stream, static_cast<off_t>(offset), whence) == 0;
#endif
}

bool ByteSource::Open(const PathRef* paths, int32_t count, int32_t& failed) {
  Close();
  failed = -1;
  if (count < 1 || count > kMaxFiles) {
    errno = EINVAL;
    return false;
  }
  int64_t start = 0;
  for (int32_t i = 0; i < count; ++i) {
    std::FILE* stream = OpenForReading(paths[i]);
    const int64_t size = stream != nullptr ? RegularFileSize(stream) : -1;
    if (stream == nullptr || (count > 1 && size < 0)) {
      const int error = stream != nullptr ? ESPIPE : errno;
      if (stream != nullptr) std::fclose(stream);
      Close();
      failed = i;
      errno = error;
      return false;
    }
    parts_[count_++] = Part{stream, start, size};
    start += std::max<int64_t>(size, 0);
  }
  size_ = count == 1 ? parts_[0].size : start;
  return true;
}

void ByteSource::Close() {
  for (int32_t i = 0; i < count_; ++i) std::fclose(parts_[i].stream);
  count_ = 0;
  current_ = 0;
  position_ = 0;
  size_ = -1;
}

bool ByteSource::Seek(int64_t offset, int whence) {
  if (count_ == 0) return false;
  if (count_ == 1) {
    // One file: its own stream's position, as it always was.
    if (!platform::Seek(parts_[0].stream, offset, whence)) return false;
    position_ = whence == SEEK_SET ? offset : position_ + offset;
    return true;
  }
  const int64_t target = whence == SEEK_SET ? offset : position_ + offset;
  if (target < 0) {
    errno = EINVAL;
    return false;
  }
  // The last part that starts at or before the target; a target past the
  // end lies in the last part, past its end.
  int32_t part = count_ - 1;
  while (part > 0 && parts_[part].start > target) --part;
  // Of parts that start at the same place (empty files), the last one.
  if (!platform::Seek(parts_[part].stream, target - parts_[part].start, SEEK_SET)) return false;
  current_ = part;
  position_ = target;
  return true;
}

size_t ByteSource::Read(uint8_t* dest, size_t size) {
  size_t done = 0;
  while (count_ > 0 && done < size) {
    const Part& part = parts_[current_];
    size_t want = size - done;
    const bool last = current_ == count_ - 1;
    if (!last) {
      const int64_t left = part.start + part.size - position_;
      want = left > 0 ? std::min(want, static_cast<size_t>(left)) : 0;
    }
    const size_t got = want > 0 ? std::fread(dest + done, 1, want, part.stream) : 0;
    done += got;
    position_ += static_cast<int64_t>(got);
    if (got < want || last) break;
    if (position_ < part.start + part.size) continue;  // all asked for came from this file
    // This file is read to its end: go on at the first byte of the next.
    if (!platform::Seek(parts_[current_ + 1].stream, 0, SEEK_SET)) break;
    ++current_;
  }
  return done;
}

}  // namespace platform
