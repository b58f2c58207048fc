// orvencut and telpcut run as real processes in temporary folders. Each case
// checks the exact set of files and their bytes, stdout, stderr and the exit
// status. What the files must hold comes from a model of the work buffer:
// each cut's read places the first sectors of its run at the buffer's start,
// and the file gets the cut's slice of the whole buffer.
// The same cases run against the Windows build under Wine (tests/process.h).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sampledisk/sample_disks.h"
#include "tests/dump_flag_cases.h"
#include "tests/process.h"
#include "tests/test_support.h"

namespace d88 {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using testing::MatchesWithReasons;
using testing::Outcome;
using testing::RunProgram;
using testing::Stdout;
using testing::UnderRunner;
using testing::WithLineEnds;

template <typename Case>
requires requires(const Case& c) { c.what; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// The regular files of a folder with their bytes; folders and links left out.
std::map<std::string, Bytes> RegularFiles(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files[entry.path().filename().string()] = testing::ReadAll(entry.path());
    }
  }
  return files;
}

// --- The plans, as the programs must follow them -------------------------------------

struct ExpectedCut {
  std::string name;
  std::vector<SectorId> run;  // in the order the run reads them
  int32_t sliceOffset;
  int32_t sliceLength;
};

struct ExpectedPlan {
  std::string program;
  // Each group selects an image, then cuts from it.
  std::vector<std::pair<int32_t, std::vector<ExpectedCut>>> groups;
};

// Sectors C H R first..last of size code 3, in run order.
std::vector<SectorId> Run(std::initializer_list<std::array<int, 4>> ranges) {
  std::vector<SectorId> ids;
  for (const auto& [c, h, first, last] : ranges) {
    for (int r = first; r <= last; ++r) {
      ids.push_back({static_cast<uint8_t>(c), static_cast<uint8_t>(h), static_cast<uint8_t>(r), 3});
    }
  }
  return ids;
}

ExpectedCut Mdat(int n, std::initializer_list<std::array<int, 4>> run, int32_t sliceOffset) {
  return {"MDAT" + std::to_string(n), Run(run), sliceOffset, 2816};
}

ExpectedCut Ldat(int n, std::initializer_list<std::array<int, 4>> run) {
  return {"LDAT" + std::to_string(n), Run(run), 0, 3072};
}

const ExpectedPlan kOrvencut = {
    "orvencut",
    {{1, {{"DRIVER.BIN", Run({{1, 1, 5, 5}, {2, 0, 1, 5}, {2, 1, 1, 5}, {3, 0, 1, 3}}), 0, 14320}}},
     {3,
      {Mdat(1, {{16, 0, 4, 5}, {16, 1, 1, 2}}, 610), Mdat(2, {{16, 1, 2, 5}}, 353),
       Mdat(3, {{16, 1, 4, 5}, {17, 0, 1, 2}}, 864), Mdat(4, {{16, 1, 5, 5}, {17, 0, 1, 3}}, 863),
       Mdat(5, {{17, 0, 1, 4}}, 734), Mdat(6, {{17, 0, 3, 5}, {17, 1, 1, 1}}, 221),
       Mdat(7, {{17, 0, 4, 5}, {17, 1, 1, 2}}, 92), Mdat(8, {{17, 0, 5, 5}, {17, 1, 1, 3}}, 91),
       Mdat(9, {{17, 0, 5, 5}, {17, 1, 1, 3}}, 858), Mdat(10, {{17, 1, 2, 5}}, 89)}}},
};

const ExpectedPlan kTelpcut = {
    "telpcut",
    {{0,
      {Ldat(1, {{0, 1, 3, 5}}), Ldat(2, {{0, 1, 4, 5}, {1, 0, 1, 1}}),
       Ldat(3, {{0, 1, 5, 5}, {1, 0, 1, 2}}), Ldat(4, {{1, 0, 3, 5}}),
       Ldat(5, {{1, 0, 4, 5}, {1, 1, 1, 1}}), Ldat(6, {{1, 0, 5, 5}, {1, 1, 1, 2}}),
       Ldat(7, {{1, 1, 1, 3}}), Ldat(8, {{1, 1, 2, 4}}), Ldat(9, {{1, 1, 3, 5}}),
       Ldat(10, {{1, 1, 5, 5}, {2, 0, 1, 2}}), Ldat(11, {{2, 0, 1, 3}}), Ldat(12, {{2, 0, 2, 4}}),
       Ldat(13, {{2, 0, 4, 5}, {2, 1, 1, 1}})}}},
};

