// Writes the bundled sample disks into the folder named on the command line:
//   orvencut-sample.d88  four disk images, as orvencut expects; one sector
//                        of the first is marked as dumped with a CRC error
//   telpcut-sample.d88   one image, the scenario disk that telpcut expects
//   disk1.d88 ... disk4.d88  the four images of orvencut-sample.d88, each
//                        in a file of its own, as sets are often kept
// Each sector's bytes are text lines that name the image, cylinder, head and
// sector they belong to.
//
// With --large it writes large-64.d88 instead, for measuring: 64 images of
// 17 MiB each (over 1 GiB in all), the four of orvencut's sample first, each
// image stored as its header and tracks followed by a hole.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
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
  if (argc != 2 && !large) {
    std::fprintf(stderr, "usage: make_sample_disks [--large] FOLDER\n");
    return 1;
  }
  if (large) return WriteLarge(argv[2]) ? 0 : 1;
  return WriteSamples(argv[1]) ? 0 : 1;
}
