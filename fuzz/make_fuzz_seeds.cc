// Writes the fuzz target's seed corpus into the folder named on the command
// line: small good D88 files, each with a script of calls appended.
#include <cstdio>
#include <string>
#include <vector>

#include "sampledisk/d88_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
    return 1;
  }
  using d88::DiskImage;
  DiskImage interleaved = d88::StandardImage(1, "INTERLEAVED", 2, 5, 1);
  for (auto& [track, records] : interleaved.tracks) std::swap(records[1], records[3]);
  const std::vector<std::vector<DiskImage>> files = {
      {d88::StandardImage(0, "PLAIN", 4)},
      {d88::StandardImage(0, "A", 1, 16, 0), interleaved, d88::StandardImage(2, "C", 3, 5, 3)},
  };
  // Scripts: op byte (0 select, 1 range, 2 sector, 3 run, 4 listing) and its arguments.
  const std::vector<std::vector<uint8_t>> scripts = {
      {0, 0, 1, 1, 5, 3, 11, 1, 1, 5, 4, 0x38, 0x00, 4, 11, 0, 40},
      {0, 1, 2, 8, 0, 0, 3, 4, 1, 4, 4, 4, 9, 0, 0x60, 3, 10, 1, 0, 2, 2, 0x10, 0x00},
      {0, 2, 1, 5, 16, 3, 8, 0, 0, 16, 1, 0x11, 0x00, 4, 9, 0, 7},
  };
  int written = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    for (size_t s = 0; s < scripts.size(); ++s) {
      std::vector<uint8_t> bytes = d88::EncodeFile(files[f]);
      std::vector<uint8_t> script = scripts[s];
      script.resize(32, 0);
      bytes.insert(bytes.end(), script.begin(), script.end());
      const std::string path =
          std::string(argv[1]) + "/seed" + std::to_string(f) + std::to_string(s) + ".d88";
      if (!d88::WriteBytes(path, bytes)) {
        std::perror(path.c_str());
        return 1;
      }
      ++written;
    }
  }
  std::printf("%d seeds written to %s\n", written, argv[1]);
  return 0;
}
