/*
 * Reads files through Win32 handles, writes outputs through the C runtime's descriptors, and
 * reports failures through errno. File::Open decides how ReadAt works later: a disk file is read
 * from its handle at each offset, and anything else is taken into memory_ once and served from
 * there. An OutputFile goes from Create through its writes to Commit, which flushes and closes the
 * temporary file before moving it to its name; Discard clears away what did not get that far.
 * FolderLock holds its lock for as long as its handle stays open.
 */
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file.h"
#include "platform/file_parts.h"

// Files on Windows: handles for reading at an offset, the C runtime's
// descriptors for writing, MoveFileEx for naming.
namespace platform {

using file_parts::CloseFile;
using file_parts::FromMemory;
using file_parts::SyncFile;
using file_parts::WriteAll;

namespace {

// A file that another program holds unshared reads as EACCES, just as a refused permission does. A
// code not listed becomes EIO, so the result is never 0.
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
  // Other programs may go on writing, renaming or deleting the file while it is open here, so
  // size_ can go stale; ReadAt therefore also ends on a read of 0 bytes.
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
    // Opening a folder fails with ERROR_ACCESS_DENIED, which alone would become EACCES; the
    // attributes tell the two apart.
    errno = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                ? EISDIR
                : ErrnoOf(error);
    return false;
  }
  // Set before ReadIntoMemory, since ReadOnward reads through handle_, and so that Close can
  // release it if that fails.
  handle_ = handle;
  LARGE_INTEGER size;
  // Standard input goes into memory even when it is redirected from a disk file: ReadOnward takes
  // it from where the handle stands, not from an offset.
  if (!standardInput && GetFileType(handle) == FILE_TYPE_DISK && GetFileSizeEx(handle, &size)) {
    size_ = size.QuadPart;
  } else if (!ReadIntoMemory()) {
    const int error = errno;
    Close();
    errno = error;
    return false;
  }
  // Where this fails, the file still opens: identity_.known stays false, so SameAs matches it with
  // nothing, and modified_ stays -1.
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(handle, &information)) {
    identity_.device = information.dwVolumeSerialNumber;
    identity_.index = (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    identity_.known = true;
    if (size_ >= 0 && memory_ == nullptr) {
      // Counted in units of 100 nanoseconds since 1601, unlike the POSIX side's nanoseconds since
      // 1970, so the value only compares with others from the same system.
      modified_ =
          static_cast<int64_t>((uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) |
                               information.ftLastWriteTime.dwLowDateTime);
    }
  }
  return true;
}

// Puts each field back to its value in a new File, so Open can start with it and a second call
// does nothing.
void File::Close() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
  size_ = -1;
  modified_ = -1;
  identity_ = {};
  std::free(memory_);
  memory_ = nullptr;
}

int64_t File::ReadOnward(uint8_t* dest, int64_t size) {
  DWORD got = 0;
  // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB. Fewer bytes than `size`
  // therefore do not mean the end; only 0 does.
  const DWORD want = static_cast<DWORD>(std::min<int64_t>(size, 1 << 30));
  if (!ReadFile(static_cast<HANDLE>(handle_), dest, want, &got, nullptr)) {
    // A pipe whose writer has closed it is at its end.
    if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) return 0;
    errno = EIO;
    return -1;
  }
  return got;
}

bool File::IsOpen() const { return handle_ != nullptr; }

