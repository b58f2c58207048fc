// IMD: a line "IMD 1.18: date time", a comment ended by 0x1A, then each
// track as it was read:
//
//   mode       0-2 FM (500, 300, 250 kbps), 3-5 MFM
//   cylinder
//   head       bit 7: a cylinder map follows; bit 6: a head map follows
//   sectors    how many
//   size code  0-6, or 0xFF: a table of sizes follows (16 bits each)
//   the sector numbering map (one R a sector), the cylinder and head maps
//   where they are there, the size table
//   then, for each sector, its data record, by its first byte:
//     0  no data could be read
//     1  the data (the sector's size)       2  one byte, the whole sector of it
//     3, 4  the same, of a deleted data mark
//     5, 6  the same, read with a data error
//     7, 8  the same, deleted and read with a data error
// The file ends after the last track.
#include <string>

#include "diskimage/formats/readers.h"

namespace d88::formats {

bool ReadImd(ByteSource& file, DiskModel& model, FormatDamage& damage, FormatNotes& notes) {
  Cursor cursor(file, 0);
  // The header line and the comment, up to 0x1A.
  for (uint8_t byte = 0; byte != 0x1A;) {
    if (!cursor.Byte(byte)) {
      damage = {Damage::kCommentNeverEnds};
      return false;
    }
  }
  for (int32_t tracks = 0; !cursor.AtEnd(); ++tracks) {
    uint8_t head[5];
    if (!cursor.Read(head, sizeof head)) {
      notes.cutShortAfter = tracks;
      break;
    }
    const uint8_t mode = head[0];
    const uint8_t cylinder = head[1];
    const uint8_t side = head[2] & 0x0F;
    const uint32_t sectors = head[3];
    const uint8_t sizeCode = head[4];
    if (mode > 5 || side > 1 || (head[2] & 0x30) != 0 || (sizeCode > 6 && sizeCode != 0xFF)) {
      damage = {Damage::kTrackHeader, {mode, head[2], sizeCode, tracks}};
      return false;
    }
    uint8_t numbers[255];
    uint8_t cylinders[255];
    uint8_t heads[255];
    uint8_t sizes[255 * 2];
    bool whole = cursor.Read(numbers, sectors);
    if (whole && (head[2] & 0x80)) whole = cursor.Read(cylinders, sectors);
    if (whole && (head[2] & 0x40)) whole = cursor.Read(heads, sectors);
    if (whole && sizeCode == 0xFF) whole = cursor.Read(sizes, 2 * int64_t{sectors});
    if (!whole) {
      notes.cutShortAfter = tracks;
      break;
    }
    const int32_t track = cylinder * 2 + side;
    const bool keep = track < D88Header::kTrackCount && !model.HoldsTrack(track);
    if (!keep) model.LeaveOut();
    for (uint32_t s = 0; s < sectors; ++s) {
      uint8_t type = 0;
      if (!cursor.Byte(type)) {
        notes.cutShortIn = track;
        model.Finish(file.Size());
        return true;
      }
      if (type > 8) {
        damage = {Damage::kRecordKind, {type, tracks}};
        return false;
      }
      const uint32_t size = sizeCode == 0xFF ? ReadLe16(sizes + 2 * s) : 128u << sizeCode;
      const int32_t n = SizeCode(size);
      if (n < 0) {
        damage = {Damage::kSectorSize, {size, tracks}};
        return false;
      }
      ModelRecord record;
      record.track = track;
      record.id = {(head[2] & 0x80) ? cylinders[s] : cylinder, (head[2] & 0x40) ? heads[s] : side,
                   numbers[s], static_cast<uint8_t>(n)};
      record.density = mode < 3 ? kDensitySingle : kDensityDouble;
      const bool deleted = type == 3 || type == 4 || type == 7 || type == 8;
      const bool error = type >= 5;
      record.deletedMark = deleted ? kDeletedMark : 0;
      record.status = error ? kStatusDataCrcError : deleted ? kStatusDeletedData : kStatusNormal;
      if (type == 0) {
        record.status = kStatusNoDataMark;
        record.size = 0;
      } else if (type % 2 == 0) {
        record.from = ModelRecord::From::kFill;
        record.size = static_cast<int32_t>(size);
        if (!cursor.Byte(record.fill)) {
          notes.cutShortIn = track;
          model.Finish(file.Size());
          return true;
        }
      } else {
        record.size = static_cast<int32_t>(size);
        record.at = cursor.Position();
        // Past the end of the file, the model cuts the image short there.
        cursor.Skip(size);
      }
      if (keep && !model.Add(record)) return false;
    }
  }
  model.Finish(file.Size());
  return true;
}

}  // namespace d88::formats