// --- Cases ---------------------------------------------------------------------------

struct Case {
  const char* what;
  const ExpectedPlan* plan;
  std::function<Bytes()> disk;
  int32_t images;  // in the disk, as the directory counts them
  // The disk's file name, in a folder beside the output folder.
  std::string input = "disk.d88";
  bool linuxOnly = false;
  // How many sectors of its run a cut's read places, where that is not the
  // whole run (or nothing, when its image is missing); "*" for every cut.
  std::map<std::string, int> placed = {};
  // How many bytes of the next sector of its run the file delivers after
  // those, where it delivers some (a short sector, a file that ends inside
  // one).
  std::map<std::string, int> partial = {};
  // The warnings on sectors of the slice, each after "NAME: ".
  std::map<std::string, std::vector<std::string>> sectorWarnings = {};
  std::function<void(const fs::path&)> prepare = nullptr;  // the output folder
  std::set<std::string> cannotCreate = {};
  std::set<std::string> cannotWrite = {};
  Stdout stdoutMode = Stdout::kCaptured;
  bool readOnlyFolder = false;
};

std::vector<DiskImage> FirstImages(std::vector<DiskImage> images, size_t count) {
  images.resize(count);
  return images;
}

Bytes Orvencut(size_t images = 4) {
  return EncodeFile(FirstImages(OrvencutSampleImages(), images));
}

// The sample disks with one image changed.
Bytes Changed(std::vector<DiskImage> images, size_t which,
              const std::function<void(DiskImage&)>& change) {
  change(images[which]);
  return EncodeFile(images);
}

// Drops sector `r` of track C H.
std::function<void(DiskImage&)> WithoutSector(int c, int h, int r) {
  return [=](DiskImage& image) {
    auto& records = image.tracks[c * 2 + h];
    std::erase_if(records, [r](const SectorRecord& record) { return record.id.r == r; });
  };
}

void Write(const fs::path& file, size_t size, char fill) {
  ASSERT_TRUE(WriteBytes(file.string(), Bytes(size, static_cast<uint8_t>(fill))));
}

// The telpcut sample disk, ending 100 bytes into the data of C2 H1 R1, the
// last sector of LDAT13.
Bytes TelpcutCutShort() {
  const Bytes file = EncodeFile(TelpcutSampleImages());
  const size_t track5 = ReadLe32(&file[D88Header::kTrackTableOffset + 4 * 5]);
  return Bytes(file.begin(), file.begin() + static_cast<long>(track5 + SectorHeader::kSize + 100));
}

// A file name beyond code page 932, as UTF-8 bytes.
const char* const kBeyond932Name =  // "диск😀.d88": Cyrillic and an emoji
    "\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA\xF0\x9F\x98\x80.d88";

