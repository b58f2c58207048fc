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
     "usage: tod88 FILE... -o OUT.d88 [--image N] [--layout CxHxSxBYTES] [--force]\n"
     "       tod88 --merge DUMP DUMP... -o OUT.d88 [--json] [--force]\n"},
    {"--merge of one dump",
     {"--merge", "../in/disk.d88", "-o", "out.d88"},
     "tod88: --merge takes two dumps or more\n"},
    {"--json without --merge",
     {"--json", "../in/disk.d88", "-o", "out.d88"},
     "tod88: --json is for --merge\n"},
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

// d88info's JSON gives a file's own size as file_size, and the size of the
// D88 image made of it beside it.
TEST(EndToEndFormats, JsonGivesTheFilesOwnSize) {
  test::TempDir root;
  const fs::path work = root.path() / "work";
  fs::create_directories(work);
  const Bytes file = WriteTeleDisk(test::Marked(), true);
  ASSERT_TRUE(WriteBytes((work / "disk.td0").string(), file));
  const RunResult got = RunProgram(test::ProgramPath("d88info"), {"--json", "disk.td0"}, work);
  EXPECT_EQ(got.status, 0) << got.err;
  const std::string decoded = std::to_string(EncodeImage(test::Marked()).size());
  EXPECT_NE(got.out.find("\"file_size\": " + std::to_string(file.size()) + "," +
                         WithLineEnds("\n") + "  \"decoded_size\": " + decoded + ","),
            std::string::npos)
      << got.out;
}

// A raw image of a size two layouts share (a 2D disk of 16 sectors of 256
// bytes is 327,680 bytes, as is one of 8 of 512): tod88 writes it only in
// the layout given, and d88info lists both, or reads the one given.
struct LayoutCase {
  const char* what;
  std::string program;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};

const LayoutCase kLayoutCases[] = {
    {"tod88 without a layout",
     "tod88",
     {"x1.2d", "-o", "out.d88"},
     1,
     "",
     "tod88: x1.2d is a raw sector image of 40 \u00D7 2 \u00D7 8 \u00D7 512 (320 KB 2D), 40 "
     "\u00D7 2 \u00D7 16 \u00D7 256 (2D) or 80 \u00D7 1 \u00D7 16 \u00D7 256 (1DD), and nothing "
     "in it tells which: --layout 40x2x8x512, --layout 40x2x16x256 or --layout 80x1x16x256 says; "
     "nothing written\n"},
    {"tod88 with the layout",
     "tod88",
     {"--layout", "40x2x16x256", "x1.2d", "-o", "out.d88"},
     0,
     "out.d88 is created: 1 disk image, 348,848 bytes\n",
     ""},
    {"d88info without a layout",
     "d88info",
     {"-s", "x1.2d"},
     0,
     "x1.2d: raw sector image of 40 \u00D7 2 \u00D7 8 \u00D7 512 (320 KB 2D), 40 \u00D7 2 "
     "\u00D7 16 \u00D7 256\n    (2D) or 80 \u00D7 1 \u00D7 16 \u00D7 256 (1DD), read as the "
     "first (--layout chooses),\n    IDs implied, 1 disk image, whole\n  image 0 (no name): 2D, 40 "
     "\u00D7 2 \u00D7 8 \u00D7 512 MFM, whole\n",
     ""},
    {"d88info with the layout",
     "d88info",
     {"--layout", "40x2x16x256", "-s", "x1.2d"},
     0,
     "x1.2d: raw sector image of 40 \u00D7 2 \u00D7 16 \u00D7 256 (given), IDs implied, 1 "
     "disk\n    image, whole\n  image 0 (no name): 2D, 40 \u00D7 2 \u00D7 16 \u00D7 256 MFM, "
     "whole\n",
     ""},
    {"a layout that is none",
     "tod88",
     {"--layout", "40x2x16", "x1.2d", "-o", "out.d88"},
     1,
     "",
     "tod88: 40x2x16 is no layout: give cylinders, heads, sectors a track and bytes a sector, as "
     "40x2x16x256\n"},
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, ReadAsGivenOrRefused) {
  const LayoutCase& c = GetParam();
  test::TempDir root;
  const fs::path work = root.path() / "work";
  fs::create_directories(work);
  ASSERT_TRUE(WriteBytes((work / "x1.2d").string(), WriteRaw(StandardImage(0, "", 40, 16, 1))));
  const RunResult got = RunProgram(test::ProgramPath(c.program), c.args, work);
  EXPECT_EQ(got.status, c.status);
  EXPECT_EQ(got.out, WithLineEnds(c.out));
  EXPECT_EQ(got.err, WithLineEnds(c.err));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, LayoutTest, ::testing::ValuesIn(kLayoutCases),
                         test::NameFromWhat());

