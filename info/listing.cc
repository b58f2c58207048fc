#include "info/listing.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <string_view>

#include "diskimage/identify.h"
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

// "1,024"
std::string Thousands(int64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void AppendTrack(std::string& out, const TrackListing& track) {
  char head[32];
  std::snprintf(head, sizeof head, "  track %3d", static_cast<int>(track.track));
  const std::string note = TrackNote(track);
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
    words.push_back(EmptyRunText(track.records.size()));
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
    for (size_t i = 0; i < track.records.size(); ++i) {
      const d88::SectorHeader& header = track.records[i];
      if (header.IsEmpty()) {
        ++empty;
        continue;
      }
      if (empty > 0) out += "      " + EmptyRunText(empty) + "\n";
      empty = 0;
      std::vector<std::string> marks;
      for (const Mark& mark : RecordMarks(track, i)) marks.push_back(mark.text);
      if (marks.empty()) continue;
      for (size_t m = 0; m + 1 < marks.size(); ++m) marks[m] += ",";
      AppendWrapped(out, "      " + IdText(header.Id()) + ":", marks, 8);
    }
    if (empty > 0) out += "      " + EmptyRunText(empty) + "\n";
  }
  if (!note.empty()) out += "      " + note + "\n";
}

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

Layout LayoutOf(const TrackListing& track) {
  Layout layout;
  bool fm = false;
  bool mfm = false;
  for (int32_t i = 0; i < track.own; ++i) {
    const d88::SectorHeader& header = track.records[static_cast<size_t>(i)];
    if (header.IsEmpty()) continue;
    const int32_t size = header.DataSize();
    layout.size = layout.sectors == 0 || layout.size == size ? size : -1;
    ++layout.sectors;
    (header.Density() == d88::kDensitySingle ? fm : mfm) = true;
  }
  layout.recording = fm && mfm ? "FM and MFM" : fm ? "FM" : "MFM";
  return layout;
}

// "8 × 1,024-byte sectors a track, MFM"
std::string LayoutText(const Layout& layout) {
  std::string text = std::to_string(layout.sectors);
  if (layout.size >= 0) {
    text += " \u00D7 " + Thousands(layout.size) + "-byte sector" + (layout.sectors == 1 ? "" : "s");
  } else {
    text += layout.sectors == 1 ? " sector" : " sectors of mixed sizes";
  }
  return text + " a track, " + layout.recording;
}

// A track of more than this many data bytes needs high density: a
// double-density track holds some 6,250 bytes in all, gaps and IDs included.
constexpr int64_t kDoubleDensityTrack = 6000;

bool IsTwoSidedMedia(int32_t media) {
  return media == d88::kMedia2D || media == d88::kMedia2DD || media == d88::kMedia2HD;
}

