// Whether a file is read is decided once, in diskimage/admission: each bad
// file here goes through that rule, the cutters, d88info, tod88 and the
// page's glue, and all of them give the same answer for the same reason.
#include "diskimage/admission.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sampledisk/d88_writer.h"
#include "sampledisk/format_writers.h"
#include "sampledisk/sample_disks.h"
#include "tests/format_fixtures.h"
#include "tests/process.h"
#include "tests/test_support.h"
#include "web/glue.h"

namespace d88 {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;

Bytes SampleSet() { return EncodeFile(OrvencutSampleImages()); }

// The part of `text` from `from` to the first `to` after it, `from` included.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const size_t start = text.find(from);
  if (start == std::string::npos) return "(no " + from + " in " + text.substr(0, 200) + ")";
  return text.substr(start, text.find(to, start + from.size()) - start);
}

Bytes Joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// `head` at the start of `size` bytes of noise.
Bytes Holding(const std::string& head, size_t size = 4000) {
  Bytes bytes = test::Noise(size);
  std::copy(head.begin(), head.end(), bytes.begin());
  return bytes;
}

struct AdmissionCase {
  const char* what;
  std::function<Bytes()> make;
  Refused refused;
  std::string words;  // in every program's refusal; empty where it is read
};

const AdmissionCase kCases[] = {
    {"the sample set in one file", SampleSet, Refused::kNone, ""},
    // Fields that nothing reads do not make a file any less a D88 file.
    {"the set with image 0's name, reserved, write-protect and media bytes as no writer writes",
     [] {
       Bytes set = SampleSet();
       set[0] = 0x01;
       set[1] = 0x02;
       set[0x12] = 0x99;
       set[D88Header::kWriteProtectOffset] = 0x55;
       set[D88Header::kMediaTypeOffset] = 0x4E;
       return set;
     },
     Refused::kNone, ""},
    {"a file of 100 bytes", [] { return test::Noise(100); }, Refused::kNoImage,
     "no complete disk image"},
    {"noise", [] { return test::Noise(40000); }, Refused::kNotDisk,
     "does not look like a D88 file"},
    {"an SCP flux image",
     [] { return Holding(std::string("SCP\x19\x80\x05\x00\x4F\x00\x00\x00", 11), 40000); },
     Refused::kNotDisk, "SCP flux image; it holds the disk's signal"},
    {"a PNG image", [] { return Holding("\x89PNG\r\n\x1A\n"); }, Refused::kNotDisk, "PNG image"},
    {"an IMD whose comment never ends",
     [] {
       const std::string text = "IMD 1.18: 14/12/2026 12:00:00\r\n" + std::string(1000, 'x');
       return Bytes(text.begin(), text.end());
     },
     Refused::kUnreadable, "is an IMD disk image that cannot be read: its comment never ends"},
    {"a DIM of an unknown media type",
     [] {
       Bytes dim = WriteDim(test::Plain2HD());
       dim[0] = 5;
       return dim;
     },
     Refused::kUnreadable, "is a DIM disk image that cannot be read: its media type 5"},
};

// Sends the file at `path` through the rule, the three programs and the
// page's glue, each in `dir`: all read it, or all refuse it with `words`.
void ExpectOneAnswer(const std::string& path, const fs::path& dir, Refused refused,
                     const std::string& words) {
  const bool read = refused == Refused::kNone;
  // Each program runs in a folder of its own, its output beside it.
  const fs::path work = dir / "work";
  fs::create_directory(work);

  D88File reader;
  const char* paths[] = {path.c_str()};
  const Admission admission = Admit(reader, paths, 1);
  EXPECT_EQ(admission.files[0].refused, refused);
  EXPECT_EQ(admission.Admitted(), read);

  for (const char* program : {"orvencut", "d88info", "tod88"}) {
    SCOPED_TRACE(program);
    std::vector<std::string> args = {path};
    if (std::string(program) == "tod88") args = {path, "-o", "out.d88"};
    const test::RunResult run = test::RunProgram(test::ProgramPath(program), args, work);
    EXPECT_EQ(run.status, read ? 0 : 1) << run.err;
    if (!read) {
      EXPECT_NE(run.err.find(words), std::string::npos) << run.err;
      EXPECT_FALSE(fs::exists(work / "out.d88"));
    }
  }

  const std::string answer = web_check(path.c_str(), static_cast<int>(path.size()));
  if (read) {
    EXPECT_NE(answer.find("\"refusal\": null"), std::string::npos) << answer;
  } else {
    EXPECT_NE(answer.find(words), std::string::npos) << answer;
  }
}