// The telpcut disk as a raw image is 819,200 bytes, the size of an 800 KB
// 2DD disk of 512-byte sectors too: telpcut reads it in the layout that
// holds the sectors it reads, says so, and cuts what it cuts from the D88.
TEST(EndToEndFormats, ACutterReadsARawImageInTheLayoutOfItsSectors) {
  test::TempDir root;
  fs::create_directories(root.path() / "raw");
  fs::create_directories(root.path() / "d88");
  const DiskImage disk = TelpcutSampleImages()[0];
  ASSERT_TRUE(WriteBytes((root.path() / "raw" / "disk.img").string(), WriteRaw(disk)));
  ASSERT_TRUE(WriteBytes((root.path() / "d88" / "disk.d88").string(), EncodeImage(disk)));
  const RunResult raw = RunProgram(test::ProgramPath("telpcut"), {"disk.img"}, root.path() / "raw");
  const RunResult d88 = RunProgram(test::ProgramPath("telpcut"), {"disk.d88"}, root.path() / "d88");
  EXPECT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(d88.status, 0) << d88.err;
  EXPECT_EQ(raw.err, WithLineEnds("telpcut: warning: disk.img is a raw sector image of 80 \u00D7 2 "
                                  "\u00D7 10 \u00D7 512 (800 KB 2DD) or 80 \u00D7 2 \u00D7 5 "
                                  "\u00D7 1,024 (2DD), and nothing in it tells which; read as 80 "
                                  "\u00D7 2 \u00D7 5 \u00D7 1,024 (2DD), which holds the sectors "
                                  "telpcut reads\n"));
  std::map<std::string, Bytes> cut = FilesIn(root.path() / "raw");
  cut.erase("disk.img");
  std::map<std::string, Bytes> want = FilesIn(root.path() / "d88");
  want.erase("disk.d88");
  EXPECT_FALSE(want.empty());
  EXPECT_TRUE(cut == want);

  // A layout given is the one read, and nothing more is said.
  const RunResult given = RunProgram(test::ProgramPath("telpcut"),
                                     {"--layout", "80x2x5x1024", "disk.img"}, root.path() / "raw");
  EXPECT_EQ(given.status, 0);
  EXPECT_EQ(given.err, "");
  const RunResult other = RunProgram(test::ProgramPath("telpcut"),
                                     {"--layout", "80x2x10x512", "disk.img"}, root.path() / "raw");
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("disk.img holds none of the sectors that telpcut reads"),
            std::string::npos)
      << other.err;
}

// tod88 never leaves the user worse off: --force replaces a file only with
// one that holds all the input promises, never the input itself, and
// nothing is written that holds no sector. An image cut short is written
// as far as it goes where no file is replaced, and said, with status 1.
struct Safety {
  const char* what;
  std::function<Bytes()> input;  // in.d88
  std::vector<std::string> args;
  int status;
  std::string err;
  // What out.d88 holds after the run (it held "old" before, where `old`),
  // from the input's bytes; empty where it is not there.
  std::function<Bytes(const Bytes&)> out;
  bool old = true;
};

Bytes Sample() { return EncodeFile(TelpcutSampleImages()); }
Bytes CutShort() {
  Bytes disk = Sample();
  disk.resize(disk.size() - 3000);
  return disk;
}
const Bytes kOld = {'o', 'l', 'd'};

