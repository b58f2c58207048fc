#include "diskimage/admission.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diskimage/file_set.h"

namespace d88 {
namespace {

// The sample of one image that Likeness compares: each record's track and
// ID, and a hash of its data, sorted by track and ID; and the tracks read.
struct Sample {
  struct Sector {
    uint64_t key = 0;  // track, C, H, R, N
    uint64_t hash = 0;
    bool operator<(const Sector& other) const { return key < other.key; }
  };
  std::vector<Sector> sectors;
  std::vector<bool> tracks = std::vector<bool>(D88File::kTrackCount, false);
};

// A record that formatting filled and nothing wrote over: one value only,
// and one that formatters fill with (0xE5 most often; 0x00, 0xF6, 0xFF, the
// gap bytes 0x4E). A record of another single value was written so.
bool IsBlank(const uint8_t* data, int32_t size) {
  const uint8_t value = data[0];
  if (value != 0x00 && value != 0xE5 && value != 0xF6 && value != 0xFF && value != 0x4E) {
    return false;
  }
  return AllBytesAre(data, size, value);
}

// FNV-1a, 64 bits, taken eight bytes at a time (a word's high bits mixed
// down after each multiply): only ever compared with another of this run.
uint64_t Hash(const uint8_t* bytes, int32_t size) {
  constexpr uint64_t kPrime = 0x100000001B3u;
  uint64_t hash = 0xCBF29CE484222325u;
  int32_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    hash = (hash ^ word) * kPrime;
    hash ^= hash >> 32;
  }
  for (; i < size; ++i) hash = (hash ^ bytes[i]) * kPrime;
  return hash;
}

// How much of an image a sample takes: whole tracks until `bytes` of data
// are read, or, for a glance, the first record of each track that holds
// data, `glance` records in all, of each only its first kGlanceBytes.
struct SampleSize {
  int32_t bytes = Likeness::kSampleBytes;
  int32_t glance = 0;  // 0: no glance, the whole sample
};
constexpr int32_t kGlanceBytes = 64;

Sample SampleOf(D88File& reader, int32_t image, SampleSize size = {}) {
  Sample sample;
  if (!reader.SelectImage(image)) return sample;
  // The tracks in an order that spreads them over the disk: 37 is prime to
  // the 164 entries of the table, so every track comes once.
  constexpr int32_t kStride = 37;
  static_assert(D88File::kTrackCount % kStride != 0 && kStride % 2 != 0 && kStride % 41 != 0);
  constexpr int32_t kMostRecords = 128;
  SectorHeader headers[kMostRecords];
  uint8_t data[8192] = {};  // zeros where a record ends with the file
  int32_t read = 0;
  const bool glance = size.glance > 0;
  for (int32_t k = 0; k < D88File::kTrackCount && read < size.bytes; ++k) {
    if (glance && static_cast<int32_t>(sample.sectors.size()) >= size.glance) break;
    const int32_t track = k * kStride % D88File::kTrackCount;
    if (!reader.HasTrack(track)) continue;
    sample.tracks[static_cast<size_t>(track)] = true;
    // A glance takes a track's first record that holds data among its
    // first few.
    constexpr int32_t kGlanceRecords = 4;
    const int32_t records =
        reader.ReadSectorHeaders(track, headers, glance ? kGlanceRecords : kMostRecords);
    for (int32_t i = 0; i < records; ++i) {
      const SectorId id = headers[i].Id();
      const int32_t got =
          reader.ReadSector(track, id.c, id.h, id.r, id.n, data,
                            glance ? kGlanceBytes : static_cast<int32_t>(sizeof data));
      read += got;
      if (got == 0 || IsBlank(data, got)) continue;
      const uint64_t key = uint64_t{static_cast<uint32_t>(track)} << 32 | uint64_t{id.c} << 24 |
                           uint64_t{id.h} << 16 | uint64_t{id.r} << 8 | uint64_t{id.n};
      sample.sectors.push_back({key, Hash(data, got)});
      if (glance) break;  // a track's first record that holds data
    }
  }
  std::sort(sample.sectors.begin(), sample.sectors.end());
  return sample;
}

// The records of `a`'s sample on tracks that `b`'s covers, and those that
// `b` holds with the same bytes.
Likeness Compare(const Sample& a, const Sample& b) {
  Likeness likeness;
  uint64_t lastTrack = UINT64_MAX;
  for (const Sample::Sector& sector : a.sectors) {
    if (!b.tracks[static_cast<size_t>(sector.key >> 32)]) continue;
    ++likeness.sampled;
    // Sorted by track first: a new track begins where the key's track does.
    if (sector.key >> 32 != lastTrack) ++likeness.tracks;
    lastTrack = sector.key >> 32;
    const auto found = std::lower_bound(b.sectors.begin(), b.sectors.end(), sector);
    if (found != b.sectors.end() && found->key == sector.key && found->hash == sector.hash) {
      ++likeness.equal;
    }
  }
  return likeness;
}

// The two ways compared, the one that looked at more records.
Likeness Alike(const Sample& a, const Sample& b) {
  const Likeness one = Compare(a, b);
  const Likeness other = Compare(b, a);
  return other.sampled > one.sampled ? other : one;
}

// Overwrites `admission.refused`, so Judge returns right after each call to keep the first
// refusal. `file` must be an index into `admission.files`.
void Refuse(Admission& admission, int32_t file, Refused why, int32_t other = -1) {
  FileVerdict& verdict = admission.files[static_cast<size_t>(file)];
  verdict.refused = why;
  verdict.other = other;
  admission.refused = file;
}

// What each file of the open set is, and the first that stops it.
void Judge(D88File& reader, Admission& admission, const platform::NativeChar* const* paths,
           bool dumps) {
  const auto count = static_cast<int32_t>(admission.files.size());
  // A file the system could not read is said as that, before anything its
  // bytes seem to say.
  const auto readError = [&] {
    ReadFailure failure;
    const int32_t file =
        reader.ReadOf(0) != nullptr ? reader.Files().FirstReadFailure(failure) : -1;
    if (file < 0) return false;
    Refuse(admission, file, Refused::kReadError);
    admission.files[static_cast<size_t>(file)].failure = failure;
    return true;
  };
  if (readError()) return;
  for (int32_t image = 0; image < reader.ImageCount(); ++image) {
    FileVerdict& verdict = admission.files[static_cast<size_t>(reader.FileOfImage(image))];
    if (verdict.images++ == 0) verdict.firstImage = image;
  }
  for (int32_t file = 0; file < count; ++file) {
    FileVerdict& verdict = admission.files[static_cast<size_t>(file)];
    if (verdict.firstImage >= 0) verdict.identity = Identify(reader, verdict.firstImage);
  }
  if (readError()) return;
  // A file of another format that cannot be read as one would be read as
  // the D88 file it is not.
  for (int32_t file = 0; file < count; ++file) {
    const FormatRead* read = reader.ReadOf(file);
    if (read != nullptr && read->what != What::kNone && read->model == nullptr) {
      Refuse(admission, file, Refused::kUnreadable);
      FileVerdict& verdict = admission.files[static_cast<size_t>(file)];
      verdict.identity = {.what = read->what};
      verdict.damage = read->damage;
      return;
    }
  }
  for (int32_t file = 0; file < count; ++file) {
    const FileVerdict& verdict = admission.files[static_cast<size_t>(file)];
    if (verdict.firstImage < 0) {
      // Past the images that the index holds, a file is not looked at.
      if (reader.ImageCount() == D88File::kMaxImages) continue;
      Refuse(admission, file, Refused::kNoImage);
      return;
    }
    if (!verdict.identity.IsD88()) {
      Refuse(admission, file, Refused::kNotDisk);
      return;
    }
  }
  // A disk given twice would count twice in the set.
  for (int32_t file = 1; file < count; ++file) {
    for (int32_t earlier = 0; earlier < file; ++earlier) {
      if (paths != nullptr && std::basic_string_view<platform::NativeChar>(paths[earlier]) ==
                                  std::basic_string_view<platform::NativeChar>(paths[file])) {
        Refuse(admission, file, Refused::kGivenTwice, earlier);
        return;
      }
      if (!dumps && reader.ReadOf(file) != nullptr && reader.Files().SameDisk(earlier, file)) {
        Refuse(admission, file, Refused::kSameDisk, earlier);
        return;
      }
    }
  }
  // One disk twice in other bytes: dumped twice, or in two formats. A
  // glance at each image first (the first bytes of a record of each of a
  // few tracks): two images of which it finds most records unlike are two
  // disks, and only the others are sampled in full.
  if (readError() || count < 2 || dumps) return;
  constexpr SampleSize kGlance{.bytes = Likeness::kSampleBytes, .glance = 8};
  std::vector<Sample> glances;
  std::vector<std::optional<Sample>> samples(static_cast<size_t>(reader.ImageCount()));
  for (int32_t image = 0; image < reader.ImageCount(); ++image) {
    glances.push_back(SampleOf(reader, image, kGlance));
  }
  const auto full = [&](int32_t image) -> const Sample& {
    std::optional<Sample>& sample = samples[static_cast<size_t>(image)];
    if (!sample) sample = SampleOf(reader, image);
    return *sample;
  };
  for (int32_t b = 1; b < reader.ImageCount(); ++b) {
    for (int32_t a = 0; a < b; ++a) {
      if (reader.FileOfImage(a) == reader.FileOfImage(b)) continue;
      const Likeness glanced =
          Alike(glances[static_cast<size_t>(a)], glances[static_cast<size_t>(b)]);
      if (glanced.sampled >= Likeness::kFewest && glanced.equal * 2 < glanced.sampled) continue;
      const Likeness likeness = Alike(full(a), full(b));
      if (!likeness.SameDisk()) continue;
      Refuse(admission, reader.FileOfImage(b), Refused::kSameDisk, reader.FileOfImage(a));
      admission.files[static_cast<size_t>(reader.FileOfImage(b))].likeness = likeness;
      return;
    }
  }
  readError();
}

}  // namespace