class AdmissionTest : public ::testing::TestWithParam<AdmissionCase> {};

TEST_P(AdmissionTest, EveryProgramGivesTheSameAnswer) {
  const AdmissionCase& c = GetParam();
  const test::TempDir dir;
  const std::string path =
      dir.Write(c.refused == Refused::kUnreadable ? "disk.dat" : "disk.d88", c.make());
  ExpectOneAnswer(path, dir.path(), c.refused, c.words);
}

// A disk size that falls short puts the directory's next entry inside the
// image, at bytes that are no D88 header, and nothing sound follows it: the
// file holds one disk, in d88info's words and in the cutters' alike.
// Two files of a set that hold one disk, whatever their bytes, are told
// from two disks: on a sample of their sectors, by track and ID, the
// records of fill left out.
struct SameDiskCase {
  const char* what;
  std::function<std::pair<Bytes, Bytes>()> make;
  bool same;
  int32_t sampled = 0;  // 0: the same bytes (or not the same disk: not said)
  int32_t equal = 0;
};

DiskImage SampleDisk(size_t index) { return OrvencutSampleImages()[index]; }

// A disk whose every record holds one fill but those of `tracks`, which
// hold those of `from`.
DiskImage BlankBut(const DiskImage& from, const std::vector<int32_t>& tracks) {
  DiskImage disk = from;
  for (auto& [index, records] : disk.tracks) {
    if (std::find(tracks.begin(), tracks.end(), index) != tracks.end()) continue;
    for (SectorRecord& record : records) std::fill(record.data.begin(), record.data.end(), 0xE5);
  }
  return disk;
}

const SameDiskCase kSameDisks[] = {
    {"a copy",
     [] {
       return std::pair{EncodeImage(SampleDisk(2)), EncodeImage(SampleDisk(2))};
     },
     true},
    {"the same disk in another format",
     [] {
       return std::pair{EncodeImage(SampleDisk(0)), WriteImd(SampleDisk(0))};
     },
     true, 65, 65},
    {"a re-dump with one bit read otherwise",
     [] {
       DiskImage redump = SampleDisk(2);
       redump.tracks.at(37)[1].data[100] ^= 0x08;
       return std::pair{EncodeImage(SampleDisk(2)), EncodeImage(redump)};
     },
     true, 65, 64},
    {"a re-dump under another disk name, a sector missing",
     [] {
       DiskImage redump = SampleDisk(3);
       redump.name = "DATA COPY";
       redump.tracks.at(74).pop_back();
       return std::pair{EncodeImage(SampleDisk(3)), EncodeImage(redump)};
     },
     true, 65, 64},
    {"two disks of one set",
     [] {
       return std::pair{EncodeImage(SampleDisk(0)), EncodeImage(SampleDisk(1))};
     },
     false},
    {"two disks whose blank tracks are alike",
     [] {
       return std::pair{EncodeImage(BlankBut(SampleDisk(0), {0, 1, 2})),
                        EncodeImage(BlankBut(SampleDisk(1), {0, 1, 2}))};
     },
     false},
    {"two blank disks formatted alike, under their own names",
     [] {
       DiskImage one = BlankBut(SampleDisk(0), {0, 37, 74});
       DiskImage other = one;
       one.name = "USER 1";
       other.name = "USER 2";
       return std::pair{EncodeImage(one), EncodeImage(other)};
     },
     false},
};

class SameDiskTest : public ::testing::TestWithParam<SameDiskCase> {};

TEST_P(SameDiskTest, AlikeOnASampleOfTheirSectors) {
  const SameDiskCase& c = GetParam();
  const auto [a, b] = c.make();
  test::TempDir dir;
  const std::string first = dir.Write("a.d88", a);
  const std::string second = dir.Write("b.imd", b);
  const char* const paths[] = {first.c_str(), second.c_str()};
  D88File reader;
  const Admission admission = Admit(reader, paths, 2);
  EXPECT_EQ(admission.refused, c.same ? 1 : -1);
  if (!c.same) return;
  const FileVerdict& verdict = admission.Refusal();
  EXPECT_EQ(verdict.refused, Refused::kSameDisk);
  EXPECT_EQ(verdict.other, 0);
  EXPECT_EQ(verdict.likeness.sampled, c.sampled);
  EXPECT_EQ(verdict.likeness.equal, c.equal);
}

INSTANTIATE_TEST_SUITE_P(Pairs, SameDiskTest, ::testing::ValuesIn(kSameDisks),
                         test::NameFromWhat());

