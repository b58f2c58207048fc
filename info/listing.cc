#include "info/listing.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/cp932.h"

namespace info {
namespace {

constexpr size_t kColumns = 80;

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
  return text;
}

std::string Number(const char* prefix, int value) { return prefix + std::to_string(value); }

std::string IdText(const d88::SectorId& id) {
  return Number("C", id.c) + Number(" H", id.h) + Number(" R", id.r) + Number(" N", id.n);
}

// Appends `words` after `head`, wrapping at kColumns; a wrapped line starts
// with `indent` spaces.
void AppendWrapped(std::string& out, const std::string& head, const std::vector<std::string>& words,
                   size_t indent = 6) {
  std::string line = head;
  for (const std::string& word : words) {
    if (line.size() + 1 + word.size() > kColumns) {
      out += line + "\n";
      line = std::string(indent - 1, ' ');
    }
    line += " " + word;
  }
  out += line + "\n";
}

// The words of `text`, split at spaces.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

std::string Plural(size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

std::string EmptyRun(size_t count) {
  return Plural(count, "empty record") + " (all 16 header bytes zero)";
}

void AppendTrack(std::string& out, const TrackListing& track, int64_t fileSize) {
  char head[32];
  std::snprintf(head, sizeof head, "  track %3d", static_cast<int>(track.track));
  const std::string note = TrackNote(track, fileSize);
  if (track.records.empty()) {
    out += std::string(head) + ": " + note + "\n";
    return;
  }
  std::vector<d88::SectorId> ids;  // of the records that are not empty
  for (const d88::SectorHeader& header : track.records) {
    if (!header.IsEmpty()) ids.push_back(header.Id());
  }
  std::vector<std::string> words;
  if (ids.empty()) {
    words.push_back(EmptyRun(track.records.size()));
    if (track.more) words.push_back("...");
    AppendWrapped(out, head + std::string(":"), words);
  } else {
    const d88::SectorId& first = ids[0];
    bool shared = true;  // one C, H and N
    bool plain = true;   // and R 1..count in order
    for (size_t i = 0; i < ids.size(); ++i) {
      shared = shared && ids[i].c == first.c && ids[i].h == first.h && ids[i].n == first.n;
      plain = plain && ids[i].r == i + 1;
    }
    if (shared) {
      std::snprintf(head, sizeof head, "  track %3d (C%d H%d):", static_cast<int>(track.track),
                    first.c, first.h);
      if (plain && !track.more) {
        words.push_back(ids.size() == 1 ? "R1" : Number("R1-", static_cast<int>(ids.size())));
      } else {
        for (const d88::SectorId& id : ids) words.push_back(Number("R", id.r));
      }
      if (track.more) words.push_back("...");
      words.push_back(Number("N", first.n));
    } else {
      std::snprintf(head, sizeof head, "  track %3d:", static_cast<int>(track.track));
      for (size_t i = 0; i < ids.size(); ++i) {
        words.push_back(IdText(ids[i]) + (i + 1 < ids.size() || track.more ? "," : ""));
      }
      if (track.more) words.push_back("...");
    }
    AppendWrapped(out, head, words);

    // Under the track, in stored order: each record that is not plain, and
    // each run of empty records as one line.
    size_t empty = 0;
    for (const d88::SectorHeader& header : track.records) {
      if (header.IsEmpty()) {
        ++empty;
        continue;
      }
      if (empty > 0) out += "      " + EmptyRun(empty) + "\n";
      empty = 0;
      std::vector<std::string> marks;
      for (const Mark& mark : Marks(header)) marks.push_back(mark.text);
      if (marks.empty()) continue;
      for (size_t i = 0; i + 1 < marks.size(); ++i) marks[i] += ",";
      AppendWrapped(out, "      " + IdText(header.Id()) + ":", marks, 8);
    }
    if (empty > 0) out += "      " + EmptyRun(empty) + "\n";
  }
  if (!note.empty()) out += "      " + note + "\n";
}

}  // namespace

const char* MediaName(int32_t mediaType) {
  switch (mediaType) {
    case d88::kMedia2D:
      return "2D";
    case d88::kMedia2DD:
      return "2DD";
    case d88::kMedia2HD:
      return "2HD";
    case d88::kMedia1D:
      return "1D";
    case d88::kMedia1DD:
      return "1DD";
    default:
      return "unknown";
  }
}

std::string Protection(int32_t writeProtect) {
  if (writeProtect == 0) return "not write-protected";
  if (writeProtect == d88::kWriteProtected) return "write-protected";
  return "write-protect byte " + Hex(static_cast<uint32_t>(writeProtect));
}

std::string ImageNote(const ImageListing& image, int64_t fileSize) {
  if (!image.readable || fileSize < 0 || int64_t{image.offset} + image.diskSize <= fileSize) {
    return {};
  }
  return "past the end of the file at " + std::to_string(fileSize) + " bytes";
}

// Records with a count of 0 promise nothing, so a walk over them that runs
// into the end of the file is not cut short.
std::string TrackNote(const TrackListing& track, int64_t fileSize) {
  if (track.records.empty()) {
    return fileSize >= 0 && track.walk.start >= fileSize ? "starts past the end of the file"
                                                         : "no readable sector header";
  }
  const d88::SectorHeader& last = track.records.back();
  const size_t listed = track.records.size();
  const std::string of = last.SectorCount() > 0 ? Number(" of ", last.SectorCount()) : "";
  if (fileSize >= 0 && track.walk.end > fileSize) {
    return "cut short: the file ends inside record " + std::to_string(listed) + of;
  }
  if (track.walk.unreadable && last.SectorCount() > static_cast<int32_t>(listed)) {
    return "cut short: the file ends after record " + std::to_string(listed) + of;
  }
  return {};
}

ImageListing ListImage(d88::D88File& reader, int32_t index, int32_t maxRecords) {
  ImageListing image;
  image.index = index;
  image.offset = reader.ImageOffset(index);
  if (!reader.SelectImage(index)) return image;
  image.readable = true;
  image.name = reader.DiskName();
  image.mediaType = reader.MediaType();
  image.diskSize = static_cast<uint32_t>(reader.DiskSize());  // a 32-bit field, held signed
  image.writeProtect = reader.WriteProtect();
  std::vector<d88::SectorHeader> headers(static_cast<size_t>(std::max(maxRecords, 0)));
  for (int32_t t = 0; t < d88::D88File::kTrackCount; ++t) {
    if (!reader.HasTrack(t)) continue;
    ++image.presentTracks;
    TrackListing track;
    track.track = t;
    track.tableEntry = reader.TrackOffset(t);
    const int32_t count = reader.ReadSectorHeaders(t, headers.data(), maxRecords, &track.walk);
    track.records.assign(headers.begin(), headers.begin() + count);
    track.more = count == maxRecords;
    image.tracks.push_back(std::move(track));
  }
  return image;
}

std::vector<Mark> Marks(const d88::SectorHeader& header) {
  using Kind = Mark::Kind;
  std::vector<Mark> marks;
  const uint8_t status = header.Status();
  if (const char* name = d88::StatusName(status)) {
    marks.push_back({d88::IsDumpError(status) ? Kind::kError : Kind::kDeleted,
                     std::string(name) + " (status " + Hex(status) + ")"});
  } else if (status != d88::kStatusNormal) {
    marks.push_back({Kind::kOther, "unknown status " + Hex(status)});
  }
  if (header.DeletedMark() == d88::kDeletedMark) {
    marks.push_back({Kind::kDeleted, "deleted mark"});
  } else if (header.DeletedMark() != 0) {
    marks.push_back({Kind::kOther, "deleted mark " + Hex(header.DeletedMark())});
  }
  if (header.Density() == d88::kDensitySingle) {
    marks.push_back({Kind::kOther, "single density"});
  } else if (header.Density() != d88::kDensityDouble && header.Density() != d88::kDensityHigh) {
    marks.push_back({Kind::kOther, "density " + Hex(header.Density())});
  }
  const int32_t size = d88::SectorSizeOf(header.Id().n);
  if (header.DataSize() != size) {
    marks.push_back({Kind::kOther, "data size " + std::to_string(header.DataSize()) +
                                       (size > 0 ? ", not " + std::to_string(size) : "")});
  }
  return marks;
}

std::string ShownName(const std::string& name) {
  std::string out;
  for (std::string_view rest = name; !rest.empty();) {
    const auto byte = static_cast<unsigned char>(rest[0]);
    const platform::Cp932Char ch = platform::DecodeCp932(rest);
    if (ch.length == 0 || byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
      rest.remove_prefix(1);
    } else {
      platform::AppendUtf8(out, ch.code);
      rest.remove_prefix(static_cast<size_t>(ch.length));
    }
  }
  return out;
}

std::string TextListing(const ImageListing& image, int64_t fileSize) {
  std::string out = "image " + std::to_string(image.index) + ": ";
  if (!image.readable) return out + "header cannot be read\n";
  out += '"';
  out += ShownName(image.name);
  out += "\"\n";
  out += "  media " + Hex(static_cast<uint32_t>(image.mediaType)) + " (" +
         MediaName(image.mediaType) + "), " + std::to_string(image.presentTracks) + " of " +
         std::to_string(d88::D88File::kTrackCount) + " tracks present\n";
  std::vector<std::string> words = {std::to_string(image.diskSize), "bytes,"};
  const std::vector<std::string> note = Words(ImageNote(image, fileSize));
  words.insert(words.end(), note.begin(), note.end());
  if (words.size() > 2) words.back() += ",";
  words.push_back(Protection(image.writeProtect));
  AppendWrapped(out, "  disk size", words, 4);
  for (const TrackListing& track : image.tracks) AppendTrack(out, track, fileSize);
  return out;
}

}  // namespace info
