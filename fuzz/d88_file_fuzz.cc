// Fuzz target for the reader. The whole input is the D88 file; its last 32
// bytes double as a script of calls (a D88 file ignores fewer than 688 bytes
// after its last image, so seeds are good images with a script appended).
// Every call must report no more than the length it was given and store no
// more than that: each destination is a heap block of exactly that length.
// A traced run must match the plain one, and the header listing the ID
// listing.
//
// The same bytes are also split into four files, one of them empty, and
// read as a set, each file its own disks: every image of the set must be an
// image that its file holds alone, at the same place, and every call on it
// must give what the same call gives on that file alone. All of it is read
// from memory; nothing is written.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diskimage/d88_file.h"

namespace {

constexpr size_t kScriptBytes = 32;
constexpr int32_t kParts = 4;

class Script {
 public:
  Script(const uint8_t* data, size_t size)
      : bytes(data + (size > kScriptBytes ? size - kScriptBytes : 0)),
        count(std::min(size, kScriptBytes)) {}

  bool More() const { return next < count; }
  int32_t Byte() { return next < count ? bytes[next++] : 0; }
  int32_t Signed() { return static_cast<int8_t>(Byte()); }
  int32_t Word() { return (Byte() << 8) | Byte(); }

 private:
  const uint8_t* bytes;
  size_t count;
  size_t next = 0;
};

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  d88::MemorySource whole(data, static_cast<int64_t>(size));
  d88::D88File reader;
  Check(reader.Open(whole), "bytes in memory open");
  Check(reader.ImageCount() >= 0 && reader.ImageCount() <= d88::D88File::kMaxImages,
        "image count in 0..64");

  // The split points come from the input's first bytes, within its size.
  const size_t first = size > 0 ? (data[0] * 977u) % (size + 1) : 0;
  const size_t second = size > 1 ? first + (data[1] * 1931u) % (size - first + 1) : first;
  const size_t starts[kParts + 1] = {0, first, first, second, size};
  std::vector<d88::MemorySource> parts;
  for (int32_t i = 0; i < kParts; ++i) {
    parts.emplace_back(data + starts[i], static_cast<int64_t>(starts[i + 1] - starts[i]));
  }
  d88::JoinedSource joined;
  for (d88::MemorySource& part : parts) joined.Add(part);
  d88::D88File set;
  Check(set.Open(joined), "a set opens");
  d88::D88File alone[kParts];
  for (int32_t i = 0; i < kParts; ++i) alone[i].Open(parts[static_cast<size_t>(i)]);
  // Where each image of the set is in its file alone.
  std::vector<int32_t> aloneIndex;
  for (int32_t i = 0; i < set.ImageCount(); ++i) {
    const int32_t file = set.FileOfImage(i);
    Check(file >= 0 && file < kParts, "an image of the set lies in one of its files");
    const int64_t offset = set.ImageOffset(i) - joined.PartStart(file);
    int32_t index = 0;
    while (index < alone[file].ImageCount() && alone[file].ImageOffset(index) != offset) ++index;
    Check(index < alone[file].ImageCount(), "an image of the set is one its file holds alone");
    Check(i == 0 || set.FileOfImage(i - 1) != file || aloneIndex.back() < index,
          "the set keeps the order of each file's images");
    aloneIndex.push_back(index);
  }
  for (int32_t file = 0; file < kParts; ++file) {
    const int64_t stray = set.StrayBytes(file);
    Check(stray >= 0 && stray <= joined.PartSize(file), "stray bytes lie in their file");
  }

