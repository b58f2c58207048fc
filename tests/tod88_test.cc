// The other formats end to end: d88info names each, the cutters cut a set
// of disks in several formats as they cut the D88 set, and tod88 writes the
// D88 image of each, byte for byte the one its records make.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sampledisk/format_writers.h"
#include "sampledisk/sample_disks.h"
#include "tests/format_fixtures.h"
#include "tests/process.h"
#include "tests/test_support.h"

namespace d88 {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;
using test::RunProgram;
using test::RunResult;
using test::WithLineEnds;

std::map<std::string, Bytes> FilesIn(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = test::ReadAll(entry.path());
  }
  return files;
}

struct Conversion {
  const char* what;
  const char* file;  // its name in ../in
  std::function<Bytes(const DiskImage&)> write;
  std::function<DiskImage()> disk;
  uint8_t media;        // the media byte that the geometry gives
  std::string summary;  // d88info -s, after "../in/FILE: "
};

const Conversion kConversions[] = {
    {"a raw image", "disk.hdm", WriteRaw, test::Plain2HD, kMedia2HD,
     "raw sector image of 77 \u00D7 2 \u00D7 8 \u00D7 1,024 (PC-98 2HD), IDs\n"
     "    implied, 1 disk image, whole\n"
     "  image 0 (no name): 2HD, 77 \u00D7 2 \u00D7 8 \u00D7 1,024 MFM, whole\n"},
    {"an FDI image", "disk.fdi", [](const DiskImage& disk) { return WriteFdi(disk); },
     test::Plain2HD, kMedia2HD,
     "FDI image, IDs implied, 1 disk image, whole\n"
     "  image 0 (no name): 2HD, 77 \u00D7 2 \u00D7 8 \u00D7 1,024 MFM, whole\n"},
    {"a DIM image", "disk.dim", [](const DiskImage& disk) { return WriteDim(disk); },
     test::Plain2HD, kMedia2HD,
     "DIM image, IDs implied, 1 disk image, whole\n"
     "  image 0 (no name): 2HD, 77 \u00D7 2 \u00D7 8 \u00D7 1,024 MFM, whole\n"},
    {"an NFD r0 image", "disk.nfd", WriteNfd0, [] { return test::Marked(true, false); }, kMedia2D,
     "NFD r0 image, 1 disk image, whole\n"
     "  image 0 (no name): 2D, 40 \u00D7 2 \u00D7 16 \u00D7 256 MFM, whole\n"},
    {"an NFD r1 image", "disk.nfd", WriteNfd1, [] { return test::Marked(true, false); }, kMedia2D,
     "NFD r1 image, 1 disk image, whole\n"
     "  image 0 (no name): 2D, 40 \u00D7 2 \u00D7 16 \u00D7 256 MFM, whole\n"},
    {"a Virtual98 FDD image", "disk.fdd", WriteVfd, test::IdsAndData, kMedia2D,
     "Virtual98 FDD image, 1 disk image, whole\n"
     "  image 0 (no name): 2D, 40 \u00D7 2 \u00D7 16 \u00D7 256 MFM, whole\n"},
    {"an IMD image", "disk.imd", WriteImd, [] { return test::Marked(); }, kMedia2D,
     "IMD image, 1 disk image, whole\n"
     "  image 0 (no name): 2D, 40 \u00D7 2 \u00D7 16 \u00D7 256 MFM, whole\n"},
    {"a TeleDisk image", "disk.td0",
     [](const DiskImage& disk) { return WriteTeleDisk(disk, true); }, [] { return test::Marked(); },
     kMedia2D,
     "TeleDisk image (compressed), 1 disk image, whole\n"
     "  image 0 (no name): 2D, 40 \u00D7 2 \u00D7 16 \u00D7 256 MFM, whole\n"},
};

class ConversionTest : public ::testing::TestWithParam<Conversion> {
 protected:
  test::TempDir root;
};

