#include "diskimage/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace d88 {

ReadResult MemorySource::ReadAt(int64_t offset, uint8_t* dest, int64_t size) {
  if (offset < 0) {
    errno = EINVAL;
    return {0, true};
  }
  if (size <= 0 || offset >= size_) return {};
  const int64_t count = std::min(size, size_ - offset);
  std::memcpy(dest, data_ + offset, static_cast<size_t>(count));
  return {count, false};
}

ReadResult BlockedSource::ReadOutsideBlock(int64_t offset, uint8_t* dest, int64_t size) {
  if (source_ == nullptr || size <= 0) return {};
  if (size > kBlockSize / 2) return source_->ReadAt(offset, dest, size);
  if (offset < blockStart_ || offset + size > blockStart_ + blockLength_) {
    // The block starts where the read does: a walk goes on forward from
    // here, and one that has come to the end of the block reads on in
    // blocks twice as large, up to the whole buffer.
    const int64_t blockEnd = blockStart_ + blockLength_;
    const bool onward = blockLength_ > 0 && offset > blockStart_ && offset < blockEnd + kFirstRead;
    // The first blocks of a walk are small ones: the run of a cut, or the
    // look at an image header and its first tracks, takes a few.
    onwardReads_ = onward ? onwardReads_ + 1 : 0;
    const int64_t want =
        onwardReads_ < 3 ? kFirstRead : std::min<int64_t>(lastRead_ * 2, kBlockSize);
    if (want > kFirstRead && largeBlock_ == nullptr) {
      largeBlock_.reset(new uint8_t[kBlockSize]);  // left as it comes: only bytes read are used
    }
    block_ = want > kFirstRead ? largeBlock_.get() : firstBlock_;
    const ReadResult got = source_->ReadAt(offset, block_, want);
    lastRead_ = want;
    blockStart_ = offset;
    blockLength_ = got.count;
    blockFailed_ = got.failed;
  }
  if (offset >= blockStart_ + blockLength_) return {0, blockFailed_};
  const int64_t count = std::min(size, blockLength_ - (offset - blockStart_));
  std::memcpy(dest, block_ + (offset - blockStart_), static_cast<size_t>(count));
  return {count, count < size && blockFailed_};
}

bool FileSource::Open(platform::PathRef path) {
  Close();
  return file_.Open(path);
}

const std::vector<uint8_t>& FileSource::First() {
  if (!firstRead_) {
    first_.resize(1024);
    first_.resize(static_cast<size_t>(std::max<int64_t>(ReadAt(0, first_.data(), 1024).count, 0)));
    firstRead_ = true;
  }
  return first_;
}

ReadResult FileSource::ReadAt(int64_t offset, uint8_t* dest, int64_t size) {
  if (size <= 0) return {};
  // A read that fails after some bytes gives those; the next read, from
  // where it stopped, fails.
  const int64_t got = file_.ReadAt(offset, dest, size);
  if (got < 0) {
    if (!failure_.Failed()) failure_ = {offset, errno};
    return {0, true};
  }
  return {got, false};
}

bool JoinedSource::Add(ByteSource& part) {
  if (count_ == kMaxParts) return false;
  starts_[count_] =
      count_ == 0 ? 0 : starts_[count_ - 1] + std::max<int64_t>(PartSize(count_ - 1), 0);
  parts_[count_++] = &part;
  return true;
}

int64_t JoinedSource::Size() const {
  if (count_ == 0) return 0;
  if (count_ == 1) return parts_[0]->Size();
  for (int32_t i = 0; i < count_; ++i) {
    if (parts_[i]->Size() < 0) return -1;
  }
  return starts_[count_ - 1] + parts_[count_ - 1]->Size();
}

int64_t JoinedSource::PartStart(int32_t part) const {
  return part >= 0 && part < count_ ? starts_[part] : 0;
}

int64_t JoinedSource::PartSize(int32_t part) const {
  return part >= 0 && part < count_ ? parts_[part]->Size() : 0;
}

ReadResult JoinedSource::ReadAt(int64_t offset, uint8_t* dest, int64_t size) {
  if (count_ == 0 || offset < 0) {
    errno = EINVAL;
    return {0, true};
  }
  if (count_ == 1) return parts_[0]->ReadAt(offset, dest, size);
  // The last part that starts at or before the offset (of parts that start
  // at the same place, empty files, the last); past the end, the last part.
  int32_t part = count_ - 1;
  while (part > 0 && starts_[part] > offset) --part;
  ReadResult result;
  while (result.count < size) {
    const int64_t at = offset + result.count;
    const bool last = part == count_ - 1;
    int64_t want = size - result.count;
    if (!last) want = std::min(want, std::max<int64_t>(starts_[part + 1] - at, 0));
    if (want > 0) {
      const ReadResult got = parts_[part]->ReadAt(at - starts_[part], dest + result.count, want);
      result.count += got.count;
      if (got.failed) {
        result.failed = true;
        break;
      }
      if (got.count < want) break;  // a file shorter than when it was opened
    }
    if (last) break;
    ++part;
  }
  return result;
}

}  // namespace d88
