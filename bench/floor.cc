// The floor the cutters are measured against: what orvencut must do on a
// set of four disk files, one disk a file, with nothing in the way. It opens
// the four files, reads each image header, reads each track a cut needs once
// with one pread, finds the sectors by their IDs in memory, and writes the
// eleven files as orvencut must, each whole under a temporary name with
// plain open and write, then renamed when all are written, announcing each.
// It knows the layout of well-formed disks only: it is a yardstick, not a
// cutter.
//
//   floor DISK1 DISK2 DISK3 DISK4
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "diskimage/d88_format.h"

namespace {

struct Cut {
  const char* name;
  int image;
  int track;
  int start;
  int length;
  int offset;
  int slice;
};

constexpr Cut kCuts[] = {
    {"DRIVER.BIN", 1, 3, 5, 0x3800, 0, 0x37F0}, {"MDAT1", 3, 32, 4, 0x1000, 610, 0xB00},
    {"MDAT2", 3, 33, 2, 0x1000, 353, 0xB00},    {"MDAT3", 3, 33, 4, 0x1000, 864, 0xB00},
    {"MDAT4", 3, 33, 5, 0x1000, 863, 0xB00},    {"MDAT5", 3, 34, 1, 0x1000, 734, 0xB00},
    {"MDAT6", 3, 34, 3, 0x1000, 221, 0xB00},    {"MDAT7", 3, 34, 4, 0x1000, 92, 0xB00},
    {"MDAT8", 3, 34, 5, 0x1000, 91, 0xB00},     {"MDAT9", 3, 34, 5, 0x1000, 858, 0xB00},
    {"MDAT10", 3, 35, 2, 0x1000, 89, 0xB00},
};

int fds[4];
d88::D88Header headers[4];
std::map<std::pair<int, int>, std::vector<uint8_t>> tracks;  // (image, track) -> its bytes

const std::vector<uint8_t>& Track(int image, int track) {
  auto [at, added] = tracks.try_emplace({image, track});
  if (added) {
    const d88::D88Header& header = headers[image];
    const uint32_t start = header.TrackOffset(track);
    const uint32_t end = track + 1 < d88::D88Header::kTrackCount && header.TrackOffset(track + 1)
                             ? header.TrackOffset(track + 1)
                             : header.DiskSize();
    at->second.resize(end - start);
    if (pread(fds[image], at->second.data(), at->second.size(), start) < 0) std::perror("pread");
  }
  return at->second;
}

// Copies sector C H R N of `image` into `dest`; false when it is not there.
bool Sector(int image, int c, int h, int r, uint8_t* dest) {
  const std::vector<uint8_t>& bytes = Track(image, c * 2 + h);
  for (size_t at = 0; at + d88::SectorHeader::kSize <= bytes.size();) {
    const uint8_t* record = &bytes[at];
    const uint16_t size = d88::ReadLe16(record + d88::SectorHeader::kDataSizeOffset);
    if (record[0] == c && record[1] == h && record[2] == r && record[3] == 3) {
      std::memcpy(dest, record + d88::SectorHeader::kSize, 1024);
      return true;
    }
    at += d88::SectorHeader::kSize + size;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 1;
  for (int i = 0; i < 4; ++i) {
    fds[i] = open(argv[i + 1], O_RDONLY);
    if (fds[i] < 0 || pread(fds[i], headers[i].bytes, sizeof headers[i].bytes, 0) < 0) return 1;
  }
  static uint8_t buffer[0x3800];
  for (const Cut& cut : kCuts) {
    int c = cut.track >> 1, h = cut.track & 1, r = cut.start;
    for (int done = 0; done < cut.length; done += 1024) {
      if (!Sector(cut.image, c, h, r, buffer + done)) break;
      if (r == 5) {
        r = 1;
        if (h == 1) ++c;
        h ^= 1;
      } else {
        ++r;
      }
    }
    char temporary[64];
    std::snprintf(temporary, sizeof temporary, "%s.tmp-%d", cut.name, static_cast<int>(getpid()));
    const int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (out < 0 || write(out, buffer + cut.offset, static_cast<size_t>(cut.slice)) != cut.slice) {
      return 1;
    }
    close(out);
  }
  for (const Cut& cut : kCuts) {
    char temporary[64];
    std::snprintf(temporary, sizeof temporary, "%s.tmp-%d", cut.name, static_cast<int>(getpid()));
    if (rename(temporary, cut.name) != 0) return 1;
    std::printf("%s is created.\n", cut.name);
  }
  return 0;
}
