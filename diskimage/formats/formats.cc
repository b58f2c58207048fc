/*
 * Turns a disk file whose format has already been identified into a DiskModel, or into the damage
 * that kept it from being read. ReadFormat makes the model over the file, hands it to the format's
 * reader and settles the result from what the reader returns. Raw images, FDI and DIM are read
 * here: each works out a geometry and adds one record a sector, which notes where the data lies
 * but copies none of it. A reader adds its records first and calls Finish last, since that lays
 * out the image. Cursor is a buffered forward read over a source.
 */
#include "diskimage/formats/formats.h"

#include <algorithm>
#include <cstring>

#include "diskimage/formats/fdi_format.h"
#include "diskimage/formats/readers.h"

namespace d88 {
namespace formats {

// Refills from the current position. A failed read counts as zero bytes, so callers see it just as
// they see the end of the source.
bool Cursor::Fill() {
  bufferStart_ = at_;
  const ReadResult read = source_.ReadAt(at_, buffer_, sizeof buffer_);
  bufferCount_ = read.failed ? 0 : read.count;
  return bufferCount_ > 0;
}

// Copies across as many buffer fills as `size` needs. On false, `dest` may hold a part already and
// the position has moved past it.
bool Cursor::Read(uint8_t* dest, int64_t size) {
  while (size > 0) {
    if (bufferStart_ < 0 || at_ < bufferStart_ || at_ >= bufferStart_ + bufferCount_) {
      if (!Fill()) return false;
    }
    const int64_t from = at_ - bufferStart_;
    const int64_t count = std::min(size, bufferCount_ - from);
    std::memcpy(dest, buffer_ + from, static_cast<size_t>(count));
    dest += count;
    size -= count;
    at_ += count;
  }
  return true;
}

// Only moves the position: going past the end still returns true, and the next Read or AtEnd finds
// it out.
bool Cursor::Skip(int64_t size) {
  if (size < 0) return false;
  at_ += size;
  return true;
}

// May read from the source, since a position outside the buffer is settled only by trying to fill
// there.
bool Cursor::AtEnd() {
  if (bufferStart_ >= 0 && at_ >= bufferStart_ && at_ < bufferStart_ + bufferCount_) return false;
  return !Fill();
}

// The N of a sector ID, where the size is 128 << N: 1,024 gives 3, and 16,384 gives 7, the
// largest. Any other size gives -1, so this also serves as the check of a size read from a file.
int32_t SizeCode(int64_t size) {
  for (int32_t n = 0; n <= 7; ++n) {
    if (size == int64_t{128} << n) return n;
  }
  return -1;
}

// Data offsets follow from counting alone: with 2 heads and 8 sectors of 1,024, cylinder 1 head 0
// starts 16,384 bytes past `offset`. False comes without a damage, which ReadFormat then fills in.
bool ReadSectorImage(ByteSource& file, int64_t offset, int32_t cylinders, int32_t heads,
                     int32_t sectors, int32_t sectorSize, DiskModel& model) {
  const int32_t n = SizeCode(sectorSize);
  if (n < 0) return false;
  int64_t at = offset;
  for (int32_t c = 0; c < cylinders; ++c) {
    for (int32_t h = 0; h < heads; ++h) {
      // Tracks count two a cylinder even for one head, so a one-sided disk fills the even tracks
      // only.
      const int32_t track = c * 2 + h;
      if (track >= D88Header::kTrackCount) {
        model.LeaveOut();
        at += int64_t{sectors} * sectorSize;
        continue;
      }
      for (int32_t s = 0; s < sectors; ++s) {
        ModelRecord record;
        record.track = track;
        record.id = {static_cast<uint8_t>(c), static_cast<uint8_t>(h), static_cast<uint8_t>(s + 1),
                     static_cast<uint8_t>(n)};
        record.size = sectorSize;
        record.at = at;
        if (!model.Add(record)) return false;
        at += sectorSize;
      }
    }
  }
  // Records past the end of the file are no failure: Finish cuts the served image short at the
  // first of them.
  model.Finish(file.Size());
  return true;
}

// --- Raw sector images ----------------------------------------------------------------
//
// Sectors and nothing else, track after track: cylinder 0 head 0, cylinder
// 0 head 1, and so on. Only the size tells the layout (Identify's table).

bool ReadRaw(ByteSource& file, const Identity& identity, DiskModel& model, FormatDamage& damage) {
  if (identity.layoutCount == 0) {
    damage = {Damage::kSizeFitsNoLayout};
    return false;
  }
  const RawLayout& layout = *identity.layouts[0];
  return ReadSectorImage(file, 0, layout.cylinders, layout.heads, layout.sectors, layout.sectorSize,
                         model);
}

// --- FDI (PC-98) ------------------------------------------------------------------------
//
// A header (fdi_format.h), then the sectors as a raw image holds them.

bool ReadFdi(ByteSource& file, DiskModel& model, FormatDamage& damage) {
  uint8_t header[FdiHeader::kSize];
  if (file.ReadAt(0, header, sizeof header).count != sizeof header) {
    damage = {Damage::kHeaderCutShort};
    return false;
  }
  const uint32_t headerSize = ReadLe32(header + FdiHeader::kHeaderSizeOffset);
  const uint32_t sectorSize = ReadLe32(header + FdiHeader::kSectorSizeOffset);
  const uint32_t sectors = ReadLe32(header + FdiHeader::kSectorsOffset);
  const uint32_t heads = ReadLe32(header + FdiHeader::kHeadsOffset);
  const uint32_t cylinders = ReadLe32(header + FdiHeader::kCylindersOffset);
  // Checked while still unsigned, before the casts below. The limit of 255 keeps cylinder and
  // sector numbers within the one byte each has in an ID.
  if (SizeCode(sectorSize) < 0 || sectors == 0 || sectors > 255 || heads == 0 || heads > 2 ||
      cylinders == 0 || cylinders > 255) {
    damage = {Damage::kGeometry, {cylinders, heads, sectors, sectorSize}};
    return false;
  }
  // The header's size is where the sectors start, so it must cover the fields read above and lie
  // within the file.
  if (headerSize < sizeof header || static_cast<int64_t>(headerSize) > file.Size()) {
    damage = {Damage::kHeaderSizePastEnd, {headerSize}};
    return false;
  }
  return ReadSectorImage(file, headerSize, static_cast<int32_t>(cylinders),
                         static_cast<int32_t>(heads), static_cast<int32_t>(sectors),
                         static_cast<int32_t>(sectorSize), model);
}

// --- DIM ----------------------------------------------------------------------------------
//
//   0x00  1    the media type: 0 2HD (8 × 1,024), 1 2HS (9 × 1,024), 2 2HC
//              (15 × 512), 3 2HDE (9 × 1,024), 9 2HQ (18 × 512), 17 (26 × 256)
//   0x01  170  a flag for each track (cylinder * 2 + head): 1 where it is stored
//   0xAB  15   "DIFC HEADER  "
//   0x100      the tracks stored, in track order, their sectors as a raw
//              image holds them
// The IDs are implied: C, H, R from 1 (a 2HS track numbers its sectors from
// 10, but for the first sector of cylinder 0), N from the size.

bool ReadDim(ByteSource& file, DiskModel& model, FormatDamage& damage) {
  uint8_t header[256];
  if (file.ReadAt(0, header, sizeof header).count != sizeof header) {
    damage = {Damage::kHeaderCutShort};
    return false;
  }
  int32_t sectors = 0;
  int32_t sectorSize = 0;
  switch (header[0]) {
    case 0:
      sectors = 8, sectorSize = 1024;
      break;
    case 1:
    case 3:
      sectors = 9, sectorSize = 1024;
      break;
    case 2:
      sectors = 15, sectorSize = 512;
      break;
    case 9:
      sectors = 18, sectorSize = 512;
      break;
    case 17:
      sectors = 26, sectorSize = 256;
      break;
    default:
      damage = {Damage::kDimMediaType, {header[0]}};
      return false;
  }
  const int32_t n = SizeCode(sectorSize);
  // Moves on only for stored tracks. With 8 sectors of 1,024 and only tracks 0 and 2 flagged,
  // track 2's data starts at 256 + 8,192 = 8,448.
  int64_t at = 256;
  for (int32_t track = 0; track < 170; ++track) {
    if (header[1 + track] == 0) continue;
    if (track >= D88Header::kTrackCount) {
      model.LeaveOut();
      continue;
    }
    const int32_t c = track / 2;
    const int32_t h = track % 2;
    for (int32_t s = 0; s < sectors; ++s) {
      ModelRecord record;
      record.track = track;
      // For media type 1, cylinder 0 gets 1, 11, 12 to 18 on either head, and later cylinders 10
      // to 18. Type 3 has the same geometry but numbers from 1 to 9.
      const int32_t r = header[0] == 1 && !(c == 0 && s == 0) ? 10 + s : s + 1;
      record.id = {static_cast<uint8_t>(c), static_cast<uint8_t>(h), static_cast<uint8_t>(r),
                   static_cast<uint8_t>(n)};
      record.size = sectorSize;
      record.at = at;
      if (!model.Add(record)) return false;
      at += sectorSize;
    }
  }
  model.Finish(file.Size());
  return true;
}

}  // namespace formats

FormatRead ReadFormat(ByteSource& file, const Identity& identity) {
  using namespace formats;
  FormatRead read;
  read.what = identity.format;
  read.fileSize = file.Size();
  // Returns with neither model nor damage, so a null model alone does not mean a damaged file.
  if (!IsReadFormat(identity.format)) return read;
  // The model keeps a reference to `file` and reads sector data from it later, so `file` must
  // outlive every copy of the result.
  read.model = std::make_shared<DiskModel>(file);
  DiskModel& model = *read.model;
  bool ok = false;
  switch (identity.format) {
    default:  // no format read here
      break;
    case What::kRawImage:
      ok = ReadRaw(file, identity, model, read.damage);
      read.notes.idsImplied = true;
      read.layout = *identity.layouts[0];
      if (identity.layoutCount > 1) {
        std::copy_n(identity.layouts, identity.layoutCount, read.fitting);
        read.fittingCount = identity.layoutCount;
      }
      break;
    case What::kFdi:
      ok = ReadFdi(file, model, read.damage);
      read.notes.idsImplied = true;
      break;
    case What::kDim:
      ok = ReadDim(file, model, read.damage);
      read.notes.idsImplied = true;
      break;
    case What::kNfd0:
      ok = ReadNfd0(file, model, read.damage);
      break;
    case What::kNfd1:
      ok = ReadNfd1(file, model, read.damage, read.notes);
      break;
    case What::kVfd:
      ok = ReadVfd(file, model, read.damage);
      break;
    case What::kImd:
      ok = ReadImd(file, model, read.damage, read.notes);
      break;
    case What::kTeleDisk:
    case What::kTeleDiskCompressed:
      ok = ReadTeleDisk(file, identity.format == What::kTeleDiskCompressed, model, read.damage,
                        read.notes);
      break;
  }
  if (!ok) {
    // A reader that fails without naming a damage had a record refused by the model.
    if (read.damage.None()) read.damage = {Damage::kTooManySectors};
    // Drops the records added before the failure, and the notes with them, so a half-read disk is
    // not served.
    read.model.reset();
    read.notes = {};
    return read;
  }
  read.notes.leftOut = model.LeftOut();
  return read;
}

const std::vector<std::string_view>& DiskFileExtensions() {
  static const std::vector<std::string_view> kExtensions = {
      "d88", "d77", "d68", "88d", "d98", "d8u", "2d",  "2dd", "2hd", "hdm", "tfd",
      "xdf", "dup", "img", "ima", "fdi", "dim", "nfd", "fdd", "vfd", "imd", "td0"};
  return kExtensions;
}

}  // namespace d88
