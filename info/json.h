// The listing as one JSON document (RFC 8259, UTF-8), for programs:
//
//   {
//     "file": "disk.d88", "file_size": 3330752, "image_count": 4,
//     (and "file_hex": "8366...", the name's bytes, where it is no UTF-8),
//     "format": "D88 file", "whole": true,
//     "summary": "D88 file, 4 disk images, all whole",
//     "verdicts": [],
//     "images": [
//       {"index": 0, "offset": 0, "readable": true, "name": "SYSTEM",
//        "name_hex": "53595354454d0000000000000000000000", "media": 16,
//        "media_name": "2DD", "disk_size": 832688, "write_protect": 0,
//        "protection": "not write-protected", "whole": true,
//        "cut_short_in_track": null, "tracks_past_end": 0,
//        "condition": "whole",
//        "tracks": [
//          {"track": 0, "cylinder": 0, "head": 0, "offset": 688,
//           "more": false, "sectors": [
//            {"c": 0, "h": 0, "r": 1, "n": 3, "count": 5, "density": 0,
//             "deleted": 0, "status": 0, "size": 1024, "offset": 704,
//             "empty": false},
//            ...]}]}]}
//
// "format" is what the file is read as: "D88 file", or another format as the
// first line names it ("NFD r0 image"); offsets are then those of the D88
// image of its records, as tod88 writes it. "image_count" counts the file's disks: the images up to
// the first whose bytes are no D88 header (zeros or junk after the last image), which the file's
// "verdicts" name. "whole" is true where every image is whole: no track cut short or past the end
// of the file, a disk size within it, a track table inside the image; each image says which in
// "whole", "cut_short_in_track" (null where none is), "tracks_past_end" and "condition" (the
// listing's words), and "summary" is the listing's first line. "name_hex" is all 17 bytes of the
// name field. Numbers are the raw unsigned values of the file's fields; "media_name" and
// "protection" are the text listing's words for two of them. An image listed whole also has
// "present_tracks" and its words, "tracks_text"; a track its "cylinder" and "head" (track / 2 and
// track % 2), and, where records that are no sector (all 16 header bytes zero, "empty") follow one
// another, "empty_runs": [{"first", "count", "text"}]. An image
// whose header cannot be read holds only index, offset and readable. A
// track is every track the reader can walk, its offset the track-table
// entry, "more" true where its walk stopped at 1,024 records, no count
// having ended it (its sectors are then those of its own stretch of the
// image, before the next track's); a sector is each record of the walk in stored order, its offset
// where its 16-byte header lies in the file, and a record that is not plain
// also has "marks": [{"kind": "error" | "deleted" | "duplicate" | "other",
// "text": "..."}]. What the listing says of the file, an image or a track is
// in its "verdicts": [{"kind": "...", "text": "..."}] (the kinds in
// listing.h); an image whose disk size runs past the end of the file, and a
// track that starts past it, shows no header or is cut short, also have
// those words in "notes": ["..."], as they always had. All words are the
// text listing's. Each record stands on a line of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "diskimage/d88_file.h"
#include "diskimage/merge.h"
#include "info/listing.h"

namespace info {

// Appends `text` as a JSON string, quotes included: '"', '\' and control
// characters escaped, and each byte that is not part of valid UTF-8 as
// U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);

void AppendNumber(std::string& out, int64_t value);

// `names` as a JSON array of strings.
std::string& AppendStrings(std::string& out, const std::vector<std::string>& names);

// A JSON object written into `out` as its members are given: `"key":
// value` pieces with the commas between them. Every JSON document the
// programs and the page write is made of these.
class JsonObject {
 public:
  explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }

  JsonObject& Number(const char* key, int64_t value) {
    AppendNumber(Key(key), value);
    return *this;
  }
  JsonObject& Bool(const char* key, bool value) {
    Key(key) += value ? "true" : "false";
    return *this;
  }
  JsonObject& String(const char* key, std::string_view value) {
    AppendJsonString(Key(key), value);
    return *this;
  }
  JsonObject& Null(const char* key) {
    Key(key) += "null";
    return *this;
  }
  // An array of numbers.
  JsonObject& Numbers(const char* key, const std::vector<int32_t>& values);
  // Starts the value of `key`; the caller writes it.
  std::string& Key(const char* key);
  void Close() { out_ += '}'; }

 private:
  std::string& out_;
  bool first_ = true;
};

// Writes the document for the open `reader` in pieces, one image at a time,
// through `emit`. `file` is the path as UTF-8 (or any bytes; see above);
// `only` is the one image to list, or -1 for all of them; each track lists
// at most `maxRecords` records. With `tracks` false, each image has only
// the fields of its header, and no "tracks" or "verdicts": a quick summary
// of a file of many images.
void WriteJson(d88::D88File& reader, std::string_view file, int32_t only,
               const std::function<void(const std::string&)>& emit,
               int32_t maxRecords = kMaxRecords, bool tracks = true);

// The fields of a sector of a merge (diskimage/merge.h): "track", "c",
// "h", "r", "n", "kind" (d88::KindName), "from" (the dump it came from,
// counted from 0) and "clean".
JsonObject& MergedSectorFields(JsonObject& object, const d88::MergedSector& sector);
// The sectors of `merge` that are not read well in every dump, as a JSON
// array of objects of those fields and, where given, what `more` adds.
std::string& AppendMergedSectors(
    std::string& out, const d88::Merge& merge,
    const std::function<void(JsonObject&, const d88::MergedSector&)>& more = {});

}  // namespace info
