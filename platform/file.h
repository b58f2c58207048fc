// The file system as the programs see it: a file opened by the name the
// command line gave and read at 64-bit offsets, and outputs written whole
// before they take their names. What differs between Linux and Windows
// stays in here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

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
  friend class File;
  friend class OutputFile;
  friend bool Exists(PathRef path);
  const char* narrow_ = nullptr;
  const wchar_t* wide_ = nullptr;
};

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

// A file open for reading, read at an offset with each read (pread, or on
// Windows ReadFile at an offset): no position to keep, no seek, no buffer
// between the file and the caller.
class File {
 public:
  File() = default;
  ~File() { Close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // False, with errno telling why, when the file cannot be opened or is a
  // folder (EISDIR). The name "-" stands for standard input. What is no
  // regular file (a pipe, standard input, a device) cannot be read at an
  // offset: it is read whole into memory as it opens, up to kMemoryLimit
  // bytes (EFBIG beyond), and read from there.
  bool Open(PathRef path);
  static constexpr int64_t kMemoryLimit = int64_t{512} << 20;
  void Close();
  bool IsOpen() const;

  // Reads up to `size` bytes from `offset`; returns how many (0 at or past
  // the end), or -1 with errno set when the read fails.
  int64_t ReadAt(int64_t offset, void* dest, int64_t size);
  // Its size when it was opened (for what is no regular file, what was read
  // of it).
  int64_t Size() const { return size_; }
  FileIdentity Identity() const { return identity_; }
  // When a regular file was last written, as the system counts time (a
  // file written again reads another); -1 for what is no regular file.
  int64_t Modified() const { return modified_; }

 private:
#if defined(_WIN32)
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  int64_t size_ = -1;
  int64_t modified_ = -1;
  FileIdentity identity_;
  // The bytes of what is no regular file, from malloc; null for a file.
  uint8_t* memory_ = nullptr;

  // Reads what is no regular file, from its start, into memory_.
  bool ReadIntoMemory();
  // Reads up to `size` bytes from where the file stands; how many, 0 at
  // its end, -1 when the read fails.
  int64_t ReadOnward(uint8_t* dest, int64_t size);
  // "-": standard input.
  static bool IsStandardInput(PathRef path);
};

// An output written in full under a temporary name in the current folder,
// then given its own name, so that a file of that name is replaced only by a
// complete one. Names are plain ASCII file names.
class Output {
 public:
  Output() = default;
  ~Output() { Discard(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Writes `size` bytes to a new temporary file beside `name`, flushed to
  // the disk. False, with errno telling why, when it cannot be created or
  // written whole; nothing is then left behind.
  bool Write(const char* name, const uint8_t* data, size_t size);
  // Gives the temporary file its name, replacing a file of that name, or
  // the name `as` in its place (a plain ASCII file name too). False, with
  // errno telling why, when it cannot.
  bool Commit(const char* as = nullptr);
  // Removes the temporary file, if one is there.
  void Discard();
  // The temporary file's name while there is one (empty after Commit).
  const char* Temporary() const { return temporary_; }
  // The temporary file has been given its name by other means (NameAll):
  // nothing is left to remove.
  void Named() { temporary_[0] = '\0'; }

 private:
  char name_[64] = {};
  char temporary_[96] = {};
};

// A file written in pieces to a path the user gave, under a temporary name
// beside it, then given its name: a converter's output, replaced only by a
// complete file.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { Discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file beside `path`. False, with errno telling why,
  // where it cannot.
  bool Create(PathRef path);
  // Appends `size` bytes; false, with errno telling why, where they cannot
  // be written (the file is then discarded).
  bool Append(const uint8_t* data, size_t size);
  // Closes the file and gives it its name: with `replace`, in place of a
  // file of that name; without, only where there is none (EEXIST). False,
  // with errno telling why, where it cannot; the temporary file is then
  // removed.
  bool Commit(bool replace);
  // Removes the temporary file, if one is there.
  void Discard();

 private:
#if defined(_WIN32)
  std::wstring path_;
  std::wstring temporary_;
#else
  std::string path_;
  std::string temporary_;
#endif
  int fd_ = -1;
};

// Keeps other runs of the programs from giving files their names in the
// current folder while this one gives its files theirs, so that a folder
// never holds the files of two runs mixed: on Linux a lock on the folder
// itself, or, where the folder can be written but not read (a drop box,
// mode 0333), on a file in it, .d88cut.lock, that stays; on Windows a
// hidden file, .d88cut.lock, that no other run may open and that goes with
// the run that made it, however the run ends.
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  enum class Take : uint8_t {
    kTaken,   // the lock is this run's
    kBusy,    // another run holds it
    kCannot,  // the folder cannot be locked (errno says why): no run should write there
  };
  Take TryTake();
  void Release();

 private:
#if defined(_WIN32)
  void* handle_ = nullptr;
#elif !defined(__EMSCRIPTEN__)
  int fd_ = -1;
#endif
};

// This process's id, as temporary files and journals name it.
int ProcessId();

// True when something (a file, a folder) has the name `path`.
bool Exists(PathRef path);

// Why a file `name` in the current folder must not be replaced: EISDIR for
// a folder, EACCES for a file marked read-only; 0 when it may be, or there
// is none.
int WhyNotReplaceable(const char* name);

}  // namespace platform