TEST(ImagesHeldTest, APhantomAtTheEndIsNoDisk) {
  const test::TempDir dir;
  Bytes file = SampleSet();
  test::Put32(file, D88Header::kDiskSizeOffset, 400000);
  const std::string path = dir.Write("disk.d88", file);
  const fs::path work = dir.path() / "work";
  fs::create_directory(work);

  D88File reader;
  ASSERT_TRUE(reader.Open(path.c_str()));
  EXPECT_EQ(reader.ImageCount(), 2) << "the directory indexes the phantom";
  EXPECT_EQ(ImagesHeld(reader), 1);

  const test::RunResult info = test::RunProgram(test::ProgramPath("d88info"), {"-s", path}, work);
  EXPECT_EQ(info.out.rfind(path + ": D88 file, 1 disk image, whole", 0), 0u) << info.out;
  const test::RunResult cut = test::RunProgram(test::ProgramPath("orvencut"), {path}, work);
  EXPECT_NE(cut.err.find("the file holds image 0, 1 disk;"), std::string::npos) << cut.err;
}

// Padding after a file's one disk, an end mark and 4,095 zeros, is one rule
// in every program: never a disk, as it is inside a set.
TEST(ImagesHeldTest, PaddingAfterTheLastDiskIsNoDisk) {
  const test::TempDir dir;
  Bytes file = EncodeImage(OrvencutSampleImages()[0]);
  file.push_back(0x1A);
  file.resize(file.size() + 4095, 0);
  const std::string path = dir.Write("disk.d88", file);
  const fs::path work = dir.path() / "work";
  fs::create_directory(work);

  D88File reader;
  ASSERT_TRUE(reader.Open(path.c_str()));
  EXPECT_EQ(ImagesHeld(reader), 1);
  EXPECT_EQ(Identify(reader, 1).kind, Kind::kZeros);
  EXPECT_TRUE(Identify(reader, 1).endMark);

  const test::RunResult info = test::RunProgram(test::ProgramPath("d88info"), {"-s", path}, work);
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.out.rfind(path + ": D88 file, 1 disk image, whole", 0), 0u) << info.out;
  EXPECT_NE(info.out.find("4,096 bytes of padding,"), std::string::npos) << info.out;
  const test::RunResult cut = test::RunProgram(test::ProgramPath("orvencut"), {path}, work);
  EXPECT_NE(cut.err.find("the file holds image 0, 1 disk;"), std::string::npos) << cut.err;
  const test::RunResult converted =
      test::RunProgram(test::ProgramPath("tod88"), {path, "-o", "copy.d88"}, work);
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.out, "copy.d88 is created: 1 disk image, 832,688 bytes\n");
}

// Images that other people's tools made of the disk's signal, or in a
// format not read here: named and refused, never read as D88 files.
struct RealCase {
  const char* what;
  const char* file;
  std::string words;
};

const RealCase kReal[] = {
    {"an 86F image", "sector_test_360k.86f",
     "86Box floppy image (86F); no tool that Debian packages converts it"},
    {"a TransCopy image", "sector_test_360k.tc", "TransCopy image; convert it"},
    {"an HFE image", "sector_test_360k.hfe", "HFE disk image; it holds the disk's signal"},
    {"a PSI image", "sector_test_360k.psi", "PCE PSI sector image; convert it"},
};

class RealImageTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealImageTest, IsNamedAndRefusedEverywhere) {
  const RealCase& c = GetParam();
  const fs::path real = fs::path(D88_REAL_OTHER) / c.file;
  if (!fs::exists(real)) GTEST_SKIP() << "no real images at " << D88_REAL_OTHER;
  const test::TempDir dir;
  ExpectOneAnswer(real.string(), dir.path(), Refused::kNotDisk, c.words);
}

INSTANTIATE_TEST_SUITE_P(Real, RealImageTest, ::testing::ValuesIn(kReal), test::NameFromWhat());

