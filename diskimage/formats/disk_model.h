// A disk of another format, read as the D88 image that holds the same
// records. A format's reader lists each record (its ID, density, deleted
// mark, status, and where its data lies: in the file, one byte repeated, or
// decoded into memory); the model then serves the bytes of the D88 image
// that a D88 writer would write for them, computed as they are read:
//
//   the 688-byte image header: no name, the write-protect byte, a media
//     byte from the geometry, the disk size, and the track table;
//   then each track of the table in track order (cylinder * 2 + head),
//     each record a 16-byte sector header and its data, in stored order.
//
// So the D88 reader, the listing and the cutters read every format alike,
// and a converter writes these bytes as they are. The model holds an entry
// per record, never the data of a sector it can read from the file; at most
// kMaxRecords of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "diskimage/byte_source.h"
#include "diskimage/d88_format.h"

namespace d88 {

struct ModelRecord {
  enum class From : uint8_t {
    kFile,    // `size` bytes at `at` of the file
    kFill,    // `size` bytes of `fill`
    kMemory,  // `size` bytes at `at` of the model's memory
  };
  int32_t track = 0;  // cylinder * 2 + head, as the D88 track table counts
  SectorId id;
  uint8_t density = kDensityDouble;
  uint8_t deletedMark = 0;
  uint8_t status = kStatusNormal;
  From from = From::kFile;
  uint8_t fill = 0;
  int32_t size = 0;
  int64_t at = 0;
};

class DiskModel final : public ByteSource {
 public:
  // The records of 164 tracks of 256 sectors, and decoded data, at most.
  static constexpr int32_t kMaxRecords = D88Header::kTrackCount * 256;
  static constexpr int64_t kMaxMemory = int64_t{6} << 20;
  // The largest data size a record of a D88 image holds (its field has 16
  // bits), and the largest a controller reads (size code 7).
  static constexpr int32_t kMaxSectorSize = kLargestSector;

  // Reads data of the records from `file`, which must outlive the model.
  explicit DiskModel(ByteSource& file) : file_(file) {}

  // --- Building, by a format's reader ------------------------------------------
  // Adds a record; false when the model holds kMaxRecords already, when its
  // data size is larger than kMaxSectorSize or negative, or its track lies
  // outside the D88 track table. Records are kept in track order, each
  // track's in the order added.
  bool Add(const ModelRecord& record);
  // Gives the records of `track` added so far that read as good (a normal
  // or a deleted-data status) the status `status`: a reader that finds its
  // stream garbled inside a track cannot vouch for what it read of it.
  void Distrust(int32_t track, uint8_t status);
  // True when a record of `track` has been added: a reader that meets a
  // track a second time leaves the second out.
  bool HoldsTrack(int32_t track) const;
  // `size` bytes of the model's own memory for decoded data, at offset
  // `at`; null when the model would hold more than kMaxMemory.
  uint8_t* Reserve(int64_t size, int64_t& at);
  // What the D88 header holds beyond the records.
  void SetWriteProtected(bool protect) { writeProtect_ = protect ? kWriteProtected : 0; }
  // The disk's name, as a D88 header's 17 bytes hold it (none: all zero).
  void SetName(const uint8_t* name) { std::copy_n(name, sizeof name_, name_); }
  // Counts a track that cannot be held (past the 164 of the D88 table, or a
  // second track of the same cylinder and head).
  void LeaveOut() { ++leftOut_; }
  // Ends the building: lays out the image. A record whose data runs past
  // the end of the file (`fileSize` bytes) cuts the image short there, as a
  // D88 file cut short at that byte is.
  void Finish(int64_t fileSize);

  // --- What the model holds ----------------------------------------------------
  int32_t LeftOut() const { return leftOut_; }
  int32_t TrackCount() const;  // tracks that hold a record
  // The D88 image's size as its header says it, and the bytes served, fewer
  // where the file cuts it short.
  int64_t ImageSize() const { return imageSize_; }

  // Where the data of the record whose header lies at `offset` of the D88
  // image is in the file read: -1 where no record's header lies there, or
  // its data is no bytes of the file (one value repeated, or decoded).
  int64_t DataInFile(int64_t offset) const;

  ReadResult ReadAt(int64_t offset, uint8_t* dest, int64_t size) override;
  int64_t Size() const override { return servedSize_; }

 private:
  void WriteRecordHeader(size_t index, uint8_t* header) const;

  ByteSource& file_;
  std::vector<ModelRecord> records_;
  std::vector<int64_t> starts_;   // each record's first byte in the image
  std::vector<uint16_t> counts_;  // each record's track's record count
  std::vector<uint8_t> memory_;
  bool holds_[D88Header::kTrackCount] = {};
  D88Header header_;
  uint8_t writeProtect_ = 0;
  uint8_t name_[D88Header::kNameLength + 1] = {};
  int32_t leftOut_ = 0;
  int64_t imageSize_ = D88Header::kSize;
  int64_t servedSize_ = D88Header::kSize;
};

}  // namespace d88
