// Writes the bundled sample disks into the folder named on the command line:
//   orvencut-sample.d88  four disk images, as orvencut expects
//   telpcut-sample.d88   one image, the scenario disk that telpcut expects
// Each sector's bytes are text lines that name the image, cylinder, head and
// sector they belong to.
#include <cstdio>
#include <string>

#include "sampledisk/sample_disks.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_disks FOLDER\n");
    return 1;
  }
  const std::string folder = argv[1];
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
      return 1;
    }
    std::printf("%s written\n", path.c_str());
  }
  return 0;
}
