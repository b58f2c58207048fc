// Disks for the tests of the other formats, each of records that the
// formats it is written in can hold.
#pragma once

#include <algorithm>

#include "sampledisk/d88_writer.h"

namespace d88::test {

// 77 cylinders of 8 sectors of 1,024 bytes: what raw, FDI and DIM images
// hold, their IDs implied.
inline DiskImage Plain2HD() { return StandardImage(0, "", 77, 8, 3); }

// A 2D disk whose records are not all plain: a data CRC error, deleted
// data, an FM track, a sector whose ID names another cylinder, one of a
// single byte value, one of runs, and one whose data could not be read.
inline DiskImage Marked(bool statuses = true, bool noData = true) {
  DiskImage image = StandardImage(0, "", 40, 16, 1);
  image.mediaType = kMedia2D;
  if (statuses) {
    image.tracks[3][1].status = kStatusDataCrcError;
    image.tracks[5][0].deletedMark = kDeletedMark;
    image.tracks[5][0].status = kStatusDeletedData;
    for (SectorRecord& record : image.tracks[7]) {
      record.density = kDensitySingle;
      record.id.n = 0;
      record.data.resize(128);
    }
  }
  image.tracks[9][2].id.c = 99;
  image.tracks[11][3].data.assign(256, 0xE5);
  std::vector<uint8_t>& runs = image.tracks[13][0].data;
  std::fill(runs.begin() + 16, runs.begin() + 200, 0x20);
  if (noData) {
    image.tracks[15][4].status = 0xF0;
    image.tracks[15][4].data.clear();
  }
  return image;
}

// A record's data lost to a format's reader: the status it has no place
// for, and no data where it could not be read.
inline DiskImage IdsAndData() { return Marked(false, false); }

}  // namespace d88::test
