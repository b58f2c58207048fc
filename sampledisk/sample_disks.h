// The images of the bundled sample disks, shared by their generator and the
// tests. Each is a two-sided disk of 80 cylinders with sectors 1 to 5 of
// 1,024 bytes on every track, filled with SectorText for its image number.
#pragma once

#include <vector>

#include "sampledisk/d88_writer.h"

namespace d88 {

// Four images, as orvencut expects: it reads the second and the fourth. In
// the first, which it does not read, sector C0 H0 R3 is marked as dumped
// with a data CRC error, for d88info to show.
inline std::vector<DiskImage> OrvencutSampleImages() {
  DiskImage system = StandardImage(0, "SYSTEM");
  system.tracks[0][2].status = kStatusDataCrcError;
  return {system, StandardImage(1, "DRIVER"), StandardImage(2, "PROGRAM"),
          StandardImage(3, "DATA")};
}

// The scenario disk that telpcut reads: one image.
inline std::vector<DiskImage> TelpcutSampleImages() { return {StandardImage(0, "SCENARIO")}; }

}  // namespace d88