  Script script(data, size);
  int32_t setImage = -1;
  while (script.More()) {
    const int32_t op = script.Byte() % 5;
    d88::D88File* other = setImage >= 0 ? &alone[set.FileOfImage(setImage)] : nullptr;
    if (op == 0) {
      const int32_t index = script.Signed();
      reader.SelectImage(index);
      const bool selected = set.SelectImage(index);
      Check(selected == (index >= 0 && index < set.ImageCount()), "a set's image selects");
      setImage = selected ? index : -1;
      if (selected) {
        alone[set.FileOfImage(index)].SelectImage(aloneIndex[static_cast<size_t>(index)]);
        Check(std::strcmp(set.DiskName(), alone[set.FileOfImage(index)].DiskName()) == 0,
              "set: the image's own name");
      }
    } else if (op == 1) {
      const int32_t firstSector = script.Signed();
      const int32_t lastSector = script.Signed();
      reader.SetSectorRange(firstSector, lastSector);
      set.SetSectorRange(firstSector, lastSector);
      for (d88::D88File& file : alone) file.SetSectorRange(firstSector, lastSector);
    } else if (op == 2 || op == 3) {
      const int32_t track = script.Byte() - 8;
      const int32_t c = script.Byte();
      const int32_t h = script.Byte() % 3;
      const int32_t r = script.Byte();
      const int32_t n = script.Byte() % 26 - 1;
      const int32_t length = script.Word() - 256;
      std::vector<uint8_t> dest(static_cast<size_t>(std::max(length, 0)));
      const int32_t got = op == 2 ? reader.ReadSector(track, c, h, r, n, dest.data(), length)
                                  : reader.ReadSectors(track, c, h, r, n, dest.data(), length);
      Check(got >= 0 && got <= std::max(length, 0), "a read reports at most its length");
      const d88::Outcome outcome = reader.LastOutcome();
      Check(op != 2 || got == 0 || outcome == d88::Outcome::kFound ||
                outcome == d88::Outcome::kEndsInData,
            "a sector read is found where it gives bytes");
      if (other != nullptr) {
        std::vector<uint8_t> mine(dest.size());
        std::vector<uint8_t> theirs(dest.size());
        const int32_t a = op == 2 ? set.ReadSector(track, c, h, r, n, mine.data(), length)
                                  : set.ReadSectors(track, c, h, r, n, mine.data(), length);
        const int32_t b = op == 2 ? other->ReadSector(track, c, h, r, n, theirs.data(), length)
                                  : other->ReadSectors(track, c, h, r, n, theirs.data(), length);
        Check(a == b && mine == theirs && set.LastOutcome() == other->LastOutcome(),
              "set: the same read as the file alone");
      }
      if (op == 3) {
        // Traced, the same run gives the same result and the same bytes.
        std::vector<uint8_t> traced(dest.size());
        d88::RunTrace trace;
        Check(reader.ReadSectors(track, c, h, r, n, traced.data(), length, trace) == got,
              "a traced run gives the plain result");
        Check(traced == dest, "a traced run stores the plain bytes");
        Check(trace.outcome == reader.LastOutcome(), "a traced run tells its outcome");
        for (int32_t i = 0; i < trace.Kept(); ++i) {
          const d88::SectorRead& sector = trace.sectors[i];
          Check(sector.delivered >= 0 && sector.delivered <= sector.amount &&
                    sector.destOffset >= 0 && sector.amount <= length - sector.destOffset,
                "a traced sector lies inside the destination");
        }
      }
    } else {
      const int32_t track = script.Byte() - 8;
      const int32_t length = script.Word() % 1024 - 8;
      std::vector<uint8_t> dest(static_cast<size_t>(std::max(length, 0)));
      const int32_t got = reader.ReadSectorIds(track, dest.data(), length);
      Check(got >= 0 && got <= std::max(length, 0) && got % 4 == 0,
            "a listing stores whole IDs within its length");
      if (other != nullptr) {
        std::vector<uint8_t> mine(dest.size());
        std::vector<uint8_t> theirs(dest.size());
        Check(set.ReadSectorIds(track, mine.data(), length) ==
                      other->ReadSectorIds(track, theirs.data(), length) &&
                  mine == theirs,
              "set: the same listing as the file alone");
      }
      // The header listing walks the track the same way.
      std::vector<d88::SectorHeader> headers(dest.size() / 4);
      d88::TrackWalk walk;
      const int32_t count = reader.ReadSectorHeaders(track, headers.data(),
                                                     static_cast<int32_t>(headers.size()), &walk);
      Check(count * 4 == got, "a header listing lists what the ID listing lists");
      Check(!walk.unreadable || walk.outcome == d88::Outcome::kEndsInHeader ||
                walk.outcome == d88::Outcome::kEndsInData ||
                walk.outcome == d88::Outcome::kReadFailed,
            "a walk that stops at an unreadable header says so");
      for (int32_t i = 0; i < count; ++i) {
        const d88::SectorId id = headers[static_cast<size_t>(i)].Id();
        const uint8_t* listed = &dest[static_cast<size_t>(4 * i)];
        Check(listed[0] == id.c && listed[1] == id.h && listed[2] == id.r && listed[3] == id.n,
              "a header listing has the listed IDs");
      }
    }
    Check(reader.CurrentImage() >= -1 && reader.CurrentImage() < reader.ImageCount(),
          "the selected image is in the directory");
    Check(std::strlen(reader.DiskName()) <= d88::D88File::kDiskNameLength,
          "the disk name is a string of at most 16 bytes");
  }
  return 0;
}
