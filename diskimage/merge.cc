/*
 * Joins several dumps of one disk into one image in memory, sector by sector. MergeDumps first
 * refuses input that is not one disk a file, or not the same disk throughout. Then, track by
 * track, CopiesOf reads each dump's sectors, KeyOf pairs them across dumps, and one copy of each
 * sector goes into the model. The merge's sector list records how each was settled, for Count and
 * AllClean to read. The reader's selected image is moved along the way and not put back.
 */
#include "diskimage/merge.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace d88 {
namespace {

// One dump's copy of a sector.
struct Copy {
  int32_t dump = 0;
  SectorHeader header;
  std::vector<uint8_t> data;  // what the file holds of it
  // Good status, and all its bytes there; only such copies are weighed against each other.
  bool clean = false;
};

// A sector's name within its track: its ID, and which of the records of
// that ID it is (the first, the second...).
uint64_t KeyOf(const SectorId& id, int32_t occurrence) {
  // C 1, H 0, R 3, N 2 met a second time (occurrence 1) gives 0x010003020001. CopiesOf asks for at
  // most 1024 records, so the occurrence fits the low 16 bits.
  return uint64_t{id.c} << 40 | uint64_t{id.h} << 32 | uint64_t{id.r} << 24 | uint64_t{id.n} << 16 |
         static_cast<uint16_t>(occurrence);
}

// The sectors of `track` of dump `dump`, in stored order.
std::vector<Copy> CopiesOf(D88File& reader, int32_t dump, int32_t track) {
  std::vector<Copy> copies;
  if (!reader.HasTrack(track)) return copies;
  std::vector<SectorHeader> headers(1024);
  TrackWalk walk;
  const int32_t count =
      reader.ReadSectorHeaders(track, headers.data(), static_cast<int32_t>(headers.size()), &walk);
  int64_t at = walk.start;
  for (int32_t i = 0; i < count; ++i) {
    const SectorHeader& header = headers[static_cast<size_t>(i)];
    const int64_t data = at + SectorHeader::kSize;
    // Moved on before the empty check, so that skipped records still count towards the position of
    // the next one.
    at = data + header.DataSize();
    if (header.IsEmpty()) continue;  // unformatted space, no sector
    Copy copy;
    copy.dump = dump;
    copy.header = header;
    copy.data.resize(header.DataSize());
    // A failed read counts as no bytes; the copy stays in the list, but is not clean.
    const int64_t held =
        std::max<int64_t>(reader.ReadBytes(dump, data, copy.data.data(), header.DataSize()), 0);
    copy.data.resize(static_cast<size_t>(held));
    const uint8_t status = header.Status();
    // Short where it holds fewer bytes than its N says a sector does.
    const int32_t size = SectorSizeOf(header.Id().n & 7);
    // With N 2, a sector of 256 bytes, a record of 128 bytes is not clean even where its status is
    // normal.
    copy.clean = (status == kStatusNormal || status == kStatusDeletedData) &&
                 held == header.DataSize() && held >= size;
    copies.push_back(std::move(copy));
  }
  return copies;
}

}  // namespace

const char* KindName(MergedSector::Kind kind) {
  using K = MergedSector::Kind;
  switch (kind) {
    case K::kClean:
      return "clean";
    case K::kRecovered:
      return "recovered";
    case K::kConflict:
      return "conflict";
    case K::kBad:
      return "bad";
    case K::kOnly:
      return "only";
  }
  // Reached by a value that has no case above.
  return "";
}

int32_t Merge::Count(MergedSector::Kind kind) const {
  return static_cast<int32_t>(std::count_if(
      sectors.begin(), sectors.end(), [kind](const MergedSector& s) { return s.kind == kind; }));
}

// Also true of an empty list, as a merge refused before its first track has: look at `refused`
// first.
bool Merge::AllClean() const {
  return std::all_of(sectors.begin(), sectors.end(),
                     [](const MergedSector& sector) { return sector.clean; });
}

