// The floor the cutters are measured against: what orvencut must do on a
// set of four disk files, one disk a file, with nothing in the way, in
// plain C. It takes the folder's lock and looks for a naming cut short,
// opens the four files, reads each image header, glances at each disk as
// telling two disks apart begins (the first data of a record of each of
// eight tracks, hashed and compared), weighs the numbers in the files' and
// the disks' names against the order given, reads each track a cut needs
// once with one pread, finds the sectors by their IDs in memory, says the
// order it reads, and writes the files of orvencut's own plan
// (extract/orvencut.cc) as orvencut must: each whole under a temporary
// name, on the disk before it is named; then a journal, every earlier file
// moved aside, each file named, the journal marked, the earlier files and
// the journal removed, the folder flushed; announcing each. It knows the
// layout of well-formed disks only: it is a yardstick, not a cutter.
//
//   floor DISK1 DISK2 DISK3 DISK4
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// The first data of a record of each of eight tracks, 37 tracks apart.
struct Glance {
  int count = 0;
  uint64_t key[8];
  uint64_t hash[8];
};

Glance GlanceAt(int image) {
  Glance glance;
  const d88::D88Header& header = headers[image];
  for (int k = 0; k < d88::D88Header::kTrackCount && glance.count < 8; ++k) {
    const int track = k * 37 % d88::D88Header::kTrackCount;
    const uint32_t offset = header.TrackOffset(track);
    if (offset == 0) continue;
    uint8_t record[d88::SectorHeader::kSize + 64];
    if (pread(fds[image], record, sizeof record, offset) != static_cast<ssize_t>(sizeof record)) {
      continue;
    }
    const uint8_t* data = record + d88::SectorHeader::kSize;
    bool blank = true;
    for (int i = 1; i < 64; ++i) blank = blank && data[i] == data[0];
    if (blank) continue;
    uint64_t hash = 0xCBF29CE484222325u;
    for (int i = 0; i < 64; ++i) hash = (hash ^ data[i]) * 0x100000001B3u;
    glance.key[glance.count] = uint64_t{static_cast<uint32_t>(track)} << 32 |
                               uint64_t{record[0]} << 24 | uint64_t{record[1]} << 16 |
                               uint64_t{record[2]} << 8 | record[3];
    glance.hash[glance.count++] = hash;
  }
  return glance;
}

// The number in a name: its last run of digits; 0 for none.
int NumberIn(const char* name, size_t length) {
  int number = 0;
  int scale = 1;
  size_t at = length;
  while (at > 0 && (name[at - 1] < '0' || name[at - 1] > '9')) --at;
  while (at > 0 && name[at - 1] >= '0' && name[at - 1] <= '9') {
    number += (name[at - 1] - '0') * scale;
    scale *= 10;
    --at;
  }
  return number;
}

bool WriteJournal(const char* phase, const std::vector<std::string>& names,
                  const std::vector<std::string>& temporaries,
                  const std::vector<std::string>& asides, int folder) {
  std::string text = "d88cut journal 1\n";
  text.append(phase).append(" ").append(std::to_string(getpid())).append("\n");
  for (size_t i = 0; i < names.size(); ++i) {
    text.append(names[i]).append(" ").append(temporaries[i]).append(" ");
    text.append(asides[i].empty() ? "-" : asides[i]).append("\n");
  }
  const std::string temporary = ".d88cut-journal.tmp-" + std::to_string(getpid()) + "-0";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
      fsync(fd) != 0 || close(fd) != 0 || rename(temporary.c_str(), ".d88cut-journal") != 0) {
    return false;
  }
  return fsync(folder) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != kDisks + 1) return 1;
  const int folder = open(".", O_RDONLY | O_DIRECTORY);
  if (folder < 0 || flock(folder, LOCK_EX | LOCK_NB) != 0) return 1;
  // A naming cut short: a journal, or temporaries that runs left.
  if (access(".d88cut-journal", F_OK) == 0) return 1;
  if (DIR* listing = opendir(".")) {
    while (const dirent* entry = readdir(listing)) {
      if (std::strstr(entry->d_name, ".tmp-") != nullptr) return 1;
    }
    closedir(listing);
  }
  Glance glances[kDisks];
  for (int i = 0; i < kDisks; ++i) {
    fds[i] = open(argv[i + 1], O_RDONLY);
    if (fds[i] < 0 || pread(fds[i], headers[i].bytes, sizeof headers[i].bytes, 0) < 0) return 1;
    glances[i] = GlanceAt(i);
  }
  // Two disks whose glances are mostly alike would be sampled in full.
  for (int b = 1; b < kDisks; ++b) {
    for (int a = 0; a < b; ++a) {
      int equal = 0;
      for (int i = 0; i < glances[a].count; ++i) {
        for (int j = 0; j < glances[b].count; ++j) {
          equal +=
              glances[a].key[i] == glances[b].key[j] && glances[a].hash[i] == glances[b].hash[j];
        }
      }
      if (equal * 2 >= glances[a].count && glances[a].count >= 8) return 1;
    }
  }
  // The numbers in the names of the files and of the disks, in the order given.
  for (int i = 0; i < kDisks; ++i) {
    const char* stem = std::strrchr(argv[i + 1], '/');
    stem = stem != nullptr ? stem + 1 : argv[i + 1];
    const char* dot = std::strrchr(stem, '.');
    const int fromFile =
        NumberIn(stem, dot != nullptr ? static_cast<size_t>(dot - stem) : std::strlen(stem));
    const char* name = reinterpret_cast<const char*>(headers[i].Name());
    const int fromDisk = NumberIn(name, strnlen(name, d88::D88Header::kNameLength));
    if ((fromFile != 0 && fromFile != i + 1) || (fromDisk != 0 && fromDisk != i + 1)) return 1;
  }
  std::printf("joined %d files, in this order: ", kDisks);
  for (int i = 0; i < kDisks; ++i) {
    std::printf("%s%s (image %d \"%.16s\")", i > 0 ? ", " : "", argv[i + 1], i,
                reinterpret_cast<const char*>(headers[i].Name()));
  }
  std::printf("\n");
  static uint8_t buffer[extract::kWorkBufferSize];
  std::vector<std::string> names;
  std::vector<std::string> temporaries;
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
    temporaries.push_back(names.back() + ".tmp-" + std::to_string(getpid()) + "-0");
    const int out = open(temporaries.back().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (out < 0 ||
        write(out, buffer + cut.sliceOffset, static_cast<size_t>(cut.sliceLength)) !=
            cut.sliceLength ||
        fsync(out) != 0) {
      return 1;
    }
    close(out);
  }
  std::vector<std::string> asides;
  for (const std::string& name : names) {
    asides.push_back(
        access(name.c_str(), F_OK) == 0 ? name + ".d88cut-old-" + std::to_string(getpid()) : "");
  }
  if (!WriteJournal("aside", names, temporaries, asides, folder)) return 1;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!asides[i].empty() && rename(names[i].c_str(), asides[i].c_str()) != 0) return 1;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (rename(temporaries[i].c_str(), names[i].c_str()) != 0) return 1;
  }
  if (fsync(folder) != 0 || !WriteJournal("named", names, temporaries, asides, folder)) return 1;
  for (const std::string& aside : asides) {
    if (!aside.empty()) unlink(aside.c_str());
  }
  if (unlink(".d88cut-journal") != 0 || fsync(folder) != 0) return 1;
  for (const std::string& name : names) std::printf("%s is created.\n", name.c_str());
  return 0;
}
