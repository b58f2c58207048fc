// Virtual98 FDD:
//
//   0x00  "VFD1.0", then a comment and the emulator's settings
//   0xDC  160 tracks of 26 sector entries, 12 bytes each:
//           C H R N, a fill byte, three bytes of no meaning here, and the
//           32-bit offset of the sector's data in the file
//         C 0xFF marks an entry of no sector. A fill byte other than 0xFF
//         stands for a sector of that byte only, its data not stored (its
//         offset 0xFFFFFFFF).
// The data lie wherever the offsets say, as a writer stores them in track
// order. A file cut short is read as far as it holds: from the first
// sector whose data the end of the file cuts (they begin at or before it),
// the image is cut short, as a D88 file cut short there is. Data that
// begin past the end, where no sector before was cut, lie outside the
// file: it is damaged, not cut short.
#include <string>

#include "diskimage/formats/readers.h"

namespace d88::formats {
namespace {

constexpr int64_t kTableOffset = 0xDC;
constexpr int32_t kTracks = 160;
constexpr int32_t kSectors = 26;
constexpr int32_t kEntrySize = 12;

}  // namespace

bool ReadVfd(ByteSource& file, DiskModel& model, FormatDamage& damage) {
  Cursor table(file, kTableOffset);
  bool cut = false;  // the end of the file has cut a sector's data
  for (int32_t track = 0; track < kTracks; ++track) {
    for (int32_t s = 0; s < kSectors; ++s) {
      uint8_t entry[kEntrySize];
      if (!table.Read(entry, sizeof entry)) {
        damage = {Damage::kSectorTableCutShort};
        return false;
      }
      if (entry[0] == 0xFF) continue;  // no sector
      if (entry[3] > 7) {
        damage = {Damage::kTrackSizeCodeTooLarge, {track, entry[3]}};
        return false;
      }
      ModelRecord record;
      record.track = track;
      record.id = {entry[0], entry[1], entry[2], entry[3]};
      record.size = int32_t{128} << entry[3];
      const uint32_t offset = ReadLe32(entry + 8);
      if (entry[4] != 0xFF) {
        record.from = ModelRecord::From::kFill;
        record.fill = entry[4];
      } else if (offset < kTableOffset + kTracks * kSectors * kEntrySize ||
                 (int64_t{offset} > file.Size() && !cut)) {
        damage = {Damage::kSectorOutside, {entry[0], entry[1], entry[2], track}};
        return false;
      } else {
        record.at = offset;
        cut = cut || int64_t{offset} + record.size > file.Size();
      }
      if (!model.Add(record)) return false;
    }
  }
  model.Finish(file.Size());
  return true;
}

}  // namespace d88::formats
