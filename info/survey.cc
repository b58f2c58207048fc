#include "info/survey.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "diskimage/admission.h"
#include "diskimage/identify.h"
#include "messages/identity_words.h"

namespace info {
namespace {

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
  track.duplicateOf.assign(static_cast<size_t>(track.own), -1);
  // The four ID bytes of each record above its position, sorted: a run of
  // one ID, its first the earliest record.
  std::vector<uint64_t> keys;
  keys.reserve(static_cast<size_t>(track.own));
  for (int32_t i = 0; i < track.own; ++i) {
    const d88::SectorHeader& header = track.records[static_cast<size_t>(i)];
    if (header.IsEmpty()) continue;
    const uint32_t id = d88::ReadLe32(header.bytes + d88::SectorHeader::kIdOffset);
    keys.push_back(uint64_t{id} << 32 | static_cast<uint32_t>(i));
  }
  std::sort(keys.begin(), keys.end());
  for (size_t k = 1; k < keys.size(); ++k) {
    size_t first = k - 1;
    while (k < keys.size() && keys[k] >> 32 == keys[first] >> 32) {
      track.duplicateOf[static_cast<size_t>(keys[k] & 0xFFFFFFFF)] =
          static_cast<int32_t>(keys[first] & 0xFFFFFFFF);
      ++k;
    }
  }
}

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
      if ((protect != 0 && protect != d88::kWriteProtected) || !d88::IsKnownMedia(media) ||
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

bool TrackListing::Unformatted() const {
  return own > 0 && std::all_of(records.begin(), records.begin() + own,
                                [](const d88::SectorHeader& header) { return header.IsEmpty(); });
}

TrackEnding EndingOf(const TrackListing& track) {
  const d88::TrackWalk& walk = track.walk;
  if (walk.outcome == d88::Outcome::kReadFailed) return TrackEnding::kUnreadable;
  if (track.records.empty()) {
    return walk.fileEnd >= 0 && walk.start >= walk.fileEnd ? TrackEnding::kPastEnd
                                                           : TrackEnding::kNoHeader;
  }
  const int32_t count = track.records.back().SectorCount();
  if (walk.outcome == d88::Outcome::kEndsInData ||
      (walk.outcome == d88::Outcome::kEndsInHeader &&
       count > static_cast<int32_t>(track.records.size()))) {
    return TrackEnding::kCutShort;
  }
  return TrackEnding::kWhole;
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
    if (EndingOf(track) == TrackEnding::kCutShort) {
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

const char* MediaName(int32_t mediaType) {
  const char* name = KnownMediaName(mediaType);
  return name != nullptr ? name : "unknown";
}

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
  // A walk lists at most kMaxRecords records of at most 16 + 65,535 bytes:
  // a track that starts further than that from the end cannot be cut
  // short by it (the images of a file before its last), and is not read
  // here, but only where the listing walks it.
  constexpr int64_t kLongestWalk = int64_t{kMaxRecords} * (d88::SectorHeader::kSize + 0xFFFF);
  if (last >= 0 && lastStart + kLongestWalk >= end) {
    std::vector<d88::SectorHeader> headers(kMaxRecords);
    TrackListing track;
    track.track = last;
    const int32_t count = reader.ReadSectorHeaders(last, headers.data(), kMaxRecords, &track.walk);
    track.records.assign(headers.begin(), headers.begin() + count);
    if (EndingOf(track) == TrackEnding::kCutShort) condition.cutShortTrack = last;
    condition.walkedTrack = last;
    condition.recordsEnd = track.walk.end - base;
  }
  // A disk size of 0 says the image runs to the end of the file.
  condition.sizePastEnd = condition.cutShortTrack < 0 && condition.tracksPastEnd == 0 &&
                          base + int64_t{header.DiskSize()} > end;
  condition.sizeTooSmall =
      header.DiskSize() != 0 && header.DiskSize() < static_cast<uint32_t>(d88::D88Header::kSize);
  return condition;
}

bool Survey::AllWhole() const {
  return std::all_of(conditions.begin(), conditions.end(),
                     [](const Condition& condition) { return condition.Whole(); });
}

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

}  // namespace info