const Safety kSafety[] = {
    {"a whole image replaces the file",
     Sample,
     {"--force", "in.d88", "-o", "out.d88"},
     0,
     "",
     [](const Bytes& in) { return in; }},
    {"an image cut short keeps the file",
     CutShort,
     {"--force", "in.d88", "-o", "out.d88"},
     1,
     "tod88: out.d88 is kept: image 0 (in.d88) is not whole (cut short in track 159), and a D88 "
     "file written from it would hold less than it promises; give a new name to write what it "
     "holds; nothing written\n",
     [](const Bytes&) { return kOld; }},
    {"an image cut short is written under a new name",
     CutShort,
     {"in.d88", "-o", "out.d88"},
     1,
     "tod88: warning: image 0 (in.d88) is not whole: cut short in track 159; written as far as the "
     "file holds it\n",
     [](const Bytes& in) { return in; },
     false},
    {"the output is the input",
     Sample,
     {"--force", "in.d88", "-o", "in.d88"},
     1,
     "tod88: in.d88 is in.d88, a file read: a D88 file written there would replace what it is "
     "written from; nothing written\n",
     [](const Bytes&) { return kOld; }},
    {"the output is the input by another name",
     Sample,
     {"--force", "in.d88", "-o", "link.d88"},
     1,
     "tod88: link.d88 is in.d88, a file read: a D88 file written there would replace what it is "
     "written from; nothing written\n",
     [](const Bytes&) { return kOld; }},
    {"images that hold no sector",
     [] { return EncodeFile({DiskImage{}}); },
     {"in.d88", "-o", "out.d88"},
     1,
     "tod88: the images hold no sector: a D88 file written from them would hold nothing; nothing "
     "written\n",
     [](const Bytes&) { return Bytes(); },
     false},
    // Disks that the directory does not reach are said, not dropped in
    // silence.
    {"images past the 64th",
     [] {
       std::vector<DiskImage> images;
       for (int32_t i = 0; i < 65; ++i) {
         std::string name = "I";
         name += std::to_string(i);
         images.push_back(StandardImage(i, name, 1, 1, 1));
       }
       return EncodeFile(images);
     },
     {"in.d88", "-o", "out.d88"},
     1,
     "tod88: warning: in.d88: 1,232 bytes after the last image, past the 64 images a D88 file "
     "holds; not written\n",
     [](const Bytes& in) { return Bytes(in.begin(), in.end() - 1232); },
     false},
    {"an image after bytes that are no image",
     [] {
       Bytes bytes = EncodeImage(StandardImage(0, "A", 1, 1, 1));
       bytes.resize(bytes.size() + 100, 0x5A);
       const Bytes next = EncodeImage(StandardImage(1, "B", 1, 1, 1));
       bytes.insert(bytes.end(), next.begin(), next.end());
       return bytes;
     },
     {"in.d88", "-o", "out.d88"},
     1,
     "tod88: warning: in.d88: image 1 at offset 1,232 is no D88 header (its disk name, reserved "
     "bytes, write-protect byte 0x5A, media byte 0x5A, disk size and first sector headers make "
     "no sense for a D88 image); a D88 header follows at offset 1,332; not written\n",
     [](const Bytes& in) { return Bytes(in.begin(), in.begin() + 1232); },
     false},
    {"an image whose disk size cannot hold its header writes nothing",
     [] {
       // Its one track lies inside the header, where the disk size reaches.
       Bytes disk = Sample();
       test::Put32(disk, D88Header::kDiskSizeOffset, 176);
       test::Put32(disk, D88Header::kTrackTableOffset, 0x40);
       return disk;
     },
     {"in.d88", "-o", "out.d88"},
     1,
     "tod88: image 0 (in.d88) has a disk size that cannot hold its own header: a D88 file written "
     "from it would hold no image; nothing written\n",
     [](const Bytes&) { return Bytes(); },
     false},
    {"a stray byte after the image is said, the image written whole",
     [] {
       Bytes bytes = Sample();
       bytes.push_back('x');
       return bytes;
     },
     {"in.d88", "-o", "out.d88"},
     0,
     "tod88: warning: in.d88: 1 byte after the last image, too few for another; not written\n",
     [](const Bytes& in) { return Bytes(in.begin(), in.end() - 1); },
     false},
    // The records of the last track that run on past the disk size are
    // read all the same: they are written with the image, or said.
    {"records past the disk size are written with the image",
     [] {
       Bytes disk = Sample();
       test::Put32(disk, D88Header::kDiskSizeOffset, static_cast<uint32_t>(disk.size() - 100));
       return disk;
     },
     {"in.d88", "-o", "out.d88"},
     0,
     "tod88: note: image 0 (in.d88): the records of track 159 of image 0 run on 100 bytes past "
     "its end, into bytes after it that no image holds; written with them, in a disk size of "
     "832,688 bytes\n",
     [](const Bytes&) { return Sample(); },
     false},
    {"a table entry past the disk size is no track, and is written as none",
     [] {
       Bytes disk = Sample();
       test::Put32(disk, D88Header::kDiskSizeOffset, static_cast<uint32_t>(disk.size() - 100));
       test::Put32(disk, D88Header::kTrackTableOffset + 4 * 163,
                   static_cast<uint32_t>(disk.size() - 50));
       return disk;
     },
     {"in.d88", "-o", "out.d88"},
     0,
     "tod88: note: image 0 (in.d88): track-table entries that point past its disk size, where "
     "no track of it lies: 1; written as 0 (no track)\n"
     "tod88: note: image 0 (in.d88): the records of track 159 of image 0 run on 100 bytes past "
     "its end, into bytes after it that no image holds; written with them, in a disk size of "
     "832,688 bytes\n",
     [](const Bytes&) { return Sample(); },
     false},
    {"a disk size of 0 is written with the size it has",
     [] {
       Bytes disk = Sample();
       test::Put32(disk, D88Header::kDiskSizeOffset, 0);
       return disk;
     },
     {"in.d88", "-o", "out.d88"},
     0,
     "",
     [](const Bytes& in) {
       Bytes out = in;
       test::Put32(out, D88Header::kDiskSizeOffset, static_cast<uint32_t>(in.size()));
       return out;
     },
     false},
};

