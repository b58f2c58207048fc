// Writes the bundled sample disks into the folder named on the command line:
//   orvencut-sample.d88  four disk images, as orvencut expects; one sector
//                        of the first is marked as dumped with a CRC error
//   telpcut-sample.d88   one image, the scenario disk that telpcut expects
//   disk1.d88 ... disk4.d88  the four images of orvencut-sample.d88, each
//                        in a file of its own, as sets are often kept
// Each sector's bytes are text lines that name the image, cylinder, head and
// sector they belong to.
//
// With --examples it writes, besides, what the README's examples show:
//   wrong-media.d77      a 2HD disk (77 × 2 × 8 × 1,024) whose media byte
//                        says 2D, write-protected, as many dumps are
//   photo.png            a PNG image of one pixel and a comment, a file
//                        that is no disk
//
// With --large it writes large-64.d88 instead, for measuring: 64 images of
// 17 MiB each (over 1 GiB in all), the four of orvencut's sample first, each
// image stored as its header and tracks followed by a hole.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sampledisk/sample_disks.h"

namespace {

bool WriteSamples(const std::string& folder) {
  const struct {
    const char* file;
    std::vector<d88::DiskImage> images;
  } samples[] = {
      {"orvencut-sample.d88", d88::OrvencutSampleImages()},
      {"telpcut-sample.d88", d88::TelpcutSampleImages()},
  };
  for (const auto& sample : samples) {
    const std::string path = folder + "/" + sample.file;
    if (!d88::WriteBytes(path, d88::EncodeFile(sample.images))) {
      std::perror(path.c_str());
      return false;
    }
    std::printf("%s written\n", path.c_str());
  }
  const std::vector<d88::DiskImage> set = d88::OrvencutSampleImages();
  for (size_t i = 0; i < set.size(); ++i) {
    const std::string path = folder + "/disk" + std::to_string(i + 1) + ".d88";
    if (!d88::WriteBytes(path, d88::EncodeImage(set[i]))) {
      std::perror(path.c_str());
      return false;
    }
  }
  std::printf("%s/disk1.d88 to disk%zu.d88 written, one disk each\n", folder.c_str(), set.size());
  return true;
}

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

bool WriteExamples(const std::string& folder) {
  d88::DiskImage utility = d88::StandardImage(0, "UTILITY", 77, 8, 3);
  utility.mediaType = d88::kMedia2D;
  utility.writeProtect = d88::kWriteProtected;
  const std::pair<const char*, std::vector<uint8_t>> files[] = {
      {"wrong-media.d77", d88::EncodeImage(utility)}, {"photo.png", OnePixelPng()}};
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

bool WriteLarge(const std::string& folder) {
  constexpr long kImageSize = 17L << 20;
  constexpr int kImages = 64;
  std::vector<d88::DiskImage> images = d88::OrvencutSampleImages();
  images.resize(kImages);
  const std::string path = folder + "/large-64.d88";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool written = file != nullptr;
  for (int i = 0; written && i < kImages; ++i) {
    images[static_cast<size_t>(i)].diskSize = static_cast<uint32_t>(kImageSize);
    const std::vector<uint8_t> bytes = d88::EncodeImage(images[static_cast<size_t>(i)]);
    written = std::fseek(file, i * kImageSize, SEEK_SET) == 0 &&
              std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  }
  if (file != nullptr && std::fclose(file) != 0) written = false;
  if (!written) {
    std::perror(path.c_str());
    return false;
  }
  std::printf("%s written\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool large = argc == 3 && std::strcmp(argv[1], "--large") == 0;
  const bool examples = argc == 3 && std::strcmp(argv[1], "--examples") == 0;
  if (argc != 2 && !large && !examples) {
    std::fprintf(stderr, "usage: make_sample_disks [--examples | --large] FOLDER\n");
    return 1;
  }
  if (large) return WriteLarge(argv[2]) ? 0 : 1;
  if (examples) return WriteSamples(argv[2]) && WriteExamples(argv[2]) ? 0 : 1;
  return WriteSamples(argv[1]) ? 0 : 1;
}
