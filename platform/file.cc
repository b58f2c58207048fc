#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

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

FileIdentity IdentityOf(std::FILE* stream) {
  FileIdentity identity;
#if defined(_WIN32)
  BY_HANDLE_FILE_INFORMATION information;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &information)) {
    identity.device = information.dwVolumeSerialNumber;
    identity.index = (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    identity.known = true;
  }
#else
  struct stat status;
  if (fstat(fileno(stream), &status) == 0) {
    identity.device = static_cast<uint64_t>(status.st_dev);
    identity.index = static_cast<uint64_t>(status.st_ino);
    identity.known = true;
  }
#endif
  return identity;
}

namespace {

int CurrentProcess() {
#if defined(_WIN32)
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

// Creates `path` for writing, failing where it exists.
int CreateNew(const char* path) {
#if defined(_WIN32)
  return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  return open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
#if defined(_WIN32)
    const int chunk = static_cast<int>(size < (1u << 30) ? size : (1u << 30));
    const int written = _write(fd, data, static_cast<unsigned>(chunk));
#else
    const ssize_t written = write(fd, data, size);
#endif
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

int CloseFile(int fd) {
#if defined(_WIN32)
  return _close(fd);
#else
  return close(fd);
#endif
}

}  // namespace

bool Output::Write(const char* name, const uint8_t* data, size_t size) {
  Discard();
  std::snprintf(name_, sizeof name_, "%s", name);
  // A name of its own beside the file: another run writing the same folder
  // at the same time takes another.
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    std::snprintf(temporary_, sizeof temporary_, "%s.tmp-%d-%d", name, CurrentProcess(), attempt);
    fd = CreateNew(temporary_);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    temporary_[0] = '\0';
    return false;
  }
  const bool written = WriteAll(fd, data, size);
  const int error = errno;
  const bool closed = CloseFile(fd) == 0;
  if (written && closed) return true;
  const int why = written ? errno : error;
  Discard();
  errno = why;
  return false;
}

bool Output::Commit() {
  if (temporary_[0] == '\0') {
    errno = ENOENT;
    return false;
  }
#if defined(_WIN32)
  const bool renamed = MoveFileExA(temporary_, name_, MOVEFILE_REPLACE_EXISTING) != 0;
  if (!renamed) errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
#else
  const bool renamed = std::rename(temporary_, name_) == 0;
#endif
  if (renamed) temporary_[0] = '\0';
  return renamed;
}

void Output::Discard() {
  if (temporary_[0] == '\0') return;
  const int error = errno;
  std::remove(temporary_);
  temporary_[0] = '\0';
  errno = error;
}

int WhyNotReplaceable(const char* name) {
#if defined(_WIN32)
  const DWORD attributes = GetFileAttributesA(name);
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return EACCES;
#else
  struct stat status;
  if (lstat(name, &status) != 0) return 0;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  // A file that no one may write is kept, whoever runs the program.
  if (S_ISREG(status.st_mode) && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return EACCES;
  }
#endif
  return 0;
}

}  // namespace platform
