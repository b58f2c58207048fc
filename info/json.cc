#include "info/json.h"

#include <charconv>

#include "info/listing.h"
#include "platform/cp932.h"
#include "platform/utf8.h"

namespace info {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 sequence at the start of `text`, or 0 when
// it does not start with one.
size_t Utf8Length(std::string_view text) {
  const platform::Utf8Char ch = platform::DecodeUtf8(text);
  return ch.valid ? ch.length : 0;
}

}  // namespace

void AppendNumber(std::string& out, int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

std::string& JsonObject::Key(const char* key) {
  out_ += first_ ? "\"" : ", \"";
  first_ = false;
  out_ += key;
  out_ += "\": ";
  return out_;
}

JsonObject& JsonObject::Numbers(const char* key, const std::vector<int32_t>& values) {
  std::string& list = Key(key);
  list += '[';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) list += ", ";
    AppendNumber(list, values[i]);
  }
  list += ']';
  return *this;
}

namespace {

void AppendSector(std::string& out, const TrackListing& track, size_t position, int64_t offset) {
  const d88::SectorHeader& header = track.records[position];
  const d88::SectorId id = header.Id();
  JsonObject sector(out);
  sector.Number("c", id.c)
      .Number("h", id.h)
      .Number("r", id.r)
      .Number("n", id.n)
      .Number("count", header.SectorCount())
      .Number("density", header.Density())
      .Number("deleted", header.DeletedMark())
      .Number("status", header.Status())
      .Number("size", header.DataSize())
      .Number("offset", offset)
      .Bool("empty", header.IsEmpty());
  const std::vector<Mark> marks = RecordMarks(track, position);
  if (!marks.empty()) {
    std::string& list = sector.Key("marks");
    list += '[';
    for (size_t i = 0; i < marks.size(); ++i) {
      if (i > 0) list += ", ";
      JsonObject mark(list);
      mark.String("kind", KindName(marks[i].kind)).String("text", marks[i].text).Close();
    }
    list += ']';
  }
  sector.Close();
}

std::string NameHex(const uint8_t* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < size; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0xF];
  }
  return hex;
}

// "notes": ["..."], the texts of the notes the document has always had
// (what runs past the end of the file), then "verdicts": [{"kind": "...",
// "text": "..."}], every finding; each only where there is one.
void AppendVerdicts(JsonObject& object, const std::vector<Verdict>& verdicts, bool always = false) {
  std::vector<const Verdict*> notes;
  for (const Verdict& verdict : verdicts) {
    using Kind = Verdict::Kind;
    const Kind kind = verdict.kind;
    if (kind == Kind::kPastEnd || kind == Kind::kCutShort || kind == Kind::kNoHeader ||
        kind == Kind::kUnreadable) {
      notes.push_back(&verdict);
    }
  }
  if (!notes.empty()) {
    std::string& list = object.Key("notes");
    list += '[';
    for (size_t i = 0; i < notes.size(); ++i) {
      if (i > 0) list += ", ";
      AppendJsonString(list, notes[i]->text);
    }
    list += ']';
  }
  if (verdicts.empty() && !always) return;
  std::string& list = object.Key("verdicts");
  list += '[';
  for (size_t i = 0; i < verdicts.size(); ++i) {
    if (i > 0) list += ", ";
    JsonObject verdict(list);
    verdict.String("kind", KindName(verdicts[i].kind)).String("text", verdicts[i].text).Close();
  }
  list += ']';
}

// "empty_runs": [{"first": 3, "count": 2, "text": "2 empty records (all 16
// header bytes zero)"}], each run of records of the track that are no
// sector; only where there is one.
void AppendEmptyRuns(JsonObject& object, const TrackListing& track) {
  std::string runs;
  for (size_t i = 0; i < track.records.size();) {
    if (!track.records[i].IsEmpty()) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < track.records.size() && track.records[end].IsEmpty()) ++end;
    runs += runs.empty() ? "" : ", ";
    JsonObject run(runs);
    run.Number("first", static_cast<int64_t>(i))
        .Number("count", static_cast<int64_t>(end - i))
        .String("text", EmptyRunText(end - i))
        .Close();
    i = end;
  }
  if (!runs.empty()) object.Key("empty_runs") += "[" + runs + "]";
}

