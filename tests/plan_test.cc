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
  // Declared before the reader, so it is destroyed after it and the file's folder outlives the
  // open disk.
  test::TempDir dir;
  D88File reader;
  // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
  EXPECT_TRUE(reader.Open(dir.Write("disk.d88", EncodeFile(images)).c_str()));
  std::map<std::string, std::string> byFile;
  for (const extract::PlannedRead& read : extract::PlanReads(program, reader)) {
    // The label comes from the ID in the sector's own header, not from its place in the file.
    const SectorId id = read.sector.header.Id();
    std::string& text = byFile[read.file];
    // The first read of a file finds an empty string and gets no leading space; later ones are
    // appended, so the order of the plan is part of what the tests compare.
    text += (text.empty() ? "C" : " C") + std::to_string(id.c) + " H" + std::to_string(id.h) +
            " R" + std::to_string(id.r) + ":" + std::to_string(read.written);
  }
  return byFile;
}

// MDAT1 and MDAT6 both come to 2,816 bytes. MDAT6 starts 221 bytes into its first sector (1,024 -
// 803) and so ends at 3,037, short of the 3,072 where the fourth sector begins; that sector is
// still listed, with 0.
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

// Both files checked are three whole sectors, 3,072 bytes, and run on from R5 to R1 of the next
// side: LDAT2 passes from C0 H1 to C1 H0.
TEST(PlanReads, TelpcutOnTheSample) {
  const auto reads = ReadsByFile(extract::Telpcut(), TelpcutSampleImages());
  EXPECT_EQ(reads.size(), 13u);
  EXPECT_EQ(reads.at("LDAT2"), "C0 H1 R4:1024 C0 H1 R5:1024 C1 H0 R1:1024");
  EXPECT_EQ(reads.at("LDAT13"), "C2 H0 R4:1024 C2 H0 R5:1024 C2 H1 R1:1024");
}

TEST(PlanReads, NothingFromAnImageTheFileLacks) {
  std::vector<DiskImage> images = OrvencutSampleImages();
  // Only the first two images stay. Files read from the others must be absent from the map, not
  // present with empty text.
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

// Noise behind the 8-byte PNG signature. The array also holds the literal's closing NUL, hence the
// copy of exactly 8.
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

// Fields that no read takes, holding noise: the disk's name and reserved
// bytes, its write-protect and media bytes, and each record's density,
// deleted mark, status and reserved bytes. A set whose structure holds
// (headers that chain, track tables inside their images, records that tile
// their tracks) is cut as the clean set is, whatever they hold. One kind of
// noise per row, each on eight seeds, as one file and as four.
struct NoiseCase {
  const char* what;
  bool header;   // name, reserved, write-protect and media bytes
  bool records;  // density, deleted, status and reserved bytes of each record
};

const NoiseCase kNoise[] = {
    {"noise in the image headers' unread fields", true, false},
    {"noise in the records' unread fields", false, true},
    {"noise in both", true, true},
};

// `image` (one disk's D88 bytes) with noise in the fields `c` names.
Bytes Noisy(Bytes image, const NoiseCase& c, uint32_t seed) {
  const Bytes noise = test::Noise(image.size(), seed);
  size_t next = 0;
  const auto put = [&](size_t at) { image[at] = noise[next++ % noise.size()]; };
  if (c.header) {
    for (size_t at = 0; at < D88Header::kDiskSizeOffset; ++at) put(at);
  }
  for (int32_t t = 0; c.records && t < D88Header::kTrackCount; ++t) {
    size_t at = ReadLe32(&image[static_cast<size_t>(D88Header::kTrackTableOffset + 4 * t)]);
    if (at == 0) continue;
    const uint16_t count = ReadLe16(&image[at + 4]);
    for (uint16_t r = 0; r < count; ++r) {
      for (size_t field = 6; field < size_t{SectorHeader::kDataSizeOffset}; ++field)
        put(at + field);
      at += size_t{SectorHeader::kSize} +
            ReadLe16(&image[at + size_t{SectorHeader::kDataSizeOffset}]);
    }
  }
  return image;
}

// The files a run of orvencut in `dir` writes there, by name; and its status.
std::map<std::string, Bytes> CutIn(const test::TempDir& dir, std::vector<std::string> args,
                                   int& status) {
  const auto earlier = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  args.insert(args.begin(), "orvencut");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  status = extract::RunProgram(extract::Orvencut(), static_cast<int>(args.size()), argv.data(), {});
  std::filesystem::current_path(earlier);
  std::map<std::string, Bytes> files;
  for (const std::string& name : extract::OutputNames(extract::Orvencut())) {
    if (std::filesystem::exists(dir.path() / name)) files[name] = test::ReadAll(dir.path() / name);
  }
  return files;
}

class NoiseTest : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(NoiseTest, ASoundSetIsCutAsTheCleanOne) {
  const NoiseCase& c = GetParam();
  std::vector<Bytes> disks;
  for (const DiskImage& image : OrvencutSampleImages()) disks.push_back(EncodeImage(image));
  test::TempDir clean;
  int status = -1;
  const std::map<std::string, Bytes> want =
      CutIn(clean, {clean.Write("set.d88", EncodeFile(OrvencutSampleImages()))}, status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(want.size(), 11u);
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    test::TempDir dir;
    Bytes joined;
    std::vector<std::string> files;
    for (size_t i = 0; i < disks.size(); ++i) {
      const Bytes noisy = Noisy(disks[i], c, seed * 10 + static_cast<uint32_t>(i));
      joined.insert(joined.end(), noisy.begin(), noisy.end());
      files.push_back(dir.Write("disk" + std::to_string(i + 1) + ".d88", noisy));
    }
    EXPECT_EQ(CutIn(dir, files, status), want) << "seed " << seed << ", four files";
    EXPECT_EQ(status, 0) << "seed " << seed << ", four files";
    test::TempDir one;
    EXPECT_EQ(CutIn(one, {one.Write("set.d88", joined)}, status), want)
        << "seed " << seed << ", one file";
    EXPECT_EQ(status, 0) << "seed " << seed << ", one file";
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, NoiseTest, ::testing::ValuesIn(kNoise), test::NameFromWhat());

// An Explorer "select all" drops what an earlier run wrote beside the
// disks, and a file of a format not read here, with them: passed over and
// named, as a folder's are, and the set is cut.
TEST(DropTest, FilesThatHoldNoDiskArePassedOver) {
  test::TempDir dir;
  std::vector<std::string> args = {"orvencut"};
  for (size_t i = 0; i < 4; ++i) {
    args.push_back(
        dir.Write("disk" + std::to_string(i + 1) + ".d88", EncodeImage(OrvencutSampleImages()[i])));
  }
  args.push_back(dir.Write("DRIVER.BIN", test::Noise(0x37F0)));
  args.push_back(dir.Write("MDAT1", test::Noise(0xB00)));
  Bytes flux(4000, 0);
  std::copy_n("86BF", 4, flux.begin());
  args.push_back(dir.Write("game.86f", flux));
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const auto earlier = std::filesystem::current_path();
  extract::RunReport report;
  const int status = extract::RunProgram(extract::Orvencut(), static_cast<int>(args.size()),
                                         argv.data(), {.report = &report, .dropped = true});
  std::filesystem::current_path(earlier);
  EXPECT_EQ(status, 0) << extract::RefusalWords(extract::Orvencut(), report);
  EXPECT_EQ(report.inputs.size(), 4u);
  EXPECT_EQ(report.files.size(), 11u);
}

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
