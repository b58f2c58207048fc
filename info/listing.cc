#include "info/listing.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>

#include "diskimage/admission.h"
#include "diskimage/identify.h"
#include "messages/catalog.h"
#include "messages/identity_words.h"
#include "messages/line_break.h"
#include "platform/cp932.h"

namespace info {
namespace {

using messages::Count;
using messages::Id;
using messages::Words;

constexpr size_t kColumns = 80;

std::string Number(const char* prefix, int value) { return prefix + std::to_string(value); }

std::string IdText(const d88::SectorId& id) {
  return Number("C", id.c) + Number(" H", id.h) + Number(" R", id.r) + Number(" N", id.n);
}

// Appends `head`, then after a space `text`, wrapped at kColumns where it
// may break (messages/line_break.h); a wrapped line starts with `indent`
// spaces.
void AppendText(std::string& out, const std::string& head, const std::string& text,
                size_t indent = 6) {
  std::vector<std::string_view> pieces = messages::BreakPieces(text);
  const std::string first = head + " ";
  pieces.insert(pieces.begin(), first);
  for (const std::string& line : messages::FitPieces(pieces, kColumns, indent, 0)) {
    out += line + "\n";
  }
}

// Appends `items` after `head` and a space, each item unbroken and the
// items joined as the language lists them ("a, b" or "a、b"), wrapping at
// kColumns; a wrapped line starts with `indent` spaces.
void AppendListed(std::string& out, const std::string& head, const std::vector<std::string>& items,
                  size_t indent) {
  const std::string separator = Words(Id::kLsComma, {"", ""});
  std::vector<std::string> joined = {head + " "};
  for (size_t i = 0; i < items.size(); ++i) {
    joined.push_back(items[i] + (i + 1 < items.size() ? separator : ""));
  }
  const std::vector<std::string_view> pieces(joined.begin(), joined.end());
  for (const std::string& line : messages::FitPieces(pieces, kColumns, indent, 0)) {
    out += line + "\n";
  }
}

// Appends `words` after `head`, each word unbroken and joined by a space,
// wrapping at kColumns; a wrapped line starts with `indent` spaces.
void AppendWrapped(std::string& out, const std::string& head, const std::vector<std::string>& words,
                   size_t indent = 6) {
  std::string text;
  std::vector<std::string> spaced;
  spaced.push_back(head + " ");
  for (const std::string& word : words) spaced.push_back(word + " ");
  const std::vector<std::string_view> pieces(spaced.begin(), spaced.end());
  for (const std::string& line : messages::FitPieces(pieces, kColumns, indent, 0)) {
    out += line + "\n";
  }
}

using d88::Thousands;  // "1,024"

// The words of a status other than normal that has a name.
std::optional<Id> StatusWords(uint8_t status) {
  switch (status) {
    case d88::kStatusDeletedData:
      return Id::kStatusDeletedData;
    case d88::kStatusIdCrcError:
      return Id::kLsIdCrcError;
    case d88::kStatusDataCrcError:
      return Id::kLsDataCrcError;
    case d88::kStatusNoAddressMark:
      return Id::kStatusNoAddressMark;
    case d88::kStatusNoDataMark:
      return Id::kStatusNoDataMark;
    default:
      return std::nullopt;
  }
}

std::string Cylinders(size_t count) { return Count(static_cast<int64_t>(count), Id::kLsCylinders); }
std::string Heads(size_t count) { return Count(static_cast<int64_t>(count), Id::kLsHeads); }
std::string Tracks(size_t count) { return Count(static_cast<int64_t>(count), Id::kLsTrackCount); }
std::string Bytes(int64_t count) { return Words(Id::kLsBytes, count, {Thousands(count)}); }

// "  track  12", the head of a track's lines; "  tracks 80-83".
std::string TrackHead(int32_t track, int32_t last = -1) {
  char number[32];
  if (last < 0) {
    std::snprintf(number, sizeof number, " %3d", static_cast<int>(track));
    return "  " + Words(Id::kLsTrack) + number;
  }
  std::snprintf(number, sizeof number, " %d-%d", static_cast<int>(track), static_cast<int>(last));
  return "  " + Words(Id::kLsTracks) + number;
}

void AppendTrack(std::string& out, const TrackListing& track) {
  std::string head = TrackHead(track.track);
  const std::string note = TrackNote(track);
  if (track.records.empty()) {
    out += head + ": " + note + "\n";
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
    AppendWrapped(out, head + ":", words);
  } else {
    const d88::SectorId& first = ids[0];
    bool shared = true;  // one C, H and N
    bool plain = true;   // and R 1..count in order
    for (size_t i = 0; i < ids.size(); ++i) {
      shared = shared && ids[i].c == first.c && ids[i].h == first.h && ids[i].n == first.n;
      plain = plain && ids[i].r == i + 1;
    }
    if (shared) {
      head += Number(" (C", first.c) + Number(" H", first.h) + "):";
      if (plain && !track.more) {
        words.push_back(ids.size() == 1 ? "R1" : Number("R1-", static_cast<int>(ids.size())));
      } else {
        for (const d88::SectorId& id : ids) words.push_back(Number("R", id.r));
      }
      if (track.more) words.push_back("...");
      words.push_back(Number("N", first.n));
    } else {
      head += ":";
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
      out += "      " + Words(Id::kLsAllFm, {std::to_string(ids.size())}) + "\n";
    }
    // Under the track, in stored order: each record that is not plain, and
    // each run of empty records as one line.
    size_t empty = 0;
    const std::string singleDensity = Words(Id::kLsSingleDensity);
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
        if (!allFm || mark.text != singleDensity) marks.push_back(mark.text);
      }
      if (marks.empty()) continue;
      AppendListed(out, "      " + IdText(header.Id()) + ":", marks, 8);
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

// "FM", "MFM", "FM and MFM", in the listing's language.
std::string RecordingText(const Layout& layout) {
  return std::string_view(layout.recording) == "FM and MFM" ? Words(Id::kLsFmAndMfm)
                                                            : layout.recording;
}

// "8 × 1,024-byte sectors a track, MFM"
std::string LayoutText(const Layout& layout) {
  const std::string sectors = std::to_string(layout.sectors);
  const bool one = layout.sectors == 1;
  if (layout.size >= 0) {
    return Words(Id::kLsSectorsOfSize, layout.sectors,
                 {sectors, Thousands(layout.size), RecordingText(layout)});
  }
  return Words(one ? Id::kLsSectorMixed : Id::kLsSectorsMixed, {sectors, RecordingText(layout)});
}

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

std::optional<Verdict> TrackEnd(const TrackListing& track);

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
    if (const auto end = TrackEnd(track); end && end->kind == Verdict::Kind::kCutShort) {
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
  std::string text = Words(
      Id::kLsShape, {Cylinders(shape.CylinderCount()), Heads(headCount), LayoutText(shape.layout)});
  const auto then = [&text](const std::string& more) { text = Words(Id::kLsThen, {text, more}); };
  if (shape.others > 0) {
    then(Words(Id::kLsDiffer, shape.others, {Tracks(static_cast<size_t>(shape.others))}));
  }
  if (shape.unformatted > 0) {
    then(Words(Id::kLsUnformattedCount, {Tracks(static_cast<size_t>(shape.unformatted))}));
  }
  for (int32_t c : shape.strays) {
    const auto naming = static_cast<size_t>(shape.naming[c]);
    then(Words(Id::kLsNameCylinder, static_cast<int64_t>(naming),
               {Tracks(naming), std::to_string(c)}));
  }
  verdicts.push_back({Verdict::Kind::kFormat, text});

  // Contradictions of the media byte: the size of the commonest track, and
  // the sides that sectors lie on.
  const int32_t media = image.mediaType;
  const char* name = MediaName(media);
  const Layout& layout = shape.layout;
  const int64_t trackBytes = int64_t{layout.sectors} * std::max(layout.size, 0);
  std::vector<std::string> contradictions;
  if (media != d88::kMedia2HD && IsKnownMedia(media) && trackBytes > d88::kDoubleDensityTrack) {
    contradictions.push_back(Words(Id::kLsMediaNeeds2HD, {name, Thousands(trackBytes)}));
  }
  // A disk of one track says nothing of its sides.
  if (IsTwoSidedMedia(media) && headCount == 1 && shape.heads[0] && shape.CylinderCount() > 1) {
    contradictions.push_back(Words(Id::kLsMediaTwoSided));
  } else if ((media == d88::kMedia1D || media == d88::kMedia1DD) && headCount > 1) {
    contradictions.push_back(Words(Id::kLsMediaOneSided, {Heads(headCount)}));
  }
  for (const std::string& contradiction : contradictions)
    verdicts.push_back({Verdict::Kind::kMedia, contradiction});
}

}  // namespace

bool TrackListing::Unformatted() const {
  return own > 0 && std::all_of(records.begin(), records.begin() + own,
                                [](const d88::SectorHeader& header) { return header.IsEmpty(); });
}

// The media's name as the listing says it: the name, or "unknown" in the
// user's language.
std::string MediaWords(int32_t mediaType) {
  return IsKnownMedia(mediaType) ? std::string(MediaName(mediaType)) : Words(Id::kLsUnknownMedia);
}

namespace {

// The name of one of the five media bytes a D88 writer writes; null for
// any other.
const char* KnownMediaName(int32_t mediaType) {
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
      return nullptr;
  }
}

}  // namespace

const char* MediaName(int32_t mediaType) {
  const char* name = KnownMediaName(mediaType);
  return name != nullptr ? name : "unknown";
}

bool IsKnownMedia(int32_t mediaType) { return KnownMediaName(mediaType) != nullptr; }

std::string Protection(int32_t writeProtect) {
  if (writeProtect == 0) return Words(Id::kLsNotProtected);
  if (writeProtect == d88::kWriteProtected) return Words(Id::kLsProtected);
  return Words(Id::kLsProtectByte, {d88::HexNumber(static_cast<uint32_t>(writeProtect))});
}

std::string ImageNote(const ImageListing& image, int64_t fileSize) {
  if (!image.readable || fileSize < 0 || int64_t{image.offset} + image.diskSize <= fileSize) {
    return {};
  }
  return Words(Id::kLsPastEndAt, {Thousands(fileSize)});
}

namespace {

// What runs past the end of the file on a track, with its kind, from how
// the walk over it ended; none when nothing does. Records with a
// count of 0 promise nothing, so a walk over them that runs into the end of
// the file is not cut short.
std::optional<Verdict> TrackEnd(const TrackListing& track) {
  const d88::TrackWalk& walk = track.walk;
  if (walk.outcome == d88::Outcome::kReadFailed) {
    return Verdict{Verdict::Kind::kUnreadable,
                   Words(Id::kLsUnreadableAfter, {std::to_string(track.records.size())})};
  }
  if (track.records.empty()) {
    return walk.fileEnd >= 0 && walk.start >= walk.fileEnd
               ? Verdict{Verdict::Kind::kPastEnd, Words(Id::kLsStartsPastEnd)}
               : Verdict{Verdict::Kind::kNoHeader, Words(Id::kLsNoSectorHeader)};
  }
  const d88::SectorHeader& last = track.records.back();
  const std::string listed = std::to_string(track.records.size());
  const bool counted = last.SectorCount() > 0;
  const std::string of = std::to_string(last.SectorCount());
  if (walk.outcome == d88::Outcome::kEndsInData) {
    return Verdict{Verdict::Kind::kCutShort, counted ? Words(Id::kLsEndsInsideOf, {listed, of})
                                                     : Words(Id::kLsEndsInside, {listed})};
  }
  if (walk.outcome == d88::Outcome::kEndsInHeader &&
      last.SectorCount() > static_cast<int32_t>(track.records.size())) {
    return Verdict{Verdict::Kind::kCutShort, Words(Id::kLsEndsAfterOf, {listed, of})};
  }
  return std::nullopt;
}

}  // namespace

std::string TrackNote(const TrackListing& track) {
  const std::optional<Verdict> end = TrackEnd(track);
  return end ? end->text : std::string();
}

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
    marks.push_back({Mark::Kind::kDuplicate, Words(Id::kLsDuplicate, {first})});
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

const char* KindName(Verdict::Kind kind) {
  using K = Verdict::Kind;
  static constexpr std::pair<K, const char*> kNames[] = {
      {K::kNotD88, "not_d88"},
      {K::kZerosAfterLastImage, "zeros_after_last_image"},
      {K::kAfterLastImage, "after_last_image"},
      {K::kNoD88Header, "no_d88_header"},
      {K::kFormat, "format"},
      {K::kMedia, "media"},
      {K::kPastEnd, "past_end"},
      {K::kDamagedTable, "damaged_table"},
      {K::kOddHeader, "odd_header"},
      {K::kUnformatted, "unformatted"},
      {K::kNoHeader, "no_header"},
      {K::kCutShort, "cut_short"},
      {K::kUnreadable, "unreadable"},
  };
  for (const auto& [known, name] : kNames) {
    if (known == kind) return name;
  }
  return "unreadable";
}

std::vector<Verdict> FileVerdicts(const Survey& survey) {
  std::vector<Verdict> verdicts;
  if (survey.images > 0 && !survey.first.IsD88()) {
    verdicts.push_back(
        {Verdict::Kind::kNotD88, Words(Id::kLsNotD88, {messages::IdentityWords(survey.first)})});
  }
  const std::string bytes = Bytes(survey.tailBytes);
  switch (survey.tail) {
    case Survey::Tail::kNone:
      break;
    case Survey::Tail::kZeros:
      verdicts.push_back({Verdict::Kind::kZerosAfterLastImage, Words(Id::kLsZerosAfter, {bytes})});
      break;
    case Survey::Tail::kTooFew:
      verdicts.push_back({Verdict::Kind::kAfterLastImage, Words(Id::kLsTooFewAfter, {bytes})});
      break;
    case Survey::Tail::kPast64:
      verdicts.push_back({Verdict::Kind::kAfterLastImage, Words(Id::kLsPast64After, {bytes})});
      break;
    case Survey::Tail::kPast2GiB:
      verdicts.push_back({Verdict::Kind::kAfterLastImage, Words(Id::kLsPast2GiBAfter, {bytes})});
      break;
    case Survey::Tail::kNoHeader: {
      const std::string words = messages::IdentityWords(survey.tailIdentity);
      verdicts.push_back({Verdict::Kind::kNoD88Header,
                          survey.nextHeader >= 0
                              ? Words(Id::kLsNoHeaderAt, {std::to_string(survey.images),
                                                          d88::Thousands(survey.tailOffset), words,
                                                          d88::Thousands(survey.nextHeader)})
                              : Words(Id::kLsNoHeaderAfter, {bytes, words})});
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
    verdicts.push_back({Verdict::Kind::kPastEnd, note});
  }
  if (image.condition.tableOutside > 0) {
    verdicts.push_back({Verdict::Kind::kDamagedTable, ConditionText(image.condition)});
  }
  // The name and the reserved bytes; the listing gives the write-protect
  // and media bytes as they are, and says what they contradict.
  d88::Identity odd = image.condition.identity;
  odd.fields &= d88::kFieldName | d88::kFieldReserved;
  if (odd.fields != 0) {
    verdicts.push_back(
        {Verdict::Kind::kOddHeader, Words(Id::kLsOddHeader, {messages::FieldWords(odd)})});
  }
  if (image.condition.identity.sizeZero) {
    verdicts.push_back({Verdict::Kind::kOddHeader, Words(Id::kLsSizeZero)});
  }
  return verdicts;
}

std::vector<Verdict> TrackVerdicts(const TrackListing& track) {
  std::vector<Verdict> verdicts;
  if (track.Unformatted())
    verdicts.push_back({Verdict::Kind::kUnformatted, Words(Id::kLsUnformatted)});
  if (std::optional<Verdict> end = TrackEnd(track)) verdicts.push_back(std::move(*end));
  return verdicts;
}

std::vector<Mark> Marks(const d88::SectorHeader& header) {
  using Kind = Mark::Kind;
  std::vector<Mark> marks;
  const uint8_t status = header.Status();
  if (const std::optional<Id> name = StatusWords(status)) {
    marks.push_back({d88::IsDumpError(status) ? Kind::kError : Kind::kDeleted,
                     Words(Id::kLsStatus, {Words(*name), d88::HexNumber(status)})});
  } else if (status != d88::kStatusNormal) {
    marks.push_back({Kind::kOther, Words(Id::kLsUnknownStatus, {d88::HexNumber(status)})});
  }
  if (header.DeletedMark() == d88::kDeletedMark) {
    marks.push_back({Kind::kDeleted, Words(Id::kLsDeletedMark)});
  } else if (header.DeletedMark() != 0) {
    marks.push_back(
        {Kind::kOther, Words(Id::kLsDeletedMarkByte, {d88::HexNumber(header.DeletedMark())})});
  }
  if (header.Density() == d88::kDensitySingle) {
    marks.push_back({Kind::kOther, Words(Id::kLsSingleDensity)});
  } else if (header.Density() != d88::kDensityDouble && header.Density() != d88::kDensityHigh) {
    marks.push_back({Kind::kOther, Words(Id::kLsDensity, {d88::HexNumber(header.Density())})});
  }
  const int32_t size = d88::SectorSizeOf(header.Id().n);
  if (header.DataSize() != size) {
    const std::string dataSize = std::to_string(header.DataSize());
    marks.push_back({Kind::kOther, size > 0
                                       ? Words(Id::kLsDataSizeNot, {dataSize, std::to_string(size)})
                                       : Words(Id::kLsDataSize, {dataSize})});
  }
  return marks;
}

std::string EmptyRunText(size_t count) {
  return Count(static_cast<int64_t>(count), Id::kLsEmptyRun);
}

std::string ShapeText(const ImageListing& image) {
  const Shape shape = ShapeOf(image);
  if (shape.formatted == 0) return Words(Id::kLsBlank);
  return Words(Id::kLsShapeText, {Tracks(static_cast<size_t>(image.presentTracks)),
                                  Cylinders(shape.CylinderCount()), Heads(shape.HeadCount())});
}

std::string TracksText(const ImageListing& image) {
  return Words(Id::kLsTracksPresent,
               {std::to_string(image.presentTracks), std::to_string(d88::D88File::kTrackCount)});
}

std::string TextListing(const ImageListing& image, int64_t fileSize) {
  std::string out = Words(Id::kLsImage, {std::to_string(image.index)}) + ": ";
  const std::vector<Verdict> verdicts = ImageVerdicts(image, fileSize);
  if (!image.readable) return out + Words(Id::kLsHeaderUnreadable) + "\n";
  out += '"';
  out += platform::ShownName(image.name);
  out += "\"\n";
  const std::string media =
      Words(Id::kLsMedia, {d88::HexNumber(static_cast<uint32_t>(image.mediaType))}) + " (" +
      MediaWords(image.mediaType) + ")";
  out += "  " + Words(Id::kLsComma, {media, TracksText(image)}) + "\n";
  // What the tracks hold, and what the media byte says otherwise, on a line.
  std::string format;
  for (const Verdict& verdict : verdicts) {
    if (verdict.kind != Verdict::Kind::kFormat && verdict.kind != Verdict::Kind::kMedia) {
      continue;
    }
    format = format.empty() ? verdict.text : Words(Id::kLsThen, {format, verdict.text});
  }
  if (!format.empty()) AppendText(out, " ", format, 4);
  std::string size = Bytes(image.diskSize);
  if (const std::string note = ImageNote(image, fileSize); !note.empty()) {
    size = Words(Id::kLsComma, {size, note});
  }
  const std::string said = size + Words(Id::kLsComma, {"", ""});
  const std::string head = "  " + Words(Id::kLsDiskSize) + " ";
  const std::string protection = Protection(image.writeProtect);  // one piece: it never breaks
  std::vector<std::string_view> pieces = messages::BreakPieces(said);
  pieces.insert(pieces.begin(), head);
  pieces.push_back(protection);
  for (const std::string& line : messages::FitPieces(pieces, kColumns, 4, 0)) out += line + "\n";
  for (const Verdict& verdict : verdicts) {
    if (verdict.kind == Verdict::Kind::kOddHeader) AppendText(out, " ", verdict.text, 4);
  }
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
    out += (last == t ? TrackHead(track.track) : TrackHead(track.track, image.tracks[last].track)) +
           ": " + Words(Id::kLsUnformatted) + "\n";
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
  condition.identity = identity;
  if (const d88::FormatRead* read = reader.ReadOf(reader.FileOfImage(index)); read != nullptr) {
    condition.stream = read->notes.DamageOnly();
  }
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
    if (const auto trackEnd = TrackEnd(track);
        trackEnd && trackEnd->kind == Verdict::Kind::kCutShort) {
      condition.cutShortTrack = last;
    }
  }
  // A disk size of 0 says the image runs to the end of the file.
  condition.sizePastEnd = condition.cutShortTrack < 0 && condition.tracksPastEnd == 0 &&
                          base + int64_t{header.DiskSize()} > end;
  condition.sizeTooSmall =
      header.DiskSize() != 0 && header.DiskSize() < static_cast<uint32_t>(d88::D88Header::kSize);
  return condition;
}

std::string ConditionText(const Condition& condition) {
  if (!condition.header) return Words(Id::kLsNoD88Header);
  std::vector<std::string> parts;
  if (condition.cutShortTrack >= 0) {
    parts.push_back(Words(Id::kLsCutShortIn, {std::to_string(condition.cutShortTrack)}));
  }
  if (condition.tracksPastEnd > 0) {
    parts.push_back(
        Words(Id::kLsPastTheEnd, {Tracks(static_cast<size_t>(condition.tracksPastEnd))}));
  }
  if (condition.sizePastEnd) parts.push_back(Words(Id::kLsSizePastEnd));
  if (condition.sizeTooSmall) parts.push_back(Words(Id::kLsSizeTooSmall));
  if (condition.stream.Damaged()) parts.push_back(messages::NotesWords(condition.stream));
  if (condition.tableOutside > 0) {
    parts.push_back(Words(Id::kLsTableOutside, {std::to_string(condition.tableOutside),
                                                std::to_string(condition.tableEntries)}));
  }
  if (parts.empty()) return Words(Id::kLsWhole);
  std::string text = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) text = Words(Id::kLsComma, {text, parts[i]});
  return text;
}