// The format line of an image and, where the media byte says otherwise,
// what it contradicts; nothing for an image with no sector at all.
void FormatVerdicts(const ImageListing& image, std::vector<Verdict>& verdicts) {
  std::vector<std::pair<Layout, int32_t>> layouts;  // in order of first track, with counts
  bool cylinders[256] = {};
  bool heads[256] = {};
  int32_t formatted = 0;
  int32_t unformatted = 0;
  for (const TrackListing& track : image.tracks) {
    if (track.Unformatted()) ++unformatted;
    const Layout layout = LayoutOf(track);
    if (layout.sectors == 0) continue;
    ++formatted;
    for (int32_t i = 0; i < track.own; ++i) {
      const d88::SectorHeader& header = track.records[static_cast<size_t>(i)];
      if (header.IsEmpty()) continue;
      cylinders[header.Id().c] = true;
      heads[header.Id().h] = true;
    }
    auto known = std::find_if(layouts.begin(), layouts.end(),
                              [&](const auto& entry) { return entry.first == layout; });
    if (known == layouts.end()) {
      layouts.push_back({layout, 1});
    } else {
      ++known->second;
    }
  }
  if (formatted == 0) return;
  const auto commonest = std::max_element(
      layouts.begin(), layouts.end(),
      [](const auto& a, const auto& b) { return a.second < b.second; });  // the first of a tie
  const auto count = [](const bool(&seen)[256]) {
    return static_cast<size_t>(std::count(std::begin(seen), std::end(seen), true));
  };
  const size_t headCount = count(heads);
  std::string text = Plural(count(cylinders), "cylinder") + " \u00D7 " + Plural(headCount, "head") +
                     ", " + LayoutText(commonest->first);
  const int32_t others = formatted - commonest->second;
  if (others > 0) {
    text += "; " + Plural(static_cast<size_t>(others), "track") +
            (others == 1 ? " differs" : " differ");
  }
  if (unformatted > 0)
    text += "; " + Plural(static_cast<size_t>(unformatted), "track") + " unformatted";
  verdicts.push_back({"format", text});

  // Contradictions of the media byte: the size of the commonest track, and
  // the sides that sectors lie on.
  const int32_t media = image.mediaType;
  const char* name = MediaName(media);
  const Layout& layout = commonest->first;
  const int64_t trackBytes = int64_t{layout.sectors} * std::max(layout.size, 0);
  std::vector<std::string> contradictions;
  if (media != d88::kMedia2HD && std::string_view(name) != "unknown" &&
      trackBytes > kDoubleDensityTrack) {
    contradictions.push_back("the media byte says " + std::string(name) + ", but tracks of " +
                             Thousands(trackBytes) + " bytes need 2HD");
  }
  // A disk of one track says nothing of its sides.
  if (IsTwoSidedMedia(media) && headCount == 1 && heads[0] && count(cylinders) > 1) {
    contradictions.push_back("the media byte says two-sided, but every sector is on head 0");
  } else if ((media == d88::kMedia1D || media == d88::kMedia1DD) && headCount > 1) {
    contradictions.push_back("the media byte says one-sided, but sectors lie on " +
                             Plural(headCount, "head"));
  }
  for (const std::string& contradiction : contradictions)
    verdicts.push_back({"media", contradiction});
}

}  // namespace

bool TrackListing::Unformatted() const {
  return own > 0 && std::all_of(records.begin(), records.begin() + own,
                                [](const d88::SectorHeader& header) { return header.IsEmpty(); });
}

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

namespace {

// What runs past the end of the file on a track, with its kind, from how
// the walk over it ended; an empty text when nothing does. Records with a
// count of 0 promise nothing, so a walk over them that runs into the end of
// the file is not cut short.
Verdict TrackEnd(const TrackListing& track) {
  const d88::TrackWalk& walk = track.walk;
  if (walk.outcome == d88::Outcome::kReadFailed) {
    return {"unreadable",
            "the file could not be read after record " + std::to_string(track.records.size())};
  }
  if (track.records.empty()) {
    return walk.fileEnd >= 0 && walk.start >= walk.fileEnd
               ? Verdict{"past_end", "starts past the end of the file"}
               : Verdict{"no_header", "no readable sector header"};
  }
  const d88::SectorHeader& last = track.records.back();
  const size_t listed = track.records.size();
  const std::string of = last.SectorCount() > 0 ? Number(" of ", last.SectorCount()) : "";
  if (walk.outcome == d88::Outcome::kEndsInData) {
    return {"cut_short", "cut short: the file ends inside record " + std::to_string(listed) + of};
  }
  if (walk.outcome == d88::Outcome::kEndsInHeader &&
      last.SectorCount() > static_cast<int32_t>(listed)) {
    return {"cut_short", "cut short: the file ends after record " + std::to_string(listed) + of};
  }
  return {"", ""};
}

}  // namespace

std::string TrackNote(const TrackListing& track) { return TrackEnd(track).text; }

