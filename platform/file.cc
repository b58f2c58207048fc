#include "platform/file.h"

#include <sys/stat.h>
#include <sys/types.h>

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

}  // namespace platform
