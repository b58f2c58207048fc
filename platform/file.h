// The file system as the reader sees it: opening a D88 file by the name the
// command line gave, and seeking with 64-bit offsets. What differs between
// Linux and Windows stays in here.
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

}  // namespace platform
