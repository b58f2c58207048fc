// Writes, into the folder named on the command line, beside the sample
// disks that make_sample_disks writes there, what the README's examples use:
//   wrong-media.d77      a 2HD disk (77 × 2 × 8 × 1,024) whose media byte
//                        says 2D, write-protected, as many dumps are
//   photo.png            a PNG image of one pixel and a comment, a file
//                        that is no disk
//   disk1.fdi disk3.nfd disk4.imd
//                        disks 1, 3 and 4 of the sample set in other
//                        formats, which a set may mix with D88 files
//   disks/DATA.d88 DRIVER.d88 PROGRAM.d88 SYSTEM.d88
//                        the sample set's disks named "DISK 4", "DISK 2",
//                        "DISK 3" and "DISK 1": their files' names sort
//                        them out of their own order, their numbers in it
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "sampledisk/format_writers.h"
#include "sampledisk/sample_disks.h"

namespace {

// CRC-32 of PNG (and zlib's crc32): the reflected polynomial 0xEDB88320.
uint32_t Crc32(const std::vector<uint8_t>& bytes, size_t from) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = from; i < bytes.size(); ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A PNG chunk: its length, type, data and the CRC of type and data.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, Crc32(out, start));
}

// One grey pixel: the signature, IHDR, an IDAT of one stored zlib block
// (the filter byte and the pixel), IEND.
std::vector<uint8_t> OnePixelPng() {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(png, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0});
  // zlib's header, a final stored block of 2 bytes (LEN, NLEN), the bytes
  // (filter 0, grey 0x80), and their Adler-32 (b = 0x82, a = 0x81).
  PutChunk(png, "IDAT",
           {0x78, 0x01, 0x01, 0x02, 0x00, 0xFD, 0xFF, 0x00, 0x80, 0x00, 0x82, 0x00, 0x81});
  // A comment, so that the file is as long as a disk image's header and
  // more, as a photo is.
  std::string comment = std::string("Comment") + '\0';
  while (comment.size() < 1024) comment += "A picture, not a disk image. ";
  PutChunk(png, "tEXt", std::vector<uint8_t>(comment.begin(), comment.end()));
  PutChunk(png, "IEND", {});
  return png;
}

bool WriteAll(const std::string& folder,
              const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
  for (const auto& [name, bytes] : files) {
    const std::string path = folder + "/" + name;
    if (!d88::WriteBytes(path, bytes)) {
      std::perror(path.c_str());
      return false;
    }
    std::printf("%s written\n", path.c_str());
  }
  return true;
}

// Disk `index` of the sample set under the disk name `name`.
std::vector<uint8_t> Named(const std::vector<d88::DiskImage>& set, size_t index, const char* name) {
  d88::DiskImage disk = set[index];
  disk.name = name;
  return d88::EncodeImage(disk);
}

// Disk `index` of the sample set dumped again, worn: the sectors `bad`
// (C, H, R) read with a data CRC error, their bytes garbled.
std::vector<uint8_t> Worn(const std::vector<d88::DiskImage>& set, size_t index,
                          const std::vector<d88::SectorId>& bad) {
  d88::DiskImage disk = set[index];
  for (const d88::SectorId& id : bad) {
    for (d88::SectorRecord& record : disk.tracks[id.c * 2 + id.h]) {
      if (record.id.r != id.r) continue;
      record.status = d88::kStatusDataCrcError;
      record.data[9] ^= 0xFF;
    }
  }
  return d88::EncodeImage(disk);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_examples FOLDER\n");
    return 1;
  }
  const std::string folder = argv[1];
  d88::DiskImage utility = d88::StandardImage(0, "UTILITY", 77, 8, 3);
  utility.mediaType = d88::kMedia2D;
  utility.writeProtect = d88::kWriteProtected;
  const std::vector<d88::DiskImage> set = d88::OrvencutSampleImages();
  const std::string disks = folder + "/disks";
  std::error_code error;
  std::filesystem::create_directories(disks, error);
  const bool written =
      WriteAll(folder, {{"wrong-media.d77", d88::EncodeImage(utility)},
                        {"photo.png", OnePixelPng()},
                        {"disk1.fdi", d88::WriteFdi(set[0], 0x10)},
                        {"disk3.nfd", d88::WriteNfd1(set[2])},
                        {"disk4.imd", d88::WriteImd(set[3])},
                        {"disk4-again.d88", Worn(set, 3, {{16, 0, 4, 3}, {17, 1, 1, 3}})}}) &&
      WriteAll(disks, {{"DATA.d88", Named(set, 3, "DISK 4")},
                       {"DRIVER.d88", Named(set, 1, "DISK 2")},
                       {"PROGRAM.d88", Named(set, 2, "DISK 3")},
                       {"SYSTEM.d88", Named(set, 0, "DISK 1")}});
  return written ? 0 : 1;
}