class SafetyTest : public ::testing::TestWithParam<Safety> {};

TEST_P(SafetyTest, NeverLeavesTheUserWorseOff) {
  const Safety& c = GetParam();
  test::TempDir root;
  const fs::path work = root.path() / "work";
  fs::create_directories(work);
  const Bytes input = c.input();
  ASSERT_TRUE(WriteBytes((work / "in.d88").string(), input));
  fs::create_hard_link(work / "in.d88", work / "link.d88");
  if (c.old) {
    ASSERT_TRUE(WriteBytes((work / "out.d88").string(), kOld));
  }
  const RunResult got = RunProgram(test::ProgramPath("tod88"), c.args, work);
  EXPECT_EQ(got.status, c.status);
  EXPECT_EQ(got.err, WithLineEnds(c.err));
  EXPECT_TRUE(test::ReadAll(work / "in.d88") == input) << "the input is never touched";
  const Bytes want = c.out(input);
  if (want.empty()) {
    EXPECT_FALSE(fs::exists(work / "out.d88"));
  } else {
    EXPECT_TRUE(test::ReadAll(work / "out.d88") == want);
  }
  EXPECT_EQ(FilesIn(work).size(), 2u + (want.empty() ? 0u : 1u)) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, SafetyTest, ::testing::ValuesIn(kSafety), test::NameFromWhat());

// Files that other people's tools wrote: tod88's D88 image of each holds
// the sectors of its raw image, each where its ID puts it.
struct RealConversion {
  const char* what;
  const char* file;
  const char* raw;
  int32_t heads;
  int32_t sectors;
  int32_t sectorSize;
};

const RealConversion kRealConversions[] = {
    {"a compressed TeleDisk image", "sector_test_360k.td0", "sector_test_360k.img", 2, 9, 512},
    {"an IMD image of 360 KB", "sector_test_360k.imd", "sector_test_360k.img", 2, 9, 512},
    {"an IMD image of 1.2 MB", "sector_test_1200k.imd", "sector_test_1200k.img", 2, 15, 512},
    // A size that three layouts fit: its file allocation table tells.
    {"a raw X1 Hu-BASIC disk", "hudisk_testimg.2d", "hudisk_testimg.2d", 2, 16, 256},
};

// The sectors of a D88 image laid out as a raw image: each record's data at
// the place its C, H and R give.
Bytes RawOf(const Bytes& d88, const RealConversion& c, size_t size) {
  Bytes raw(size, 0xA5);
  for (int32_t t = 0; t < D88Header::kTrackCount; ++t) {
    size_t at = ReadLe32(&d88[static_cast<size_t>(D88Header::kTrackTableOffset + 4 * t)]);
    for (int32_t r = 0; at != 0 && at + SectorHeader::kSize <= d88.size(); ++r) {
      SectorHeader record;
      std::copy_n(d88.begin() + static_cast<ptrdiff_t>(at), SectorHeader::kSize, record.bytes);
      const SectorId id = record.Id();
      const size_t place =
          ((size_t{id.c} * static_cast<size_t>(c.heads) + id.h) * static_cast<size_t>(c.sectors) +
           id.r - 1) *
          static_cast<size_t>(c.sectorSize);
      const size_t data = at + SectorHeader::kSize;
      if (record.DataSize() == c.sectorSize && place + record.DataSize() <= raw.size() &&
          data + record.DataSize() <= d88.size()) {
        std::copy_n(d88.begin() + static_cast<ptrdiff_t>(data), record.DataSize(),
                    raw.begin() + static_cast<ptrdiff_t>(place));
      }
      at = data + record.DataSize();
      if (r + 1 >= record.SectorCount()) break;
    }
  }
  return raw;
}

