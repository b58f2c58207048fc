// The floor the cutters are measured against: what orvencut must do on a
// set of four disk files, one disk a file, with nothing in the way. It opens
// the four files, reads each image header and the bounded sample of each
// disk that telling two disks apart takes, reads each track a cut needs
// once with one pread, finds the sectors by their IDs in memory, and writes
// the files of orvencut's own plan (extract/orvencut.cc) as orvencut must:
// each whole under a temporary name, on the disk before it is named, then
// renamed when all are written, announcing each. It knows the layout of
// well-formed disks only: it is a yardstick, not a cutter.
//
//   floor DISK1 DISK2 DISK3 DISK4
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "diskimage/admission.h"
#include "diskimage/d88_format.h"
#include "extract/plan.h"
#include "extract/programs.h"

namespace {

constexpr int kDisks = 4;
int fds[kDisks];
d88::D88Header headers[kDisks];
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
    if (record[0] == c && record[1] == h && record[2] == r && record[3] == extract::kSizeCode) {
      std::memcpy(dest, record + d88::SectorHeader::kSize, 1024);
      return true;
    }
    at += d88::SectorHeader::kSize + size;
  }
  return false;
}

std::string NameOf(const extract::CutName& name) {
  if (name.number <= 0) return name.pattern;
  char text[32];
  std::snprintf(text, sizeof text, name.pattern, name.number);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != kDisks + 1) return 1;
  static uint8_t sample[d88::Likeness::kSampleBytes];
  for (int i = 0; i < kDisks; ++i) {
    fds[i] = open(argv[i + 1], O_RDONLY);
    if (fds[i] < 0 || pread(fds[i], headers[i].bytes, sizeof headers[i].bytes, 0) < 0) return 1;
    if (pread(fds[i], sample, sizeof sample, d88::D88Header::kSize) < 0) return 1;
  }
  static uint8_t buffer[extract::kWorkBufferSize];
  std::vector<std::string> names;
  int image = 0;
  int first = 1;
  int last = 1;
  for (const extract::PlanStep& step : extract::Orvencut().plan) {
    if (step.kind == extract::PlanStep::Kind::kSelectImage) {
      image = step.image;
      continue;
    }
    if (step.kind == extract::PlanStep::Kind::kSetSectorRange) {
      first = step.firstSector;
      last = step.lastSector;
      continue;
    }
    const extract::CutEntry& cut = step.cut;
    int c = cut.track >> 1, h = cut.track & 1, r = cut.startSector;
    for (int done = 0; done < cut.readLength; done += 1024) {
      if (!Sector(image, c, h, r, buffer + done)) break;
      if (r == last) {
        r = first;
        if (h == 1) ++c;
        h ^= 1;
      } else {
        ++r;
      }
    }
    names.push_back(NameOf(cut.name));
    const std::string temporary = names.back() + ".tmp-" + std::to_string(getpid());
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (out < 0 ||
        write(out, buffer + cut.sliceOffset, static_cast<size_t>(cut.sliceLength)) !=
            cut.sliceLength ||
        fsync(out) != 0) {
      return 1;
    }
    close(out);
  }
  for (const std::string& name : names) {
    const std::string temporary = name + ".tmp-" + std::to_string(getpid());
    if (rename(temporary.c_str(), name.c_str()) != 0) return 1;
    std::printf("%s is created.\n", name.c_str());
  }
  return 0;
}