const Case kCases[] = {
    {.what = "orvencut on the sample disk",
     .plan = &kOrvencut,
     .disk = [] { return Orvencut(); },
     .images = 4},
    {.what = "orvencut on an empty file",
     .plan = &kOrvencut,
     .disk = [] { return Bytes{}; },
     .images = 0},
    {.what = "orvencut on 687 bytes",
     .plan = &kOrvencut,
     .disk = [] { return Bytes(687, 0x41); },
     .images = 0},
    {.what = "orvencut on one image",
     .plan = &kOrvencut,
     .disk = [] { return Orvencut(1); },
     .images = 1},
    {.what = "orvencut on two images",
     .plan = &kOrvencut,
     .disk = [] { return Orvencut(2); },
     .images = 2},
    {.what = "orvencut on three images",
     .plan = &kOrvencut,
     .disk = [] { return Orvencut(3); },
     .images = 3},
    {.what = "a sector missing inside DRIVER.BIN's run",
     .plan = &kOrvencut,
     .disk = [] { return Changed(OrvencutSampleImages(), 1, WithoutSector(2, 1, 3)); },
     .images = 4,
     .placed = {{"DRIVER.BIN", 8}}},
    {.what = "C17 H1 R1 missing: MDAT6 comes out whole, its later neighbours do not",
     .plan = &kOrvencut,
     .disk = [] { return Changed(OrvencutSampleImages(), 3, WithoutSector(17, 1, 1)); },
     .images = 4,
     .placed = {{"MDAT6", 3}, {"MDAT7", 2}, {"MDAT8", 1}, {"MDAT9", 1}}},
    {.what = "an existing output file is truncated",
     .plan = &kOrvencut,
     .disk = [] { return Orvencut(); },
     .images = 4,
     .prepare = [](const fs::path& out) { Write(out / "MDAT2", 10000, 'x'); }},
    {.what = "a folder named MDAT3",
     .plan = &kOrvencut,
     .disk = [] { return Orvencut(); },
     .images = 4,
     .prepare = [](const fs::path& out) { fs::create_directory(out / "MDAT3"); },
     .cannotCreate = {"MDAT3"}},
    {.what = "MDAT5 links to a full device",
     .plan = &kOrvencut,
     .disk = [] { return Orvencut(); },
     .images = 4,
     .prepare = [](const fs::path& out) { fs::create_symlink("/dev/full", out / "MDAT5"); },
     .cannotWrite = {"MDAT5"}},
    {.what = "standard output on a full device",
     .plan = &kOrvencut,
     .disk = [] { return Orvencut(); },
     .images = 4,
     .stdoutMode = Stdout::kDevFull},
    {.what = "standard output closed",
     .plan = &kTelpcut,
     .disk = [] { return EncodeFile(TelpcutSampleImages()); },
     .images = 1,
     .stdoutMode = Stdout::kClosed},
    {.what = "a folder that cannot be written",
     .plan = &kTelpcut,
     .disk = [] { return EncodeFile(TelpcutSampleImages()); },
     .images = 1,
     .readOnlyFolder = true},
    {.what = "the file ends inside a sector of LDAT13",
     .plan = &kTelpcut,
     .disk = TelpcutCutShort,
     .images = 1,
     .placed = {{"LDAT13", 2}},
     .partial = {{"LDAT13", 100}}},
    {.what = "a D88 file named in Japanese",
     .plan = &kOrvencut,
     .disk = [] { return Orvencut(); },
     .images = 4,
     .input = testing::kJapaneseName},
    {.what = "a name outside code page 932",
     .plan = &kTelpcut,
     .disk = [] { return EncodeFile(TelpcutSampleImages()); },
     .images = 1,
     .input = kBeyond932Name},
    {.what = "a name that is not UTF-8",
     .plan = &kTelpcut,
     .disk = [] { return EncodeFile(TelpcutSampleImages()); },
     .images = 1,
     .input = "\xFF\xFE\x80.d88",
     .linuxOnly = true},
    {.what = "telpcut on the sample disk",
     .plan = &kTelpcut,
     .disk = [] { return EncodeFile(TelpcutSampleImages()); },
     .images = 1},
    {.what = "telpcut reads only the first of several images",
     .plan = &kTelpcut,
     .disk =
         [] {
           return EncodeFile({TelpcutSampleImages()[0], StandardImage(1, "OTHER")});
         },
     .images = 2},
    {.what = "telpcut on 687 bytes",
     .plan = &kTelpcut,
     .disk = [] { return Bytes(687, 0); },
     .images = 0},
    {.what = "track 5 absent: LDAT13 ends with C2 H0 R4 again",
     .plan = &kTelpcut,
     .disk =
         [] {
           return Changed(TelpcutSampleImages(), 0,
                          [](DiskImage& image) { image.tracks.erase(5); });
         },
     .images = 1,
     .placed = {{"LDAT13", 2}}},
    {.what = "interleaved tracks",
     .plan = &kTelpcut,
     .disk =
         [] {
           return Changed(TelpcutSampleImages(), 0, [](DiskImage& image) {
             for (auto& [track, records] : image.tracks) {
               records = {records[0], records[3], records[1], records[4], records[2]};
             }
           });
         },
     .images = 1},
    {.what = "sectors numbered 6 and up are never read",
     .plan = &kTelpcut,
     .disk = [] { return EncodeFile({StandardImage(0, "EIGHT", 80, 8)}); },
     .images = 1},
    {.what = "sectors of size code 1 match nothing",
     .plan = &kTelpcut,
     .disk = [] { return EncodeFile({StandardImage(0, "SMALL", 80, 5, 1)}); },
     .images = 1,
     .placed = {{"*", 0}}},
};