bool Survey::AllWhole() const {
  return std::all_of(conditions.begin(), conditions.end(),
                     [](const Condition& condition) { return condition.Whole(); });
}

namespace {

// True when every one of `size` bytes at `offset` is zero.
bool AllZero(d88::D88File& reader, int32_t index, int64_t offset, int64_t size) {
  std::vector<uint8_t> chunk(256 * 1024);
  for (int64_t at = offset; at < offset + size;) {
    const int64_t want = std::min<int64_t>(static_cast<int64_t>(chunk.size()), offset + size - at);
    const int64_t got = reader.ReadBytes(index, at, chunk.data(), want);
    if (got <= 0 || !d88::AllBytesAre(chunk.data(), got, 0)) return false;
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
      if ((protect != 0 && protect != d88::kWriteProtected) || !IsKnownMedia(media) ||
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
    survey.format = messages::FormatWords(*read);
  }
  const bool one = reader.FileCount() == 1;
  survey.images = d88::ImagesHeld(reader);
  for (int32_t i = 0; i < survey.images; ++i) survey.conditions.push_back(ConditionOf(reader, i));
  const int64_t end = reader.FileSize();
  const int32_t last = survey.images - 1;
  d88::D88Header header;
  if (!one || end < 0 || !reader.ReadImageHeader(last, header)) return survey;
  // An image whose disk size cannot hold its header says nothing of where
  // it ends, nor of what follows it; one of disk size 0 runs to the end.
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
  const std::string images = Count(survey.images, Id::kLsDiskImages);
  if (!survey.first.IsD88()) {
    return Words(Id::kLsForced, {images, messages::IdentityWords(survey.first)});
  }
  const std::string what = survey.format.empty() ? Words(Id::kLsD88File) : survey.format;
  const auto line = [&](const std::string& condition) {
    return Words(Id::kLsComma, {Words(Id::kLsComma, {what, images}), condition});
  };
  if (survey.images == 1) return line(ConditionText(survey.conditions[0]));
  std::vector<std::string> broken;
  size_t last = 0;
  for (size_t i = 0; i < survey.conditions.size(); ++i) {
    if (survey.conditions[i].Whole()) continue;
    broken.push_back(std::to_string(i));
    last = i;
  }
  if (broken.empty()) return line(Words(Id::kLsAllWhole));
  if (broken.size() == 1) {
    return line(Words(Id::kLsImageCondition, {broken[0], ConditionText(survey.conditions[last])}));
  }
  return line(Words(Id::kLsImagesNotWhole, {messages::Listed(broken)}));
}

std::string SummaryLine(const ImageListing& image) {
  const std::string head = "  " + Words(Id::kLsImage, {std::to_string(image.index)});
  if (!image.readable) return head + ": " + Words(Id::kLsHeaderUnreadable) + "\n";
  const std::string name = messages::QuotedDiskName(image.name);
  std::string text =
      IsKnownMedia(image.mediaType)
          ? std::string(MediaName(image.mediaType))
          : Words(Id::kLsMedia, {d88::HexNumber(static_cast<uint32_t>(image.mediaType))});
  const Shape shape = ShapeOf(image);
  const auto then = [&text](const std::string& more) { text = Words(Id::kLsComma, {text, more}); };
  if (shape.formatted == 0) {
    then(Words(Id::kLsNoSector));
  } else {
    const std::string times = " \u00D7 ";
    std::string geometry = std::to_string(shape.CylinderCount()) + times +
                           std::to_string(shape.HeadCount()) + times +
                           std::to_string(shape.layout.sectors);
    if (shape.layout.size >= 0) {
      then(geometry + times + Thousands(shape.layout.size) + " " + RecordingText(shape.layout));
    } else {
      then(geometry + " " + Words(Id::kLsMixedSizes));
      then(RecordingText(shape.layout));
    }
  }
  then(ConditionText(image.condition));
  std::string out;
  AppendText(out, head, name + ": " + text, 4);
  return out;
}

std::string Wrapped(const std::string& head, const std::string& text, size_t indent) {
  std::string out;
  AppendText(out, head, text, indent);
  return out;
}

std::string TailLine(const Survey& survey) {
  for (const Verdict& verdict : FileVerdicts(survey)) {
    if (verdict.kind == Verdict::Kind::kNotD88) continue;
    std::string out;
    AppendText(out, " ", verdict.text, 4);
    return out;
  }
  return {};
}

}  // namespace info
