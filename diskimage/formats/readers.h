// The readers of the formats, one for each, and what they share. Each reads
// the file into the model, checking every count and offset against the
// file's size before it trusts it; false, with `damage` set, where the file
// cannot be read as its format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diskimage/byte_source.h"
#include "diskimage/d88_format.h"
#include "diskimage/formats/disk_model.h"
#include "diskimage/formats/formats.h"
#include "diskimage/identify.h"

namespace d88::formats {

// Bytes read one after another from a source, through a buffer: for the
// formats stored as a stream of headers and data.
class Cursor {
 public:
  Cursor(ByteSource& source, int64_t at) : source_(source), at_(at) {}

  // Reads `size` bytes; false (the position then unknown) where fewer are
  // there.
  bool Read(uint8_t* dest, int64_t size);
  bool Byte(uint8_t& value) { return Read(&value, 1); }
  bool Skip(int64_t size);
  int64_t Position() const { return at_; }
  // True where no byte is left.
  bool AtEnd();

 private:
  bool Fill();

  ByteSource& source_;
  int64_t at_;
  uint8_t buffer_[4096];
  int64_t bufferStart_ = -1;
  int64_t bufferCount_ = 0;
};

// The size code of `size` bytes (128 << N), or -1 where it is no power of
// two from 128 to 16,384.
int32_t SizeCode(int64_t size);

// Sector images whose IDs the layout implies: C, H, R from 1, N from the
// size, every track alike, tracks stored one after another from `offset`.
bool ReadSectorImage(ByteSource& file, int64_t offset, int32_t cylinders, int32_t heads,
                     int32_t sectors, int32_t sectorSize, DiskModel& model);

bool ReadRaw(ByteSource& file, const Identity& identity, DiskModel& model, FormatDamage& damage);
bool ReadFdi(ByteSource& file, DiskModel& model, FormatDamage& damage);
bool ReadDim(ByteSource& file, DiskModel& model, FormatDamage& damage);
bool ReadNfd0(ByteSource& file, DiskModel& model, FormatDamage& damage);
bool ReadNfd1(ByteSource& file, DiskModel& model, FormatDamage& damage, FormatNotes& notes);
bool ReadVfd(ByteSource& file, DiskModel& model, FormatDamage& damage);
// IMD and TeleDisk are streams that may end early: `notes` then says where.
bool ReadImd(ByteSource& file, DiskModel& model, FormatDamage& damage, FormatNotes& notes);
bool ReadTeleDisk(ByteSource& file, bool compressed, DiskModel& model, FormatDamage& damage,
                  FormatNotes& notes);

}  // namespace d88::formats
