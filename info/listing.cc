#include "info/listing.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <optional>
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

using d88::Thousands;  // "1,024"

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

    // A track written in FM says so once, not on each of its sectors.
    const bool allFm = ids.size() > 1 &&
                       std::all_of(track.records.begin(), track.records.end(), [](const auto& h) {
                         return h.IsEmpty() || h.Density() == d88::kDensitySingle;
                       });
    if (allFm) {
      out += "      all " + std::to_string(ids.size()) + " sectors single density (FM)\n";
    }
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
      for (const Mark& mark : RecordMarks(track, i)) {
        if (!allFm || mark.text != "single density") marks.push_back(mark.text);
      }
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

Verdict TrackEnd(const TrackListing& track);

// Takes out of the count each cylinder that at most two tracks name and
// that lies at least kStrayGap cylinders from every other named one, where
// the others are many enough to be the disk.
void SetStrays(Shape& shape) {
  constexpr int32_t kStrayGap = 4;
  constexpr int32_t kMostNaming = 2;
  if (shape.CylinderCount() < 4) return;
  for (int32_t c = 0; c < 256; ++c) {
    if (!shape.cylinders[c] || shape.naming[c] > kMostNaming) continue;
    bool near = false;
    for (int32_t d = std::max(0, c - kStrayGap + 1); d <= std::min(255, c + kStrayGap - 1); ++d) {
      near = near || (d != c && shape.cylinders[d]);
    }
    if (!near) shape.strays.push_back(c);
  }
  if (shape.strays.size() * 2 >= shape.CylinderCount()) {
    shape.strays.clear();  // scattered IDs: no disk to stray from
    return;
  }
  for (int32_t c : shape.strays) shape.cylinders[c] = false;
}

Shape ShapeOf(const ImageListing& image) {
  Shape shape;
  std::vector<std::pair<Layout, int32_t>> layouts;  // in order of first track, with counts
  std::optional<Layout> shortLayout;                // of the first track cut short
  for (const TrackListing& track : image.tracks) {
    if (track.Unformatted()) ++shape.unformatted;
    bool named[256] = {};
    for (int32_t i = 0; i < track.own; ++i) {
      const d88::SectorHeader& header = track.records[static_cast<size_t>(i)];
      if (header.IsEmpty()) continue;
      named[header.Id().c] = true;
      shape.heads[header.Id().h] = true;
    }
    for (int32_t c = 0; c < 256; ++c) {
      if (!named[c]) continue;
      shape.cylinders[c] = true;
      ++shape.naming[c];
    }
    const Layout layout = LayoutOf(track);
    if (layout.sectors == 0) continue;
    if (std::string_view(TrackEnd(track).kind) == "cut_short") {
      if (!shortLayout) shortLayout = layout;
      continue;
    }
    ++shape.formatted;
    auto known = std::find_if(layouts.begin(), layouts.end(),
                              [&](const auto& entry) { return entry.first == layout; });
    if (known == layouts.end()) {
      layouts.push_back({layout, 1});
    } else {
      ++known->second;
    }
  }
  SetStrays(shape);
  if (shape.formatted == 0 && shortLayout) {
    // Only what the file cut short: the best there is.
    shape.formatted = 1;
    layouts.push_back({*shortLayout, 1});
  }
  if (shape.formatted == 0) return shape;
  const auto commonest = std::max_element(
      layouts.begin(), layouts.end(),
      [](const auto& a, const auto& b) { return a.second < b.second; });  // the first of a tie
  shape.layout = commonest->first;
  shape.others = shape.formatted - commonest->second;
  return shape;
}