// The sample disk with a sector or the fourth image flagged as a dump may
// flag it: only an error status in a slice is warned of, and only a short
// sector changes what the files hold.
Case FlagCase(const testing::DumpFlagCase& flag) {
  Case c{.what = flag.what,
         .plan = &kOrvencut,
         .disk = [&flag] { return EncodeFile(testing::FlaggedImages(flag)); },
         .images = 4};
  const SectorId id{17, 1, 1, 3};
  SectorRecord record{id, SectorText(testing::kFlagImage, id, 1024)};
  if (flag.sector) flag.sector(record);
  if (record.data.size() < 1024) {
    // MDAT6 to MDAT9 stop at the short sector, its bytes stored.
    c.placed = {{"MDAT6", 3}, {"MDAT7", 2}, {"MDAT8", 1}, {"MDAT9", 1}};
    const int bytes = static_cast<int>(record.data.size());
    c.partial = {{"MDAT6", bytes}, {"MDAT7", bytes}, {"MDAT8", bytes}, {"MDAT9", bytes}};
  }
  if (!flag.dumpedWith.empty()) {
    for (const char* name : {"MDAT7", "MDAT8", "MDAT9"}) {
      c.sectorWarnings[name] = {"sector C17 H1 R1 was dumped with " + flag.dumpedWith};
    }
  }
  return c;
}

std::vector<Case> AllCases() {
  std::vector<Case> cases(std::begin(kCases), std::end(kCases));
  for (const testing::DumpFlagCase& flag : testing::kDumpFlagCases) cases.push_back(FlagCase(flag));
  return cases;
}

struct Expected {
  int status = 0;
  std::string out;
  std::string err;
  std::map<std::string, Bytes> files;
};

// What the program must do with `c`, from the plan and the work-buffer model.
Expected Model(const Case& c) {
  const std::string& program = c.plan->program;
  Expected e;
  Bytes buffer(14336, 0);
  for (const auto& [image, cuts] : c.plan->groups) {
    const bool selected = image < c.images;
    if (!selected) {
      e.err += program + ": warning: image " + std::to_string(image) +
               " is missing (images in the file: " + std::to_string(c.images) + ")\n";
    }
    for (const ExpectedCut& cut : cuts) {
      int placed = selected ? static_cast<int>(cut.run.size()) : 0;
      if (auto it = c.placed.find("*"); it != c.placed.end()) placed = it->second;
      if (auto it = c.placed.find(cut.name); it != c.placed.end()) placed = it->second;
      int partial = 0;
      if (auto it = c.partial.find(cut.name); it != c.partial.end()) partial = it->second;
      for (int i = 0; i <= placed && i < static_cast<int>(cut.run.size()); ++i) {
        const int size = i < placed ? 1024 : partial;
        const Bytes text = SectorText(image, cut.run[static_cast<size_t>(i)], size);
        std::copy(text.begin(), text.end(), buffer.begin() + 1024 * i);
      }
      if (c.readOnlyFolder || c.cannotCreate.contains(cut.name)) {
        e.err += program + ": cannot create " + cut.name + ": {reason}\n";
        e.status = 1;
        continue;
      }
      if (c.cannotWrite.contains(cut.name)) {
        e.err += program + ": cannot write " + cut.name + ": {reason}\n";
        e.status = 1;
        continue;
      }
      const auto slice = buffer.begin() + cut.sliceOffset;
      e.files[cut.name] = Bytes(slice, slice + cut.sliceLength);
      e.out += cut.name + " is created.\n";
      if (auto it = c.sectorWarnings.find(cut.name); it != c.sectorWarnings.end()) {
        for (const std::string& text : it->second) {
          e.err += program + ": warning: " + cut.name + ": " + text + "\n";
        }
      }
      const int notRead = cut.sliceLength -
                          std::clamp(1024 * placed + partial - cut.sliceOffset, 0, cut.sliceLength);
      if (notRead > 0) {
        e.err += program + ": warning: " + cut.name + ": " + std::to_string(notRead) + " of " +
                 std::to_string(cut.sliceLength) + " bytes not read from the disk image\n";
      }
    }
  }
  if (c.stdoutMode != Stdout::kCaptured) {
    e.err += program + ": cannot write to standard output: {reason}\n";
    e.status = 1;
  }
  return e;
}

class ProgramTest : public ::testing::TestWithParam<Case> {
 protected:
  testing::TempDir root;
};

