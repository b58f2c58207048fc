#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// A read of bytes held in memory, as a read of a file at an offset.
int64_t FromMemory(const uint8_t* memory, int64_t held, int64_t offset, void* dest, int64_t size) {
  if (offset >= held || size <= 0) return 0;
  const int64_t count = std::min(size, held - offset);
  std::memcpy(dest, memory + offset, static_cast<size_t>(count));
  return count;
}

}  // namespace

#if defined(_WIN32)

namespace {

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    default:
      return EIO;
  }
}

}  // namespace

bool File::Open(PathRef path) {
  Close();
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // A folder opens only with backup semantics; without, it is refused, and
  // said to be one.
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  if (path.wide_ != nullptr) {
    handle = CreateFileW(path.wide_, GENERIC_READ, kShare, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) attributes = GetFileAttributesW(path.wide_);
  } else if (path.narrow_ != nullptr) {
    handle = CreateFileA(path.narrow_, GENERIC_READ, kShare, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) attributes = GetFileAttributesA(path.narrow_);
  }
  const bool standardInput = IsStandardInput(path);
  if (standardInput) {
    // Its own handle, so that closing it leaves standard input as it was.
    if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_INPUT_HANDLE), GetCurrentProcess(),
                         &handle, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      handle = INVALID_HANDLE_VALUE;
    }
  }
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    errno = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                ? EISDIR
                : ErrnoOf(error);
    return false;
  }
  handle_ = handle;
  LARGE_INTEGER size;
  if (!standardInput && GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size)) {
    size_ = size.QuadPart;
  } else if (!ReadIntoMemory()) {
    const int error = errno;
    Close();
    errno = error;
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(handle, &information)) {
    identity_.device = information.dwVolumeSerialNumber;
    identity_.index = (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    identity_.known = true;
    if (size_ >= 0 && memory_ == nullptr) {
      modified_ =
          static_cast<int64_t>((uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) |
                               information.ftLastWriteTime.dwLowDateTime);
    }
  }
  return true;
}

void File::Close() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
  size_ = -1;
  modified_ = -1;
  identity_ = {};
  std::free(memory_);
  memory_ = nullptr;
}

namespace {

// Reads up to `size` bytes from where the handle stands; how many, 0 at
// its end, -1 when the read fails.
int64_t ReadOn(void* handle, uint8_t* dest, int64_t size) {
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min<int64_t>(size, 1 << 30));
  if (!ReadFile(static_cast<HANDLE>(handle), dest, want, &got, nullptr)) {
    // A pipe whose writer has closed it is at its end.
    if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) return 0;
    errno = EIO;
    return -1;
  }
  return got;
}

}  // namespace

bool File::IsOpen() const { return handle_ != nullptr; }

int64_t File::ReadAt(int64_t offset, void* dest, int64_t size) {
  if (handle_ == nullptr || offset < 0) {
    errno = EINVAL;
    return -1;
  }
  if (memory_ != nullptr || size_ == 0) return FromMemory(memory_, size_, offset, dest, size);
  int64_t done = 0;
  while (done < size && offset + done < size_) {
    const int64_t at = offset + done;
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD want = static_cast<DWORD>(std::min<int64_t>(size - done, 1 << 30));
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), static_cast<char*>(dest) + done, want, &got,
                  &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      errno = EIO;
      return done > 0 ? done : -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

#else

bool File::Open(PathRef path) {
  Close();
  if (path.narrow_ == nullptr) {
    errno = ENOENT;
    return false;
  }
  // Standard input through a descriptor of its own, so that closing it
  // leaves standard input as it was.
  const int fd = IsStandardInput(path) ? fcntl(0, F_DUPFD_CLOEXEC, 0)
                                       : open(path.narrow_, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status;
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
    close(fd);
    errno = error;
    return false;
  }
  fd_ = fd;
  identity_ = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino), true};
  if (S_ISREG(status.st_mode)) {
    size_ = static_cast<int64_t>(status.st_size);
    modified_ = int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
  } else if (!ReadIntoMemory()) {
    const int error = errno;
    Close();
    errno = error;
    return false;
  }
  return true;
}

