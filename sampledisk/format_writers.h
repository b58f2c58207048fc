// Writes a disk image in the other formats that the reader reads: the
// tests turn a D88 image into each and read it back, and the fuzzer's seeds
// are made here. Each writes what its format can hold of the image:
//
//   raw, FDI, DIM  the sectors' data alone, tracks in order, each track's
//                  sectors by R (the IDs are implied on reading)
//   NFD r0, r1     every record: ID, FM or MFM, deleted mark, status (as
//                  the controller's ST1 and ST2)
//   Virtual98 FDD  IDs and data; a sector of one byte value as its fill byte
//   IMD            IDs, FM or MFM, deleted mark, data errors; a sector of
//                  one byte value compressed
//   TeleDisk       IDs, FM or MFM, deleted mark, data errors, its data as
//                  TeleDisk encodes it; compressed with LZHUF or not
#pragma once

#include <cstdint>
#include <vector>

#include "sampledisk/d88_writer.h"

namespace d88 {

using Bytes = std::vector<uint8_t>;

Bytes WriteRaw(const DiskImage& image);
// `type`: the drive type (0x90 2HD, 0x30 1.44 MB, 0x10 2DD).
Bytes WriteFdi(const DiskImage& image, uint32_t type = 0x90);
// `type`: the media type (0: 2HD of 8 × 1,024 sectors).
Bytes WriteDim(const DiskImage& image, uint8_t type = 0);
Bytes WriteNfd0(const DiskImage& image);
Bytes WriteNfd1(const DiskImage& image);
Bytes WriteVfd(const DiskImage& image);
Bytes WriteImd(const DiskImage& image);
Bytes WriteTeleDisk(const DiskImage& image, bool compressed);

// LZHUF, as TeleDisk compresses (the coder of diskimage/formats/lzhuf.h).
Bytes LzhufEncode(const Bytes& data);

}  // namespace d88
