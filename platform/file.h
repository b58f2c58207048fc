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

// The bytes of one file, or of several read as one: the first file's, then
// the second's, and so on, as `cat` would join them, without a joined copy.
// A seek and a read go to the file that holds the byte, and a read goes on
// into the next file where one ends. It allocates nothing.
class ByteSource {
 public:
  static constexpr int32_t kMaxFiles = 64;

  ByteSource() = default;
  ~ByteSource() { Close(); }
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // Opens `count` files (1 to kMaxFiles) for reading, in order. False, with
  // errno telling why and `failed` naming the file by its index, when one
  // does not open, is a folder, or is one of several and no regular file
  // (its size must be known to join it); nothing is then open.
  bool Open(const PathRef* paths, int32_t count, int32_t& failed);
  void Close();
  bool IsOpen() const { return count_ > 0; }

  // The size of all the files when they were opened; -1 when the one file
  // is no regular file (a pipe, a device).
  int64_t Size() const { return size_; }

  // Moves to `offset` from the start (SEEK_SET) or from where the last read
  // or seek ended (SEEK_CUR). A position past the end is allowed; a read
  // there gets nothing. False when the position would be negative or the
  // system refuses the seek; the position then stays.
  bool Seek(int64_t offset, int whence);

  // Reads up to `size` bytes at the position, on into the following files,
  // and moves past them. Returns the bytes read; fewer at the end of the
  // last file or on a read error.
  size_t Read(uint8_t* dest, size_t size);

 private:
  struct Part {
    std::FILE* stream;
    int64_t start;  // where its first byte lies in the joined bytes
    int64_t size;
  };
  Part parts_[kMaxFiles] = {};
  int32_t count_ = 0;
  int32_t current_ = 0;  // the part that holds the position
  int64_t position_ = 0;
  int64_t size_ = -1;
};

}  // namespace platform