Identity Identify(D88File& reader, int32_t index) {
  if (reader.Source() == nullptr || index < 0 || index >= reader.ImageCount()) return {};
  if (const Identity* known = reader.KnownIdentity(index)) return *known;
  // The header and a few records of each of a few tracks: read as they
  // are, never a block of each.
  const auto read = [&reader, index](int64_t at, uint8_t* dest, int64_t size) {
    return reader.ReadScattered(index, at, dest, size);
  };
  const Identity identity = Identify(read, reader.ImageOffset(index), reader.ImageEnd(index));
  reader.KeepIdentity(index, identity);
  return identity;
}

Likeness CompareImages(D88File& reader, int32_t a, int32_t b) {
  return Alike(SampleOf(reader, a), SampleOf(reader, b));
}

int32_t ImagesHeld(D88File& reader, int32_t enough) {
  const int32_t count = reader.ImageCount();
  if (count == 0 || reader.FileCount() != 1) return count;
  if (enough <= 1) return 1;
  // The directory ends where an offset repeats.
  int32_t listed = 1;
  while (listed < count && reader.ImageOffset(listed) != reader.ImageOffset(listed - 1)) ++listed;
  // A D88 image at `enough - 1` or past it: that many at least.
  const int32_t from = std::max(enough - 1, 1);
  for (int32_t i = from; i < listed; ++i) {
    if (Identify(reader, i).IsD88()) return enough;
  }
  int32_t held = 1;
  for (int32_t i = 1; i < std::min(listed, from); ++i) {
    if (Identify(reader, i).IsD88()) held = i + 1;
  }
  return held;
}

Admission Admit(D88File& reader, const platform::NativeChar* const* paths, int32_t count,
                bool dumps) {
  Admission admission;
  admission.files.resize(static_cast<size_t>(std::max(count, 0)));
  std::vector<platform::PathRef> refs;
  refs.reserve(admission.files.size());
  for (size_t i = 0; i < admission.files.size(); ++i) refs.emplace_back(paths[i]);
  if (!reader.Open(refs.data(), count)) {
    const int error = errno;
    const int32_t failed = std::max(reader.FailedFile(), 0);
    if (static_cast<size_t>(failed) < admission.files.size()) {
      admission.files[static_cast<size_t>(failed)].error = error;
      Refuse(admission, failed, Refused::kCannotOpen);
    }
    errno = error;
    return admission;
  }
  Judge(reader, admission, paths, dumps);
  return admission;
}

Admission Admit(D88File& reader) {
  Admission admission;
  admission.files.resize(static_cast<size_t>(std::max(reader.FileCount(), 0)));
  Judge(reader, admission, nullptr, false);
  return admission;
}

}  // namespace d88
