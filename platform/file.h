// The file system as the reader sees it: opening a file by the name the
// command line gave, its size, and seeking with 64-bit offsets. What differs
// between Linux and Windows stays in here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

// A file name as the command line gave it, or none: bytes on every system,
// and on Windows also UTF-16, as wmain receives it, so that a name opens
// whatever the system's code page. It only points; it copies nothing.
class PathRef {
 public:
  PathRef(std::nullptr_t) {}
  PathRef(const char* path) : narrow_(path) {}
#if defined(_WIN32)
  PathRef(const wchar_t* path) : wide_(path) {}
#endif

  bool IsNull() const { return narrow_ == nullptr && wide_ == nullptr; }

 private:
  friend std::FILE* OpenForReading(PathRef path);
  const char* narrow_ = nullptr;
  const wchar_t* wide_ = nullptr;
};

// Opens the file for reading in binary mode ("rb"). Null, with errno set,
// when it cannot be opened or is a folder (EISDIR): a folder may open as a
// stream on some systems, but it holds no bytes to read.
std::FILE* OpenForReading(PathRef path);

// The size in bytes of the file open on `stream`, or -1 when it is no
// regular file (a pipe, a device) or its size cannot be had.
int64_t RegularFileSize(std::FILE* stream);

// fseek with a 64-bit offset, whatever the size of long. False when the
// seek fails.
bool Seek(std::FILE* stream, int64_t offset, int whence);

// What identifies an open file on its system (device and file number), so
// that one file reached by two names is known as one. `known` is false
// where the system cannot say.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t index = 0;
  bool known = false;

  bool SameAs(const FileIdentity& other) const {
    return known && other.known && device == other.device && index == other.index;
  }
};
FileIdentity IdentityOf(std::FILE* stream);

// An output written in full under a temporary name in the current folder,
// then given its own name, so that a file of that name is replaced only by a
// complete one. Names are plain ASCII file names.
class Output {
 public:
  Output() = default;
  ~Output() { Discard(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Writes `size` bytes to a new temporary file beside `name`. False, with
  // errno telling why, when it cannot be created or written whole; nothing
  // is then left behind.
  bool Write(const char* name, const uint8_t* data, size_t size);
  // Gives the temporary file its name, replacing a file of that name. False,
  // with errno telling why, when it cannot.
  bool Commit();
  // Removes the temporary file, if one is there.
  void Discard();

 private:
  char name_[64] = {};
  char temporary_[96] = {};
};

// Why a file `name` in the current folder must not be replaced: EISDIR for
// a folder, EACCES for a file marked read-only; 0 when it may be, or there
// is none.
int WhyNotReplaceable(const char* name);

}  // namespace platform
