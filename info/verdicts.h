// The listing's findings on a D88 file, an image, a track and a record:
// each a kind, which the JSON names, and the listing's own words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diskimage/d88_format.h"
#include "info/survey.h"

namespace info {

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

// What runs past the end of the file (`fileSize`, -1 when unknown), in the
// listing's words: for an image, "past the end of the file at 6244 bytes"
// when its disk size runs past it; for a track, "starts past the end of the
// file", "no readable sector header" or "cut short: the file ends after
// record 1 of 16". Empty when nothing is wrong.
std::string ImageNote(const ImageListing& image, int64_t fileSize);
std::string TrackNote(const TrackListing& track);

}  // namespace info
