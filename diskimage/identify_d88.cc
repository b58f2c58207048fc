#include <algorithm>
#include <iterator>
#include <vector>

#include "diskimage/identify_parts.h"

namespace d88::identify {
namespace {

// The D88 image's own tests: the header weighed field by field (5), and
// the structure that its sizes and offsets lead to (0).

// The largest image a D88 header holds here: far more than any floppy.
constexpr uint32_t kLargestImage = 256u << 20;

struct Fields {
  bool name = true;      // text before its first NUL, NULs after it
  bool reserved = true;  // the bytes after the name, 0x11 to 0x19, zero
  bool protect = true;   // 0x00, or 0x10 for a protected disk
  bool media = true;     // one of the five media bytes
  bool size = true;      // at least a header, at most kLargestImage

  int32_t Count() const {
    return int32_t{name} + int32_t{reserved} + int32_t{protect} + int32_t{media} + int32_t{size};
  }
};

// The fields of a header, as a writer would write them. The name is text
// before its first NUL and NULs after it, the 17th byte a NUL; with
// `fullName`, a name may fill all 17 bytes, as some writers' do (a looser
// rule for an image whose structure holds than for bytes weighed by their
// looks).
Fields Weigh(const D88Header& header, bool fullName = false) {
  Fields fields;
  const uint8_t* name = header.Name();
  const int32_t longest = fullName ? D88Header::kNameLength + 1 : D88Header::kNameLength;
  int32_t nul = 0;
  while (nul < longest && name[nul] != 0) ++nul;
  for (int32_t i = 0; i < nul; ++i) {
    if (name[i] < 0x20 || name[i] == 0x7F) fields.name = false;
  }
  for (int32_t i = nul; i <= D88Header::kNameLength; ++i) {
    if (header.bytes[i] != 0) fields.name = false;
  }
  for (int32_t i = D88Header::kNameLength + 1; i < D88Header::kWriteProtectOffset; ++i) {
    if (header.bytes[i] != 0) fields.reserved = false;
  }
  fields.protect = header.WriteProtect() == 0 || header.WriteProtect() == kWriteProtected;
  fields.media = IsKnownMedia(header.MediaType());
  fields.size = header.DiskSize() >= static_cast<uint32_t>(D88Header::kSize) &&
                header.DiskSize() <= kLargestImage;
  return fields;
}

// A sector header as a dump writes one: no sector at all (all zero), or a
// size code up to 16 KiB, a count, a data size that fits a track, and one
// of the densities and deleted marks that the format has.
bool IsPlausible(const SectorHeader& header) {
  if (header.IsEmpty()) return true;
  const uint8_t density = header.Density();
  const uint8_t deleted = header.DeletedMark();
  return header.Id().n <= 7 && header.SectorCount() > 0 && header.DataSize() <= kLargestSector &&
         (density == kDensityDouble || density == kDensityHigh || density == kDensitySingle) &&
         (deleted == 0 || deleted == kDeletedMark);
}

// The first records of the track that lies first in the image, walked as
// the reader walks a track: at most `max`, into `records`. Returns how many.
int32_t FirstRecords(const Reader& read, const Head& head, int64_t offset, int64_t end,
                     const D88Header& header, SectorHeader* records, int32_t max) {
  // The tracks the reader can walk: an entry above 0 and not beyond the
  // disk size, both taken as signed 32-bit values.
  const auto diskSize = static_cast<int32_t>(header.DiskSize());
  int32_t first = 0;
  for (int32_t t = 0; t < D88Header::kTrackCount; ++t) {
    const auto entry = static_cast<int32_t>(header.TrackOffset(t));
    if (entry > 0 && entry <= diskSize && (first == 0 || entry < first)) first = entry;
  }
  if (first == 0) return 0;
  int64_t at = first;  // from the image's start
  int32_t listed = 0;
  while (listed < max) {
    SectorHeader& record = records[listed];
    if (end >= 0 && offset + at + SectorHeader::kSize > end) break;
    if (at + SectorHeader::kSize <= head.count) {
      std::copy_n(head.bytes + at, SectorHeader::kSize, record.bytes);
    } else if (read(offset + at, record.bytes, SectorHeader::kSize) != SectorHeader::kSize) {
      break;
    }
    at += record.RecordLength();
    if (listed++ == record.SectorCount() - 1) break;
  }
  return listed;
}

// The records of a track's stretch, from `at` to `stretchEnd` (both from the
// image's first byte), of an image at `offset` in bytes that end at
// `available` (from the image's first byte): true where they make a chain.
// `records` counts the records of it that are no empty space. Where its
// first records are all of one length, the walk leaps to where the last
// would lie by the count, and takes the chain as whole where a record of
// that count and length lies there: a dense track is not read through to
// tell what it is. Anything else there, and the walk goes on record by
// record.
bool ChainHolds(const Reader& read, int64_t offset, int64_t at, int64_t stretchEnd,
                int64_t available, int32_t& records) {
  // A controller reads at most 256 sectors a track; empty records are
  // unformatted space, of which a stretch may hold any amount.
  constexpr int32_t kMaxSectors = 256;
  constexpr int32_t kMaxEmpty = 4096;
  constexpr int32_t kBeforeLeap = 4;
  int32_t count = -1;
  int32_t seen = 0;
  int32_t empty = 0;
  int64_t length = -1;  // of every record so far, where they are all alike
  while (at < stretchEnd) {
    if (seen == kBeforeLeap && empty == 0 && length > 0 && count > seen + 1) {
      const int64_t last = at + (count - seen - 1) * length;
      SectorHeader record;
      if (last + SectorHeader::kSize <= std::min(available, stretchEnd) &&
          read(offset + last, record.bytes, SectorHeader::kSize) == SectorHeader::kSize &&
          !record.IsEmpty() && record.SectorCount() == count && record.RecordLength() == length) {
        records += count - seen;
        seen = count;
        at = last + length;
        break;
      }
    }
    if (at + SectorHeader::kSize > available) return true;  // the file ends: cut short
    if (at + SectorHeader::kSize > stretchEnd) return false;
    SectorHeader record;
    if (read(offset + at, record.bytes, SectorHeader::kSize) != SectorHeader::kSize) return true;
    if (record.IsEmpty()) {
      at += SectorHeader::kSize;
      if (++empty > kMaxEmpty) return true;  // a long run of unformatted space
      continue;
    }
    if (count < 0) count = record.SectorCount();
    if (count == 0 || count > kMaxSectors || record.SectorCount() != count ||
        record.DataSize() > kLargestSector) {
      return false;
    }
    length = seen == 0 || record.RecordLength() == length ? record.RecordLength() : 0;
    at += record.RecordLength();
    ++records;
    if (++seen == count) break;
  }
  if (at > stretchEnd) return at > available;  // into the next track, unless the file ends first
  // Fewer records than the count says, where the file goes on: a walk by
  // the count would read on into the next track.
  return count < 0 || seen == count || at >= available;
}

}  // namespace

void NoteFields(const D88Header& header, Identity& identity) {
  const Fields fields = Weigh(header, true);
  identity.fields =
      static_cast<uint8_t>((fields.name ? 0 : kFieldName) | (fields.reserved ? 0 : kFieldReserved) |
                           (fields.protect ? 0 : kFieldProtect) | (fields.media ? 0 : kFieldMedia));
  identity.protectByte = header.WriteProtect();
  identity.mediaByte = header.MediaType();
}

void CheckTable(const D88Header& header, int64_t rest, Identity& identity) {
  // A disk size of 0 or one past the end of the file bounds nothing; the
  // file's end does.
  const int64_t imageEnd = std::max<int64_t>(header.DiskSize(), rest);
  uint32_t previous = 0;
  int32_t entries = identity.tableEntries;
  int32_t outside = identity.tableOutside;
  int32_t outOfOrder = identity.tableOutOfOrder;
  for (int32_t t = 0; t < D88Header::kTrackCount; ++t) {
    const uint32_t entry = header.TrackOffset(t);
    if (entry == 0) continue;
    ++entries;
    if (entry < static_cast<uint32_t>(D88Header::kSize) || entry > imageEnd) ++outside;
    if (entries > 1 && entry <= previous) ++outOfOrder;
    previous = entry;
  }
  identity.tableEntries = entries;
  identity.tableOutside = outside;
  identity.tableOutOfOrder = outOfOrder;
}

bool IsD88Beyond(const Head& head, const Reader& read, int64_t offset, int64_t end,
                 Identity& table) {
  if (head.count < D88Header::kSize) return false;
  D88Header header;
  std::copy_n(head.bytes, D88Header::kSize, header.bytes);
  const Fields fields = Weigh(header);
  if (!fields.protect || !fields.media || !fields.size) return false;
  CheckTable(header, end >= 0 ? end - offset : 0, table);
  if (table.tableOutside > 0 || table.tableOutOfOrder > 0) return false;
  const int64_t next = offset + header.DiskSize();
  if (end >= 0 && next == end) return true;
  // Another image after it, as plainly a D88 writer's.
  D88Header following;
  if (end >= 0 && next + D88Header::kSize > end) return false;
  if (read(next, following.bytes, D88Header::kSize) != D88Header::kSize) return false;
  const Fields then = Weigh(following);
  return then.protect && then.media && then.size;
}

// How many of an image's track stretches StructureOf walks.
constexpr size_t kWalkedStretches = 8;

Structure StructureOf(const D88Header& header, const Reader& read, int64_t offset, int64_t end) {
  Structure structure;
  const uint32_t diskSize = header.DiskSize();
  structure.sizeZero = diskSize == 0;
  structure.size = structure.sizeZero || (diskSize >= static_cast<uint32_t>(D88Header::kSize) &&
                                          diskSize <= kLargestImage);
  if (!structure.size) return structure;
  // The bytes there are, from the image's first byte; without an end, as
  // many as the disk size says.
  const int64_t available = end >= 0 ? end - offset : int64_t{diskSize};
  const int64_t imageEnd = structure.sizeZero ? available : int64_t{diskSize};
  std::vector<int64_t> starts;
  for (int32_t t = 0; t < D88Header::kTrackCount; ++t) {
    const uint32_t entry = header.TrackOffset(t);
    if (entry == 0) continue;
    ++structure.entries;
    if (entry < static_cast<uint32_t>(D88Header::kSize) || entry > imageEnd) {
      ++structure.outside;
    } else {
      starts.push_back(entry);
    }
  }
  if (structure.outside > 0) return structure;
  if (!std::is_sorted(starts.begin(), starts.end())) std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  // The chains of a few stretches spread over the image, the first and the
  // last among them, tell as much as all: the cost of telling does not
  // grow with the disk.
  const size_t walked = std::min(starts.size(), kWalkedStretches);
  for (size_t k = 0; k < walked; ++k) {
    const size_t i = walked < 2 ? 0 : k * (starts.size() - 1) / (walked - 1);
    const int64_t stretchEnd = i + 1 < starts.size() ? starts[i + 1] : imageEnd;
    if (!ChainHolds(read, offset, starts[i], stretchEnd, available, structure.records)) {
      ++structure.broken;
    }
  }
  return structure;
}

void WeighHeader(const Head& head, const Reader& read, int64_t offset, int64_t end,
                 Identity& identity) {
  D88Header header;
  std::copy_n(head.bytes, D88Header::kSize, header.bytes);
  const Fields fields = Weigh(header);
  CheckTable(header, end >= 0 ? end - offset : 0, identity);
  // One stray entry is a damaged dump; more than an eighth is no dump.
  const int32_t allowed = std::max(1, identity.tableEntries / 8);
  const bool tableHolds = identity.tableOutside <= allowed;
  // With few tracks, sector headers as a dump writes them speak for it.
  SectorHeader records[4];
  const int32_t listed = FirstRecords(read, head, offset, end, header, records, std::size(records));
  const bool recordsPlausible = std::all_of(records, records + listed, IsPlausible);
  const bool sectorsSeen = std::any_of(
      records, records + listed, [](const SectorHeader& record) { return !record.IsEmpty(); });
  const int32_t count = fields.Count();
  const bool d88 = count >= 4 || (count == 3 && (tableHolds || (recordsPlausible && sectorsSeen)));
  if (d88) {
    identity.kind = identity.tableOutside > 0 ? Kind::kD88Damaged : Kind::kD88;
    NoteFields(header, identity);
    return;
  }
  identity.kind = Kind::kNoHeader;
  identity.fields =
      static_cast<uint8_t>((fields.name ? 0 : kFieldName) | (fields.reserved ? 0 : kFieldReserved) |
                           (fields.protect ? 0 : kFieldProtect) | (fields.media ? 0 : kFieldMedia) |
                           (fields.size ? 0 : kFieldSize) | (recordsPlausible ? 0 : kFieldRecords));
  identity.protectByte = header.WriteProtect();
  identity.mediaByte = header.MediaType();
}

}  // namespace d88::identify
