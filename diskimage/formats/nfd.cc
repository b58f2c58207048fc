// NFD, the PC-98 emulator format that keeps what the controller reported
// for each sector. Both revisions start alike:
//
//   0x000  16   "T98FDDIMAGE.R0" or "T98FDDIMAGE.R1", NUL-padded
//   0x010  256  a comment
//   0x110  4    the header's size; the sectors' data follow it
//   0x114  1    non-zero: write-protected
//   0x115  1    heads
//   0x120       r0: 163 tracks of 26 sector entries, 16 bytes each
//               r1: 164 offsets, one for each track's own header (0: none)
//
// A sector entry (r1 adds a retry count before the drive byte):
//   C H R N, 1 for MFM (0 for FM), 1 for a deleted data mark, the result
//   of the read, the controller's ST0, ST1 and ST2, (r1: retries,) the
//   drive; C 0xFF marks an entry of no sector.
// r0 stores the data of every sector in entry order; r1 each track's, in
// track order: its sectors' data, each followed by its retries' copies, then
// the data of its diagnostic reads (entries of 16 bytes after the sectors':
// the command, C H R N, the result, ST0 ST1 ST2, retries, a 32-bit length).
// An r1 track's header is 16 bytes (its sector count and diagnostic count,
// 16 bits each), then its entries; the headers lie one after another in
// track order. Since the data's place follows from the headers before it,
// a track whose table entry is 0 while its header lies in the room between
// those of the tracks around it is read from there: else every later
// track's data would be read from the wrong place.
#include <string>

#include "diskimage/formats/readers.h"

