// Writes the files the benchmark measures the programs on, into FOLDER:
//   disk1.d88 ... disk4.d88  the sample set, one disk a file
//   junk-track.d88  four disks whose second holds, where DRIVER.BIN's run
//                   starts, a track of 8 Mi records that match nothing and
//                   never end it (128 MiB of record headers)
//   dense-64.d88    64 disks of 164 tracks of 100 sectors of 1,024 bytes,
//                   over 1 GiB with no hole: 1 Mi records for d88info to list
// The large files are written in pieces, never held whole in memory.
#include <cstdio>
#include <string>
#include <vector>

#include "sampledisk/sample_disks.h"

namespace {

bool Write(std::FILE* file, const std::vector<uint8_t>& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool Finish(std::FILE* file, bool written, const std::string& path) {
  if (file != nullptr && std::fclose(file) != 0) written = false;
  if (!written) std::perror(path.c_str());
  return written;
}

bool WriteSet(const std::string& folder) {
  const std::vector<d88::DiskImage> set = d88::OrvencutSampleImages();
  for (size_t i = 0; i < set.size(); ++i) {
    const std::string path = folder + "/disk" + std::to_string(i + 1) + ".d88";
    if (!d88::WriteBytes(path, d88::EncodeImage(set[i]))) return Finish(nullptr, false, path);
  }
  return true;
}

// The second disk's track 3 as 2^23 records of 16 bytes and no data: the
// first with a count of 2, the rest of 1, so that no record's position is
// its count minus 1 and the walk goes on to the end of the file.
bool WriteJunkTrack(const std::string& folder) {
  constexpr uint32_t kRecords = 1u << 23;
  std::vector<d88::DiskImage> images = d88::OrvencutSampleImages();
  d88::DiskImage junk = images[1];
  junk.tracks.erase(3);
  std::vector<uint8_t> second = d88::EncodeImage(junk);
  const auto trackStart = static_cast<uint32_t>(second.size());
  const uint32_t diskSize = trackStart + kRecords * d88::SectorHeader::kSize;
  d88::WriteLe32(&second[d88::D88Header::kTrackTableOffset + 4 * 3], trackStart);
  d88::WriteLe32(&second[d88::D88Header::kDiskSizeOffset], diskSize);

  const std::string path = folder + "/junk-track.d88";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool written = file != nullptr && Write(file, d88::EncodeImage(images[0])) && Write(file, second);
  std::vector<uint8_t> block(d88::SectorHeader::kSize * 4096, 0);
  for (size_t at = 0; at < block.size(); at += d88::SectorHeader::kSize) {
    block[at] = 0xEE;  // C 238: no run reads it
    d88::WriteLe16(&block[at + d88::SectorHeader::kSectorCountOffset], 1);
  }
  for (uint32_t done = 0; written && done < kRecords; done += 4096) {
    if (done == 0) d88::WriteLe16(&block[d88::SectorHeader::kSectorCountOffset], 2);
    written = Write(file, block);
    if (done == 0) d88::WriteLe16(&block[d88::SectorHeader::kSectorCountOffset], 1);
  }
  written = written && Write(file, d88::EncodeImage(images[2])) &&
            Write(file, d88::EncodeImage(images[3]));
  return Finish(file, written, path);
}

bool WriteDense(const std::string& folder) {
  constexpr int kImages = 64;
  const std::vector<uint8_t> image = d88::EncodeImage(d88::StandardImage(0, "DENSE", 82, 100));
  const std::string path = folder + "/dense-64.d88";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool written = file != nullptr;
  for (int i = 0; written && i < kImages; ++i) written = Write(file, image);
  return Finish(file, written, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_files FOLDER\n");
    return 1;
  }
  const std::string folder = argv[1];
  return WriteSet(folder) && WriteJunkTrack(folder) && WriteDense(folder) ? 0 : 1;
}
