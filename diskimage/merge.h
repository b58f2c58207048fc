// Dumps of one disk made into one, sector by sector, never passing a bad
// sector off as good. Each dump is an image of the open reader (its files
// each hold one disk, in any format read here); a sector is a record of a
// track, known by its track and its ID (C, H, R, N), and, where a track
// holds one ID more than once, by which of them it is: never by its place.
//
// A copy of a sector is clean where its status says it was read well (a
// normal or a deleted-data status) and its data are all there: all that
// its record's size says, in the file, and no fewer than its N gives. For each sector, over the
// dumps in the order given:
//   clean in one or more, all of them the same bytes: that copy, clean
//     (kClean where every dump holds it clean, kRecovered where some held
//     it bad: from the first dump that holds it clean);
//   clean in several, with different bytes: the first dump's clean copy,
//     given a data CRC error status (kConflict);
//   bad in every dump that holds it: the copy with the most data, the first
//     of a tie, its status as that dump has it (kBad);
//   held by one dump alone: that copy, as it is (kOnly), clean or not.
// A sector keeps its source's density and deleted mark; a track's records
// follow the order of the first dump that holds the track, those the others
// alone hold after them in their own order.
//
// Nothing here is worded: the facts travel up to tod88, which says them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "diskimage/admission.h"
#include "diskimage/d88_file.h"
#include "diskimage/formats/disk_model.h"

namespace d88 {

// One dump's copy of a sector, as the merge weighed it.
struct SectorCopy {
  int32_t dump = 0;
  SectorHeader header;  // its record's header in that dump
  int32_t held = 0;     // the bytes of its data the dump holds
  bool clean = false;
};

// What became of one sector.
struct MergedSector {
  enum class Kind : uint8_t { kClean, kRecovered, kConflict, kBad, kOnly };
  Kind kind = Kind::kClean;
  int32_t track = 0;
  SectorId id;
  int32_t from = 0;                // the dump (its image in the reader) the copy came from
  bool clean = true;               // the copy kept reads as good
  std::vector<SectorCopy> copies;  // each dump's that holds it, in the order given
};

struct Merge {
  enum class Refused : uint8_t {
    kNone,
    kNotOneDisk,  // dumps `a` and `b` are not one disk: `likeness` says how alike
    kImages,      // dump file `a` holds `images` disk images, not one
    kTooLarge,    // the merged disk would hold more than a model holds
  };
  Refused refused = Refused::kNone;
  int32_t a = -1;
  int32_t b = -1;
  int32_t images = 0;
  Likeness likeness;
  // The merged disk as a D88 image; null where refused. Its media byte is
  // its records' (DiskModel), its name and write-protect byte the first
  // dump's.
  std::unique_ptr<DiskModel> model;
  std::vector<MergedSector> sectors;  // in the merged image's order

  int32_t Count(MergedSector::Kind kind) const;
  // Every sector of the result reads as good: none in conflict, none bad.
  bool AllClean() const;
};

// The kind's name in a JSON document: "clean", "recovered", "conflict",
// "bad", "only".
const char* KindName(MergedSector::Kind kind);

// Merges the dumps open in `reader`, one disk a file (the reader opened on
// the files given, Admit's set).
Merge MergeDumps(D88File& reader);

}  // namespace d88