// d88info names the format and lists the disk; tod88 writes the D88 image
// of its records, which lists as the original does.
TEST_P(ConversionTest, NamedAndWrittenAsD88) {
  const Conversion& c = GetParam();
  fs::create_directories(root.path() / "in");
  fs::create_directories(root.path() / "out");
  DiskImage disk = c.disk();
  ASSERT_TRUE(WriteBytes((root.path() / "in" / c.file).string(), c.write(disk)));
  const std::string input = std::string("../in/") + c.file;

  const RunResult summary =
      RunProgram(test::ProgramPath("d88info"), {"-s", input}, root.path() / "out");
  EXPECT_EQ(summary.status, 0);
  EXPECT_EQ(summary.out, WithLineEnds(input + ": " + c.summary));

  const RunResult converted =
      RunProgram(test::ProgramPath("tod88"), {input, "-o", "disk.d88"}, root.path() / "out");
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.err, "");
  disk.mediaType = c.media;
  const Bytes want = EncodeImage(disk);
  EXPECT_TRUE(test::ReadAll(root.path() / "out" / "disk.d88") == want);
  ASSERT_TRUE(WriteBytes((root.path() / "in" / "want.d88").string(), want));
  const RunResult listed =
      RunProgram(test::ProgramPath("d88info"), {"disk.d88"}, root.path() / "out");
  const RunResult original =
      RunProgram(test::ProgramPath("d88info"), {"../in/want.d88"}, root.path() / "out");
  EXPECT_EQ(listed.out.substr(listed.out.find(':')), original.out.substr(original.out.find(':')));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, ConversionTest, ::testing::ValuesIn(kConversions),
                         test::NameFromWhat());

// The four disks of the sample set in four formats: orvencut cuts the files
// it cuts from the four D88 files, and tod88 joins them into the D88 set.
class MixedSetTest : public ::testing::Test {
 protected:
  test::TempDir root;
};

TEST_F(MixedSetTest, CutAndJoinedAsTheD88Set) {
  const std::vector<DiskImage> images = OrvencutSampleImages();
  const fs::path in = root.path() / "in";
  fs::create_directories(in);
  const std::vector<std::pair<std::string, Bytes>> mixed = {
      {"disk1.fdi", WriteFdi(images[0], 0x10)},
      {"disk2.nfd", WriteNfd1(images[1])},
      {"disk3.d88", EncodeImage(images[2])},
      {"disk4.td0", WriteTeleDisk(images[3], true)}};
  std::vector<std::string> mixedArgs;
  std::vector<std::string> d88Args;
  for (size_t i = 0; i < mixed.size(); ++i) {
    ASSERT_TRUE(WriteBytes((in / mixed[i].first).string(), mixed[i].second));
    mixedArgs.push_back("../in/" + mixed[i].first);
    const std::string plain = "plain" + std::to_string(i + 1) + ".d88";
    ASSERT_TRUE(WriteBytes((in / plain).string(), EncodeImage(images[i])));
    d88Args.push_back("../in/" + plain);
  }
  for (const char* folder : {"mixed", "plain"}) fs::create_directories(root.path() / folder);
  const RunResult cut = RunProgram(test::ProgramPath("orvencut"), mixedArgs, root.path() / "mixed");
  const RunResult plain = RunProgram(test::ProgramPath("orvencut"), d88Args, root.path() / "plain");
  EXPECT_EQ(cut.status, 0) << cut.err;
  EXPECT_EQ(cut.status, plain.status);
  EXPECT_EQ(FilesIn(root.path() / "mixed").size(), 11u);
  EXPECT_TRUE(FilesIn(root.path() / "mixed") == FilesIn(root.path() / "plain"));

  std::vector<std::string> args = mixedArgs;
  args.insert(args.end(), {"-o", "set.d88"});
  const RunResult joined = RunProgram(test::ProgramPath("tod88"), args, root.path() / "mixed");
  EXPECT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(joined.out, WithLineEnds("set.d88 is created: 4 disk images, 3,330,752 bytes\n"));
  // The formats keep no disk name, nor FDI the sample's one error status.
  std::vector<DiskImage> want = images;
  for (const size_t i : {size_t{0}, size_t{1}, size_t{3}}) want[i].name.clear();
  want[0].tracks[0][2].status = kStatusNormal;
  EXPECT_TRUE(test::ReadAll(root.path() / "mixed" / "set.d88") == EncodeFile(want));
}