// A raw image whose size fits two layouts: the page is told both, and
// reads the one chosen, as --layout reads it.
TEST(GlueLayoutTest, ThePageIsToldBothLayoutsAndReadsTheOneChosen) {
  const test::TempDir dir;
  const std::string path = dir.Write("disk.img", WriteRaw(TelpcutSampleImages()[0]));
  const auto check = [&path] {
    return std::string(web_check(path.c_str(), static_cast<int>(path.size())));
  };

  const std::string both = check();
  EXPECT_NE(
      both.find("\"layouts\": [{\"text\": \"80x2x10x512\", \"words\": \"80 \u00D7 2 \u00D7 10 "
                "\u00D7 512 (800 KB 2DD)\"}, {\"text\": \"80x2x5x1024\""),
      std::string::npos)
      << both;

  EXPECT_EQ(web_layout("80x2x5x1024"), 1);
  const std::string one = check();
  EXPECT_NE(one.find("\"layouts\": []"), std::string::npos) << one;
  EXPECT_NE(one.find("80 \u00D7 2 \u00D7 5 \u00D7 1,024"), std::string::npos) << one;
  EXPECT_EQ(one.find("800 KB"), std::string::npos) << one;

  EXPECT_EQ(web_layout("80x2x5"), 0) << "no layout: the one chosen stays";
  EXPECT_EQ(check(), one);
  EXPECT_EQ(web_layout(""), 1);
  EXPECT_EQ(check(), both);

  // Where none is chosen, the records a program reads are those of the
  // layout that holds them, as its run reads them.
  const auto reads = [&path](const char* layout) {
    EXPECT_EQ(web_layout(layout), 1);
    return Between(web_inspect_set(path.c_str(), static_cast<int>(path.size()), "disk.img"),
                   "\"telpcut\": [", "]");
  };
  const std::string byPlan = reads("");
  EXPECT_EQ(byPlan, reads("80x2x5x1024"));
  EXPECT_NE(byPlan, reads("80x2x10x512"));
  web_layout("");

  // The map of each program is the layout it reads, and a sector of it is
  // shown at its place in the file itself: telpcut's first sector of
  // track 1, 5 sectors of 1,024 bytes in, is at byte 5,120 of the image.
  const std::string set = web_inspect_set(path.c_str(), static_cast<int>(path.size()), "disk.img");
  const std::string readings = set.substr(std::min(set.find("\"readings\": {"), set.size()));
  EXPECT_EQ(readings.rfind("\"readings\": {\"orvencut\": {\"document\": {", 0), 0u) << readings;
  const size_t telpcut = readings.find("\"telpcut\": {\"document\": {");
  ASSERT_NE(telpcut, std::string::npos) << readings;
  EXPECT_NE(readings.substr(0, telpcut).find("10 \u00D7 512"), std::string::npos);
  EXPECT_NE(readings.substr(telpcut).find("5 \u00D7 1,024"), std::string::npos);
  const std::string first =
      web_inspect(path.c_str(), static_cast<int>(path.size()), "telpcut", "disk.img", 0);
  const size_t track1 = first.find("\"track\": 1,");
  ASSERT_NE(track1, std::string::npos) << first;
  const std::string at = Between(first.substr(track1), "\"offset\": ", ",").substr(10);
  const std::string shown =
      web_sector(path.c_str(), static_cast<int>(path.size()), "telpcut", std::stod(at), 16);
  EXPECT_NE(shown.find("\"size\": 1024, \"shown\": 1024, \"file\": 0, \"at\": 5120"),
            std::string::npos)
      << shown;
  web_layout("80x2x5x1024");
  EXPECT_NE(std::string(web_inspect_set(path.c_str(), static_cast<int>(path.size()), "disk.img"))
                .find("\"readings\": {}"),
            std::string::npos)
      << "a layout chosen: one reading for all";
  web_layout("");
}

