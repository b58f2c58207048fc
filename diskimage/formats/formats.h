// The disk-image formats besides D88 that the programs read: each is read
// into a DiskModel, which serves the D88 image of the same records, so that
// everything past the reader reads every format as D88.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diskimage/byte_source.h"
#include "diskimage/formats/disk_model.h"
#include "diskimage/identify.h"

namespace d88 {

// Why a file of a format read here cannot be read, as a fact and its
// numbers (FormatDamage::values, in the order each names them); the words
// are the catalog's.
enum class Damage : uint8_t {
  kNone,
  kSizeFitsNoLayout,
  kHeaderCutShort,
  kGeometry,           // cylinders, heads, sectors, sector size: none a floppy disk has
  kHeaderSizePastEnd,  // header size
  kDimMediaType,       // media type: none that DIM files hold
  kTooManySectors,     // more than a D88 image holds
  kCommentNeverEnds,   // IMD: no 0x1A
  kTrackHeader,        // IMD: mode, head byte, size code, tracks before it
  kRecordKind,         // IMD: the data record's kind, tracks before it
  kSectorSize,         // IMD: the sector's bytes, tracks before it
  kSizeCodeTooLarge,   // NFD: size code
  kHeaderTooSmall,     // NFD r0: header size, which cannot hold the sector table
  kSectorTableCutShort,
  kTrackTableCutShort,
  kTrackPastEnd,           // NFD r1: track
  kTrackTooMany,           // NFD r1: track, sectors, diagnostic reads
  kSectorEntriesCutShort,  // NFD r1: track
  kDiagnosticsCutShort,    // NFD r1: track
  kCommentCutShort,        // TeleDisk
  kDecodesTooLarge,        // TeleDisk: more than a floppy disk holds
  kSectorUndecodable,      // TeleDisk: C, H, R, track
  kOldCompression,         // TeleDisk before 2.0
  kDecompressesTooLarge,   // TeleDisk
  kHeaderCrc,              // TeleDisk: the header's CRC, and the CRC of its bytes
  kCommentCrc,             // TeleDisk: the comment's CRC, and the CRC of its bytes
  kTrackSizeCodeTooLarge,  // Virtual98: track, size code
  kSectorOutside,          // Virtual98: C, H, R, track
};

struct FormatDamage {
  Damage what = Damage::kNone;
  int64_t values[4] = {};

  bool None() const { return what == Damage::kNone; }
};

// What a model read says beside its records, as facts: the words are the
// listing's.
struct FormatNotes {
  bool idsImplied = false;     // the format keeps no IDs: they follow from the layout
  int32_t cutShortAfter = -1;  // the file ends after this many whole tracks
  int32_t cutShortIn = -1;     // the file ends inside this track
  // The stream makes no sense from this track on (a CRC that does not match
  // its header, data that decode to nonsense): read up to it.
  int32_t garbledIn = -1;
  // Sectors whose data do not match the CRC stored with them: kept, with
  // the status of a data CRC error.
  int32_t crcMismatches = 0;
  int32_t leftOut = 0;  // tracks left out: past the 164 of a D88 image, or a track given twice
  // NFD r1: the copies that retries read of a sector, and the diagnostic
  // reads, that a D88 image has no place for.
  int32_t retriesLeftOut = 0;
  int32_t diagnosticsLeftOut = 0;
  // NFD r1: the first track whose entry of the track table is 0 where its
  // header lies between those of the tracks around it: read from there.
  int32_t entryRestored = -1;

  bool operator==(const FormatNotes&) const = default;
  // True where the file holds less than its disk: it ends early, or is
  // damaged.
  bool Damaged() const {
    return cutShortAfter >= 0 || cutShortIn >= 0 || garbledIn >= 0 || crcMismatches > 0;
  }
  // Only what says the file holds less; and all but that.
  FormatNotes DamageOnly() const {
    return {.cutShortAfter = cutShortAfter,
            .cutShortIn = cutShortIn,
            .garbledIn = garbledIn,
            .crcMismatches = crcMismatches};
  }
  FormatNotes WithoutDamage() const {
    FormatNotes notes = *this;
    notes.cutShortAfter = notes.cutShortIn = notes.garbledIn = -1;
    notes.crcMismatches = 0;
    return notes;
  }
};

// What reading a file of another format came to: the model of its disk, or
// why there is none.
struct FormatRead {
  // Null where the file cannot be read; shared by copies of the read (a
  // file decoded once and kept, DecodedFiles).
  std::shared_ptr<DiskModel> model;
  // Why not.
  FormatDamage damage;
  // What is said of a model read.
  FormatNotes notes;
  // The format it is read as (an NFD r0 disk image): kNone for a D88 file.
  What what = What::kNone;
  // A raw image's layout, as read (77 × 2 × 8 × 1,024, PC-98 2HD); and the
  // layouts its size fits, where more than one does and nothing decided
  // between them (the first is read).
  std::optional<RawLayout> layout;
  const RawLayout* fitting[Identity::kMaxLayouts] = {};
  int32_t fittingCount = 0;
  // The file's own size, which its D88 image's differs from; -1 where not
  // known.
  int64_t fileSize = -1;
};

// Reads `file` as `identity` names it, when that is a format read here;
// a result with no format otherwise.
FormatRead ReadFormat(ByteSource& file, const Identity& identity);

// The extensions (lower case, without the dot) under which the disk-image
// files read here go about: D88 and its machines' names for it, raw images,
// and each other format. A folder given for a set stands for its files of
// these; the page's picker offers them.
const std::vector<std::string_view>& DiskFileExtensions();

}  // namespace d88