// Writes one image; `flush` takes what is written so far after each track,
// so that a large image is never held whole as text.
void AppendImage(std::string& out, const ImageListing& image, int64_t fileSize, bool tracks,
                 const std::function<void(const std::string&)>& flush) {
  out += "    ";
  JsonObject object(out);
  object.Number("index", image.index)
      .Number("offset", static_cast<uint32_t>(image.offset))
      .Bool("readable", image.readable);
  if (!image.readable && tracks) AppendVerdicts(object, ImageVerdicts(image, fileSize));
  if (image.readable) {
    object.String("name", platform::ShownName(image.name))
        .String("name_hex", NameHex(image.nameBytes, std::size(image.nameBytes)))
        .Number("media", image.mediaType)
        .String("media_name", MediaName(image.mediaType))
        .Number("disk_size", image.diskSize)
        .Number("write_protect", image.writeProtect)
        .String("protection", Protection(image.writeProtect));
    const Condition& condition = image.condition;
    object.Bool("whole", condition.Whole());
    if (condition.cutShortTrack >= 0) {
      object.Number("cut_short_in_track", condition.cutShortTrack);
    } else {
      object.Null("cut_short_in_track");
    }
    object.Number("tracks_past_end", condition.tracksPastEnd)
        .String("condition", ConditionText(condition));
    if (!tracks) {
      object.Close();
      return;
    }
    object.Number("present_tracks", image.presentTracks)
        .String("tracks_text", TracksText(image))
        .String("shape", ShapeText(image));
    AppendVerdicts(object, ImageVerdicts(image, fileSize));
    object.Key("tracks") += "[";
    for (size_t t = 0; t < image.tracks.size(); ++t) {
      const TrackListing& track = image.tracks[t];
      out += t > 0 ? ",\n      " : "\n      ";
      JsonObject listing(out);
      listing.Number("track", track.track)
          .Number("cylinder", CylinderOf(track.track))
          .Number("head", HeadOf(track.track))
          .Number("offset", static_cast<uint32_t>(track.tableEntry))
          .Bool("more", track.more);
      AppendVerdicts(listing, TrackVerdicts(track));
      AppendEmptyRuns(listing, track);
      listing.Key("sectors") += "[";
      int64_t offset = track.walk.start;
      // A walk that no count ended (empty records, as unformatted space
      // holds) is listed as far as the track's own stretch of the image:
      // what it read past it are the records of the tracks that follow.
      const size_t listed = track.more ? static_cast<size_t>(track.own) : track.records.size();
      for (size_t i = 0; i < listed; ++i) {
        out += i > 0 ? ",\n        " : "\n        ";
        AppendSector(out, track, i, offset);
        offset += track.records[i].RecordLength();
      }
      out += listed == 0 ? "]" : "\n      ]";
      listing.Close();
      flush(out);
      out.clear();
    }
    out += image.tracks.empty() ? "]" : "\n    ]";
  }
  object.Close();
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += '"';
  while (!text.empty()) {
    const size_t length = Utf8Length(text);
    if (length == 0) {
      out += kReplacement;
      text.remove_prefix(1);
      continue;
    }
    const char ch = text[0];
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\r') {
      out += "\\r";
    } else if (ch == '\t') {
      out += "\\t";
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      out += "\\u00";
      out += kDigits[ch >> 4];
      out += kDigits[ch & 0xF];
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  out += '"';
}

void WriteJson(d88::D88File& reader, std::string_view file, int32_t only,
               const std::function<void(const std::string&)>& emit, int32_t maxRecords,
               bool tracks) {
  std::string out = "{\n  \"file\": ";
  AppendJsonString(out, file);
  // A name that is no UTF-8 (a Shift_JIS name on Linux) reads with U+FFFD
  // in "file": its bytes beside it, so that a script can open the file.
  bool utf8 = true;
  for (size_t at = 0; at < file.size() && utf8; at += Utf8Length(file.substr(at))) {
    utf8 = Utf8Length(file.substr(at)) > 0;
  }
  if (!utf8) {
    out += ",\n  \"file_hex\": \"";
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char ch : file) {
      out += kHex[static_cast<unsigned char>(ch) >> 4];
      out += kHex[static_cast<unsigned char>(ch) & 0xF];
    }
    out += '"';
  }
  // The file's own size; of a file of another format, its D88 image's
  // size beside it.
  const d88::FormatRead* read = reader.FileCount() == 1 ? reader.ReadOf(0) : nullptr;
  const bool decoded = read != nullptr && read->what != d88::What::kNone;
  const int64_t fileSize = decoded ? read->fileSize : reader.FileSize();
  out += ",\n  \"file_size\": ";
  if (fileSize >= 0) {
    AppendNumber(out, fileSize);
  } else {
    out += "null";  // no regular file: its size is not known
  }
  if (decoded && reader.FileSize() >= 0) {
    out += ",\n  \"decoded_size\": ";
    AppendNumber(out, reader.FileSize());
  }
  const Survey survey = SurveyFile(reader);
  out += ",\n  \"image_count\": ";
  AppendNumber(out, survey.images);
  out += ",\n  \"format\": ";
  AppendJsonString(out, survey.format.empty() ? "D88 file" : survey.format);
  out += ",\n  \"whole\": ";
  out += survey.AllWhole() ? "true" : "false";
  out += ",\n  \"summary\": ";
  AppendJsonString(out, FileLine(survey));
  out += ",\n  ";
  std::string list;
  JsonObject holder(list);
  AppendVerdicts(holder, FileVerdicts(survey), true);
  out += list.substr(1);  // "verdicts": [...], without the holder's brace
  out += ",\n  \"images\": [";
  const int32_t first = only >= 0 ? only : 0;
  const int32_t last = only >= 0 ? only + 1 : survey.images;
  for (int32_t i = first; i < last; ++i) {
    out += i > first ? ",\n" : "\n";
    AppendImage(out, ListImage(reader, i, tracks ? maxRecords : 0, tracks), reader.FileSize(),
                tracks, emit);
    emit(out);
    out.clear();
  }
  out += last > first ? "\n  ]\n}\n" : "]\n}\n";
  emit(out);
}

std::string& AppendStrings(std::string& out, const std::vector<std::string>& names) {
  out += "[";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    AppendJsonString(out, names[i]);
  }
  return out += "]";
}

std::string& AppendMergedSectors(
    std::string& out, const d88::Merge& merge,
    const std::function<void(JsonObject&, const d88::MergedSector&)>& more) {
  out += "[";
  bool first = true;
  for (const d88::MergedSector& sector : merge.sectors) {
    if (sector.kind == d88::MergedSector::Kind::kClean) continue;
    out += first ? "\n  " : ",\n  ";
    first = false;
    JsonObject item(out);
    MergedSectorFields(item, sector);
    if (more) more(item, sector);
    item.Close();
  }
  return out += first ? "]" : "\n]";
}

JsonObject& MergedSectorFields(JsonObject& object, const d88::MergedSector& sector) {
  return object.Number("track", sector.track)
      .Number("c", sector.id.c)
      .Number("h", sector.id.h)
      .Number("r", sector.id.r)
      .Number("n", sector.id.n)
      .String("kind", d88::KindName(sector.kind))
      .Number("from", sector.from)
      .Bool("clean", sector.clean);
}

}  // namespace info