// The format line of an image and, where the media byte says otherwise,
// what it contradicts; nothing for an image with no sector at all.
void FormatVerdicts(const ImageListing& image, std::vector<Verdict>& verdicts) {
  const Shape shape = ShapeOf(image);
  if (shape.formatted == 0) return;
  const size_t headCount = shape.HeadCount();
  std::string text = Plural(shape.CylinderCount(), "cylinder") + " \u00D7 " +
                     Plural(headCount, "head") + ", " + LayoutText(shape.layout);
  if (shape.others > 0) {
    text += "; " + Plural(static_cast<size_t>(shape.others), "track") +
            (shape.others == 1 ? " differs" : " differ");
  }
  if (shape.unformatted > 0)
    text += "; " + Plural(static_cast<size_t>(shape.unformatted), "track") + " unformatted";
  for (int32_t c : shape.strays) {
    const auto naming = static_cast<size_t>(shape.naming[c]);
    text += "; " + Plural(naming, "track") + (naming == 1 ? " names" : " name") + " cylinder " +
            std::to_string(c);
  }
  verdicts.push_back({"format", text});

  // Contradictions of the media byte: the size of the commonest track, and
  // the sides that sectors lie on.
  const int32_t media = image.mediaType;
  const char* name = MediaName(media);
  const Layout& layout = shape.layout;
  const int64_t trackBytes = int64_t{layout.sectors} * std::max(layout.size, 0);
  std::vector<std::string> contradictions;
  if (media != d88::kMedia2HD && std::string_view(name) != "unknown" &&
      trackBytes > kDoubleDensityTrack) {
    contradictions.push_back("the media byte says " + std::string(name) + ", but tracks of " +
                             Thousands(trackBytes) + " bytes need 2HD");
  }
  // A disk of one track says nothing of its sides.
  if (IsTwoSidedMedia(media) && headCount == 1 && shape.heads[0] && shape.CylinderCount() > 1) {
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
  return "past the end of the file at " + Thousands(fileSize) + " bytes";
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
  image.condition = ConditionOf(reader, index);
  if (d88::D88Header header; reader.ReadImageHeader(index, header)) {
    std::copy_n(header.Name(), std::size(image.nameBytes), image.nameBytes);
  }
  if (!reader.SelectImage(index)) return image;
  image.readable = true;
  image.name = reader.DiskName();
  image.mediaType = reader.MediaType();
  image.diskSize = static_cast<uint32_t>(reader.DiskSize());  // a 32-bit field, held signed
  image.writeProtect = reader.WriteProtect();
  if (!walk) return image;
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

std::vector<Verdict> FileVerdicts(const Survey& survey) {
  std::vector<Verdict> verdicts;
  if (survey.images > 0 && !survey.first.IsD88()) {
    verdicts.push_back({"not_d88", std::string(d88::kNotD88 + 1) + d88::Words(survey.first)});
  }
  const std::string bytes =
      d88::Thousands(survey.tailBytes) + (survey.tailBytes == 1 ? " byte" : " bytes");
  switch (survey.tail) {
    case Survey::Tail::kNone:
      break;
    case Survey::Tail::kZeros:
      verdicts.push_back({"zeros_after_last_image", bytes + " of zeros after the last image"});
      break;
    case Survey::Tail::kTooFew:
      verdicts.push_back(
          {"after_last_image", bytes + " after the last image, too few for another"});
      break;
    case Survey::Tail::kPast64:
      verdicts.push_back({"after_last_image",
                          bytes + " after the last image, past the 64 images a D88 file holds"});
      break;
    case Survey::Tail::kPast2GiB:
      verdicts.push_back(
          {"after_last_image",
           bytes + " after the last image, past the 2 GiB that image offsets reach"});
      break;
    case Survey::Tail::kNoHeader: {
      const std::string words = d88::Words(survey.tailIdentity);
      verdicts.push_back(
          {"no_d88_header", survey.nextHeader >= 0
                                ? "image " + std::to_string(survey.images) + " at offset " +
                                      d88::Thousands(survey.tailOffset) + " is no D88 header (" +
                                      words + "); a D88 header follows at offset " +
                                      d88::Thousands(survey.nextHeader)
                                : bytes + " after the last image, no D88 header: " + words});
      break;
    }
  }
  return verdicts;
}

std::vector<Verdict> ImageVerdicts(const ImageListing& image, int64_t fileSize) {
  std::vector<Verdict> verdicts;
  if (!image.readable) return verdicts;
  FormatVerdicts(image, verdicts);
  if (const std::string note = ImageNote(image, fileSize); !note.empty()) {
    verdicts.push_back({"past_end", note});
  }
  if (image.condition.tableOutside > 0) {
    verdicts.push_back({"damaged_table", ConditionText(image.condition)});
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

std::string ShapeText(const ImageListing& image) {
  const Shape shape = ShapeOf(image);
  if (shape.formatted == 0) return "Blank: no track was ever formatted";
  return Plural(static_cast<size_t>(image.presentTracks), "track") + " (" +
         Plural(shape.CylinderCount(), "cylinder") + " \u00D7 " +
         Plural(shape.HeadCount(), "head") + ")";
}

std::string TracksText(const ImageListing& image) {
  return std::to_string(image.presentTracks) + " of " + std::to_string(d88::D88File::kTrackCount) +
         " tracks present";
}

std::string TextListing(const ImageListing& image, int64_t fileSize) {
  std::string out = "image " + std::to_string(image.index) + ": ";
  const std::vector<Verdict> verdicts = ImageVerdicts(image, fileSize);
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
  std::vector<std::string> words = {Thousands(image.diskSize), "bytes,"};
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

Condition ConditionOf(d88::D88File& reader, int32_t index) {
  Condition condition;
  d88::D88Header header;
  if (!reader.ReadImageHeader(index, header)) return condition;
  const d88::Identity identity = d88::Identify(reader, index);
  if (!identity.IsD88() || !reader.SelectImage(index)) return condition;
  condition.header = true;
  if (identity.kind == d88::Kind::kD88Damaged) {
    condition.tableOutside = identity.tableOutside;
    condition.tableEntries = identity.tableEntries;
  }
  const int64_t end = reader.ImageEnd(index);
  if (end < 0) return condition;  // no end to fall short of
  const int64_t base = reader.ImageOffset(index);
  // The tracks that start past the end, and of the others the last in the
  // file: the one the file's bytes end in.
  int32_t last = -1;
  int64_t lastStart = -1;
  for (int32_t t = 0; t < d88::D88File::kTrackCount; ++t) {
    if (!reader.HasTrack(t)) continue;
    const int64_t start = base + reader.TrackOffset(t);
    if (start >= end) {
      ++condition.tracksPastEnd;
    } else if (start > lastStart) {
      last = t;
      lastStart = start;
    }
  }
  if (last >= 0) {
    std::vector<d88::SectorHeader> headers(kMaxRecords);
    TrackListing track;
    track.track = last;
    const int32_t count = reader.ReadSectorHeaders(last, headers.data(), kMaxRecords, &track.walk);
    track.records.assign(headers.begin(), headers.begin() + count);
    if (std::string_view(TrackEnd(track).kind) == "cut_short") condition.cutShortTrack = last;
  }
  condition.sizePastEnd = condition.cutShortTrack < 0 && condition.tracksPastEnd == 0 &&
                          base + int64_t{header.DiskSize()} > end;
  condition.sizeTooSmall = header.DiskSize() < static_cast<uint32_t>(d88::D88Header::kSize);
  return condition;
}

std::string ConditionText(const Condition& condition) {
  if (!condition.header) return "no D88 header";
  std::vector<std::string> parts;
  if (condition.cutShortTrack >= 0) {
    parts.push_back("cut short in track " + std::to_string(condition.cutShortTrack));
  }
  if (condition.tracksPastEnd > 0) {
    parts.push_back(Plural(static_cast<size_t>(condition.tracksPastEnd), "track") +
                    " past the end");
  }
  if (condition.sizePastEnd) parts.push_back("its disk size runs past the end of the file");
  if (condition.sizeTooSmall) parts.push_back("its disk size is smaller than its header");
  if (condition.tableOutside > 0) {
    parts.push_back("its track table points outside the image for " +
                    std::to_string(condition.tableOutside) + " of " +
                    std::to_string(condition.tableEntries) + " tracks");
  }
  if (parts.empty()) return "whole";
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

bool Survey::AllWhole() const {
  return std::all_of(conditions.begin(), conditions.end(),
                     [](const Condition& condition) { return condition.Whole(); });
}

namespace {

// True when every one of `size` bytes at `offset` is zero.
bool AllZero(d88::D88File& reader, int32_t index, int64_t offset, int64_t size) {
  uint8_t chunk[4096];
  for (int64_t at = offset; at < offset + size;) {
    const int64_t want = std::min<int64_t>(sizeof chunk, offset + size - at);
    const int64_t got = reader.ReadBytes(index, at, chunk, want);
    if (got <= 0) return false;
    if (std::any_of(chunk, chunk + got, [](uint8_t b) { return b != 0; })) return false;
    at += got;
  }
  return true;
}

// Where a D88 header lies after bytes that are none, searched byte by byte
// over the first 16 MiB of them: first the fixed fields a header holds (a
// write-protect byte, a media byte, zero reserved bytes, a disk size that
// the file holds), then Identify, as strict as for a file's first image.
// -1 where none does.
int64_t NextHeader(d88::D88File& reader, int32_t index, int64_t from, int64_t end) {
  constexpr int64_t kSearched = 16 << 20;
  constexpr int64_t kFixed = d88::D88Header::kTrackTableOffset;  // the bytes looked at first
  const int64_t last = std::min(end - d88::D88Header::kSize, from + kSearched);
  std::vector<uint8_t> window(64 * 1024);
  for (int64_t at = from + 1; at <= last;) {
    const int64_t got =
        reader.ReadBytes(index, at, window.data(), static_cast<int64_t>(window.size()));
    if (got < kFixed) break;
    for (int64_t k = 0; k + kFixed <= got && at + k <= last; ++k) {
      const uint8_t* b = window.data() + k;
      const uint8_t protect = b[d88::D88Header::kWriteProtectOffset];
      const uint8_t media = b[d88::D88Header::kMediaTypeOffset];
      const uint32_t size = d88::ReadLe32(b + d88::D88Header::kDiskSizeOffset);
      if ((protect != 0 && protect != d88::kWriteProtected) ||
          MediaName(media) == std::string_view("unknown") ||
          size < static_cast<uint32_t>(d88::D88Header::kSize) || at + k + size > end ||
          std::any_of(b + d88::D88Header::kNameLength + 1, b + d88::D88Header::kWriteProtectOffset,
                      [](uint8_t byte) { return byte != 0; })) {
        continue;
      }
      if (d88::Identify(*reader.Source(), at + k, end).kind == d88::Kind::kD88) return at + k;
    }
    at += got - kFixed + 1;
  }
  return -1;
}

}  // namespace

Survey SurveyFile(d88::D88File& reader) {
  Survey survey;
  const int32_t count = reader.ImageCount();
  if (count == 0) return survey;
  survey.first = d88::Identify(reader, 0);
  survey.images = 1;
  if (const d88::FormatRead* read = reader.ReadOf(0);
      read != nullptr && reader.FileCount() == 1 && read->model != nullptr) {
    survey.format = read->description;
  }
  const bool one = reader.FileCount() == 1;
  // Of one file, the images up to the first whose bytes are no D88 header:
  // zeros, junk, or a header that a disk size of 0 repeats. A set's files
  // had theirs skipped as they were read.
  for (int32_t i = 1; i < count; ++i) {
    if (one &&
        (reader.ImageOffset(i) == reader.ImageOffset(i - 1) || !d88::Identify(reader, i).IsD88())) {
      break;
    }
    survey.images = i + 1;
  }
  for (int32_t i = 0; i < survey.images; ++i) survey.conditions.push_back(ConditionOf(reader, i));
  const int64_t end = reader.FileSize();
  const int32_t last = survey.images - 1;
  d88::D88Header header;
  if (!one || end < 0 || !reader.ReadImageHeader(last, header)) return survey;
  // An image whose disk size cannot hold its header says nothing of where
  // it ends, nor of what follows it.
  if (header.DiskSize() < static_cast<uint32_t>(d88::D88Header::kSize)) return survey;
  survey.tailOffset = int64_t{reader.ImageOffset(last)} + header.DiskSize();
  survey.tailBytes = end - survey.tailOffset;
  if (survey.tailBytes <= 0) {
    survey.tailBytes = 0;
    return survey;
  }
  if (AllZero(reader, last, survey.tailOffset, survey.tailBytes)) {
    survey.tail = Survey::Tail::kZeros;
  } else if (survey.images < count) {
    survey.tail = Survey::Tail::kNoHeader;
    survey.tailIdentity = d88::Identify(*reader.Source(), survey.tailOffset, end);
    survey.nextHeader = NextHeader(reader, last, survey.tailOffset, end);
  } else if (count == d88::D88File::kMaxImages) {
    survey.tail = Survey::Tail::kPast64;
  } else if (survey.tailBytes < d88::D88Header::kSize) {
    survey.tail = Survey::Tail::kTooFew;
  } else {
    survey.tail = Survey::Tail::kPast2GiB;
  }
  return survey;
}

std::string FileLine(const Survey& survey) {
  const std::string images = Plural(static_cast<size_t>(survey.images), "disk image");
  if (!survey.first.IsD88()) {
    return images +
           ", listed with --force: it does not look like a D88 file: " + d88::Words(survey.first);
  }
  std::string line = (survey.format.empty() ? "D88 file" : survey.format) + ", " + images + ", ";
  if (survey.images == 1) return line + ConditionText(survey.conditions[0]);
  std::vector<std::string> broken;
  for (size_t i = 0; i < survey.conditions.size(); ++i) {
    if (!survey.conditions[i].Whole()) broken.push_back(std::to_string(i));
  }
  if (broken.empty()) return line + "all whole";
  if (broken.size() == 1) {
    const auto index = static_cast<size_t>(std::stoi(broken[0]));
    return line + "image " + broken[0] + " " + ConditionText(survey.conditions[index]);
  }
  line += "images ";
  for (size_t i = 0; i < broken.size(); ++i) {
    if (i > 0) line += i + 1 == broken.size() ? " and " : ", ";
    line += broken[i];
  }
  return line + " not whole";
}

std::string SummaryLine(const ImageListing& image) {
  const std::string head = "  image " + std::to_string(image.index);
  if (!image.readable) return head + ": header cannot be read\n";
  std::vector<std::string> words;
  if (image.name.find_first_not_of(' ') == std::string::npos) {
    words = {"(no", "name):"};
  } else {
    words = {"\"" + platform::ShownName(image.name) + "\":"};
  }
  const char* media = MediaName(image.mediaType);
  words.push_back(std::string_view(media) == "unknown"
                      ? "media " + Hex(static_cast<uint32_t>(image.mediaType)) + ","
                      : std::string(media) + ",");
  const Shape shape = ShapeOf(image);
  if (shape.formatted == 0) {
    words.insert(words.end(), {"no", "sector,"});
  } else {
    const std::string times = "\u00D7";
    for (const std::string& word :
         {std::to_string(shape.CylinderCount()), times, std::to_string(shape.HeadCount()), times,
          std::to_string(shape.layout.sectors)}) {
      words.push_back(word);
    }
    if (shape.layout.size >= 0) {
      words.insert(words.end(), {times, Thousands(shape.layout.size)});
    } else {
      words.insert(words.end(), {"sectors", "of", "mixed", "sizes,"});
    }
    const std::vector<std::string> recording = Words(shape.layout.recording);
    words.insert(words.end(), recording.begin(), recording.end());
    words.back() += ",";
  }
  const std::vector<std::string> condition = Words(ConditionText(image.condition));
  words.insert(words.end(), condition.begin(), condition.end());
  std::string out;
  AppendWrapped(out, head, words, 4);
  return out;
}

std::string Wrapped(const std::string& head, const std::string& text, size_t indent) {
  std::string out;
  AppendWrapped(out, head, Words(text), indent);
  return out;
}

std::string TailLine(const Survey& survey) {
  for (const Verdict& verdict : FileVerdicts(survey)) {
    if (std::string_view(verdict.kind) == "not_d88") continue;
    std::string out;
    const std::vector<std::string> words = Words(verdict.text);
    AppendWrapped(out, " ", words, 4);
    return out;
  }
  return {};
}

}  // namespace info
