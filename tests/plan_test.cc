// Which records each plan reads, and how many of their bytes each file
// gets: what the page outlines on its map of the disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "extract/front_end.h"
#include "extract/programs.h"
#include "extract/words.h"
#include "messages/numbers.h"
#include "sampledisk/format_writers.h"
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

// Why a run wrote nothing, as the report keeps it, and its words: one way
// to refuse per row.
struct RefusalCase {
  const char* what;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;  // written, then given
  std::vector<std::string> given;                                   // extra names given
  extract::Refusal::Why why;
  std::string words;
  d88::Refused refused = d88::Refused::kNone;  // kFileRefused: why the file is not read
};

using test::PrintTo;

std::vector<uint8_t> Png() {
  std::vector<uint8_t> bytes = test::Noise(3000);
  const char kMark[] = "\x89PNG\r\n\x1A\n";
  std::copy(kMark, kMark + 8, bytes.begin());
  return bytes;
}

const RefusalCase kRefusals[] = {
    {"a file that is no D88 file",
     {{"photo.png", Png()}},
     {},
     extract::Refusal::Why::kFileRefused,
     "photo.png does not look like a D88 file: it is a PNG image",
     d88::Refused::kNotDisk},
    {"a file that does not open",
     {},
     {"gone.d88"},
     extract::Refusal::Why::kFileRefused,
     "cannot open gone.d88: No such file or directory",
     d88::Refused::kCannotOpen},
    {"one disk given twice",
     {{"a.d88", EncodeFile({StandardImage(0, "A")})}},
     {"a.d88"},
     extract::Refusal::Why::kFileRefused,
     "a.d88 is given twice",
     d88::Refused::kGivenTwice},
    {"one disk under two names",
     {{"a.d88", EncodeFile({StandardImage(0, "A")})},
      {"b.d88", EncodeFile({StandardImage(0, "A")})}},
     {},
     extract::Refusal::Why::kFileRefused,
     "a.d88 and b.d88 are the same disk",
     d88::Refused::kSameDisk},
    {"one disk in two formats, another forgotten",
     {{"disk1.d88", EncodeImage(OrvencutSampleImages()[0])},
      {"disk1.imd", WriteImd(OrvencutSampleImages()[0])},
      {"disk3.d88", EncodeImage(OrvencutSampleImages()[2])},
      {"disk4.d88", EncodeImage(OrvencutSampleImages()[3])}},
     {},
     extract::Refusal::Why::kFileRefused,
     "disk1.d88 and disk1.imd hold the same disk: 65 of 65 sectors sampled are equal; no file "
     "written",
     d88::Refused::kSameDisk},
    {"a set kept under the name of a file it is cut into",
     {{"MDAT3", EncodeFile(OrvencutSampleImages())}},
     {},
     extract::Refusal::Why::kOutputIsInput,
     "MDAT3 is a file read: a file written there would replace what it is cut from; no file "
     "written"},
    {"a disk of the set kept as DRIVER.BIN",
     {{"disk1.d88", EncodeImage(OrvencutSampleImages()[0])},
      {"DRIVER.BIN", EncodeImage(OrvencutSampleImages()[1])},
      {"disk3.d88", EncodeImage(OrvencutSampleImages()[2])},
      {"disk4.d88", EncodeImage(OrvencutSampleImages()[3])}},
     {},
     extract::Refusal::Why::kOutputIsInput,
     "DRIVER.BIN is a file read: a file written there would replace what it is cut from; no file "
     "written"},
    {"a disk that holds nothing read",
     {{"blank.d88", EncodeFile({DiskImage{"BLANK", kMedia2DD, {}}})}},
     {},
     extract::Refusal::Why::kNothingRead,
     "blank.d88 holds none of the sectors that orvencut reads; no file written"},
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, KeptAsDataAndSaid) {
  const RefusalCase& c = GetParam();
  test::TempDir dir;
  const auto earlier = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  std::vector<std::string> args = {"orvencut"};
  for (const auto& [name, bytes] : c.files) {
    dir.Write(name, bytes);
    args.push_back(name);
  }
  args.insert(args.end(), c.given.begin(), c.given.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  extract::RunReport report;
  const int status = extract::RunProgram(extract::Orvencut(), static_cast<int>(args.size()),
                                         argv.data(), {.report = &report});
  std::filesystem::current_path(earlier);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(report.refusal.why, c.why);
  EXPECT_EQ(report.refusal.verdict.refused, c.refused);
  EXPECT_EQ(extract::RefusalWords(extract::Orvencut(), report), c.words);
}

INSTANTIATE_TEST_SUITE_P(Runs, RefusalTest, ::testing::ValuesIn(kRefusals), test::NameFromWhat());

// The help and the page take the sizes of the files cut from the plan; the
// READMEs, the Windows README.txt and the man pages state them as text,
// held to the plan here: each states every size of its programs' files.
TEST(PlanSizes, TheDocumentsStateThePlansSizes) {
  const extract::Program* const both[] = {&extract::Orvencut(), &extract::Telpcut()};
  struct {
    const char* document;
    std::vector<const extract::Program*> programs;
  } const documents[] = {
      {"README.md", {both[0], both[1]}},
      {"README.ja.md", {both[0], both[1]}},
      {"platform/windows/README.txt", {both[0], both[1]}},
      {"docs/man/orvencut.1", {both[0]}},
      {"docs/man/telpcut.1", {both[1]}},
  };
  for (const auto& [document, programs] : documents) {
    std::ifstream in(std::filesystem::path(D88_SOURCE_DIR) / document);
    ASSERT_TRUE(in) << document;
    std::stringstream text;
    text << in.rdbuf();
    for (const extract::Program* program : programs) {
      for (const extract::PlanStep& step : program->plan) {
        if (step.kind != extract::PlanStep::Kind::kCut) continue;
        const std::string size = messages::Thousands(step.cut.sliceLength);
        EXPECT_NE(text.str().find(size), std::string::npos)
            << document << " does not state " << step.cut.name.pattern << "'s " << size << " bytes";
      }
    }
  }
}

}  // namespace
}  // namespace d88