namespace d88::formats {
namespace {

constexpr int64_t kHeaderSizeOffset = 0x110;
constexpr int64_t kProtectOffset = 0x114;
constexpr int64_t kTablesOffset = 0x120;
constexpr int32_t kR0Tracks = 163;
constexpr int32_t kR0Sectors = 26;
constexpr int32_t kEntrySize = 16;

// The D88 status for what the controller reported: ST1 and ST2 as the
// µPD765 sets them.
uint8_t StatusOf(uint8_t st1, uint8_t st2, bool deleted) {
  if (st1 & 0x20) return st2 & 0x20 ? kStatusDataCrcError : kStatusIdCrcError;  // DE, DD
  if (st1 & 0x01) return kStatusNoAddressMark;                                  // MA
  if (st2 & 0x01) return kStatusNoDataMark;                                     // MD
  return deleted ? kStatusDeletedData : kStatusNormal;
}

// A record from an entry: its ID, recording and status (ST0, ST1 and ST2
// from entry[7]).
ModelRecord RecordOf(const uint8_t* entry, int32_t track) {
  ModelRecord record;
  record.track = track;
  record.id = {entry[0], entry[1], entry[2], entry[3]};
  record.density = entry[4] != 0 ? kDensityDouble : kDensitySingle;
  const bool deleted = entry[5] != 0;
  record.deletedMark = deleted ? kDeletedMark : 0;
  record.status = StatusOf(entry[8], entry[9], deleted);
  record.size = int32_t{128} << (entry[3] & 7);
  return record;
}

bool ReadCommon(ByteSource& file, DiskModel& model, FormatDamage& damage, uint32_t& headerSize) {
  uint8_t header[kTablesOffset];
  if (file.ReadAt(0, header, sizeof header).count != sizeof header) {
    damage = {Damage::kHeaderCutShort};
    return false;
  }
  headerSize = ReadLe32(header + kHeaderSizeOffset);
  if (headerSize < kTablesOffset || static_cast<int64_t>(headerSize) > file.Size()) {
    damage = {Damage::kHeaderSizePastEnd, {headerSize}};
    return false;
  }
  model.SetWriteProtected(header[kProtectOffset] != 0);
  return true;
}

bool SizeCodeFits(uint8_t n, FormatDamage& damage) {
  if (n <= 7) return true;
  damage = {Damage::kSizeCodeTooLarge, {n}};
  return false;
}

}  // namespace

bool ReadNfd0(ByteSource& file, DiskModel& model, FormatDamage& damage) {
  uint32_t headerSize = 0;
  if (!ReadCommon(file, model, damage, headerSize)) return false;
  if (headerSize < kTablesOffset + kR0Tracks * kR0Sectors * kEntrySize) {
    damage = {Damage::kHeaderTooSmall, {headerSize}};
    return false;
  }
  Cursor table(file, kTablesOffset);
  int64_t at = headerSize;
  for (int32_t track = 0; track < kR0Tracks; ++track) {
    for (int32_t s = 0; s < kR0Sectors; ++s) {
      uint8_t entry[kEntrySize];
      if (!table.Read(entry, sizeof entry)) {
        damage = {Damage::kSectorTableCutShort};
        return false;
      }
      if (entry[0] == 0xFF) continue;  // no sector
      if (!SizeCodeFits(entry[3], damage)) return false;
      ModelRecord record = RecordOf(entry, track);
      record.at = at;
      at += record.size;
      if (!model.Add(record)) return false;
    }
  }
  model.Finish(file.Size());
  return true;
}

bool ReadNfd1(ByteSource& file, DiskModel& model, FormatDamage& damage, FormatNotes& notes) {
  uint32_t headerSize = 0;
  if (!ReadCommon(file, model, damage, headerSize)) return false;
  uint8_t offsets[D88Header::kTrackCount * 4];
  if (file.ReadAt(kTablesOffset, offsets, sizeof offsets).count != sizeof offsets) {
    damage = {Damage::kTrackTableCutShort};
    return false;
  }
  int64_t at = headerSize;
  // Where the header after the last one read would lie; 0 before the first.
  int64_t headerEnd = 0;
  for (int32_t track = 0; track < D88Header::kTrackCount; ++track) {
    uint32_t offset = ReadLe32(offsets + 4 * track);
    if (offset == 0 && headerEnd > 0) {
      // The next header listed, or the data, where none is.
      int64_t next = headerSize;
      for (int32_t later = track + 1; later < D88Header::kTrackCount; ++later) {
        if (const uint32_t listed = ReadLe32(offsets + 4 * later); listed != 0) {
          next = listed;
          break;
        }
      }
      uint8_t head[4];
      if (headerEnd < next && file.ReadAt(headerEnd, head, sizeof head).count == sizeof head) {
        const int64_t length = 16 + 16 * (int64_t{ReadLe16(head)} + ReadLe16(head + 2));
        if (headerEnd + length <= next) {
          offset = static_cast<uint32_t>(headerEnd);
          if (notes.entryRestored < 0) notes.entryRestored = track;
        }
      }
    }
    if (offset == 0) continue;
    Cursor cursor(file, offset);
    uint8_t head[16];
    if (offset < kTablesOffset || !cursor.Read(head, sizeof head)) {
      damage = {Damage::kTrackPastEnd, {track}};
      return false;
    }
    const uint32_t sectors = ReadLe16(head);
    const uint32_t diagnostics = ReadLe16(head + 2);
    if (sectors > 255 || diagnostics > 255) {
      damage = {Damage::kTrackTooMany, {track, sectors, diagnostics}};
      return false;
    }
    for (uint32_t s = 0; s < sectors; ++s) {
      uint8_t entry[kEntrySize];
      if (!cursor.Read(entry, sizeof entry)) {
        damage = {Damage::kSectorEntriesCutShort, {track}};
        return false;
      }
      if (entry[0] == 0xFF) continue;  // no sector
      if (!SizeCodeFits(entry[3], damage)) return false;
      ModelRecord record = RecordOf(entry, track);
      record.at = at;
      // The first read is the sector's data; the retries' copies follow it.
      at += int64_t{record.size} * (1 + entry[10]);
      notes.retriesLeftOut += entry[10];
      if (!model.Add(record)) return false;
    }
    for (uint32_t d = 0; d < diagnostics; ++d) {
      uint8_t entry[kEntrySize];
      if (!cursor.Read(entry, sizeof entry)) {
        damage = {Damage::kDiagnosticsCutShort, {track}};
        return false;
      }
      at += int64_t{ReadLe32(entry + 10)} * (1 + entry[9]);
      ++notes.diagnosticsLeftOut;
    }
    headerEnd = offset + 16 + 16 * (int64_t{sectors} + diagnostics);
  }
  model.Finish(file.Size());
  return true;
}

}  // namespace d88::formats