class RealConversionTest : public ::testing::TestWithParam<RealConversion> {};

TEST_P(RealConversionTest, HoldsTheRawImagesSectors) {
  const RealConversion& c = GetParam();
  const fs::path real = fs::path(D88_REAL_OTHER) / c.file;
  if (!fs::exists(real)) GTEST_SKIP() << "no real images at " << D88_REAL_OTHER;
  test::TempDir root;
  const fs::path work = root.path() / "work";
  fs::create_directories(work);
  const RunResult got =
      RunProgram(test::ProgramPath("tod88"), {real.string(), "-o", "out.d88"}, work);
  EXPECT_EQ(got.status, 0) << got.err;
  const Bytes raw = test::ReadAll(fs::path(D88_REAL_OTHER) / c.raw);
  EXPECT_TRUE(RawOf(test::ReadAll(work / "out.d88"), c, raw.size()) == raw);
}

INSTANTIATE_TEST_SUITE_P(Real, RealConversionTest, ::testing::ValuesIn(kRealConversions),
                         test::NameFromWhat());

// Dumps of one disk made one with --merge: each row two dumps of the
// sample's disk 4, changed apart, and what comes of them.
// The record of C H R in a D88 image: where its 16-byte header lies.
size_t RecordAt(const Bytes& image, int c, int h, int r) {
  size_t at = ReadLe32(&image[static_cast<size_t>(D88Header::kTrackTableOffset + 4 * (c * 2 + h))]);
  for (;;) {
    if (image[at] == c && image[at + 1] == h && image[at + 2] == r) return at;
    at +=
        size_t{SectorHeader::kSize} + ReadLe16(&image[at + size_t{SectorHeader::kDataSizeOffset}]);
  }
}

// `image` with sector C H R read with a data CRC error, its data garbled.
Bytes Garbled(Bytes image, int c, int h, int r) {
  const size_t at = RecordAt(image, c, h, r);
  image[at + SectorHeader::kStatusOffset] = kStatusDataCrcError;
  image[at + SectorHeader::kSize + 9] ^= 0xFF;
  return image;
}

struct MergeRun {
  const char* what;
  std::function<Bytes(const Bytes& clean)> first;
  std::function<Bytes(const Bytes& clean)> second;
  int status;
  bool sameAsClean;  // the merged disk is the clean one, byte for byte
  std::string err;   // standard error ({reason} as MatchesWithReasons reads it)
};

const MergeRun kMergeRuns[] = {
    {"two dumps with other sectors read with errors",
     [](const Bytes& clean) { return Garbled(clean, 16, 0, 4); },
     [](const Bytes& clean) { return Garbled(clean, 17, 1, 1); }, 0, true, ""},
    {"two clean dumps that disagree on a sector", [](const Bytes& clean) { return clean; },
     [](const Bytes& clean) {
       Bytes other = clean;
       other[RecordAt(clean, 16, 0, 4) + SectorHeader::kSize + 9] ^= 0xFF;
       return other;
     },
     1, false,
     "tod88: warning: C16 H0 R4 N3 (track 32) reads well in several dumps, with other bytes; kept "
     "as a.d88 holds it, marked with a data error\n"},
    {"two disks", [](const Bytes& clean) { return clean; },
     [](const Bytes&) { return EncodeImage(OrvencutSampleImages()[2]); }, 1, false,
     "tod88: a.d88 and b.d88 are not dumps of one disk: 0 of 65 sectors sampled are equal; "
     "nothing written\n"},
};

class MergeRunTest : public ::testing::TestWithParam<MergeRun> {};

