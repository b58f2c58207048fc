#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file.h"
#include "platform/file_parts.h"

// Files on Linux and the other POSIX systems (and in the page, whose file
// system Emscripten makes): descriptors, pread, rename and link.
namespace platform {

using file_parts::CloseFile;
using file_parts::FromMemory;
using file_parts::SyncFile;
using file_parts::WriteAll;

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

int64_t File::ReadOnward(uint8_t* dest, int64_t size) {
  while (true) {
    const ssize_t got = read(fd_, dest, static_cast<size_t>(std::min<int64_t>(size, 1 << 30)));
    if (got >= 0 || errno != EINTR) return got;
  }
}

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

bool File::IsStandardInput(PathRef path) {
  return path.narrow_ != nullptr && path.narrow_[0] == '-' && path.narrow_[1] == 0;
}

int ProcessId() {
  static const int process = static_cast<int>(getpid());
  return process;
}

namespace file_parts {

// Creates `path` for writing, failing where it exists.
int CreateNew(const char* path) {
  return open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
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
#if defined(__EMSCRIPTEN__)
  (void)fd;
  return true;
#else
  return fsync(fd) == 0 || errno == EINVAL;  // a file system that keeps nothing to flush
#endif
}

int CloseFile(int fd) { return close(fd); }

}  // namespace file_parts

bool Output::Commit(const char* as) {
  if (temporary_[0] == '\0') {
    errno = ENOENT;
    return false;
  }
  const char* name = as != nullptr ? as : name_;
  const bool renamed = std::rename(temporary_, name) == 0;
  if (renamed) temporary_[0] = '\0';
  return renamed;
}

bool OutputFile::Create(PathRef path) {
  Discard();
  if (path.narrow_ != nullptr) path_ = path.narrow_;
  if (path_.empty()) {
    errno = ENOENT;
    return false;
  }
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
    temporary_ = path_ + ".tmp-" + std::to_string(ProcessId()) + "-" + std::to_string(attempt);
    fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    temporary_.clear();
    return false;
  }
  return true;
}

bool OutputFile::Commit(bool replace) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  bool named = file_parts::SyncAndClose(fd_);
  fd_ = -1;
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
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
  errno = error;
}

bool Exists(PathRef path) {
  struct stat status;
  return path.narrow_ != nullptr && stat(path.narrow_, &status) == 0;
}

int WhyNotReplaceable(const char* name) {
  struct stat status;
  if (lstat(name, &status) != 0) return 0;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  // A file that no one may write is kept, whoever runs the program.
  if (S_ISREG(status.st_mode) && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return EACCES;
  }
  return 0;
}

#if defined(__EMSCRIPTEN__)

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

}  // namespace platform