// A refused merge has no model; `refused` says why, and the caller must check it before using one.
Merge MergeDumps(D88File& reader) {
  Merge merge;
  const int32_t dumps = reader.ImageCount();
  // One disk a file: a file of several images is no dump of one disk.
  for (int32_t file = 0; file < reader.FileCount(); ++file) {
    int32_t images = 0;
    for (int32_t i = 0; i < dumps; ++i) images += reader.FileOfImage(i) == file ? 1 : 0;
    if (images != 1) {
      merge.refused = Merge::Refused::kImages;
      merge.a = file;
      merge.images = images;
      return merge;
    }
  }
  // Every dump the same disk as the first, by the rule that tells two
  // dumps of one disk from two disks.
  for (int32_t b = 1; b < dumps; ++b) {
    const Likeness likeness = CompareImages(reader, 0, b);
    if (!likeness.SameDisk()) {
      merge.refused = Merge::Refused::kNotOneDisk;
      merge.a = 0;
      merge.b = b;
      merge.likeness = likeness;
      return merge;
    }
  }
  // Static, so that it outlives this call, as the returned model does.
  static MemorySource none(nullptr, 0);
  merge.model = std::make_unique<DiskModel>(none);
  DiskModel& model = *merge.model;
  for (int32_t track = 0; track < D88Header::kTrackCount; ++track) {
    // Each sector's copies, the sectors in the order met.
    std::vector<uint64_t> order;
    // A map walks by key, which would lose the stored order, so `order` keeps that: with R 1, 3 in
    // the first dump and 1, 2, 3 in the second, the merged track runs 1, 3, 2.
    std::map<uint64_t, std::vector<Copy>> copies;
    for (int32_t dump = 0; dump < dumps; ++dump) {
      // CopiesOf asks for tracks of the selected image, so this must come first.
      if (!reader.SelectImage(dump)) continue;
      std::map<uint32_t, int32_t> seen;  // occurrences of each ID so far
      for (Copy& copy : CopiesOf(reader, dump, track)) {
        const SectorId id = copy.header.Id();
        // The count starts anew with each dump, so the second sector of an ID pairs with the
        // second in the others, and a key holds at most one copy a dump.
        const uint64_t key = KeyOf(id, seen[ReadLe32(copy.header.bytes)]++);
        std::vector<Copy>& held = copies[key];
        if (held.empty()) order.push_back(key);
        held.push_back(std::move(copy));
      }
    }
    for (const uint64_t key : order) {
      const std::vector<Copy>& held = copies[key];
      MergedSector sector;
      sector.track = track;
      sector.id = held[0].header.Id();
      const Copy* kept = &held[0];
      uint8_t status = kept->header.Status();
      const auto clean =
          std::find_if(held.begin(), held.end(), [](const Copy& c) { return c.clean; });
      if (held.size() == 1) {
        sector.kind = MergedSector::Kind::kOnly;
        sector.clean = kept->clean;
      } else if (clean != held.end()) {
        kept = &*clean;
        status = kept->header.Status();
        const bool same = std::all_of(held.begin(), held.end(), [kept](const Copy& c) {
          return !c.clean || c.data == kept->data;
        });
        const bool everywhere =
            std::all_of(held.begin(), held.end(), [](const Copy& c) { return c.clean; });
        if (!same) {
          sector.kind = MergedSector::Kind::kConflict;
          sector.clean = false;
          // The first clean copy's data is kept, but marked as a read error, since nothing tells
          // which copy is right.
          status = kStatusDataCrcError;
        } else {
          // With three dumps, a sector clean in two and absent from the third is recovered, not
          // clean.
          sector.kind = everywhere && static_cast<int32_t>(held.size()) == dumps
                            ? MergedSector::Kind::kClean
                            : MergedSector::Kind::kRecovered;
        }
      } else {
        // Bad everywhere: the copy with the most data.
        kept = &*std::max_element(held.begin(), held.end(), [](const Copy& x, const Copy& y) {
          // On a tie the earliest dump wins.
          return x.data.size() < y.data.size();
        });
        status = kept->header.Status();
        sector.kind = MergedSector::Kind::kBad;
        sector.clean = false;
      }
      sector.from = kept->dump;
      for (const Copy& copy : held) {
        sector.copies.push_back({.dump = copy.dump,
                                 .header = copy.header,
                                 .held = static_cast<int32_t>(copy.data.size()),
                                 .clean = copy.clean});
      }
      ModelRecord record;
      record.track = track;
      record.id = sector.id;
      record.density = kept->header.Density();
      record.deletedMark = kept->header.DeletedMark();
      record.status = status;
      record.from = ModelRecord::From::kMemory;
      record.size = static_cast<int32_t>(kept->data.size());
      uint8_t* data = model.Reserve(record.size, record.at);
      if (data == nullptr || !model.Add(record)) {
        merge.refused = Merge::Refused::kTooLarge;
        // `sectors` still lists what was merged before the model ran out of room.
        merge.model.reset();
        return merge;
      }
      std::copy(kept->data.begin(), kept->data.end(), data);
      merge.sectors.push_back(sector);
    }
  }
  // Name and write protection come from the first dump alone.
  if (D88Header first; reader.ReadImageHeader(0, first)) {
    model.SetWriteProtected(first.WriteProtect() != 0);
    model.SetName(first.bytes);
  }
  model.Finish(INT64_MAX);
  return merge;
}

}  // namespace d88
