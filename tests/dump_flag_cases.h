// The orvencut sample disk with one sector record or the header of its
// fourth image changed the way a dump of a worn or protected disk changes
// it, and what each program must say of it. The sector is C17 H1 R1 of the
// fourth image: MDAT7, MDAT8 and MDAT9 write bytes of it; MDAT6 reads it but
// writes none of its bytes.
#pragma once

#include <functional>
#include <string>

#include "sampledisk/sample_disks.h"

namespace d88::test {

struct DumpFlagCase {
  const char* what;
  std::function<void(SectorRecord&)> sector = nullptr;
  std::function<void(DiskImage&)> image = nullptr;
  // orvencut: how each file that writes bytes of the sector goes on after
  // "sector C17 H1 R1 was dumped with "; empty when it says nothing.
  std::string dumpedWith = {};
  // d88info: the line under track 35 for the sector, empty for none, and
  // the write-protect flag as the image's third line shows it.
  std::string mark = {};
  std::string protect = "not write-protected";
  // d88info: what its format line adds, where track 35 no longer has the
  // layout of the others.
  std::string formatTail = {};
};

inline constexpr int kFlagImage = 3;
inline constexpr int kFlagTrack = 35;    // C17 H1
inline constexpr int kFlagPosition = 0;  // R1

inline std::function<void(SectorRecord&)> Status(uint8_t status) {
  return [status](SectorRecord& record) { record.status = status; };
}

inline const DumpFlagCase kDumpFlagCases[] = {
    {.what = "status deleted data",
     .sector = Status(kStatusDeletedData),
     .mark = "deleted data (status 0x10)"},
    {.what = "status ID CRC error",
     .sector = Status(kStatusIdCrcError),
     .dumpedWith = "an ID CRC error",
     .mark = "ID CRC error (status 0xA0)"},
    {.what = "status data CRC error",
     .sector = Status(kStatusDataCrcError),
     .dumpedWith = "a data CRC error",
     .mark = "data CRC error (status 0xB0)"},
    {.what = "status no address mark",
     .sector = Status(kStatusNoAddressMark),
     .dumpedWith = "no address mark",
     .mark = "no address mark (status 0xE0)"},
    {.what = "status no data mark",
     .sector = Status(kStatusNoDataMark),
     .dumpedWith = "no data mark",
     .mark = "no data mark (status 0xF0)"},
    {.what = "an unknown status",
     .sector = Status(0x55),
     .dumpedWith = "status 0x55",
     .mark = "unknown status 0x55"},
    {.what = "a deleted mark",
     .sector = [](SectorRecord& record) { record.deletedMark = kDeletedMark; },
     .mark = "deleted mark"},
    {.what = "deleted data with a deleted mark",
     .sector =
         [](SectorRecord& record) {
           record.status = kStatusDeletedData;
           record.deletedMark = kDeletedMark;
         },
     .mark = "deleted data (status 0x10), deleted mark"},
    {.what = "single density",
     .sector = [](SectorRecord& record) { record.density = kDensitySingle; },
     .mark = "single density",
     .formatTail = "; 1 track differs"},
    {.what = "high density", .sector = [](SectorRecord& record) { record.density = kDensityHigh; }},
    {.what = "a data size of 512",  // the cuts read it as a short sector
     .sector = [](SectorRecord& record) { record.data.resize(512); },
     .mark = "data size 512, not 1024",
     .formatTail = "; 1 track differs"},
    {.what = "a data size of 2048",  // the cuts read its first 1,024 bytes
     .sector = [](SectorRecord& record) { record.data = SectorText(kFlagImage, record.id, 2048); },
     .mark = "data size 2048, not 1024",
     .formatTail = "; 1 track differs"},
    {.what = "a write-protected disk",
     .image = [](DiskImage& image) { image.writeProtect = kWriteProtected; },
     .protect = "write-protected"},
};

// The orvencut sample images with `c`'s change made.
inline std::vector<DiskImage> FlaggedImages(const DumpFlagCase& c) {
  std::vector<DiskImage> images = OrvencutSampleImages();
  DiskImage& image = images[kFlagImage];
  if (c.sector) c.sector(image.tracks[kFlagTrack][kFlagPosition]);
  if (c.image) c.image(image);
  return images;
}

}  // namespace d88::test
