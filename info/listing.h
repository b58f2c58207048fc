// What d88info shows of a D88 file, gathered through the reader, and the
// two ways it is written: the text listing for people and the JSON document
// for programs. Nothing here prints; each writer returns its text.
#pragma once

#include <cstdint>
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

  bool Whole() const {
    return header && cutShortTrack < 0 && tracksPastEnd == 0 && !sizePastEnd && !sizeTooSmall &&
           tableOutside == 0 && !stream.Damaged();
  }
};
Condition ConditionOf(d88::D88File& reader, int32_t index);
// "whole", "cut short in track 79", "cut short in track 45, 34 tracks past
// the end", "3 tracks past the end", "its disk size runs past the end of the
// file", "its disk size is smaller than its header", "its track table
// points outside the image for 2 of 6 tracks", "no D88 header".
std::string ConditionText(const Condition& condition);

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

// A finding of the listing on a file, an image or a track: its kind, which
// --json names by KindName, and the listing's own words.
struct Verdict {
  enum class Kind : uint8_t {
    // file
    kNotD88,               // listed all the same
    kZerosAfterLastImage,  // zeros after the last image
    kAfterLastImage,       // other bytes after it that hold no image
    kNoD88Header,          // bytes after it that are no D88 header
    // image
    kFormat,        // what its file's format left out or where it is damaged
    kMedia,         // a media byte that the tracks contradict
    kPastEnd,       // its disk size, or a track, runs past the end of the file
    kDamagedTable,  // its track table points outside it
    kOddHeader,     // header fields that no writer writes, read all the same
    // track
    kUnformatted,  // never formatted
    kNoHeader,     // no readable sector header
    kCutShort,     // the file ends inside it
    kUnreadable,   // records past the first that cannot be read
  };
  Kind kind;
  std::string text;
};
// The word that --json gives a verdict's kind: "not_d88", "cut_short"...
const char* KindName(Verdict::Kind kind);
std::vector<Verdict> FileVerdicts(const Survey& survey);
std::vector<Verdict> ImageVerdicts(const ImageListing& image, int64_t fileSize);
std::vector<Verdict> TrackVerdicts(const TrackListing& track);

// The listing's words for a media-type byte ("2DD", "unknown") and for a
// write-protect byte ("not write-protected", "write-protect byte 0x68").
const char* MediaName(int32_t mediaType);
// True for the five media bytes a D88 writer writes.
bool IsKnownMedia(int32_t mediaType);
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
// What the tracks are, from their IDs: "80 tracks (40 cylinders × 2 heads)",
// or for an image with no sector "Blank: no track was ever formatted".
std::string ShapeText(const ImageListing& image);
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

// `text` after `head` and a space, wrapped within 80 columns (of a
// terminal: messages::Columns) where a line may break
// (messages/line_break.h), the lines after the first indented by `indent`
// spaces; ends in a line feed.
std::string Wrapped(const std::string& head, const std::string& text, size_t indent = 4);

// The listing's first line, after the file's name and ": ": "D88 file, 4
// disk images, all whole", "D88 file, 1 disk image, cut short in track 79".
std::string FileLine(const Survey& survey);
// An image in one line, indented: "  image 0 "SYSTEM": 2DD, 80 × 2 × 16 ×
// 256 MFM, whole", wrapped within 80 columns.
std::string SummaryLine(const ImageListing& image);
// What follows the last image, in one line (wrapped), indented, or nothing:
// "  8,192 bytes of zeros after the last image".
std::string TailLine(const Survey& survey);

}  // namespace info
