#include "diskimage/file_set.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "diskimage/identify.h"

namespace d88 {
namespace {

// True when the two open files hold the same bytes. Disks of a set differ
// early, in the first bytes that each file keeps; past those, the blocks
// compared grow.
bool SameBytes(FileSource& a, FileSource& b) {
  if (a.Size() != b.Size() || a.Size() < 0 || a.First() != b.First()) return false;
  constexpr int64_t kLargest = 64 * 1024;
  std::vector<uint8_t> x(kLargest);
  std::vector<uint8_t> y(kLargest);
  for (int64_t at = static_cast<int64_t>(a.First().size()), chunk = 4096; at < a.Size();
       at += chunk, chunk = std::min(chunk * 4, kLargest)) {
    const ReadResult got = a.ReadAt(at, x.data(), chunk);
    if (got.failed || b.ReadAt(at, y.data(), chunk).count != got.count ||
        std::memcmp(x.data(), y.data(), static_cast<size_t>(got.count)) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool FileSet::Open(const platform::PathRef* paths, int32_t count, int32_t& failed) {
  Close();
  failed = -1;
  if (count < 1 || count > kMaxFiles) {
    errno = EINVAL;
    return false;
  }
  reads_.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    FileSource& file = files_[i];
    const auto index = static_cast<size_t>(i);
    used_ = i + 1;
    if (!file.Open(paths[i])) {
      const int error = errno;
      Close();
      failed = i;
      errno = error;
      return false;
    }
    // Most files are D88 files, told apart from the others by their first
    // bytes and size alone; the rest are looked at in full.
    const bool given = hasLayout_ && file.Size() == layout_.Size();
    if (given || MightBeFormat(file.First(), file.Size())) {
      reads_[index] = decoded_ != nullptr && file.Identity().known && file.Modified() >= 0
                          ? ReadKept(i, paths[i], given)
                          : ReadOwnFormat(file, given);
    }
    if (reads_[index].model != nullptr) {
      Add(*reads_[index].model);
    } else {
      Add(file);
    }
  }
  return true;
}

FormatRead FileSet::ReadOwnFormat(FileSource& file, bool given) {
  Identity identity = Identify(file, 0, file.Size());
  // A layout given reads a file of its size that is no D88 image nor of
  // another format.
  if (given && !identity.IsD88() &&
      (identity.format == What::kNone || identity.format == What::kRawImage) &&
      identity.kind != Kind::kFormat && identity.kind != Kind::kFile) {
    identity.kind = Kind::kRaw;
    identity.format = What::kRawImage;
    identity.layouts[0] = &layout_;
    identity.layoutCount = 1;
  }
  return ReadFormat(file, identity);
}

FormatRead FileSet::ReadKept(int32_t index, platform::PathRef path, bool given) {
  FileSource& file = files_[index];
  std::vector<DecodedFiles::Kept>& kept = decoded_->kept_;
  const platform::FileIdentity identity = file.Identity();
  const auto same = [&](const DecodedFiles::Kept& entry) {
    const RawLayout& a = entry.layout;
    return entry.identity.SameAs(identity) && entry.size == file.Size() &&
           entry.modified == file.Modified() && entry.hasLayout == given &&
           (!given || (a.cylinders == layout_.cylinders && a.heads == layout_.heads &&
                       a.sectors == layout_.sectors && a.sectorSize == layout_.sectorSize));
  };
  if (auto found = std::find_if(kept.begin(), kept.end(), same); found != kept.end()) {
    std::rotate(found, found + 1, kept.end());  // now the most recently opened
    keptFiles_[index] = kept.back().file;
    return kept.back().read;
  }
  // Decoded from a file of its own, which stays open with the model that
  // reads from it.
  DecodedFiles::Kept entry;
  entry.identity = identity;
  entry.size = file.Size();
  entry.modified = file.Modified();
  entry.hasLayout = given;
  if (given) entry.layout = layout_;
  entry.file = std::make_shared<FileSource>();
  if (!entry.file->Open(path) || !entry.file->Identity().SameAs(identity) ||
      entry.file->Modified() != entry.modified || entry.file->Size() != entry.size) {
    return ReadOwnFormat(file, given);  // replaced since: read as it is now
  }
  entry.read = ReadOwnFormat(*entry.file, given);
  if (entry.read.model != nullptr) ++decoded_->decodes_;
  if (kept.size() == DecodedFiles::kKept) kept.erase(kept.begin());
  kept.push_back(std::move(entry));
  keptFiles_[index] = kept.back().file;
  return kept.back().read;
}

void FileSet::UseLayout(const RawLayout* layout) {
  hasLayout_ = layout != nullptr;
  if (layout != nullptr) layout_ = *layout;
}

bool FileSet::SameDisk(int32_t a, int32_t b) {
  return files_[a].Identity().SameAs(files_[b].Identity()) || SameBytes(files_[a], files_[b]);
}

int32_t FileSet::FirstChanged(const platform::PathRef* paths) const {
  for (int32_t i = 0; i < PartCount(); ++i) {
    const FileSource& file = files_[i];
    if (!file.IsOpen() || file.Modified() < 0) continue;
    platform::File now;
    if (!now.Open(paths[i]) || !now.Identity().SameAs(file.Identity()) ||
        now.Size() != file.Size() || now.Modified() != file.Modified()) {
      return i;
    }
  }
  return -1;
}

int32_t FileSet::FirstReadFailure(ReadFailure& failure) const {
  for (int32_t i = 0; i < PartCount(); ++i) {
    for (const FileSource* file : {static_cast<const FileSource*>(&files_[i]),
                                   static_cast<const FileSource*>(keptFiles_[i].get())}) {
      if (file != nullptr && file->Failure().Failed()) {
        failure = file->Failure();
        return i;
      }
    }
  }
  return -1;
}

bool SameDisk(platform::PathRef a, platform::PathRef b) {
  FileSource x;
  FileSource y;
  if (!x.Open(a) || !y.Open(b)) return false;
  return x.Identity().SameAs(y.Identity()) || SameBytes(x, y);
}

FileKind KindOfFile(platform::PathRef path) {
  FileSource file;
  if (!file.Open(path)) return FileKind::kDisk;
  const Identity identity = Identify(file, 0, file.Size());
  if (identity.IsD88() || identity.format != What::kNone) return FileKind::kDisk;
  return identity.kind == Kind::kFormat ? FileKind::kUnreadFormat : FileKind::kOther;
}

void FileSet::Close() {
  Clear();
  for (int32_t i = 0; i < used_; ++i) {
    files_[i].Close();
    keptFiles_[i].reset();
  }
  reads_.clear();
  used_ = 0;
}

}  // namespace d88