namespace {

// Each track's own records end where the next track of the image begins in
// the file, or at the image's end (where its disk size gives one).
void FindOwnRecords(ImageListing& image) {
  std::vector<int64_t> starts;
  for (const TrackListing& track : image.tracks) starts.push_back(track.walk.start);
  std::sort(starts.begin(), starts.end());
  const int64_t imageEnd = image.diskSize >= static_cast<uint32_t>(d88::D88Header::kSize)
                               ? int64_t{image.offset} + image.diskSize
                               : INT64_MAX;
  for (TrackListing& track : image.tracks) {
    const auto next = std::upper_bound(starts.begin(), starts.end(), track.walk.start);
    const int64_t end = next != starts.end() ? std::min(*next, imageEnd) : imageEnd;
    int64_t at = track.walk.start;
    track.own = 0;
    for (const d88::SectorHeader& header : track.records) {
      if (at >= end) break;
      ++track.own;
      at += header.RecordLength();
    }
  }
}

void FindDuplicates(TrackListing& track) {
  std::map<uint32_t, int32_t> first;  // by the four ID bytes
  track.duplicateOf.assign(static_cast<size_t>(track.own), -1);
  for (int32_t i = 0; i < track.own; ++i) {
    const d88::SectorHeader& header = track.records[static_cast<size_t>(i)];
    if (header.IsEmpty()) continue;
    const uint32_t id = d88::ReadLe32(header.bytes + d88::SectorHeader::kIdOffset);
    const auto [entry, added] = first.emplace(id, i);
    if (!added) track.duplicateOf[static_cast<size_t>(i)] = entry->second;
  }
}

}  // namespace

ImageListing ListImage(d88::D88File& reader, int32_t index, int32_t maxRecords, bool walk) {
  ImageListing image;
  image.index = index;
  image.offset = reader.ImageOffset(index);
  if (reader.FileSize() >= 0) image.bytesToEnd = reader.FileSize() - image.offset;
  // Bytes after the last image that the directory counts as one more: they
  // hold no image that ends with the file, and no D88 header.
  d88::D88Header header;
  if (index > 0 && index == reader.ImageCount() - 1 && reader.FileSize() >= 0 &&
      reader.ReadImageHeader(index, header) &&
      (header.DiskSize() < static_cast<uint32_t>(d88::D88Header::kSize) ||
       image.offset + int64_t{header.DiskSize()} > reader.FileSize())) {
    if (const d88::Identity identity = d88::Identify(reader, index); !identity.IsD88()) {
      image.notD88 = d88::Words(identity);
    }
  }
  if (!reader.SelectImage(index)) return image;
  image.readable = true;
  image.name = reader.DiskName();
  image.mediaType = reader.MediaType();
  image.diskSize = static_cast<uint32_t>(reader.DiskSize());  // a 32-bit field, held signed
  image.writeProtect = reader.WriteProtect();
  if (!image.notD88.empty() || !walk) return image;  // a junk image's "tracks" are garbage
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
  FindOwnRecords(image);
  for (TrackListing& track : image.tracks) FindDuplicates(track);
  return image;
}

std::vector<Mark> RecordMarks(const TrackListing& track, size_t position) {
  std::vector<Mark> marks = Marks(track.records[position]);
  if (position < track.duplicateOf.size() && track.duplicateOf[position] >= 0) {
    const std::string first = std::to_string(track.duplicateOf[position] + 1);
    marks.push_back({Mark::Kind::kDuplicate,
                     "duplicate of record " + first + " (a read by ID gets record " + first + ")"});
  }
  return marks;
}

const char* KindName(Mark::Kind kind) {
  switch (kind) {
    case Mark::Kind::kError:
      return "error";
    case Mark::Kind::kDeleted:
      return "deleted";
    case Mark::Kind::kDuplicate:
      return "duplicate";
    case Mark::Kind::kOther:
      break;
  }
  return "other";
}

std::vector<Verdict> FileVerdicts(d88::D88File& reader) {
  std::vector<Verdict> verdicts;
  const int32_t count = reader.ImageCount();
  if (count == 0) return verdicts;
  if (const d88::Identity identity = d88::Identify(reader, 0); !identity.IsD88()) {
    verdicts.push_back({"not_d88", std::string(d88::kNotD88 + 1) + d88::Words(identity)});
  }
  d88::D88Header last;
  if (reader.FileSize() < 0 || !reader.ReadImageHeader(count - 1, last)) return verdicts;
  const int64_t end = int64_t{reader.ImageOffset(count - 1)} + last.DiskSize();
  const int64_t after = reader.FileSize() - end;
  if (after <= 0 || end <= reader.ImageOffset(count - 1)) return verdicts;
  const char* why = count == d88::D88File::kMaxImages ? "past the 64 images a D88 file holds"
                    : after < d88::D88Header::kSize   ? "too few for another"
                                                      : "past the 2 GiB that image offsets reach";
  verdicts.push_back({"after_last_image", Plural(static_cast<size_t>(after), "byte") +
                                              " after the last image, " + why});
  return verdicts;
}

