// The PC-98 FDI header, in one place; the HDI hard-disk header shares its
// layout. Every field is a u32 LE:
//
//   0x00  zero
//   0x04  the drive type (0x10 2DD, 0x30 1.44 MB, 0x90 2HD)
//   0x08  the header's size; the sectors follow it
//   0x0C  the sectors' size in all: the product of the four below
//   0x10  bytes a sector
//   0x14  sectors a track
//   0x18  heads
//   0x1C  cylinders
//
// then the sectors as a raw image holds them: cylinder 0 head 0, cylinder
// 0 head 1, and so on, sectors numbered from 1.
#pragma once

#include <cstdint>

namespace d88 {

struct FdiHeader {
  static constexpr int64_t kSize = 32;  // the fields; a header may be larger
  static constexpr int32_t kZeroOffset = 0x00;
  static constexpr int32_t kDriveTypeOffset = 0x04;
  static constexpr int32_t kHeaderSizeOffset = 0x08;
  static constexpr int32_t kDataSizeOffset = 0x0C;
  static constexpr int32_t kSectorSizeOffset = 0x10;
  static constexpr int32_t kSectorsOffset = 0x14;
  static constexpr int32_t kHeadsOffset = 0x18;
  static constexpr int32_t kCylindersOffset = 0x1C;

  // The drive types of floppy disks.
  static constexpr uint32_t kType2dd = 0x10;
  static constexpr uint32_t kType144 = 0x30;
  static constexpr uint32_t kType2hd = 0x90;
};

}  // namespace d88
