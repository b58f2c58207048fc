// Fuzz target for the reader. The whole input is the D88 file; its last 32
// bytes double as a script of calls (a D88 file ignores fewer than 688 bytes
// after its last image, so seeds are good images with a script appended).
// Every call must report no more than the length it was given and store no
// more than that: each destination is a heap block of exactly that length.
// A traced run must match the plain one, and the header listing the ID
// listing. A second reader opens the same bytes split into three files and
// an empty one, read as one: every call must give it the same results and
// the same bytes.
#include <unistd.h>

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

const std::string& InputPath(int part = -1) {
  static const std::string paths[] = {
      "/tmp/d88_file_fuzz." + std::to_string(getpid()) + ".d88",
      "/tmp/d88_file_fuzz." + std::to_string(getpid()) + ".0",
      "/tmp/d88_file_fuzz." + std::to_string(getpid()) + ".1",
      "/tmp/d88_file_fuzz." + std::to_string(getpid()) + ".2",
      "/tmp/d88_file_fuzz." + std::to_string(getpid()) + ".3",
  };
  return paths[part + 1];
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Write(InputPath(), data, size);
  // The split points come from the input's first bytes, within its size.
  const size_t first = size > 0 ? (data[0] * 977u) % (size + 1) : 0;
  const size_t second = size > 1 ? first + (data[1] * 1931u) % (size - first + 1) : first;
  Write(InputPath(0), data, first);
  Write(InputPath(1), nullptr, 0);
  Write(InputPath(2), data + first, second - first);
  Write(InputPath(3), data + second, size - second);

  d88::D88File reader;
  Check(reader.Open(InputPath().c_str()), "a written file opens");
  Check(reader.ImageCount() >= 0 && reader.ImageCount() <= d88::D88File::kMaxImages,
        "image count in 0..64");
  d88::D88File joined;
  const platform::PathRef parts[] = {InputPath(0).c_str(), InputPath(1).c_str(),
                                     InputPath(2).c_str(), InputPath(3).c_str()};
  Check(joined.Open(parts, 4), "written files open together");
  Check(joined.ImageCount() == reader.ImageCount() && joined.FileSize() == reader.FileSize(),
        "files joined hold what the one file holds");

  Script script(data, size);
  while (script.More()) {
    const int32_t op = script.Byte() % 5;
    if (op == 0) {
      const int32_t index = script.Signed();
      Check(reader.SelectImage(index) == joined.SelectImage(index), "joined: the same selection");
    } else if (op == 1) {
      const int32_t firstSector = script.Signed();
      const int32_t lastSector = script.Signed();
      reader.SetSectorRange(firstSector, lastSector);
      joined.SetSectorRange(firstSector, lastSector);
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
      std::vector<uint8_t> same(dest.size());
      Check((op == 2 ? joined.ReadSector(track, c, h, r, n, same.data(), length)
                     : joined.ReadSectors(track, c, h, r, n, same.data(), length)) == got &&
                same == dest,
            "joined: the same read");
      if (op == 3) {
        // Traced, the same run gives the same result and the same bytes.
        std::vector<uint8_t> traced(dest.size());
        d88::RunTrace trace;
        Check(reader.ReadSectors(track, c, h, r, n, traced.data(), length, trace) == got,
              "a traced run gives the plain result");
        Check(traced == dest, "a traced run stores the plain bytes");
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
      std::vector<uint8_t> same(dest.size());
      Check(joined.ReadSectorIds(track, same.data(), length) == got && same == dest,
            "joined: the same listing");
      // The header listing walks the track the same way.
      std::vector<d88::SectorHeader> headers(dest.size() / 4);
      const int32_t count =
          reader.ReadSectorHeaders(track, headers.data(), static_cast<int32_t>(headers.size()));
      Check(count * 4 == got, "a header listing lists what the ID listing lists");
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
    Check(std::strcmp(reader.DiskName(), joined.DiskName()) == 0 &&
              reader.CurrentImage() == joined.CurrentImage(),
          "joined: the same selected image");
  }
  return 0;
}