TEST_P(MergeRunTest, OneDiskOfTheDumps) {
  const MergeRun& c = GetParam();
  const Bytes clean = EncodeImage(OrvencutSampleImages()[3]);
  test::TempDir root;
  // A folder of its own: RunProgram keeps what the program says beside it.
  const fs::path work = root.path() / "work";
  fs::create_directories(work);
  ASSERT_TRUE(WriteBytes((work / "a.d88").string(), c.first(clean)));
  ASSERT_TRUE(WriteBytes((work / "b.d88").string(), c.second(clean)));
  const RunResult got = RunProgram(test::ProgramPath("tod88"),
                                   {"--merge", "a.d88", "b.d88", "-o", "merged.d88"}, work);
  EXPECT_EQ(got.status, c.status) << got.err;
  EXPECT_TRUE(test::MatchesWithReasons(got.err, WithLineEnds(c.err))) << got.err;
  if (c.err.find("nothing written") != std::string::npos) {
    EXPECT_FALSE(fs::exists(work / "merged.d88"));
    return;
  }
  const Bytes merged = test::ReadAll(work / "merged.d88");
  EXPECT_EQ(merged == clean, c.sameAsClean);
  if (c.sameAsClean) return;
  // A sector kept in conflict is one dumped with an error: the cutters warn.
  const std::vector<DiskImage> set = OrvencutSampleImages();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(WriteBytes((work / ("disk" + std::to_string(i + 1) + ".d88")).string(),
                           EncodeImage(set[static_cast<size_t>(i)])));
  }
  const RunResult cut = RunProgram(test::ProgramPath("orvencut"),
                                   {"disk1.d88", "disk2.d88", "disk3.d88", "merged.d88"}, work);
  EXPECT_NE(cut.err.find("dumped with errors"), std::string::npos) << cut.err;
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, MergeRunTest, ::testing::ValuesIn(kMergeRuns),
                         test::NameFromWhat());

// The real TeleDisk and IMD files of one disk, a sector of the IMD read
// with an error: merged, the raw image's sectors, each where its ID puts it.
TEST(RealMergeTest, ATeleDiskAndADamagedImdMakeTheRawImage) {
  const fs::path real = fs::path(D88_REAL_OTHER);
  if (!fs::exists(real / "sector_test_360k.imd")) GTEST_SKIP() << "no real images at " << real;
  Bytes imd = test::ReadAll(real / "sector_test_360k.imd");
  // The IMD's records: after the comment (ended by 0x1A), each track's
  // mode, cylinder, head, sector count and size code, its sector map (and
  // cylinder and head maps where the head byte says), then a record a
  // sector: its type, then the data (1 byte where compressed).
  size_t at =
      static_cast<size_t>(std::find(imd.begin(), imd.end(), uint8_t{0x1A}) - imd.begin()) + 1;
  int damaged = 0;
  for (int track = 0; at < imd.size() && damaged < 3; ++track) {
    const uint8_t head = imd[at + 2];
    const uint8_t sectors = imd[at + 3];
    const size_t size = size_t{128} << imd[at + 4];
    at += size_t{5} + sectors + ((head & 0x80) ? sectors : 0u) + ((head & 0x40) ? sectors : 0u);
    for (uint8_t s = 0; s < sectors; ++s) {
      uint8_t& type = imd[at];
      const bool compressed = type == 2 || type == 4 || type == 6 || type == 8;
      if (track % 7 == 3 && s == 2 && (type == 1 || type == 2)) {
        type = type == 1 ? 5 : 6;  // read with a data error
        imd[at + 1] ^= 0xFF;
        ++damaged;
      }
      at += type == 0 ? 1 : 1 + (compressed ? 1 : size);
    }
  }
  ASSERT_EQ(damaged, 3);
  test::TempDir root;
  const fs::path work = root.path() / "work";
  fs::create_directories(work);
  ASSERT_TRUE(WriteBytes((work / "damaged.imd").string(), imd));
  fs::copy_file(real / "sector_test_360k.td0", work / "disk.td0");
  const RunResult got = RunProgram(
      test::ProgramPath("tod88"), {"--merge", "damaged.imd", "disk.td0", "-o", "merged.d88"}, work);
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_NE(got.out.find(", 3 recovered,"), std::string::npos) << got.out;
  const Bytes raw = test::ReadAll(real / "sector_test_360k.img");
  const RealConversion layout{"", "", "", 2, 9, 512};
  EXPECT_TRUE(RawOf(test::ReadAll(work / "merged.d88"), layout, raw.size()) == raw);
}

}  // namespace
}  // namespace d88