// The plan line names the images a file holds, never its tail: zeros after
// a disk, or the bytes a disk size that falls short leaves, are no disk.
TEST(GluePlanTest, NamesOnlyTheImagesAFileHolds) {
  const Bytes third = EncodeImage(OrvencutSampleImages()[2]);
  // And where a run would be refused before it reads, it says so, in the
  // words said before a run, and what the set lacks.
  struct {
    const char* what;
    Bytes file;
    const char* line;
    const char* refusal;
    const char* lacks;
  } const cases[] = {
      {"a disk, then zeros", Joined(third, Bytes(3 * third.size(), 0)),
       "{\"images\": [], \"line\": \"orvencut reads images 1 and 3, which the set lacks\"",
       "holds none of the sectors that orvencut reads\"",
       "\"set_lacks\": true, \"held_disks\": 1, \"missing_disks\": []"},
      {"the set", SampleSet(),
       "{\"images\": [1, 3], \"line\": \"orvencut reads image 1 \\\"DRIVER\\\" and image 3 "
       "\\\"DATA\\\"\"",
       "\"refusal\": \"\"", "\"set_lacks\": false, \"held_disks\": 4, \"missing_disks\": []"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test::TempDir dir;
    const std::string path = dir.Write("disk.d88", c.file);
    const std::string plan =
        Between(web_inspect_set(path.c_str(), static_cast<int>(path.size()), "disk.d88"),
                "{\"images\"", "}");
    EXPECT_EQ(plan.substr(0, std::string(c.line).size()), std::string(c.line)) << plan;
    EXPECT_NE(plan.find(c.refusal), std::string::npos) << plan;
    EXPECT_NE(plan.find(c.lacks), std::string::npos) << plan;
    EXPECT_EQ(plan.find("no file written"), std::string::npos) << "nothing has run: " << plan;
  }
}

// The page's merge of two dumps of one disk: the file checked names the
// dump it may be merged with, and the merged disk is the clean one.
TEST(GlueMergeTest, TwoDumpsAreOfferedAndMadeOneDisk) {
  const test::TempDir dir;
  const Bytes clean = EncodeImage(OrvencutSampleImages()[3]);
  Bytes worn = clean;
  const size_t record = ReadLe32(&worn[D88Header::kTrackTableOffset + 4 * 32]);
  worn[record + SectorHeader::kStatusOffset] = kStatusDataCrcError;
  worn[record + SectorHeader::kSize + 9] ^= 0xFF;
  const std::string a = dir.Write("a.d88", clean);
  const std::string b = dir.Write("b.d88", worn);
  std::string names = b + '\0' + a;
  names += '\0';
  const std::string checked = web_check(names.data(), static_cast<int>(names.size()));
  EXPECT_NE(checked.find("\"merges\": 0"), std::string::npos) << checked;
  const std::string out = (dir.path() / "merged.d88").string();
  const std::string merged = web_merge(names.data(), static_cast<int>(names.size()), out.c_str());
  EXPECT_NE(merged.find("\"written\": true"), std::string::npos) << merged;
  EXPECT_NE(merged.find("\"kind\": \"recovered\", \"from\": 1"), std::string::npos) << merged;
  EXPECT_TRUE(test::ReadAll(out) == clean);
}

// The page opens a set anew for every view of it: a file of another format
// is decoded once all the same, and a file written since is read anew.
TEST(GlueDecodeTest, AFileOfAnotherFormatIsDecodedOnceForEveryView) {
  const test::TempDir dir;
  const std::string path =
      dir.Write("scenario.td0", WriteTeleDisk(TelpcutSampleImages()[0], /*compressed=*/true));
  const int length = static_cast<int>(path.size());
  const auto sector = [&] { return std::string(web_sector(path.c_str(), length, "", 688, 16)); };
  const int before = web_decodes();
  const std::string checked = web_check(path.c_str(), length);
  EXPECT_NE(checked.find("TeleDisk image (compressed)"), std::string::npos) << checked;
  EXPECT_NE(std::string(web_inspect_set(path.c_str(), length, "scenario.td0")).find("\"LDAT1\""),
            std::string::npos);
  EXPECT_NE(
      std::string(web_inspect(path.c_str(), length, "", "scenario.td0", 0)).find("\"tracks\""),
      std::string::npos);
  const std::string shown = sector();
  EXPECT_NE(shown.find("\"size\": 1024"), std::string::npos) << shown;
  EXPECT_EQ(web_decodes() - before, 1) << "checked, inspected twice and a sector shown";

  // The same size, other bytes, and a later time of writing: another file.
  const std::string raw = dir.Write("scenario.img", WriteRaw(TelpcutSampleImages()[0]));
  const auto rawSector = [&] {
    return std::string(web_sector(raw.c_str(), static_cast<int>(raw.size()), "", 688, 16));
  };
  const std::string first = rawSector();
  DiskImage other = TelpcutSampleImages()[0];
  for (SectorRecord& record : other.tracks.begin()->second) {
    std::fill(record.data.begin() + 16, record.data.end(), 0x5A);
  }
  const Bytes rewritten = WriteRaw(other);
  ASSERT_EQ(rewritten.size(), fs::file_size(raw));
  dir.Write("scenario.img", rewritten);
  fs::last_write_time(raw, fs::last_write_time(raw) + std::chrono::seconds(2));
  const std::string again = rawSector();
  EXPECT_NE(again, first);
  EXPECT_NE(again.find("5A 5A 5A"), std::string::npos) << again;
  EXPECT_EQ(web_decodes() - before, 3);
}

INSTANTIATE_TEST_SUITE_P(Files, AdmissionTest, ::testing::ValuesIn(kCases), test::NameFromWhat());

}  // namespace
}  // namespace d88