// tod88's refusals: nothing is written, and an existing file stays.
struct Refusal {
  const char* what;
  std::vector<std::string> args;
  std::string err;  // "{reason}" for the system's words
};

const Refusal kRefusals[] = {
    {"an output that exists",
     {"../in/disk.d88", "-o", "taken.d88"},
     "tod88: taken.d88 exists; --force replaces it; nothing written\n"},
    {"a file that is no disk image",
     {"../in/photo.png", "-o", "new.d88"},
     "tod88: ../in/photo.png does not look like a D88 file: it is a PNG image; nothing written\n"},
    {"one disk twice",
     {"../in/disk.d88", "../in/disk.d88", "-o", "new.d88"},
     "tod88: ../in/disk.d88 is given twice; nothing written\n"},
    {"an image the files lack",
     {"--image", "1", "../in/disk.d88", "-o", "new.d88"},
     "tod88: the files hold 1 image, numbered from 0; nothing written\n"},
    {"a file that does not open",
     {"../in/gone.d88", "-o", "new.d88"},
     "tod88: cannot open ../in/gone.d88: {reason}\n"},
    {"no output named",
     {"../in/disk.d88"},
     "usage: tod88 FILE... -o OUT.d88 [--image N] [--force]\n"},
};

class RefusalTest : public ::testing::TestWithParam<Refusal> {
 protected:
  test::TempDir root;
};

TEST_P(RefusalTest, WritesNothing) {
  const Refusal& c = GetParam();
  fs::create_directories(root.path() / "in");
  fs::create_directories(root.path() / "out");
  ASSERT_TRUE(
      WriteBytes((root.path() / "in" / "disk.d88").string(), EncodeFile(TelpcutSampleImages())));
  Bytes png = test::Noise(3000);
  std::copy_n("\x89PNG\r\n\x1A\n", 8, png.begin());
  ASSERT_TRUE(WriteBytes((root.path() / "in" / "photo.png").string(), png));
  const Bytes earlier = {'k', 'e', 'e', 'p'};
  ASSERT_TRUE(WriteBytes((root.path() / "out" / "taken.d88").string(), earlier));
  const RunResult got = RunProgram(test::ProgramPath("tod88"), c.args, root.path() / "out");
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_TRUE(test::MatchesWithReasons(got.err, WithLineEnds(c.err))) << got.err;
  const std::map<std::string, Bytes> files = FilesIn(root.path() / "out");
  EXPECT_EQ(files.size(), 1u) << "nothing written, no temporary file left";
  EXPECT_TRUE(files.at("taken.d88") == earlier);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, RefusalTest, ::testing::ValuesIn(kRefusals),
                         test::NameFromWhat());

// --force replaces the file, through a temporary file and a rename; a file
// cut short is written as far as it goes, said, with status 1.
TEST(EndToEndTod88, ForceReplacesAndACutShortImageIsSaid) {
  test::TempDir root;
  fs::create_directories(root.path() / "in");
  fs::create_directories(root.path() / "out");
  Bytes disk = EncodeFile(TelpcutSampleImages());
  disk.resize(disk.size() - 3000);
  ASSERT_TRUE(WriteBytes((root.path() / "in" / "short.d88").string(), disk));
  ASSERT_TRUE(WriteBytes((root.path() / "out" / "taken.d88").string(), {'o', 'l', 'd'}));
  const RunResult got =
      RunProgram(test::ProgramPath("tod88"), {"--force", "../in/short.d88", "-o", "taken.d88"},
                 root.path() / "out");
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.err, WithLineEnds("tod88: warning: image 0 (../in/short.d88) is not whole: cut "
                                  "short in track 159; written as far as "
                                  "the file holds it\n"));
  EXPECT_TRUE(test::ReadAll(root.path() / "out" / "taken.d88") == disk);
  EXPECT_EQ(FilesIn(root.path() / "out").size(), 1u);
}

}  // namespace
}  // namespace d88
