#include "diskimage/formats/disk_model.h"

#include <algorithm>
#include <cstring>

namespace d88 {
namespace {

// The media byte that fits the records' geometry: 2HD where a track holds
// more data than a double-density track can, or the disk has the 77
// cylinders of high-density disks on two sides; else by the cylinders the
// tracks reach (a 40-track disk is 2D or 1D, an 80-track one 2DD or 1DD)
// and whether any track lies on head 1.
uint8_t MediaFor(const std::vector<ModelRecord>& records) {
  int64_t trackBytes[D88Header::kTrackCount] = {};
  bool twoSided = false;
  int32_t lastCylinder = 0;
  for (const ModelRecord& record : records) {
    trackBytes[record.track] += record.size;
    twoSided = twoSided || record.track % 2 == 1;
    lastCylinder = std::max(lastCylinder, record.track / 2);
  }
  // 77 cylinders are the high-density disks' own (PC-98's and the 8-inch
  // disks' 2HD), whatever their sectors hold: 16 or 26 of 256 bytes fit a
  // double-density track, and the disk is 2HD all the same.
  if (*std::max_element(std::begin(trackBytes), std::end(trackBytes)) > kDoubleDensityTrack ||
      (lastCylinder == 76 && twoSided)) {
    return kMedia2HD;
  }
  const bool eighty = lastCylinder >= 50;
  if (twoSided) return eighty ? kMedia2DD : kMedia2D;
  return eighty ? kMedia1DD : kMedia1D;
}

}  // namespace

bool DiskModel::Add(const ModelRecord& record) {
  if (records_.size() >= static_cast<size_t>(kMaxRecords) || record.size < 0 ||
      record.size > kMaxSectorSize || record.track < 0 || record.track >= D88Header::kTrackCount) {
    return false;
  }
  records_.push_back(record);
  holds_[record.track] = true;
  return true;
}

void DiskModel::Distrust(int32_t track, uint8_t status) {
  for (auto record = records_.rbegin(); record != records_.rend() && record->track == track;
       ++record) {
    if (record->status == kStatusNormal || record->status == kStatusDeletedData) {
      record->status = status;
    }
  }
}

bool DiskModel::HoldsTrack(int32_t track) const {
  return track >= 0 && track < D88Header::kTrackCount && holds_[track];
}

uint8_t* DiskModel::Reserve(int64_t size, int64_t& at) {
  if (size < 0 || static_cast<int64_t>(memory_.size()) + size > kMaxMemory) return nullptr;
  at = static_cast<int64_t>(memory_.size());
  memory_.resize(memory_.size() + static_cast<size_t>(size));
  return memory_.data() + at;
}

int32_t DiskModel::TrackCount() const {
  return static_cast<int32_t>(std::count(std::begin(holds_), std::end(holds_), true));
}

void DiskModel::Finish(int64_t fileSize) {
  std::stable_sort(records_.begin(), records_.end(),
                   [](const ModelRecord& a, const ModelRecord& b) { return a.track < b.track; });
  starts_.resize(records_.size());
  counts_.resize(records_.size());
  std::memset(header_.bytes, 0, sizeof header_.bytes);
  int64_t at = D88Header::kSize;
  servedSize_ = -1;
  for (size_t i = 0; i < records_.size();) {
    // One track: its records, back to back.
    size_t end = i;
    while (end < records_.size() && records_[end].track == records_[i].track) ++end;
    WriteLe32(header_.bytes + D88Header::kTrackTableOffset + 4 * records_[i].track,
              static_cast<uint32_t>(at));
    for (size_t k = i; k < end; ++k) {
      const ModelRecord& record = records_[k];
      starts_[k] = at;
      counts_[k] = static_cast<uint16_t>(std::min<size_t>(end - i, 0xFFFF));
      // The file ends inside this record's data: the image is served up to
      // there, as a D88 file cut short there would be.
      if (servedSize_ < 0 && record.from == ModelRecord::From::kFile &&
          record.at + record.size > fileSize) {
        servedSize_ = at + SectorHeader::kSize + std::max<int64_t>(fileSize - record.at, 0);
      }
      at += SectorHeader::kSize + record.size;
    }
    i = end;
  }
  imageSize_ = at;
  if (servedSize_ < 0) servedSize_ = imageSize_;
  std::copy_n(name_, sizeof name_, header_.bytes);
  header_.bytes[D88Header::kWriteProtectOffset] = writeProtect_;
  header_.bytes[D88Header::kMediaTypeOffset] = records_.empty() ? kMedia2D : MediaFor(records_);
  WriteLe32(header_.bytes + D88Header::kDiskSizeOffset, static_cast<uint32_t>(imageSize_));
}

void DiskModel::WriteRecordHeader(size_t index, uint8_t* header) const {
  const ModelRecord& record = records_[index];
  const SectorHeader made =
      SectorHeader::Of(record.id, counts_[index], record.density, record.deletedMark, record.status,
                       static_cast<uint32_t>(record.size));
  std::memcpy(header, made.bytes, SectorHeader::kSize);
}

int64_t DiskModel::DataInFile(int64_t offset) const {
  const auto found = std::lower_bound(starts_.begin(), starts_.end(), offset);
  if (found == starts_.end() || *found != offset) return -1;
  const ModelRecord& record = records_[static_cast<size_t>(found - starts_.begin())];
  return record.from == ModelRecord::From::kFile ? record.at : -1;
}

ReadResult DiskModel::ReadAt(int64_t offset, uint8_t* dest, int64_t size) {
  if (offset < 0) return {0, true};
  ReadResult result;
  while (result.count < size && offset < servedSize_) {
    const int64_t want = std::min(size - result.count, servedSize_ - offset);
    uint8_t* to = dest + result.count;
    int64_t got = 0;
    if (offset < D88Header::kSize) {
      got = std::min<int64_t>(want, D88Header::kSize - offset);
      std::memcpy(to, header_.bytes + offset, static_cast<size_t>(got));
    } else {
      // The record that holds the offset: the last that starts at or before it.
      const auto k = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                                         starts_.begin() - 1);
      const ModelRecord& record = records_[k];
      const int64_t inRecord = offset - starts_[k];
      if (inRecord < SectorHeader::kSize) {
        uint8_t header[SectorHeader::kSize];
        WriteRecordHeader(k, header);
        got = std::min<int64_t>(want, SectorHeader::kSize - inRecord);
        std::memcpy(to, header + inRecord, static_cast<size_t>(got));
      } else {
        const int64_t inData = inRecord - SectorHeader::kSize;
        got = std::min<int64_t>(want, record.size - inData);
        switch (record.from) {
          case ModelRecord::From::kFill:
            std::memset(to, record.fill, static_cast<size_t>(got));
            break;
          case ModelRecord::From::kMemory:
            std::memcpy(to, memory_.data() + record.at + inData, static_cast<size_t>(got));
            break;
          case ModelRecord::From::kFile: {
            const ReadResult read = file_.ReadAt(record.at + inData, to, got);
            result.count += read.count;
            if (read.failed || read.count < got) {
              result.failed = read.failed;
              return result;
            }
            offset += got;
            continue;
          }
        }
      }
    }
    result.count += got;
    offset += got;
  }
  return result;
}

}  // namespace d88