int64_t File::ReadAt(int64_t offset, void* dest, int64_t size) {
  if (handle_ == nullptr || offset < 0) {
    errno = EINVAL;
    return -1;
  }
  // An empty file has no memory_ either; it is answered here as 0 bytes held, without a read.
  if (memory_ != nullptr || size_ == 0) return FromMemory(memory_, size_, offset, dest, size);
  int64_t done = 0;
  // No read starts at or past the size found at opening. With size_ 10, offset 8 and size 5, the
  // first read gets 2 bytes and the loop ends with 2.
  while (done < size && offset + done < size_) {
    const int64_t at = offset + done;
    // The handle was not opened for overlapped use, so ReadFile still waits; the structure only
    // gives the offset, in two halves. 5 GiB is OffsetHigh 1 and Offset 0x40000000.
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD want = static_cast<DWORD>(std::min<int64_t>(size - done, 1 << 30));
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), static_cast<char*>(dest) + done, want, &got,
                  &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      errno = EIO;
      // Bytes already read are returned despite the failure, with errno set all the same, so only
      // the result -1 means that nothing was read.
      return done > 0 ? done : -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool File::IsStandardInput(PathRef path) {
  if (path.wide_ != nullptr) return path.wide_[0] == L'-' && path.wide_[1] == 0;
  return path.narrow_ != nullptr && path.narrow_[0] == '-' && path.narrow_[1] == 0;
}

int ProcessId() {
  static const int process = _getpid();
  return process;
}

namespace file_parts {

// Creates `path` for writing, failing where it exists.
int CreateNew(const char* path) {
  // Without _O_BINARY the runtime would write each line feed byte as two bytes and spoil the data.
  return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    // _write returns an int, so pieces of at most 1 GiB keep its count from turning negative.
    const int chunk = static_cast<int>(size < (1u << 30) ? size : (1u << 30));
    const int written = _write(fd, data, static_cast<unsigned>(chunk));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Without this, a write that takes nothing would repeat forever.
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool SyncFile(int fd) { return _commit(fd) == 0; }

int CloseFile(int fd) { return _close(fd); }

}  // namespace file_parts

bool Output::Commit(const char* as) {
  if (temporary_[0] == '\0') {
    errno = ENOENT;
    return false;
  }
  const char* name = as != nullptr ? as : name_;
  const bool renamed = MoveFileExA(temporary_, name, MOVEFILE_REPLACE_EXISTING) != 0;
  if (!renamed) errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  // After a failed move the name is kept, so Commit can be tried again, with another `as` perhaps,
  // and Discard still finds the file.
  if (renamed) temporary_[0] = '\0';
  return renamed;
}

bool OutputFile::Create(PathRef path) {
  Discard();
  if (path.wide_ != nullptr) {
    path_ = path.wide_;
  } else if (path.narrow_ != nullptr) {
    path_.assign(path.narrow_, path.narrow_ + std::strlen(path.narrow_));  // ASCII paths only
  }
  if (path_.empty()) {
    errno = ENOENT;
    return false;
  }
  // Only a taken name leads to another try: process 1234 writing out.d88 tries out.d88.tmp-1234-0,
  // then out.d88.tmp-1234-1, up to 99. Any other failure would meet each name alike.
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
    temporary_ = path_ + L".tmp-" + std::to_wstring(ProcessId()) + L"-" + std::to_wstring(attempt);
    fd_ = _wopen(temporary_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                 _S_IREAD | _S_IWRITE);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    // The last name tried may be another's file; left here, it would be removed by Discard.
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
  // The move needs the file closed, as the runtime opens it without sharing deletion. SyncAndClose
  // closes it even for a failed flush, so fd_ is dropped either way and Discard does not close it
  // twice.
  bool named = file_parts::SyncAndClose(fd_);
  fd_ = -1;
  // Without MOVEFILE_REPLACE_EXISTING, a file of the name stays as it is.
  if (named &&
      !MoveFileExW(temporary_.c_str(), path_.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
    const DWORD error = GetLastError();
    errno = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? EEXIST
            : error == ERROR_ACCESS_DENIED                              ? EACCES
                                                                        : EIO;
    named = false;
  }
  if (named) {
    temporary_.clear();
    return true;
  }
  Discard();
  return false;
}

void OutputFile::Discard() {
  // Commit calls this after a failure and returns errno to its caller, so closing and removing
  // must not change it.
  const int error = errno;
  if (fd_ >= 0) CloseFile(fd_);
  fd_ = -1;
  if (!temporary_.empty()) _wremove(temporary_.c_str());
  temporary_.clear();
  errno = error;
}

bool Exists(PathRef path) {
  if (path.wide_ != nullptr) return GetFileAttributesW(path.wide_) != INVALID_FILE_ATTRIBUTES;
  return path.narrow_ != nullptr && GetFileAttributesA(path.narrow_) != INVALID_FILE_ATTRIBUTES;
}

int WhyNotReplaceable(const char* name) {
  const DWORD attributes = GetFileAttributesA(name);
  // A name whose attributes cannot be read counts as absent.
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return EACCES;
  return 0;
}

FolderLock::Take FolderLock::TryTake() {
  // A second take by the same object succeeds at once; opening the file again would collide with
  // its own handle and report kBusy. One Release ends it, however many takes came before.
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
  // Closing the handle also deletes the lock file, which was opened to go with it.
  if (handle_ != nullptr) CloseHandle(handle_);
  handle_ = nullptr;
}

}  // namespace platform
