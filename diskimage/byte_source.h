// The bytes a reader reads, wherever they lie: in a file, in several files
// read one after another (file_set.h for files opened by name), or in
// memory. A read names its offset; a source
// keeps no position that a caller must mind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/file.h"

namespace d88 {

// What one read got: `count` bytes from its offset on, fewer than asked for
// where the bytes end, or where reading failed (`failed`, with errno telling
// why). A position before the first byte fails.
struct ReadResult {
  int64_t count = 0;
  bool failed = false;
};

// The first read of a file that the system failed: where, and why (an
// errno value). None where `offset` is -1.
struct ReadFailure {
  int64_t offset = -1;
  int error = 0;

  bool Failed() const { return offset >= 0; }
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Reads up to `size` bytes from `offset` into `dest`.
  virtual ReadResult ReadAt(int64_t offset, uint8_t* dest, int64_t size) = 0;
  // How many bytes there are; -1 where that is not known (a pipe, a device).
  virtual int64_t Size() const = 0;

  // The files a source was joined from, back to back: one for any other
  // source. Part i starts at PartStart(i) and holds PartSize(i) bytes.
  virtual int32_t PartCount() const { return 1; }
  virtual int64_t PartStart(int32_t) const { return 0; }
  virtual int64_t PartSize(int32_t) const { return Size(); }
};

// Bytes in memory, which the source does not own.
class MemorySource final : public ByteSource {
 public:
  MemorySource(const uint8_t* data, int64_t size) : data_(data), size_(size > 0 ? size : 0) {}
  explicit MemorySource(const std::vector<uint8_t>& bytes)
      : MemorySource(bytes.data(), static_cast<int64_t>(bytes.size())) {}

  ReadResult ReadAt(int64_t offset, uint8_t* dest, int64_t size) override;
  int64_t Size() const override { return size_; }

 private:
  const uint8_t* data_;
  int64_t size_;
};

// One file, opened for reading in binary mode.
class FileSource final : public ByteSource {
 public:
  FileSource() = default;
  ~FileSource() override { Close(); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  // False, with errno telling why, when the file does not open or is a
  // folder.
  bool Open(platform::PathRef path);
  void Close() {
    file_.Close();
    first_.clear();
    firstRead_ = false;
    failure_ = {};
  }
  bool IsOpen() const { return file_.IsOpen(); }

  ReadResult ReadAt(int64_t offset, uint8_t* dest, int64_t size) override;
  // The size when it was opened; -1 when none is open.
  int64_t Size() const override { return file_.Size(); }
  // What identifies the open file on its system.
  platform::FileIdentity Identity() const { return file_.Identity(); }
  // When it was last written; -1 for what is no regular file.
  int64_t Modified() const { return file_.Modified(); }
  // Its first bytes (up to 1 KiB), read once: enough to tell most files
  // apart.
  const std::vector<uint8_t>& First();
  // The first read that failed since it was opened, if one did: a read
  // error is the file's, whatever read it.
  const ReadFailure& Failure() const { return failure_; }

 private:
  platform::File file_;
  ReadFailure failure_;
  std::vector<uint8_t> first_;
  bool firstRead_ = false;
};

// Sources read as one, back to back, as `cat` joins files; the parts are
// the caller's.
class JoinedSource : public ByteSource {
 public:
  static constexpr int32_t kMaxParts = 64;

  // Adds a part after the others; false when there are kMaxParts already.
  // A part of unknown size makes the whole of unknown size.
  bool Add(ByteSource& part);
  void Clear() { count_ = 0; }

  ReadResult ReadAt(int64_t offset, uint8_t* dest, int64_t size) override;
  int64_t Size() const override;
  int32_t PartCount() const override { return count_; }
  int64_t PartStart(int32_t part) const override;
  int64_t PartSize(int32_t part) const override;

 private:
  ByteSource* parts_[kMaxParts] = {};
  int64_t starts_[kMaxParts] = {};
  int32_t count_ = 0;
};

// Another source read through a block buffer, so that a walk over a
// track's records reads the file in blocks, not record by record, and the
// runs that read the same tracks read them once. A read fills kFirstRead
// bytes of it, enough for the runs of a cut; a walk that goes on past the
// end of the block reads twice as much each time, up to kBlockSize. A read
// larger than half the block goes straight to its destination. The bytes
// are taken to stay as they were until Forget().
class BlockedSource final : public ByteSource {
 public:
  static constexpr int32_t kBlockSize = 64 * 1024;
  static constexpr int32_t kFirstRead = 16 * 1024;

  // Reads `source` from now on (none: null), which must outlive its use.
  void Use(ByteSource* source) {
    source_ = source;
    Forget();
  }
  // The next read starts from the source as it is now.
  void Forget() {
    blockStart_ = 0;
    blockLength_ = 0;
    blockFailed_ = false;
  }

  ReadResult ReadAt(int64_t offset, uint8_t* dest, int64_t size) override {
    // Most reads of a walk lie in the block read last.
    if (size > 0 && offset >= blockStart_ && offset + size <= blockStart_ + blockLength_ &&
        size <= kBlockSize / 2) {
      std::memcpy(dest, block_ + (offset - blockStart_), static_cast<size_t>(size));
      return {size, false};
    }
    return ReadOutsideBlock(offset, dest, size);
  }
  int64_t Size() const override { return source_ != nullptr ? source_->Size() : 0; }
  int32_t PartCount() const override { return source_ != nullptr ? source_->PartCount() : 0; }
  int64_t PartStart(int32_t part) const override { return source_->PartStart(part); }
  int64_t PartSize(int32_t part) const override { return source_->PartSize(part); }

 private:
  ReadResult ReadOutsideBlock(int64_t offset, uint8_t* dest, int64_t size);

  ByteSource* source_ = nullptr;
  uint8_t firstBlock_[kFirstRead];
  std::unique_ptr<uint8_t[]> largeBlock_;  // kBlockSize bytes, for long walks
  uint8_t* block_ = firstBlock_;           // the buffer that holds the block
  int64_t blockStart_ = 0;
  int64_t blockLength_ = 0;
  bool blockFailed_ = false;       // the read that filled the block ended in a failure
  int64_t lastRead_ = kFirstRead;  // how much the read that filled it asked for
  int32_t onwardReads_ = 0;        // blocks read one after another by the walk now
};

}  // namespace d88
