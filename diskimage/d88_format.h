// The D88 disk-image layout, in one place.
//
// A D88 file holds one or more disk images back to back; the first starts at
// offset 0. Every image starts with a 688-byte image header:
//
//   0x00  16 bytes   disk name, a byte string that a NUL may end early
//   0x10  10 bytes   (not interpreted)
//   0x1A   1 byte    write protect: 0x10 when the disk is write-protected
//   0x1B   1 byte    media type
//   0x1C  u32 LE     disk size: the whole image in bytes, header included,
//                    so the next image starts that many bytes further on
//   0x20  164 x u32 LE  track table: for track index t (C * 2 + H on a
//                    two-sided disk) the offset of the track's first sector
//                    record from the image's first byte; 0 = no such track
//
// A track is a run of sector records. Each record is a 16-byte sector header
// followed by the sector's data; the next record follows that data:
//
//   0   C  cylinder        the four bytes C H R N are the sector ID;
//   1   H  head            a sector of size code N holds 128 << N bytes
//   2   R  record number
//   3   N  size code
//   4   u16 LE  number of sector records in this track
//   6   density: 0x00 double (MFM), 0x40 single (FM); some writers put 0x01
//       for high density
//   7   deleted mark: 0x10 when the sector carries a deleted-data mark
//   8   status, as the controller that dumped the disk reported it (below)
//   9   5 bytes (reserved)
//   14  u16 LE  data size: the number of data bytes after this header
//
// A record is always 16 + data size bytes long; N does not enter into it,
// and a data size may differ from 128 << N. Sectors are found and read by
// the ID, the counts and the data size alone; the density, deleted mark and
// status only tell how the sector looked when it was dumped.
// Every multi-byte field is unsigned little-endian.
#pragma once

#include <cstdint>

namespace d88 {

inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void WriteLe16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

inline void WriteLe32(uint8_t* p, uint32_t value) {
  WriteLe16(p, value);
  WriteLe16(p + 2, value >> 16);
}

// The four ID bytes of a sector. Stored as data they take 4 bytes: C, H, R, N.
struct SectorId {
  uint8_t c = 0;
  uint8_t h = 0;
  uint8_t r = 0;
  uint8_t n = 0;

  static constexpr int32_t kSize = 4;
  friend bool operator==(const SectorId&, const SectorId&) = default;
};

struct D88Header {
  static constexpr int32_t kSize = 0x2B0;
  static constexpr int32_t kNameOffset = 0x00;
  static constexpr int32_t kNameLength = 16;
  static constexpr int32_t kWriteProtectOffset = 0x1A;
  static constexpr int32_t kMediaTypeOffset = 0x1B;
  static constexpr int32_t kDiskSizeOffset = 0x1C;
  static constexpr int32_t kTrackTableOffset = 0x20;
  static constexpr int32_t kTrackCount = 164;

  uint8_t bytes[kSize];

  const uint8_t* Name() const { return bytes + kNameOffset; }
  uint8_t WriteProtect() const { return bytes[kWriteProtectOffset]; }
  uint8_t MediaType() const { return bytes[kMediaTypeOffset]; }
  uint32_t DiskSize() const { return ReadLe32(bytes + kDiskSizeOffset); }
  uint32_t TrackOffset(int32_t track) const {
    return ReadLe32(bytes + kTrackTableOffset + 4 * track);
  }
};
static_assert(D88Header::kTrackTableOffset + 4 * D88Header::kTrackCount == D88Header::kSize,
              "the track table ends exactly at the end of the image header");

struct SectorHeader {
  static constexpr int32_t kSize = 16;
  static constexpr int32_t kIdOffset = 0;
  static constexpr int32_t kSectorCountOffset = 4;
  static constexpr int32_t kDensityOffset = 6;
  static constexpr int32_t kDeletedMarkOffset = 7;
  static constexpr int32_t kStatusOffset = 8;
  static constexpr int32_t kDataSizeOffset = 14;

  uint8_t bytes[kSize];

