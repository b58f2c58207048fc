// Writes the fuzz targets' seed corpus into the folder named on the command
// line: small good D88 files, each with a script of calls appended; and a
// disk in each other format, its format byte (format_fuzz's) first.
#include <cstdio>
#include <string>
#include <vector>

#include "sampledisk/d88_writer.h"
#include "sampledisk/format_writers.h"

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
  // tod88_fuzz's merge: "M", the first dump's length (3 bytes), then two
  // dumps of one disk, each with a sector read with an error.
  {
    DiskImage one = d88::StandardImage(0, "DUMP", 4);
    DiskImage two = one;
    one.tracks[3][1].status = d88::kStatusDataCrcError;
    two.tracks[5][2].status = d88::kStatusDataCrcError;
    const std::vector<uint8_t> a = d88::EncodeImage(one);
    const std::vector<uint8_t> b = d88::EncodeImage(two);
    std::vector<uint8_t> bytes = {'M', static_cast<uint8_t>(a.size()),
                                  static_cast<uint8_t>(a.size() >> 8),
                                  static_cast<uint8_t>(a.size() >> 16)};
    bytes.insert(bytes.end(), a.begin(), a.end());
    bytes.insert(bytes.end(), b.begin(), b.end());
    const std::string path = std::string(argv[1]) + "/merge.seed";
    if (!d88::WriteBytes(path, bytes)) {
      std::perror(path.c_str());
      return 1;
    }
    ++written;
  }
  // The formats in format_fuzz's order: raw (of its second layout), FDI,
  // DIM, NFD r0 and r1, Virtual98 FDD, IMD, TeleDisk as it is and compressed.
  DiskImage marked = d88::StandardImage(0, "", 2, 4, 1);
  marked.tracks[1][2].status = d88::kStatusDataCrcError;
  marked.tracks[2][0].deletedMark = d88::kDeletedMark;
  marked.tracks[2][1].data.assign(256, 0xE5);
  const DiskImage plain = d88::StandardImage(0, "", 2, 4, 1);
  const std::vector<std::vector<uint8_t>> formats = {d88::WriteRaw(plain),
                                                     d88::WriteFdi(plain),
                                                     d88::WriteDim(marked, 17),
                                                     d88::WriteNfd0(marked),
                                                     d88::WriteNfd1(marked),
                                                     d88::WriteVfd(marked),
                                                     d88::WriteImd(marked),
                                                     d88::WriteTeleDisk(marked, false),
                                                     d88::WriteTeleDisk(marked, true)};
  for (size_t f = 0; f < formats.size(); ++f) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(f == 0 ? 9 + f : f)};
    bytes.insert(bytes.end(), formats[f].begin(), formats[f].end());
    const std::string path = std::string(argv[1]) + "/format" + std::to_string(f) + ".bin";
    if (!d88::WriteBytes(path, bytes)) {
      std::perror(path.c_str());
      return 1;
    }
    ++written;
  }
  std::printf("%d seeds written to %s\n", written, argv[1]);
  return 0;
}