std::vector<Verdict> ImageVerdicts(const ImageListing& image, int64_t fileSize) {
  std::vector<Verdict> verdicts;
  if (!image.notD88.empty()) {
    verdicts.push_back(
        {"not_d88_header", Plural(static_cast<size_t>(image.bytesToEnd), "byte") +
                               " after the last image, not a D88 header: " + image.notD88});
    return verdicts;
  }
  if (!image.readable) return verdicts;
  FormatVerdicts(image, verdicts);
  if (const std::string note = ImageNote(image, fileSize); !note.empty()) {
    verdicts.push_back({"past_end", note});
  }
  return verdicts;
}

std::vector<Verdict> TrackVerdicts(const TrackListing& track) {
  std::vector<Verdict> verdicts;
  if (track.Unformatted()) verdicts.push_back({"unformatted", "unformatted (no sector)"});
  if (Verdict end = TrackEnd(track); !end.text.empty()) verdicts.push_back(end);
  return verdicts;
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

std::string EmptyRunText(size_t count) {
  return Plural(count, "empty record") + " (all 16 header bytes zero)";
}

std::string TracksText(const ImageListing& image) {
  return std::to_string(image.presentTracks) + " of " + std::to_string(d88::D88File::kTrackCount) +
         " tracks present";
}

std::string TextListing(const ImageListing& image, int64_t fileSize) {
  std::string out = "image " + std::to_string(image.index) + ": ";
  const std::vector<Verdict> verdicts = ImageVerdicts(image, fileSize);
  if (!image.notD88.empty()) {
    // "image 2: 1000 bytes after the last image, not a D88 header: it is text"
    std::string lines;
    AppendWrapped(lines, out.substr(0, out.size() - 1), Words(verdicts[0].text), 4);
    return lines;
  }
  if (!image.readable) return out + "header cannot be read\n";
  out += '"';
  out += platform::ShownName(image.name);
  out += "\"\n";
  out += "  media " + Hex(static_cast<uint32_t>(image.mediaType)) + " (" +
         MediaName(image.mediaType) + "), " + TracksText(image) + "\n";
  // What the tracks hold, and what the media byte says otherwise, on a line.
  std::vector<std::string> format;
  for (const Verdict& verdict : verdicts) {
    if (std::string_view(verdict.kind) != "format" && std::string_view(verdict.kind) != "media") {
      continue;
    }
    std::vector<std::string> words = Words(verdict.text);
    if (!format.empty()) format.back() += ";";
    format.insert(format.end(), words.begin(), words.end());
  }
  if (!format.empty()) AppendWrapped(out, " ", format, 4);
  std::vector<std::string> words = {std::to_string(image.diskSize), "bytes,"};
  const std::vector<std::string> note = Words(ImageNote(image, fileSize));
  words.insert(words.end(), note.begin(), note.end());
  if (words.size() > 2) words.back() += ",";
  words.push_back(Protection(image.writeProtect));
  AppendWrapped(out, "  disk size", words, 4);
  // Tracks that were never formatted, a run of them on one line.
  for (size_t t = 0; t < image.tracks.size();) {
    const TrackListing& track = image.tracks[t];
    if (!track.Unformatted()) {
      AppendTrack(out, track);
      ++t;
      continue;
    }
    size_t last = t;
    while (last + 1 < image.tracks.size() && image.tracks[last + 1].Unformatted()) ++last;
    char head[48];
    if (last == t) {
      std::snprintf(head, sizeof head, "  track %3d:", static_cast<int>(track.track));
    } else {
      std::snprintf(head, sizeof head, "  tracks %d-%d:", static_cast<int>(track.track),
                    static_cast<int>(image.tracks[last].track));
    }
    out += std::string(head) + " unformatted (no sector)\n";
    t = last + 1;
  }
  return out;
}

}  // namespace info
