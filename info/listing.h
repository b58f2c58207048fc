// What d88info shows of a D88 file, gathered through the reader, and the
// two ways it is written: the text listing for people and the JSON document
// for programs. Nothing here prints; each writer returns its text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diskimage/d88_file.h"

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

struct ImageListing {
  int32_t index = 0;
  int32_t offset = 0;     // file offset of the image's first byte
  bool readable = false;  // false: the header could not be read; nothing below is set
  std::string name;       // the disk name's bytes before the first NUL, at most 16
  int32_t mediaType = 0;
  uint32_t diskSize = 0;
  int32_t writeProtect = 0;
  int32_t presentTracks = 0;  // tracks that the reader can walk
  std::vector<TrackListing> tracks;
  // The last image of a file of several, when its header is no D88 header
  // and its disk size does not end with the file: bytes after the last real
  // image, which the directory counts as one. Why it is no header (its
  // tracks are then not walked); empty for any other image.
  std::string notD88;
  int64_t bytesToEnd = 0;  // from the image's first byte to the end of the file
};

// Selects image `index` and walks every track that it can walk, listing at
// most `maxRecords` records of each; with `walk` false, only reads its
// header. The selection of the reader changes.
ImageListing ListImage(d88::D88File& reader, int32_t index, int32_t maxRecords = kMaxRecords,
                       bool walk = true);

// What makes a record other than plain, each with the words of the listing:
// an error status from the dump, deleted data or a deleted mark, and other
// marks (single density or an unknown density byte, an unknown status, a
// data size other than 128 << N). Double and high density are both plain.
struct Mark {
  enum class Kind : uint8_t { kError, kDeleted, kOther, kDuplicate };
  Kind kind;
  std::string text;  // "data CRC error (status 0xB0)"
};
std::vector<Mark> Marks(const d88::SectorHeader& header);
// The marks of record `position` of `track`: Marks(), and "duplicate of
// record 2 (a read by ID gets record 2)" where its ID repeats, counting
// records from 1.
std::vector<Mark> RecordMarks(const TrackListing& track, size_t position);
// The word that --json gives a kind: "error", "deleted", "other", "duplicate".
const char* KindName(Mark::Kind kind);

// A finding of the listing on a file, an image or a track: a kind word for
// programs and the listing's own words.
//   file:  "not_d88" (listed all the same), "after_last_image"
//   image: "format", "media", "past_end", "not_d88_header"
//   track: "unformatted", "past_end", "no_header", "cut_short", "unreadable"
struct Verdict {
  const char* kind;
  std::string text;
};
std::vector<Verdict> FileVerdicts(d88::D88File& reader);
std::vector<Verdict> ImageVerdicts(const ImageListing& image, int64_t fileSize);
std::vector<Verdict> TrackVerdicts(const TrackListing& track);

// The listing's words for a media-type byte ("2DD", "unknown") and for a
// write-protect byte ("not write-protected", "write-protect byte 0x68").
const char* MediaName(int32_t mediaType);
std::string Protection(int32_t writeProtect);

// What runs past the end of the file (`fileSize`, -1 when unknown), in the
// listing's words: for an image, "past the end of the file at 6244 bytes"
// when its disk size runs past it; for a track, "starts past the end of the
// file", "no readable sector header" or "cut short: the file ends after
// record 1 of 16". Empty when nothing is wrong.
std::string ImageNote(const ImageListing& image, int64_t fileSize);
std::string TrackNote(const TrackListing& track);

// "160 of 164 tracks present": how many tracks of the table the image holds.
std::string TracksText(const ImageListing& image);
// "3 empty records (all 16 header bytes zero)"
std::string EmptyRunText(size_t count);
// Where track index `track` lies on a two-sided disk: cylinder track / 2,
// head track % 2, as the track table counts them.
inline int32_t CylinderOf(int32_t track) { return track >> 1; }
inline int32_t HeadOf(int32_t track) { return track & 1; }

// The text listing of one image, each line ending in a line feed, within
// 80 columns; `fileSize` (-1 when unknown) lets it say what runs past the
// end of the file.
std::string TextListing(const ImageListing& image, int64_t fileSize);

}  // namespace info