namespace {

// Reads up to `size` bytes from where the descriptor stands; how many, 0
// at its end, -1 when the read fails.
int64_t ReadOn(int fd, uint8_t* dest, int64_t size) {
  while (true) {
    const ssize_t got = read(fd, dest, static_cast<size_t>(std::min<int64_t>(size, 1 << 30)));
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

void File::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  size_ = -1;
  modified_ = -1;
  identity_ = {};
  std::free(memory_);
  memory_ = nullptr;
}

bool File::IsOpen() const { return fd_ >= 0; }

int64_t File::ReadAt(int64_t offset, void* dest, int64_t size) {
  static_assert(sizeof(off_t) >= sizeof(int64_t), "build with _FILE_OFFSET_BITS=64");
  if (fd_ < 0 || offset < 0) {
    errno = EINVAL;
    return -1;
  }
  if (memory_ != nullptr || size_ == 0) return FromMemory(memory_, size_, offset, dest, size);
  int64_t done = 0;
  while (done < size) {
    const ssize_t got = pread(fd_, static_cast<char*>(dest) + done,
                              static_cast<size_t>(size - done), static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? done : -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

#endif

bool File::IsStandardInput(PathRef path) {
#if defined(_WIN32)
  if (path.wide_ != nullptr) return path.wide_[0] == L'-' && path.wide_[1] == 0;
#endif
  return path.narrow_ != nullptr && path.narrow_[0] == '-' && path.narrow_[1] == 0;
}

bool File::ReadIntoMemory() {
  // Grown by doubling, from malloc, so that a failure to get memory is an
  // error said, not an exception.
  int64_t capacity = 0;
  int64_t held = 0;
  while (true) {
    if (held == capacity) {
      if (capacity == kMemoryLimit) {
        uint8_t probe;
#if defined(_WIN32)
        const int64_t more = ReadOn(handle_, &probe, 1);
#else
        const int64_t more = ReadOn(fd_, &probe, 1);
#endif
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
#if defined(_WIN32)
    const int64_t got = ReadOn(handle_, memory_ + held, capacity - held);
#else
    const int64_t got = ReadOn(fd_, memory_ + held, capacity - held);
#endif
    if (got < 0) return false;
    if (got == 0) break;
    held += got;
  }
  size_ = held;
  return true;
}

int ProcessId() {
#if defined(_WIN32)
  static const int process = _getpid();
#else
  static const int process = static_cast<int>(getpid());
#endif
  return process;
}

namespace {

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

bool SyncFile(int fd) {
#if defined(_WIN32)
  return _commit(fd) == 0;
#elif defined(__EMSCRIPTEN__)
  (void)fd;
  return true;
#else
  return fsync(fd) == 0 || errno == EINVAL;  // a file system that keeps nothing to flush
#endif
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
    std::snprintf(temporary_, sizeof temporary_, "%s.tmp-%d-%d", name, ProcessId(), attempt);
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

bool Output::Commit(const char* as) {
  if (temporary_[0] == '\0') {
    errno = ENOENT;
    return false;
  }
  const char* name = as != nullptr ? as : name_;
#if defined(_WIN32)
  const bool renamed = MoveFileExA(temporary_, name, MOVEFILE_REPLACE_EXISTING) != 0;
  if (!renamed) errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
#else
  const bool renamed = std::rename(temporary_, name) == 0;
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

bool OutputFile::Create(PathRef path) {
  Discard();
#if defined(_WIN32)
  if (path.wide_ != nullptr) {
    path_ = path.wide_;
  } else if (path.narrow_ != nullptr) {
    path_.assign(path.narrow_, path.narrow_ + std::strlen(path.narrow_));  // ASCII paths only
  }
#else
  if (path.narrow_ != nullptr) path_ = path.narrow_;
#endif
  if (path_.empty()) {
    errno = ENOENT;
    return false;
  }
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
#if defined(_WIN32)
    temporary_ = path_ + L".tmp-" + std::to_wstring(ProcessId()) + L"-" + std::to_wstring(attempt);
    fd_ = _wopen(temporary_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                 _S_IREAD | _S_IWRITE);
#else
    temporary_ = path_ + ".tmp-" + std::to_string(ProcessId()) + "-" + std::to_string(attempt);
    fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    temporary_.clear();
    return false;
  }
  return true;
}

bool OutputFile::Append(const uint8_t* data, size_t size) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  if (WriteAll(fd_, data, size)) return true;
  Discard();
  return false;
}

bool OutputFile::Commit(bool replace) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  const bool synced = SyncFile(fd_);
  const int syncError = errno;
  const int closed = CloseFile(fd_);
  fd_ = -1;
  bool named = synced && closed == 0;
  if (!synced) errno = syncError;
#if defined(_WIN32)
  // Without MOVEFILE_REPLACE_EXISTING, a file of the name stays as it is.
  if (named &&
      !MoveFileExW(temporary_.c_str(), path_.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
    const DWORD error = GetLastError();
    errno = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? EEXIST
            : error == ERROR_ACCESS_DENIED                              ? EACCES
                                                                        : EIO;
    named = false;
  }
#else
  if (named && replace) {
    named = std::rename(temporary_.c_str(), path_.c_str()) == 0;
  } else if (named) {
    // A link fails where the name is taken; some file systems have none.
    named = link(temporary_.c_str(), path_.c_str()) == 0;
    if (named) {
      unlink(temporary_.c_str());
    } else if (errno != EEXIST) {
      struct stat status;
      if (lstat(path_.c_str(), &status) == 0) {
        errno = EEXIST;
      } else {
        named = std::rename(temporary_.c_str(), path_.c_str()) == 0;
      }
    }
  }
#endif
  if (named) {
    temporary_.clear();
    return true;
  }
  Discard();
  return false;
}

void OutputFile::Discard() {
  const int error = errno;
  if (fd_ >= 0) CloseFile(fd_);
  fd_ = -1;
#if defined(_WIN32)
  if (!temporary_.empty()) _wremove(temporary_.c_str());
#else
  if (!temporary_.empty()) std::remove(temporary_.c_str());
#endif
  temporary_.clear();
  errno = error;
}

#if defined(_WIN32)

FolderLock::Take FolderLock::TryTake() {
  if (handle_ != nullptr) return Take::kTaken;
  constexpr wchar_t kName[] = L".d88cut.lock";
  // Shared with no one, and removed when the last handle closes: when the
  // run ends, however it ends.
  const HANDLE handle = CreateFileW(kName, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    handle_ = handle;
    return Take::kTaken;
  }
  const DWORD error = GetLastError();
  // Another run holds it, or has just let it go and the file is not gone
  // yet.
  if (error == ERROR_SHARING_VIOLATION) return Take::kBusy;
  if (error == ERROR_ACCESS_DENIED && GetFileAttributesW(kName) != INVALID_FILE_ATTRIBUTES) {
    return Take::kBusy;
  }
  errno = ErrnoOf(error);
  return Take::kCannot;
}

void FolderLock::Release() {
  if (handle_ != nullptr) CloseHandle(handle_);
  handle_ = nullptr;
}

#elif defined(__EMSCRIPTEN__)

// The page runs one program at a time in a file system of its own.
FolderLock::Take FolderLock::TryTake() { return Take::kTaken; }
void FolderLock::Release() {}

#else

FolderLock::Take FolderLock::TryTake() {
  if (fd_ >= 0) return Take::kTaken;
  // The folder itself, or, where it cannot be read, a file in it that
  // every run of the folder locks alike.
  int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EPERM)) {
    fd = open(".d88cut.lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  }
  if (fd < 0) return Take::kCannot;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    fd_ = fd;
    return Take::kTaken;
  }
  const int error = errno;
  close(fd);
  errno = error;
  return error == EWOULDBLOCK ? Take::kBusy : Take::kCannot;
}

void FolderLock::Release() {
  if (fd_ >= 0) close(fd_);  // which lets the lock go
  fd_ = -1;
}

#endif

bool Exists(PathRef path) {
#if defined(_WIN32)
  if (path.wide_ != nullptr) return GetFileAttributesW(path.wide_) != INVALID_FILE_ATTRIBUTES;
  return path.narrow_ != nullptr && GetFileAttributesA(path.narrow_) != INVALID_FILE_ATTRIBUTES;
#else
  struct stat status;
  return path.narrow_ != nullptr && stat(path.narrow_, &status) == 0;
#endif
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
