// What a D88 file holds, as facts gathered through the reader: each image's
// header and tracks, how whole each image is, what lies after the last, and
// the shape the tracks' IDs give. The verdicts (verdicts.h) judge them, the
// text listing (text_listing.h) and the JSON (json.h) word them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "diskimage/d88_file.h"
#include "diskimage/formats/formats.h"
#include "diskimage/identify.h"

namespace info {

// A listing stops after this many records of one track: a track whose
// records never end it (a count of 0, as unformatted space has) would
// otherwise be walked to the end of the file.
inline constexpr int32_t kMaxRecords = 1024;

struct TrackListing {
  int32_t track = 0;
  int32_t tableEntry = 0;                  // its track-table entry, relative to the image's start
  std::vector<d88::SectorHeader> records;  // in stored order
  d88::TrackWalk walk;
  bool more = false;  // the listing stopped at its cap
  // How many of the records lie in the track's own stretch of the image,
  // before the first record of the track that follows it in the file (or
  // the image's end): a walk over empty records, whose count of 0 never ends
  // it, reads on past them into the tracks that follow.
  int32_t own = 0;
  // For each of its own records, the position of the first earlier record
  // of the track with the same C H R N, which a read by ID gets; -1 for none.
  std::vector<int32_t> duplicateOf;

  // Its own records are all empty (every header byte zero): the track was
  // never formatted, and holds no sector at all.
  bool Unformatted() const;
};

// How whole image `index` is against the end of the file that holds it:
// from its header and track table, and a walk over the track that the
// file's bytes end in (of the tracks that start before the end, the last in
// the file).
struct Condition {
  bool header = false;         // a D88 header was read
  int32_t cutShortTrack = -1;  // the track whose records the file ends inside
  int32_t tracksPastEnd = 0;   // tracks that start at or past the end
  bool sizePastEnd = false;    // the disk size runs past the end, no track cut short
  bool sizeTooSmall = false;   // the disk size cannot hold the header
  int32_t tableOutside = 0;    // track-table entries that point outside the image,
  int32_t tableEntries = 0;    // of this many
  // The header's fields that a D88 writer would not write (d88::Field
  // bits of Identity::fields), of an image read all the same; they do not
  // make it less whole.
  d88::Identity identity;
  // Of an image read from a file of another format: what its file lacks (it
  // ends early, or is damaged), which the D88 image made of it lacks too.
  d88::FormatNotes stream{};
  // The track walked (the one the file's bytes end in), and where its
  // records end, from the image's first byte: past the disk size where
  // they run on into the bytes after it. -1 where it was not walked.
  int32_t walkedTrack = -1;
  int64_t recordsEnd = -1;

  bool Whole() const {
    return header && cutShortTrack < 0 && tracksPastEnd == 0 && !sizePastEnd && !sizeTooSmall &&
           tableOutside == 0 && !stream.Damaged();
  }
};
Condition ConditionOf(d88::D88File& reader, int32_t index);

// What a file holds at a glance: how many of the directory's images are
// disks, what the first is, and what lies after the last.
struct Survey {
  std::string format;   // of a file of another format, what it is ("NFD r0 image"); else empty
  int32_t images = 0;   // images 0 to images - 1 are the file's disks
  d88::Identity first;  // what image 0 is (a D88 image, or what else)
  std::vector<Condition> conditions;  // of each of those images
  // After the last image: nothing, zero bytes, bytes too few for another
  // image, bytes that are no D88 header, or bytes the directory does not
  // reach (past its 64 images, or past the 2 GiB that offsets reach).
  enum class Tail : uint8_t { kNone, kZeros, kTooFew, kNoHeader, kPast64, kPast2GiB };
  Tail tail = Tail::kNone;
  int64_t tailOffset = 0;
  int64_t tailBytes = 0;
  d88::Identity tailIdentity;  // kNoHeader: what the bytes are
  int64_t nextHeader = -1;     // kNoHeader: a D88 header further on, where one is

  bool AllWhole() const;
};
// A file of several (a set) has no tail: each file's own tail was skipped
// when it was read.
Survey SurveyFile(d88::D88File& reader);

struct ImageListing {
  int32_t index = 0;
  int32_t offset = 0;     // file offset of the image's first byte
  bool readable = false;  // false: the header could not be read; nothing below is set
  std::string name;       // the disk name's bytes before the first NUL, at most 16
  uint8_t nameBytes[d88::D88Header::kNameLength + 1] = {};  // all 17, as the header holds them
  int32_t mediaType = 0;
  uint32_t diskSize = 0;
  int32_t writeProtect = 0;
  int32_t presentTracks = 0;  // tracks that the reader can walk
  std::vector<TrackListing> tracks;
  Condition condition;
};

// Selects image `index` and walks every track that it can walk, listing at
// most `maxRecords` records of each; with `walk` false, only reads its
// header. The selection of the reader changes.
ImageListing ListImage(d88::D88File& reader, int32_t index, int32_t maxRecords = kMaxRecords,
                       bool walk = true);

// The name of a media-type byte ("2DD"), as the listing and the JSON give
// it; "unknown" for any byte that no D88 writer writes.
const char* MediaName(int32_t mediaType);
// Where track index `track` lies on a two-sided disk: cylinder track / 2,
// head track % 2, as the track table counts them.
inline int32_t CylinderOf(int32_t track) { return track >> 1; }
inline int32_t HeadOf(int32_t track) { return track & 1; }

// How the walk over a track ended, as the listing judges it: as the track
// does; at a record that could not be read; with no record, the track
// starting at or past the end of the file or holding no readable header;
// or cut short, the file ending inside its records. Records with a count of
// 0 promise nothing, so a walk over them that runs into the end of the file
// is not cut short.
enum class TrackEnding : uint8_t { kWhole, kUnreadable, kPastEnd, kNoHeader, kCutShort };
TrackEnding EndingOf(const TrackListing& track);

// What one track holds: its sectors, their data size (-1 when they differ)
// and their recording, from its own records that are not empty.
struct Layout {
  int32_t sectors = 0;
  int32_t size = 0;
  const char* recording = "";  // "MFM", "FM", or "FM and MFM"

  friend bool operator==(const Layout& a, const Layout& b) {
    return a.sectors == b.sectors && a.size == b.size &&
           std::string_view(a.recording) == b.recording;
  }
};

// What an image's tracks hold, from their own records: the cylinders and
// heads their IDs name, the commonest layout of a track, and how many
// formatted tracks have another. A track that the file cuts short shows
// fewer sectors than it has, and does not count.
struct Shape {
  int32_t formatted = 0;    // tracks with a sector
  int32_t unformatted = 0;  // tracks never formatted
  Layout layout;            // the commonest (the first of a tie)
  int32_t others = 0;       // formatted tracks of another layout
  bool cylinders[256] = {};
  bool heads[256] = {};
  int32_t naming[256] = {};  // tracks whose IDs name each cylinder
  // A cylinder that one or two tracks name, far from every other (a copy
  // protection's ID, as C99 on a 40-cylinder disk), is said apart and not
  // counted.
  std::vector<int32_t> strays;

  size_t CylinderCount() const {
    return static_cast<size_t>(std::count(std::begin(cylinders), std::end(cylinders), true));
  }
  size_t HeadCount() const {
    return static_cast<size_t>(std::count(std::begin(heads), std::end(heads), true));
  }
};
Shape ShapeOf(const ImageListing& image);

}  // namespace info
