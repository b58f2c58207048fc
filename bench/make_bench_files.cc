// Writes the files the benchmark measures the programs on, into FOLDER:
//   disk1.d88 ... disk4.d88  the sample set, one disk a file
//   junk-track.d88  four disks whose second holds, where DRIVER.BIN's run
//                   starts, a track of 8 Mi records that match nothing and
//                   never end it (128 MiB of record headers)
//   dense-64.d88    64 disks of 164 tracks of 100 sectors of 1,024 bytes,
//                   over 1 GiB with no hole: 1 Mi records for d88info to list
//   big.imd         an IMD of 5,000 tracks of 26 sectors of 8 KiB, over 1 GiB:
//                   cylinders 0-81 over and over, all but the first 164 left out
//   big.nfd         an NFD r1 of 164 tracks of 26 sectors of 8 KiB, each read
//                   31 times (30 retries), over 1 GiB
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

// A buffer of `size` bytes of one value.
std::vector<uint8_t> Filled(size_t size, uint8_t value) {
  return std::vector<uint8_t>(size, value);
}

bool WriteBigImd(const std::string& folder) {
  constexpr int kTracks = 5000;
  constexpr int kSectors = 26;
  const std::string path = folder + "/big.imd";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  const std::string head = "IMD 1.18: 14/12/2026 12:00:00\r\nbenchmark\r\n\x1A";
  bool written = file != nullptr && Write(file, std::vector<uint8_t>(head.begin(), head.end()));
  std::vector<uint8_t> sector = Filled(1 + 8192, 0x5A);
  sector[0] = 1;  // data as it is
  for (int t = 0; written && t < kTracks; ++t) {
    std::vector<uint8_t> track = {5, static_cast<uint8_t>(t / 2 % 82), static_cast<uint8_t>(t % 2),
                                  kSectors, 6};
    for (int r = 1; r <= kSectors; ++r) track.push_back(static_cast<uint8_t>(r));
    written = Write(file, track);
    for (int r = 0; written && r < kSectors; ++r) written = Write(file, sector);
  }
  return Finish(file, written, path);
}

bool WriteBigNfd(const std::string& folder) {
  constexpr int kTracks = 164;
  constexpr int kSectors = 26;
  constexpr int kRetries = 30;
  const size_t headerSize = 0x3C0 + kTracks * (16 + 16 * kSectors);
  std::vector<uint8_t> header(headerSize, 0);
  const char kSignature[] = "T98FDDIMAGE.R1";
  std::copy(kSignature, kSignature + sizeof kSignature - 1, header.begin());
  d88::WriteLe32(&header[0x110], static_cast<uint32_t>(headerSize));
  size_t at = 0x3C0;
  for (int t = 0; t < kTracks; ++t) {
    d88::WriteLe32(&header[0x120 + 4 * static_cast<size_t>(t)], static_cast<uint32_t>(at));
    d88::WriteLe16(&header[at], kSectors);
    at += 16;
    for (int r = 1; r <= kSectors; ++r, at += 16) {
      const uint8_t entry[] = {static_cast<uint8_t>(t / 2),
                               static_cast<uint8_t>(t % 2),
                               static_cast<uint8_t>(r),
                               6,
                               1,
                               0,
                               0,
                               0,
                               0,
                               0,
                               kRetries};
      std::copy(entry, entry + sizeof entry, header.begin() + static_cast<long>(at));
    }
  }
  const std::string path = folder + "/big.nfd";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool written = file != nullptr && Write(file, header);
  const std::vector<uint8_t> sector = Filled(8192 * (1 + kRetries), 0xA5);
  for (int s = 0; written && s < kTracks * kSectors; ++s) written = Write(file, sector);
  return Finish(file, written, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_files FOLDER\n");
    return 1;
  }
  const std::string folder = argv[1];
  return WriteSet(folder) && WriteJunkTrack(folder) && WriteDense(folder) && WriteBigImd(folder) &&
                 WriteBigNfd(folder)
             ? 0
             : 1;
}
