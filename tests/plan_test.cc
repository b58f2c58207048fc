// Which records each plan reads, and how many of their bytes each file
// gets: what the page outlines on its map of the disk.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "extract/programs.h"
#include "sampledisk/sample_disks.h"
#include "tests/test_support.h"

namespace d88 {
namespace {

// "MDAT6" -> "C16 H1 R5:1024 C17 H0 R1:1024 ..." in read order.
std::map<std::string, std::string> ReadsByFile(const extract::Program& program,
                                               const std::vector<DiskImage>& images) {
  test::TempDir dir;
  D88File reader;
  EXPECT_TRUE(reader.Open(dir.Write("disk.d88", EncodeFile(images)).c_str()));
  std::map<std::string, std::string> byFile;
  for (const extract::PlannedRead& read : extract::PlanReads(program, reader)) {
    const SectorId id = read.sector.header.Id();
    std::string& text = byFile[read.file];
    text += (text.empty() ? "C" : " C") + std::to_string(id.c) + " H" + std::to_string(id.h) +
            " R" + std::to_string(id.r) + ":" + std::to_string(read.written);
  }
  return byFile;
}

TEST(PlanReads, OrvencutOnTheSample) {
  const auto reads = ReadsByFile(extract::Orvencut(), OrvencutSampleImages());
  EXPECT_EQ(reads.size(), 11u);
  EXPECT_EQ(reads.at("DRIVER.BIN"),
            "C1 H1 R5:1024 C2 H0 R1:1024 C2 H0 R2:1024 C2 H0 R3:1024 C2 H0 R4:1024 "
            "C2 H0 R5:1024 C2 H1 R1:1024 C2 H1 R2:1024 C2 H1 R3:1024 C2 H1 R4:1024 "
            "C2 H1 R5:1024 C3 H0 R1:1024 C3 H0 R2:1024 C3 H0 R3:1008");
  // Bytes 610 to 3,425 of the run.
  EXPECT_EQ(reads.at("MDAT1"), "C16 H0 R4:414 C16 H0 R5:1024 C16 H1 R1:1024 C16 H1 R2:354");
  // The fourth sector is read, but none of its bytes is written.
  EXPECT_EQ(reads.at("MDAT6"), "C17 H0 R3:803 C17 H0 R4:1024 C17 H0 R5:989 C17 H1 R1:0");
}

TEST(PlanReads, TelpcutOnTheSample) {
  const auto reads = ReadsByFile(extract::Telpcut(), TelpcutSampleImages());
  EXPECT_EQ(reads.size(), 13u);
  EXPECT_EQ(reads.at("LDAT2"), "C0 H1 R4:1024 C0 H1 R5:1024 C1 H0 R1:1024");
  EXPECT_EQ(reads.at("LDAT13"), "C2 H0 R4:1024 C2 H0 R5:1024 C2 H1 R1:1024");
}

TEST(PlanReads, NothingFromAnImageTheFileLacks) {
  std::vector<DiskImage> images = OrvencutSampleImages();
  images.resize(2);
  const auto reads = ReadsByFile(extract::Orvencut(), images);
  EXPECT_EQ(reads.size(), 1u);
  EXPECT_TRUE(reads.contains("DRIVER.BIN"));
}

}  // namespace
}  // namespace d88