TEST_P(ProgramTest, WritesExactlyTheFiles) {
  const Case& c = GetParam();
  const bool asNobody = c.readOnlyFolder && geteuid() == 0;
  if (UnderRunner() && asNobody) {
    GTEST_SKIP() << "root writes anywhere, and Wine does not run as another user";
  }
  if (UnderRunner() && c.linuxOnly) {
    GTEST_SKIP() << "Windows names are UTF-16: no name there is bytes that are not UTF-8";
  }
  const fs::path in = root.path() / "in";
  const fs::path out = root.path() / "out";
  fs::create_directories(in);
  fs::create_directories(out);
  ASSERT_TRUE(WriteBytes((in / c.input).string(), c.disk()));
  if (c.prepare) c.prepare(out);
  if (c.readOnlyFolder) {
    fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
  }

  std::string program = testing::ProgramPath(c.plan->program);
  if (asNobody) {
    // The build folder may lie where nobody cannot reach it; the temp root is open to all.
    const fs::path copy = root.path() / c.plan->program;
    fs::copy_file(program, copy);
    program = copy.string();
  }
  const Outcome got = RunProgram(program, {"../in/" + c.input}, out, c.stdoutMode, asNobody);
  const Expected want = Model(c);

  EXPECT_EQ(got.status, want.status);
  if (c.stdoutMode == Stdout::kCaptured) {
    EXPECT_EQ(got.out, WithLineEnds(want.out));
  }
  EXPECT_TRUE(MatchesWithReasons(got.err, WithLineEnds(want.err))) << "stderr:\n"
                                                                   << got.err << "expected:\n"
                                                                   << WithLineEnds(want.err);
  const std::map<std::string, Bytes> files = RegularFiles(out);
  std::set<std::string> names, wantNames;
  for (const auto& [name, bytes] : files) names.insert(name);
  for (const auto& [name, bytes] : want.files) wantNames.insert(name);
  ASSERT_EQ(names, wantNames);
  for (const auto& [name, bytes] : want.files) {
    EXPECT_TRUE(files.at(name) == bytes) << name << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, ProgramTest, ::testing::ValuesIn(AllCases()),
                         testing::NameFromWhat());

// --- The command line --------------------------------------------------------------------

struct CommandLineCase {
  const char* what;
  const ExpectedPlan* plan;
  std::vector<std::string> args;
  std::string err;
};

const std::string kOpenFailure =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76"
    "\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";
const std::string kOrvencutUsage = "Usage: orvencut [d88file()]\n";
const std::string kTelpcutUsage =
    "Usage: telpcut [d88file("
    "\x83\x56\x83\x69\x83\x8A\x83\x49\x83\x66\x83\x42\x83\x58\x83\x4E"
    ")]\n";

const CommandLineCase kCommandLines[] = {
    {"orvencut with no argument", &kOrvencut, {}, kOrvencutUsage},
    {"orvencut with two arguments", &kOrvencut, {"../in/disk.d88", "x"}, kOrvencutUsage},
    {"orvencut on a path that does not exist", &kOrvencut, {"../in/missing.d88"}, kOpenFailure},
    {"orvencut on an empty path", &kOrvencut, {""}, kOpenFailure},
    {"orvencut on a folder", &kOrvencut, {"../in"}, kOpenFailure},
    {"telpcut on a folder", &kTelpcut, {"../in"}, kOpenFailure},
    {"telpcut with no argument", &kTelpcut, {}, kTelpcutUsage},
    {"telpcut with two arguments", &kTelpcut, {"../in/disk.d88", "x"}, kTelpcutUsage},
    {"telpcut on a path that does not exist", &kTelpcut, {"../in/missing.d88"}, kOpenFailure},
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {
 protected:
  testing::TempDir root;
};

TEST_P(CommandLineTest, FailsWithTheMessageAndNoFile) {
  const CommandLineCase& c = GetParam();
  fs::create_directories(root.path() / "in");
  fs::create_directories(root.path() / "out");
  ASSERT_TRUE(WriteBytes((root.path() / "in" / "disk.d88").string(), Orvencut()));
  const Outcome got =
      RunProgram(testing::ProgramPath(c.plan->program), c.args, root.path() / "out");
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, WithLineEnds(c.err));
  EXPECT_TRUE(fs::is_empty(root.path() / "out"));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, CommandLineTest, ::testing::ValuesIn(kCommandLines),
                         testing::NameFromWhat());

}  // namespace
}  // namespace d88