  SectorId Id() const {
    return SectorId{bytes[kIdOffset], bytes[kIdOffset + 1], bytes[kIdOffset + 2],
                    bytes[kIdOffset + 3]};
  }
  uint16_t SectorCount() const { return ReadLe16(bytes + kSectorCountOffset); }
  uint8_t Density() const { return bytes[kDensityOffset]; }
  uint8_t DeletedMark() const { return bytes[kDeletedMarkOffset]; }
  uint8_t Status() const { return bytes[kStatusOffset]; }
  uint16_t DataSize() const { return ReadLe16(bytes + kDataSizeOffset); }
  // The whole record, header and data: where the next record of the track starts.
  int32_t RecordLength() const { return kSize + DataSize(); }
  // All 16 bytes zero: no sector at all, but the unformatted space that some
  // dumps store as records (their count of 0 never ends a walk).
  bool IsEmpty() const {
    for (uint8_t byte : bytes) {
      if (byte != 0) return false;
    }
    return true;
  }

  // The header of a record as a writer stores it: its ID, the count of
  // records on its track, its density, deleted mark and status bytes, and
  // its data size; the reserved bytes zero.
  static SectorHeader Of(SectorId id, uint32_t sectorCount, uint8_t density, uint8_t deletedMark,
                         uint8_t status, uint32_t dataSize) {
    SectorHeader header{};
    header.bytes[kIdOffset] = id.c;
    header.bytes[kIdOffset + 1] = id.h;
    header.bytes[kIdOffset + 2] = id.r;
    header.bytes[kIdOffset + 3] = id.n;
    WriteLe16(header.bytes + kSectorCountOffset, sectorCount);
    header.bytes[kDensityOffset] = density;
    header.bytes[kDeletedMarkOffset] = deletedMark;
    header.bytes[kStatusOffset] = status;
    WriteLe16(header.bytes + kDataSizeOffset, dataSize);
    return header;
  }
};

// Media-type byte values that images commonly carry.
inline constexpr uint8_t kMedia2D = 0x00;
inline constexpr uint8_t kMedia2DD = 0x10;
inline constexpr uint8_t kMedia2HD = 0x20;
inline constexpr uint8_t kMedia1D = 0x30;
inline constexpr uint8_t kMedia1DD = 0x40;

// True for the five media bytes a D88 writer writes.
constexpr bool IsKnownMedia(int32_t media) {
  return media == kMedia2D || media == kMedia2DD || media == kMedia2HD || media == kMedia1D ||
         media == kMedia1DD;
}

// The write-protect byte of a protected disk.
inline constexpr uint8_t kWriteProtected = 0x10;

// Sector header byte 6, the recording density.
inline constexpr uint8_t kDensityDouble = 0x00;
inline constexpr uint8_t kDensityHigh = 0x01;
inline constexpr uint8_t kDensitySingle = 0x40;

// Sector header byte 7 of a sector with a deleted-data address mark.
inline constexpr uint8_t kDeletedMark = 0x10;

// Sector header byte 8: what the controller reported when the disk was dumped.
inline constexpr uint8_t kStatusNormal = 0x00;
inline constexpr uint8_t kStatusDeletedData = 0x10;
inline constexpr uint8_t kStatusIdCrcError = 0xA0;
inline constexpr uint8_t kStatusDataCrcError = 0xB0;
inline constexpr uint8_t kStatusNoAddressMark = 0xE0;
inline constexpr uint8_t kStatusNoDataMark = 0xF0;

// A double-density track holds some 6,250 bytes in all, gaps and IDs
// included: a track of more data bytes than this is high density.
inline constexpr int64_t kDoubleDensityTrack = 6000;

// True for a status that says the controller could not read the sector
// cleanly: its data may not be what the disk held. Deleted data is read
// cleanly; it only carries another mark.
constexpr bool IsDumpError(uint8_t status) {
  return status != kStatusNormal && status != kStatusDeletedData;
}

// The most data a sector holds: a controller reads at most size code 7.
inline constexpr int32_t kLargestSector = 16384;

// The bytes a sector of size code n holds, 128 << n, for the size codes
// whose size is a positive int32_t (0 to 23); -1 for any other.
constexpr int32_t SectorSizeOf(int32_t n) { return n >= 0 && n <= 23 ? 128 << n : -1; }

}  // namespace d88
