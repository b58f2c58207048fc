// Writes D88 files: the bundled sample disks, the test fixtures and the fuzz
// seeds are all made here, on the layout of diskimage/d88_format.h.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "diskimage/d88_format.h"

namespace d88 {

struct SectorRecord {
  SectorId id;
  std::vector<uint8_t> data;
  // How the sector looked when it was dumped.
  uint8_t density = kDensityDouble;
  uint8_t deletedMark = 0;
  uint8_t status = kStatusNormal;
};

struct DiskImage {
  std::string name;  // at most 16 bytes are stored
  uint8_t mediaType = kMedia2DD;
  // Records of each present track, by track index, in stored order.
  std::map<int32_t, std::vector<SectorRecord>> tracks;
  // The disk size to record; 0 records the encoded length. A larger size
  // leaves room after the image that the caller fills (or leaves a hole).
  uint32_t diskSize = 0;
  uint8_t writeProtect = 0;
};

// One image: header, track table, then the tracks in index order. Each record
// carries its track's record count and its own data size.
std::vector<uint8_t> EncodeImage(const DiskImage& image);

// Images back to back, as a D88 file holds them.
std::vector<uint8_t> EncodeFile(const std::vector<DiskImage>& images);

// Bytes that say which sector they are: 32-byte text lines such as
// "image 3 C16 H0 R4 N3     line 05" ended by a line feed.
std::vector<uint8_t> SectorText(int32_t imageNumber, SectorId id, int32_t size);

// A two-sided disk of `cylinders` cylinders, sectors 1..sectorsPerTrack of
// size code n on every track, each filled with SectorText.
DiskImage StandardImage(int32_t imageNumber, const std::string& name, int32_t cylinders = 80,
                        int32_t sectorsPerTrack = 5, uint8_t n = 3);

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace d88
