// orvencut and telpcut run as real processes in temporary folders. Each case
// checks the exact set of files and their bytes, stdout, stderr and the exit
// status. What the files must hold comes from a model of the work buffer:
// each cut's read places the first sectors of its run at the buffer's start,
// and the file gets the cut's slice of the whole buffer.
// The same cases run against the Windows build under Wine (tests/process.h).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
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
using test::MatchesWithReasons;
using test::RunProgram;
using test::RunResult;
using test::Stdout;
using test::UnderRunner;
using test::WithLineEnds;

using test::PrintTo;

// The regular files of a folder with their bytes; folders and links left out.
std::map<std::string, Bytes> RegularFiles(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files[entry.path().filename().string()] = test::ReadAll(entry.path());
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
  std::string reads;  // which images it reads, as its messages say
};

using test::Noise;
using test::Run;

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
    "orvencut reads images 1 and 3 of a set of 4",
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
    "telpcut reads image 0 of a set of 1",
};

// --- Cases ---------------------------------------------------------------------------

struct Case {
  const char* what;
  const ExpectedPlan* plan;
  std::function<Bytes()> disk;
  int32_t images;  // in the disk, as the directory counts them
  // The disk's file name, in a folder beside the output folder.
  std::string input = "disk.d88";
  // Which sample image each image of the file is, where it is not the
  // image of the same index (disks joined out of order or in part).
  std::vector<int> sources = {};
  bool linuxOnly = false;
  // How many sectors of its run a cut's read places, where that is not the
  // whole run (or nothing, when its image is missing); "*" for every cut.
  std::map<std::string, int> placed = {};
  // How many bytes of the next sector of its run the file delivers after
  // those, where it delivers some (a short sector, a file that ends inside
  // one).
  std::map<std::string, int> partial = {};
  // Why the run of a file with bytes not read stopped, as its warning says.
  std::map<std::string, std::string> stops = {};
  // The warnings on sectors of the slice, each after "NAME: ".
  std::map<std::string, std::vector<std::string>> sectorWarnings = {};
  std::function<void(const fs::path&)> prepare = nullptr;  // the output folder
  // Where the files cannot be written: the file that stops them, and why,
  // as the one line says it; none is then written.
  std::string writeFailure = "";
  int64_t fileSizeLimit = -1;  // as a full disk would stop a write
  Stdout stdoutMode = Stdout::kCaptured;
  bool readOnlyFolder = false;
  // Where the file does not look like a D88 file: what it is, as d88info
  // says it ("{reason}" for any words). A cut that reads nothing from it
  // refuses it in those words.
  std::string notD88 = "";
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

// What a text file holds; its bytes 28 to 31 make a disk size far past its
// end, so the directory counts one image.
Bytes TextFile() {
  std::string text;
  for (int i = 0; i < 240; ++i) text += "hello this is a text file\n";
  return Bytes(text.begin(), text.end());
}

// An earlier run's MDAT2, which a run that writes nothing must leave alone.
void EarlierFile(const fs::path& out) { Write(out / "MDAT2", 2816, 'x'); }

// Every file of an earlier orvencut run, which a run that cannot write them
// all must leave alone.
void EarlierFiles(const fs::path& out) {
  Write(out / "DRIVER.BIN", 14320, 'x');
  for (int i = 1; i <= 10; ++i) Write(out / ("MDAT" + std::to_string(i)), 2816, 'x');
}

// Drops track `track`.
std::function<void(DiskImage&)> WithoutTrack(int track) {
  return [=](DiskImage& image) { image.tracks.erase(track); };
}

// A file name beyond code page 932, as UTF-8 bytes.
const char* const kBeyond932Name =  // "диск😀.d88": Cyrillic and an emoji
    "\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA\xF0\x9F\x98\x80.d88";

// Where the runs of the files stop short, for the cases that share a fault.
const std::map<std::string, std::string> kC17H1R1Missing = {
    {"MDAT7", "C17 H1 R1 is not on its track"},
    {"MDAT8", "C17 H1 R1 is not on its track"},
    {"MDAT9", "C17 H1 R1 is not on its track"}};
const std::map<std::string, std::string> kLdat13CutShort = {
    {"LDAT13", "the file ends inside the data of C2 H1 R2, after 100 bytes"}};

const Case kCases[] = {
    {.what = "orvencut on the sample disk",
     .plan = &kOrvencut,
     .disk = [] { return Orvencut(); },
     .images = 4},
    {.what = "orvencut on an empty file",
     .plan = &kOrvencut,
     .disk = [] { return Bytes{}; },
     .images = 0,
     .prepare = EarlierFile},
    {.what = "orvencut on 687 bytes",
     .plan = &kOrvencut,
     .disk = [] { return Bytes(687, 0x41); },
     .images = 0},
    {.what = "orvencut on a text file",
     .plan = &kOrvencut,
     .disk = TextFile,
     .images = 1,
     .prepare = EarlierFile,
     .notD88 = "it is a text file"},
    {.what = "telpcut on a text file",
     .plan = &kTelpcut,
     .disk = TextFile,
     .images = 1,
     .placed = {{"*", 0}},
     .notD88 = "it is a text file"},
    {.what = "orvencut on a PNG image",
     .plan = &kOrvencut,
     .disk =
         [] {
           Bytes png = Noise(6000);
           const std::string signature = "\x89PNG\r\n\x1A\n";
           std::copy(signature.begin(), signature.end(), png.begin());
           return png;
         },
     .images = 1,
     .placed = {{"*", 0}},
     .prepare = EarlierFile,
     .notD88 = "it is a PNG image"},
    {.what = "telpcut on random bytes",
     .plan = &kTelpcut,
     .disk = [] { return Noise(100000); },
     .images = 1,
     .placed = {{"*", 0}},
     .notD88 = "{reason}"},
    {.what = "orvencut on one image",
     .plan = &kOrvencut,
     .disk = [] { return Orvencut(1); },
     .images = 1,
     .prepare = EarlierFile},
    {.what = "orvencut on disks 2 and 4 of 4, joined",
     .plan = &kOrvencut,
     .disk =
         [] {
           const std::vector<DiskImage> images = OrvencutSampleImages();
           return EncodeFile({images[1], images[3]});
         },
     .images = 2,
     .sources = {1, 3}},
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
     .placed = {{"DRIVER.BIN", 8}},
     .stops = {{"DRIVER.BIN", "C2 H1 R3 is not on its track"}}},
    {.what = "C17 H1 R1 missing: MDAT6 comes out whole, its later neighbours do not",
     .plan = &kOrvencut,
     .disk = [] { return Changed(OrvencutSampleImages(), 3, WithoutSector(17, 1, 1)); },
     .images = 4,
     .placed = {{"MDAT6", 3}, {"MDAT7", 2}, {"MDAT8", 1}, {"MDAT9", 1}},
     .stops = kC17H1R1Missing},
    {.what = "an existing output file is truncated",
     .plan = &kOrvencut,
     .disk = [] { return Orvencut(); },
     .images = 4,
     .prepare = [](const fs::path& out) { Write(out / "MDAT2", 10000, 'x'); }},
    {.what = "a folder named MDAT3: no file is replaced",
     .plan = &kOrvencut,
     .disk = [] { return Orvencut(); },
     .images = 4,
     .prepare =
         [](const fs::path& out) {
           EarlierFiles(out);
           fs::remove(out / "MDAT3");
           fs::create_directory(out / "MDAT3");
         },
     .writeFailure = "MDAT3: a folder has its name"},
    {.what = "a read-only MDAT7: no file is replaced",
     .plan = &kOrvencut,
     .disk = [] { return Orvencut(); },
     .images = 4,
     .prepare =
         [](const fs::path& out) {
           EarlierFiles(out);
           fs::permissions(out / "MDAT7", fs::perms::owner_read | fs::perms::group_read);
         },
     .writeFailure = "MDAT7: a read-only file has its name"},
    {.what = "a full disk: no file is replaced, no temporary file stays",
     .plan = &kOrvencut,
     .disk = [] { return Orvencut(); },
     .images = 4,
     .linuxOnly = true,
     .prepare = EarlierFiles,
     .writeFailure = "DRIVER.BIN: File too large",
     .fileSizeLimit = 8192},
    {.what = "MDAT5 is a link: the link is replaced, not what it points to",
     .plan = &kOrvencut,
     .disk = [] { return Orvencut(); },
     .images = 4,
     .linuxOnly = true,
     .prepare = [](const fs::path& out) { fs::create_symlink("/dev/full", out / "MDAT5"); }},
    {.what = "no sector of MDAT2 to MDAT4: those three are not written",
     .plan = &kOrvencut,
     .disk = [] { return Changed(OrvencutSampleImages(), 3, WithoutTrack(33)); },
     .images = 4,
     .placed = {{"MDAT1", 2}, {"MDAT2", 0}, {"MDAT3", 0}, {"MDAT4", 0}},
     .stops = {{"MDAT1", "track 33 (C16 H1) is not in the disk image"}},
     .prepare = EarlierFile},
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
     .writeFailure = "LDAT1: Permission denied",
     .readOnlyFolder = true},
    {.what = "the file ends inside a sector of LDAT13",
     .plan = &kTelpcut,
     .disk = TelpcutCutShort,
     .images = 1,
     .placed = {{"LDAT13", 2}},
     .partial = {{"LDAT13", 100}},
     .stops = kLdat13CutShort},
    {.what = "cut short and cut again: LDAT13 goes beside the earlier one, which stays",
     .plan = &kTelpcut,
     .disk = TelpcutCutShort,
     .images = 1,
     .placed = {{"LDAT13", 2}},
     .partial = {{"LDAT13", 100}},
     .stops = kLdat13CutShort,
     .prepare =
         [](const fs::path& out) {
           for (int i = 1; i <= 13; ++i) Write(out / ("LDAT" + std::to_string(i)), 3072, 'x');
           Write(out / "LDAT13.partial", 10, 'y');  // an earlier run's, replaced
         }},
    {.what = "a D88 file named in Japanese",
     .plan = &kOrvencut,
     .disk = [] { return Orvencut(); },
     .images = 4,
     .input = test::kJapaneseName},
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
    {.what = "a pipe gets each warning after the progress line of its file",
     .plan = &kOrvencut,
     .disk = [] { return Changed(OrvencutSampleImages(), 3, WithoutSector(17, 1, 1)); },
     .images = 4,
     .placed = {{"MDAT6", 3}, {"MDAT7", 2}, {"MDAT8", 1}, {"MDAT9", 1}},
     .stops = kC17H1R1Missing,
     .stdoutMode = Stdout::kSharedPipe},
    {.what = "track 5 absent: LDAT13 ends with C2 H0 R4 again",
     .plan = &kTelpcut,
     .disk =
         [] {
           return Changed(TelpcutSampleImages(), 0,
                          [](DiskImage& image) { image.tracks.erase(5); });
         },
     .images = 1,
     .placed = {{"LDAT13", 2}},
     .stops = {{"LDAT13", "track 5 (C2 H1) is not in the disk image"}}},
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
    {.what = "a blank formatted disk holds nothing telpcut reads",
     .plan = &kTelpcut,
     .disk = [] { return EncodeFile({StandardImage(0, "BLANK", 80, 16, 1)}); },
     .images = 1,
     .placed = {{"*", 0}}},
};

// The sample disk with a sector or the fourth image flagged as a dump may
// flag it: only an error status in a slice is warned of, and only a short
// sector changes what the files hold.
Case FlagCase(const test::DumpFlagCase& flag) {
  Case c{.what = flag.what,
         .plan = &kOrvencut,
         .disk = [&flag] { return EncodeFile(test::FlaggedImages(flag)); },
         .images = 4};
  const SectorId id{17, 1, 1, 3};
  SectorRecord record{id, SectorText(test::kFlagImage, id, 1024)};
  if (flag.sector) flag.sector(record);
  if (record.data.size() < 1024) {
    // MDAT6 to MDAT9 stop at the short sector, its bytes stored.
    c.placed = {{"MDAT6", 3}, {"MDAT7", 2}, {"MDAT8", 1}, {"MDAT9", 1}};
    const int bytes = static_cast<int>(record.data.size());
    c.partial = {{"MDAT6", bytes}, {"MDAT7", bytes}, {"MDAT8", bytes}, {"MDAT9", bytes}};
    for (const char* name : {"MDAT7", "MDAT8", "MDAT9"}) {
      c.stops[name] = "C17 H1 R1 holds only " + std::to_string(bytes) + " bytes";
    }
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
  for (const test::DumpFlagCase& flag : test::kDumpFlagCases) cases.push_back(FlagCase(flag));
  return cases;
}

struct Expected {
  int status = 0;
  std::string out;
  std::string err;
  std::string both;  // stdout and stderr in the order they are written
  std::map<std::string, Bytes> files;

  void Out(const std::string& text) {
    out += text;
    both += text;
  }
  void Err(const std::string& text) {
    err += text;
    both += text;
  }
};

// "ファイルをオープンできません." as standard error carries it: UTF-8, on
// Linux and on a Windows whose code page is UTF-8, as the one under Wine.
const std::string kOpenFailure =
    "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x82\x92\xE3\x82\xAA\xE3\x83\xBC"
    "\xE3\x83\x97\xE3\x83\xB3\xE3\x81\xA7\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93.\n";

// The one hint of a run that lacks an image; only orvencut reads more than
// the first.
std::string JoinHint() {
  return std::string(
             "orvencut: hint: give every disk file of the set at once, in disk order, as in\n"
             "    orvencut disk1.d88 disk2.d88 disk3.d88 disk4.d88\n") +
         (UnderRunner() ? "    or drop them all on orvencut.exe together\n" : "");
}

// "the file holds images 0 and 1, 2 disks; orvencut reads images 1 and 3 of
// a set of 4"
std::string SetFacts(const ExpectedPlan& plan, int32_t images, bool set = false) {
  const std::string held = images == 1   ? "image 0"
                           : images == 2 ? "images 0 and 1"
                                         : "images 0-" + std::to_string(images - 1);
  return std::string(set ? "the set" : "the file") + " holds " + held + ", " +
         std::to_string(images) + (images == 1 ? " disk; " : " disks; ") + plan.reads;
}

std::string FilesHold(int count, int files, const std::string& what) {
  return std::to_string(count) + " of " + std::to_string(files) + " files " +
         (count == 1 ? "holds " : "hold ") + what + "\n";
}

const char* const kSampleNames[] = {"SYSTEM", "DRIVER", "PROGRAM", "DATA"};

// What the program must do with `c`, run in `out`, from the plan and the
// work-buffer model; `earlier` names the files that `out` held before.
Expected Model(const Case& c, const fs::path& out, const std::set<std::string>& earlier) {
  const std::string& program = c.plan->program;
  const std::string input = test::AsPrinted("../in/" + c.input);
  const std::string folder = test::AsFolder(out);
  Expected e;
  if (c.images == 0) {
    e.status = 1;
    e.Err(program + ": " + input + " is not a D88 file: no complete disk image in it\n");
    return e;
  }
  // What becomes of each file, in plan order: written, with its warnings,
  // or not written, for a reason that a run of such files shares.
  struct Fate {
    std::string name;
    int read = 0;  // slice bytes read from the disk image
    int length = 0;
    std::string reason;  // why it is not written
    bool missingImage = false;
    std::string as;  // the name it is written under where not its own
    int image = 0;   // the image it is cut from, and the disk that is
    int source = 0;
  };
  std::vector<Fate> fates;
  // A file cut from a set that lacks disks may be cut from another disk
  // than its own: each is said.
  const bool setLacks = c.images < c.plan->groups.back().first + 1;
  Bytes buffer(14336, 0);
  int fromFile = 0;
  for (const auto& [image, cuts] : c.plan->groups) {
    const bool selected = image < c.images;
    const auto known = static_cast<size_t>(image);
    const int source = known < c.sources.size() ? c.sources[known] : image;
    for (const ExpectedCut& cut : cuts) {
      int placed = selected ? static_cast<int>(cut.run.size()) : 0;
      if (auto it = c.placed.find("*"); it != c.placed.end()) placed = it->second;
      if (auto it = c.placed.find(cut.name); it != c.placed.end()) placed = it->second;
      int partial = 0;
      if (auto it = c.partial.find(cut.name); it != c.partial.end()) partial = it->second;
      for (int i = 0; i <= placed && i < static_cast<int>(cut.run.size()); ++i) {
        const int size = i < placed ? 1024 : partial;
        const Bytes text = SectorText(source, cut.run[static_cast<size_t>(i)], size);
        std::copy(text.begin(), text.end(), buffer.begin() + 1024 * i);
      }
      Fate fate;
      fate.name = cut.name;
      fate.image = image;
      fate.source = source;
      fate.read = std::clamp(1024 * placed + partial - cut.sliceOffset, 0, cut.sliceLength);
      fate.length = cut.sliceLength;
      fromFile += fate.read;
      if (fate.read > 0) {
        // A file with bytes not read goes beside an earlier one of its name.
        const auto slice = buffer.begin() + cut.sliceOffset;
        fate.as =
            fate.read < fate.length && earlier.contains(cut.name) ? cut.name + ".partial" : "";
        e.files[fate.as.empty() ? cut.name : fate.as] = Bytes(slice, slice + cut.sliceLength);
      } else if (selected) {
        fate.reason = "none of its sectors is in image " + std::to_string(image) + " \"" +
                      kSampleNames[source] + "\"";
      } else {
        fate.reason =
            "image " + std::to_string(image) + " is missing (" + SetFacts(*c.plan, c.images) + ")";
        fate.missingImage = true;
      }
      fates.push_back(fate);
    }
  }
  if (fromFile == 0) {
    // Nothing read: nothing written, and the reason.
    e.files.clear();
    e.status = 1;
    if (!c.notD88.empty()) {
      e.Err(program + ": " + input + " does not look like a D88 file: " + c.notD88 + "\n");
      return e;
    }
    e.Err(program + ": " + input + " holds none of the sectors that " + program +
          " reads; no file written\n");
    if (c.images <= c.plan->groups.back().first) {
      e.Err(program + ": " + SetFacts(*c.plan, c.images) + "\n" + JoinHint());
    }
    return e;
  }
  if (!c.writeFailure.empty()) {
    // One line, and no file of the run replaces an earlier one.
    e.files.clear();
    e.status = 1;
    const size_t colon = c.writeFailure.find(": ");
    e.Err(program + ": cannot write " + c.writeFailure.substr(0, colon) + " in " + folder + ": " +
          c.writeFailure.substr(colon + 2) + "; no file written\n");
    return e;
  }
  int notWritten = 0, notRead = 0, dumpErrors = 0, beside = 0;
  bool hinted = false;
  for (size_t i = 0; i < fates.size(); ++i) {
    const Fate& fate = fates[i];
    if (fate.reason.empty()) {
      e.Out((fate.as.empty() ? fate.name : fate.as) + " is created.\n");
      if (auto it = c.sectorWarnings.find(fate.name); it != c.sectorWarnings.end()) {
        for (const std::string& text : it->second) {
          e.Err(program + ": warning: " + fate.name + ": " + text + "\n");
        }
        ++dumpErrors;
      }
      if (fate.read < fate.length) {
        e.Err(program + ": warning: " + fate.name + ": " + std::to_string(fate.length - fate.read) +
              " of " + std::to_string(fate.length) + " bytes not read from the disk image: " +
              (c.stops.contains(fate.name) ? c.stops.at(fate.name) : "(no reason given)") +
              (fate.as.empty() ? ""
                               : "; the earlier " + fate.name +
                                     " is kept, and this one is written as " + fate.as) +
              "\n");
        ++notRead;
        beside += fate.as.empty() ? 0 : 1;
      }
      if (setLacks) {
        e.Err(program + ": warning: " + fate.name +
              " is cut from a set that lacks disks: nothing tells that image " +
              std::to_string(fate.image) + " \"" + kSampleNames[fate.source] +
              "\" is the disk it comes from\n");
      }
      continue;
    }
    size_t last = i;
    while (last + 1 < fates.size() && fates[last + 1].reason == fate.reason) ++last;
    const size_t count = last - i + 1;
    notWritten += static_cast<int>(count);
    const std::string names = count == 1   ? fate.name
                              : count == 2 ? fate.name + " and " + fates[last].name
                                           : fate.name + "-" + fates[last].name;
    e.Err(program + ": " + names + " not written: " + fate.reason + "\n");
    if (fate.missingImage && !hinted) e.Err(JoinHint());
    hinted = hinted || fate.missingImage;
    i = last;
  }
  const int files = static_cast<int>(fates.size());
  if (c.stdoutMode == Stdout::kDevFull || c.stdoutMode == Stdout::kClosed) {
    e.Err(program + ": cannot write to standard output: {reason}\n");
    e.status = 1;
  }
  if (dumpErrors > 0)
    e.Err(program + ": warning: " + FilesHold(dumpErrors, files, "sectors dumped with errors"));
  if (notWritten > 0) {
    e.Err(program + ": error: " + std::to_string(notWritten) + " of " + std::to_string(files) +
          " files not written\n");
  }
  if (notRead > 0) {
    e.Err(program + ": error: " + FilesHold(notRead, files, "bytes not read from the disk image"));
  }
  if (beside > 0) {
    e.Err(program + ": error: " + std::to_string(beside) + " of " + std::to_string(files) +
          " files written as NAME.partial beside the earlier file, which is kept\n");
  }
  if (notRead > 0 || notWritten > 0) e.status = 1;
  return e;
}

class ProgramTest : public ::testing::TestWithParam<Case> {
 protected:
  test::TempDir root;
};

TEST_P(ProgramTest, WritesExactlyTheFiles) {
  const Case& c = GetParam();
  const bool asNobody = c.readOnlyFolder && geteuid() == 0;
  if (UnderRunner() && asNobody) {
    GTEST_SKIP() << "root writes anywhere, and Wine does not run as another user";
  }
  if (UnderRunner() && c.linuxOnly) {
    GTEST_SKIP() << "Linux only: a name of bytes that are not UTF-8, a link to a device, a "
                    "file-size limit";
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

  std::string program = test::ProgramPath(c.plan->program);
  if (asNobody) {
    // The build folder may lie where nobody cannot reach it; the temp root is open to all.
    const fs::path copy = root.path() / c.plan->program;
    fs::copy_file(program, copy);
    program = copy.string();
  }
  // Files that the run does not write stay as they were.
  std::map<std::string, Bytes> wantFiles = RegularFiles(out);
  const RunResult got = RunProgram(
      program, {"../in/" + c.input}, out,
      {.stdoutMode = c.stdoutMode, .asNobody = asNobody, .fileSizeLimit = c.fileSizeLimit});
  std::set<std::string> earlier;
  for (const auto& [name, bytes] : wantFiles) earlier.insert(name);
  const Expected want = Model(c, out, earlier);
  for (const auto& [name, bytes] : want.files) wantFiles[name] = bytes;

  EXPECT_EQ(got.status, want.status);
  if (c.stdoutMode == Stdout::kCaptured) {
    EXPECT_EQ(got.out, WithLineEnds(want.out));
  }
  const std::string wantErr =
      WithLineEnds(c.stdoutMode == Stdout::kSharedPipe ? want.both : want.err);
  EXPECT_TRUE(MatchesWithReasons(got.err, wantErr)) << "stderr:\n"
                                                    << got.err << "expected:\n"
                                                    << wantErr;
  const std::map<std::string, Bytes> files = RegularFiles(out);
  std::set<std::string> names, wantNames;
  for (const auto& [name, bytes] : files) names.insert(name);
  for (const auto& [name, bytes] : wantFiles) wantNames.insert(name);
  ASSERT_EQ(names, wantNames);
  for (const auto& [name, bytes] : wantFiles) {
    EXPECT_TRUE(files.at(name) == bytes) << name << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, ProgramTest, ::testing::ValuesIn(AllCases()),
                         test::NameFromWhat());

// --- The command line --------------------------------------------------------------------

struct CommandLineCase {
  const char* what;
  const ExpectedPlan* plan;
  std::vector<std::string> args;
  int status;
  std::string err;  // "{reason}" stands for the system's text
  std::string out = "";
  bool outIsPrefix = false;  // `out` is how stdout begins
  bool unreadable = false;   // the input is a file its user may not read
  bool windowsOnly = false;
};

const std::string kOrvencutUsage = "Usage: orvencut [d88file()]\n";
// "シナリオディスク" in the usage line, in UTF-8 as kOpenFailure is.
const std::string kTelpcutUsage =
    "Usage: telpcut [d88file("
    "\xE3\x82\xB7\xE3\x83\x8A\xE3\x83\xAA\xE3\x82\xAA\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9"
    "\xE3\x82\xAF)]\n";

// The line after a usage line.
std::string UsageAdvice(const std::string& program) {
  const std::string what = program == "orvencut"
                               ? "the D88 file of the disk set (or all its disk files)"
                               : "the D88 file of the scenario disk";
  if (UnderRunner()) {
    return program + ": drop " + what + " on " + program +
           ".exe, or give it at a command prompt (a path with spaces in quotes); " + program +
           " /? says more\n";
  }
  return program + ": give " + what + " as arguments; " + program + " --help says more\n";
}

std::string CannotOpen(const std::string& program, const std::string& path) {
  return kOpenFailure + program + ": cannot open " + path + ": {reason}\n";
}

const CommandLineCase kCommandLines[] = {
    {"orvencut with no argument", &kOrvencut, {}, 1, kOrvencutUsage + UsageAdvice("orvencut")},
    {"orvencut on a path that does not exist",
     &kOrvencut,
     {"../in/missing.d88"},
     1,
     CannotOpen("orvencut", "../in/missing.d88")},
    {"orvencut on an empty path", &kOrvencut, {""}, 1, CannotOpen("orvencut", "")},
    {"orvencut on a file it may not read",
     &kOrvencut,
     {"../in/disk.d88"},
     1,
     CannotOpen("orvencut", "../in/disk.d88"),
     "",
     false,
     true},
    {"telpcut on a folder with no disk file",
     &kTelpcut,
     {"../out"},
     1,
     "telpcut: ../out is a folder with no disk image in it\n"},
    {"orvencut on a path with spaces, unquoted",
     &kOrvencut,
     {"../in/my", "disk.d88"},
     1,
     CannotOpen("orvencut", "../in/my") +
         "orvencut: \"../in/my disk.d88\" is one file: put a path with spaces in quotes\n"},
    {"telpcut with no argument", &kTelpcut, {}, 1, kTelpcutUsage + UsageAdvice("telpcut")},
    {"telpcut on a path that does not exist",
     &kTelpcut,
     {"../in/missing.d88"},
     1,
     CannotOpen("telpcut", "../in/missing.d88")},
    {"orvencut help",
     &kOrvencut,
     {"--help"},
     0,
     "",
     "usage: orvencut FILE.d88\n"
     "       orvencut DISK1.d88 DISK2.d88 ...  (the disks of a set, in order)\n"
     "Cuts files out of a D88 file that holds the disk images of a set",
     true},
    {"telpcut help, short",
     &kTelpcut,
     {"-h"},
     0,
     "",
     "usage: telpcut FILE.d88\n"
     "Cuts LDAT1 to LDAT13",
     true},
    {"telpcut help, Windows style",
     &kTelpcut,
     {"/?"},
     0,
     "",
     "usage: telpcut FILE.d88\n"
     "Cuts LDAT1 to LDAT13",
     true,
     false,
     true},
    {"orvencut help, a Windows switch in capitals",
     &kOrvencut,
     {"/HELP"},
     0,
     "",
     "usage: orvencut FILE.d88\n",
     true,
     false,
     true},
    {"telpcut help, a Windows switch in capitals, short",
     &kTelpcut,
     {"/H"},
     0,
     "",
     "usage: telpcut FILE.d88\n"
     "Cuts LDAT1 to LDAT13",
     true,
     false,
     true},
    {"telpcut help, as other programs ask",
     &kTelpcut,
     {"-?"},
     0,
     "",
     "usage: telpcut FILE.d88\n",
     true},
    // A terminal would obey an escape in a file name; it is shown instead.
    {"orvencut on a missing file whose name holds an escape",
     &kOrvencut,
     {"\x1B[31mred\n.d88"},
     1,
     CannotOpen("orvencut", "\\x1B[31mred\\x0A.d88")},
    // After "--" every argument is a file, "--help" too.
    {"orvencut, a file named --help after --",
     &kOrvencut,
     {"--", "--help"},
     1,
     CannotOpen("orvencut", "--help")},
    {"orvencut with only --", &kOrvencut, {"--"}, 1, kOrvencutUsage + UsageAdvice("orvencut")},
    {"orvencut version",
     &kOrvencut,
     {"--version"},
     0,
     "",
     "orvencut " D88CUT_VERSION "\nLicense: MIT (the LICENSE file holds it in full)\n"},
    {"telpcut version",
     &kTelpcut,
     {"--version"},
     0,
     "",
     "telpcut " D88CUT_VERSION "\nLicense: MIT (the LICENSE file holds it in full)\n"},
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {
 protected:
  test::TempDir root;
};

TEST_P(CommandLineTest, SaysWhyAndWritesNoFile) {
  const CommandLineCase& c = GetParam();
  const bool asNobody = c.unreadable && geteuid() == 0;
  if (c.unreadable && UnderRunner()) {
    GTEST_SKIP() << "Wine runs as the user that owns the file, who may read it";
  }
  if (c.windowsOnly && !UnderRunner()) GTEST_SKIP() << "here /? is a path";
  fs::create_directories(root.path() / "in");
  fs::create_directories(root.path() / "out");
  const fs::path disk = root.path() / "in" / "disk.d88";
  ASSERT_TRUE(WriteBytes(disk.string(), Orvencut()));
  ASSERT_TRUE(WriteBytes((root.path() / "in" / "my disk.d88").string(), Orvencut()));
  std::string program = test::ProgramPath(c.plan->program);
  if (c.unreadable) {
    fs::permissions(disk, fs::perms::none);
    // The build folder may lie where nobody cannot reach it; the temp root is open to all.
    fs::permissions(root.path(), fs::perms::all);
    fs::permissions(root.path() / "out", fs::perms::all);
    const fs::path copy = root.path() / c.plan->program;
    fs::copy_file(program, copy);
    program = copy.string();
  }
  const RunResult got = RunProgram(program, c.args, root.path() / "out", {.asNobody = asNobody});
  EXPECT_EQ(got.status, c.status);
  if (c.outIsPrefix) {
    EXPECT_EQ(got.out.substr(0, WithLineEnds(c.out).size()), WithLineEnds(c.out));
    EXPECT_NE(got.out.find("Exit status:"), std::string::npos);
  } else {
    EXPECT_EQ(got.out, WithLineEnds(c.out));
  }
  EXPECT_TRUE(MatchesWithReasons(got.err, WithLineEnds(c.err))) << got.err;
  EXPECT_TRUE(fs::is_empty(root.path() / "out"));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, CommandLineTest, ::testing::ValuesIn(kCommandLines),
                         test::NameFromWhat());

// --- Disk files given together -------------------------------------------------------

// Several files are the disks of one set, in the order given, each file its
// own disks: the run says the order, then does what it does with the files
// joined by `cat` in that order, without the bytes at a file's end that
// hold no image. Files that cannot be a set refuse the run before anything
// is written.
using NamedFiles = std::vector<std::pair<std::string, Bytes>>;

struct SetCase {
  const char* what;
  const ExpectedPlan* plan;
  std::function<NamedFiles()> files;  // in ../in, in the order given
  // The first line of standard output; empty: the run is refused with
  // `refusal` on standard error ("{reason}" for any words).
  std::string joined;
  std::string refusal = "";
  std::vector<std::string> extra = {};  // more arguments: names in ../in that are no file
  // Bytes to leave out of each file, at its end, when the files are joined
  // by hand: those the run skips.
  std::vector<size_t> stray = {};
  // Standard error before the joined file's own messages.
  std::string warnings = "";
  // Where the set lacks an image: its whole standard error, for it says
  // "the set holds" where the joined file says "the file holds".
  std::string err = "";
  // The file given as "-", its bytes through a pipe on standard input; -1
  // for none.
  int fromPipe = -1;
  // The files lie in ../in/disks, beside a text file, and the folder is
  // given in their place.
  bool asFolder = false;
};

Bytes Disk(size_t image) { return EncodeImage(OrvencutSampleImages()[image]); }

Bytes WithTail(Bytes bytes, const Bytes& tail) {
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

const std::string kSetOfFour =
    "joined 4 files, in this order: ../in/SYSTEM.d88 (image 0 \"SYSTEM\"), ../in/DRIVER.d88 "
    "(image 1 \"DRIVER\"), ../in/PROGRAM.d88 (image 2 \"PROGRAM\"), ../in/DATA.d88 (image 3 "
    "\"DATA\")\n";

NamedFiles SetOfFour(const Bytes& tail = {}) {
  return {{"SYSTEM.d88", WithTail(Disk(0), tail)},
          {"DRIVER.d88", WithTail(Disk(1), tail)},
          {"PROGRAM.d88", WithTail(Disk(2), tail)},
          {"DATA.d88", WithTail(Disk(3), tail)}};
}

std::string Stray(const std::string& file, const std::string& what) {
  return "orvencut: warning: ../in/" + file + ": " + what + "\n";
}

// Paths with spaces as the programs quote them in a command line they
// advise: in single quotes for a POSIX shell, in double quotes on Windows.
std::string Quoted(const std::vector<std::string>& paths) {
  const char* quote = UnderRunner() ? "\"" : "'";
  std::string line;
  for (const std::string& path : paths) {
    if (!line.empty()) line += ' ';
    line.append(quote).append(path).append(quote);
  }
  return line;
}

// Disk `image` of the sample set under another disk name.
Bytes Renamed(size_t image, const std::string& name) {
  DiskImage disk = OrvencutSampleImages()[image];
  disk.name = name;
  return EncodeImage(disk);
}

// The lines that name each file's images, after a refusal of the set.
std::string HeldLines(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string lines;
  for (const auto& [file, images] : files) lines += "    ../in/" + file + ": " + images + "\n";
  return lines;
}

// The line of a folder's files that hold no disk image: the harness puts
// readme.txt beside the disks.
const std::string kPassedOverReadme =
    "orvencut: warning: ../in/disks: passed over, as they hold no disk image: readme.txt\n";

// The line that says the order came from the names, each file numbered.
std::string FromNames(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string line = "orvencut: the order of the disks comes from the file names: ";
  for (size_t i = 0; i < files.size(); ++i) {
    line += (i > 0 ? ", " : "") + std::to_string(i + 1) + " ../in/disks/" + files[i].first + " \"" +
            files[i].second + "\"";
  }
  return line + "\n";
}

const SetCase kSets[] = {
    {.what = "the first disk from a pipe",
     .plan = &kOrvencut,
     .files = [] { return SetOfFour(); },
     .joined = "joined 4 files, in this order: - (image 0 \"SYSTEM\"), ../in/DRIVER.d88 (image 1 "
               "\"DRIVER\"), ../in/PROGRAM.d88 (image 2 \"PROGRAM\"), ../in/DATA.d88 (image 3 "
               "\"DATA\")\n",
     .fromPipe = 0},
    {"four files in the order typed, their names no order", &kOrvencut, [] { return SetOfFour(); },
     kSetOfFour},
    {"numbered names out of their order are refused", &kOrvencut,
     [] {
       return NamedFiles{{"disk 1.d88", Disk(0)},
                         {"disk 10.d88", Disk(1)},
                         {"disk 2.d88", Disk(2)},
                         {"disk 3.d88", Disk(3)}};
     },
     "",
     "orvencut: the numbers in the names put the disks in another order than the one given; no "
     "file written\n"
     "    in the order given: ../in/disk 1.d88 \"SYSTEM\", ../in/disk 10.d88 \"DRIVER\", "
     "../in/disk 2.d88 \"PROGRAM\", ../in/disk 3.d88 \"DATA\"\n"
     "    in the order of their numbers: ../in/disk 1.d88 \"SYSTEM\", ../in/disk 2.d88 "
     "\"PROGRAM\", ../in/disk 3.d88 \"DATA\", ../in/disk 10.d88 \"DRIVER\"\n"
     "orvencut: hint: give the files in the order of their numbers, as in\n"
     "    orvencut " +
         Quoted({"../in/disk 1.d88", "../in/disk 2.d88", "../in/disk 3.d88", "../in/disk 10.d88"}) +
         "\n" +
         std::string(UnderRunner() ? "    or double-click orvencut.exe and drag the files into "
                                     "its window one at a time, in disk order\n"
                                   : "") +
         "orvencut: where the numbers in the names are wrong, --keep-order reads the files in the "
         "order given, as in\n"
         "    orvencut --keep-order " +
         Quoted({"../in/disk 1.d88", "../in/disk 10.d88", "../in/disk 2.d88", "../in/disk 3.d88"}) +
         "\n"},
    {"a stray byte at the end of each file shifts nothing",
     &kOrvencut,
     [] { return SetOfFour({0x1A}); },
     kSetOfFour,
     "",
     {},
     {1, 1, 1, 1},
     Stray("SYSTEM.d88", "1 byte after its last image skipped: too few for an image") +
         Stray("DRIVER.d88", "1 byte after its last image skipped: too few for an image") +
         Stray("PROGRAM.d88", "1 byte after its last image skipped: too few for an image") +
         Stray("DATA.d88", "1 byte after its last image skipped: too few for an image")},
    {"zeros after a file's image are skipped",
     &kOrvencut,
     [] {
       NamedFiles files = SetOfFour();
       files[1].second.resize(files[1].second.size() + 4096, 0);
       return files;
     },
     kSetOfFour,
     "",
     {},
     {0, 4096, 0, 0},
     Stray("DRIVER.d88", "4,096 bytes of zeros after its last image skipped")},
    {"one file of two disks and two files of one", &kOrvencut,
     [] {
       return NamedFiles{{"disks12.d88", WithTail(Disk(0), Disk(1))},
                         {"disk3.d88", Disk(2)},
                         {"disk4.d88", Disk(3)}};
     },
     "joined 3 files, in this order: ../in/disks12.d88 (images 0 \"SYSTEM\" and 1 "
     "\"DRIVER\"), ../in/disk3.d88 (image 2 \"PROGRAM\"), ../in/disk4.d88 (image 3 "
     "\"DATA\")\n"},
    {"a fifth file: the set is refused", &kOrvencut,
     [] {
       NamedFiles files = SetOfFour();
       files.emplace_back("EXTRA.d88", EncodeImage(StandardImage(4, "")));
       return files;
     },
     "",
     "orvencut: the 5 files hold 5 disk images, but orvencut reads images 1 and 3 of a set of 4; "
     "no file written\n" +
         HeldLines({{"SYSTEM.d88", "image 0 \"SYSTEM\""},
                    {"DRIVER.d88", "image 1 \"DRIVER\""},
                    {"PROGRAM.d88", "image 2 \"PROGRAM\""},
                    {"DATA.d88", "image 3 \"DATA\""},
                    {"EXTRA.d88", "image 4 (no name)"}}) +
         "orvencut: hint: give only the 4 disks of the set, each once, in disk order\n"},
    {"a file that holds a disk and its copy: the set is refused", &kOrvencut,
     [] {
       return NamedFiles{{"sys2.d88", WithTail(Disk(0), Disk(0))},
                         {"disk2.d88", Disk(1)},
                         {"disk3.d88", Disk(2)},
                         {"disk4.d88", Disk(3)}};
     },
     "",
     "orvencut: the 4 files hold 5 disk images, but orvencut reads images 1 and 3 of a set of 4; "
     "no file written\n" +
         HeldLines({{"sys2.d88", "images 0 \"SYSTEM\" and 1 \"SYSTEM\""},
                    {"disk2.d88", "image 2 \"DRIVER\""},
                    {"disk3.d88", "image 3 \"PROGRAM\""},
                    {"disk4.d88", "image 4 \"DATA\""}}) +
         "orvencut: hint: give only the 4 disks of the set, each once, in disk order; tod88 writes "
         "one image of a file alone, as in\n"
         "    tod88 --image 1 ../in/sys2.d88 -o image1.d88\n"},
    {"telpcut reads one disk: two files are refused", &kTelpcut,
     [] {
       return NamedFiles{{"other.d88", EncodeFile(TelpcutSampleImages())}, {"a.d88", Disk(1)}};
     },
     "",
     "telpcut: the 2 files hold 2 disk images, but telpcut reads image 0 of a set of 1; no file "
     "written\n    ../in/other.d88: image 0 \"SCENARIO\"\n    ../in/a.d88: image 1 \"DRIVER\"\n"},
    {"a set without its last disk is refused", &kOrvencut,
     [] {
       return NamedFiles{{"disk1.d88", Disk(0)}, {"disk2.d88", Disk(1)}, {"disk3.d88", Disk(2)}};
     },
     "",
     "orvencut: the 3 files hold 3 disk images, but orvencut reads images 1 and 3 of a set of 4; "
     "no file written\n" +
         HeldLines({{"disk1.d88", "image 0 \"SYSTEM\""},
                    {"disk2.d88", "image 1 \"DRIVER\""},
                    {"disk3.d88", "image 2 \"PROGRAM\""}}) +
         "    the names number the disks given 1, 2 and 3: disk 4 of 4 is missing\n" + JoinHint()},
    {"a set without its second disk is refused", &kOrvencut,
     [] {
       return NamedFiles{{"disk1.d88", Disk(0)}, {"disk3.d88", Disk(2)}, {"disk4.d88", Disk(3)}};
     },
     "",
     "orvencut: the 3 files hold 3 disk images, but orvencut reads images 1 and 3 of a set of 4; "
     "no file written\n" +
         HeldLines({{"disk1.d88", "image 0 \"SYSTEM\""},
                    {"disk3.d88", "image 1 \"PROGRAM\""},
                    {"disk4.d88", "image 2 \"DATA\""}}) +
         "    the names number the disks given 1, 3 and 4: disk 2 of 4 is missing\n" + JoinHint()},
    // Names that number nothing tell nothing of the disk missing.
    {"a set without a disk, named so that nothing tells which", &kOrvencut,
     [] {
       return NamedFiles{{"system.d88", Disk(0)}, {"program.d88", Disk(2)}, {"data.d88", Disk(3)}};
     },
     "",
     "orvencut: the 3 files hold 3 disk images, but orvencut reads images 1 and 3 of a set of 4; "
     "no file written\n" +
         HeldLines({{"system.d88", "image 0 \"SYSTEM\""},
                    {"program.d88", "image 1 \"PROGRAM\""},
                    {"data.d88", "image 2 \"DATA\""}}) +
         JoinHint()},
    {"an end mark and 687 zeros after a disk are padding, not a disk",
     &kOrvencut,
     [] {
       NamedFiles files = SetOfFour();
       files[2].second.push_back(0x1A);
       files[2].second.resize(files[2].second.size() + 687, 0);
       return files;
     },
     kSetOfFour,
     "",
     {},
     {0, 0, 688, 0},
     Stray("PROGRAM.d88", "688 bytes of padding (1A 00 00 \u2026) after its last image skipped")},
    {"the same file twice",
     &kOrvencut,
     [] {
       return NamedFiles{{"disk1.d88", Disk(0)}, {"disk2.d88", Disk(1)}};
     },
     "",
     "orvencut: ../in/disk2.d88 is given twice\n",
     {"disk2.d88"}},
    {"the same disk under another name", &kOrvencut,
     [] {
       return NamedFiles{{"disk1.d88", Disk(0)}, {"disk2.d88", Disk(1)}, {"copy.d88", Disk(0)}};
     },
     "", "orvencut: ../in/disk1.d88 and ../in/copy.d88 are the same disk\n"},
    {"a file that does not exist",
     &kOrvencut,
     [] {
       return NamedFiles{{"disk1.d88", Disk(0)}, {"disk2.d88", Disk(1)}};
     },
     "",
     kOpenFailure + "orvencut: cannot open ../in/disk3.d88: {reason}\n",
     {"disk3.d88"}},
    {"a text file among the disks", &kOrvencut,
     [] {
       return NamedFiles{{"disk1.d88", Disk(0)}, {"disk2.d88", Disk(1)}, {"disk3.txt", TextFile()}};
     },
     "", "orvencut: ../in/disk3.txt does not look like a D88 file: it is a text file\n"},
    {"an empty file among the disks", &kTelpcut,
     [] {
       return NamedFiles{{"disk1.d88", Disk(0)}, {"disk2.d88", Bytes{}}};
     },
     "", "telpcut: ../in/disk2.d88 is not a D88 file: no complete disk image in it\n"},
    {"a folder with no disk file among the disks",
     &kOrvencut,
     [] {
       return NamedFiles{{"disk1.d88", Disk(0)}, {"disk2.d88", Disk(1)}};
     },
     "",
     "orvencut: ../in/disks is a folder with no disk image in it\n",
     {"disks"}},
    {.what = "a folder stands for its disk files, in the order of their names",
     .plan = &kOrvencut,
     .files =
         [] {
           return NamedFiles{{"disk1.d88", Disk(0)},
                             {"disk2.D88", Disk(1)},
                             {"disk3.d88", Disk(2)},
                             {"disk10.d88", Disk(3)}};
         },
     .joined = "joined 4 files, in this order: ../in/disks/disk1.d88 (image 0 \"SYSTEM\"), "
               "../in/disks/disk2.D88 (image 1 \"DRIVER\"), ../in/disks/disk3.d88 (image 2 "
               "\"PROGRAM\"), ../in/disks/disk10.d88 (image 3 \"DATA\")\n",
     .warnings = kPassedOverReadme + FromNames({{"disk1.d88", "SYSTEM"},
                                                {"disk2.D88", "DRIVER"},
                                                {"disk3.d88", "PROGRAM"},
                                                {"disk10.d88", "DATA"}}),
     .asFolder = true},
    {.what = "a folder's disks are known by what they hold, whatever their names",
     .plan = &kOrvencut,
     .files =
         [] {
           return NamedFiles{{"disk1", Disk(0)},
                             {"disk2.dsk", Disk(1)},
                             {"disk3.bak", Disk(2)},
                             {"disk4.D88", Disk(3)}};
         },
     .joined = "joined 4 files, in this order: ../in/disks/disk1 (image 0 \"SYSTEM\"), "
               "../in/disks/disk2.dsk (image 1 \"DRIVER\"), ../in/disks/disk3.bak (image 2 "
               "\"PROGRAM\"), ../in/disks/disk4.D88 (image 3 \"DATA\")\n",
     .warnings = kPassedOverReadme + FromNames({{"disk1", "SYSTEM"},
                                                {"disk2.dsk", "DRIVER"},
                                                {"disk3.bak", "PROGRAM"},
                                                {"disk4.D88", "DATA"}}),
     .asFolder = true},
    {.what = "a folder's disks numbered against the order of the names are read in theirs",
     .plan = &kOrvencut,
     .files =
         [] {
           // In disk order here, for the files joined by hand.
           return NamedFiles{{"SYSTEM.d88", Renamed(0, "DISK 1")},
                             {"DRIVER.d88", Renamed(1, "DISK 2")},
                             {"PROGRAM.d88", Renamed(2, "DISK 3")},
                             {"DATA.d88", Renamed(3, "DISK 4")}};
         },
     .joined = "joined 4 files, in this order: ../in/disks/SYSTEM.d88 (image 0 \"DISK 1\"), "
               "../in/disks/DRIVER.d88 (image 1 \"DISK 2\"), ../in/disks/PROGRAM.d88 (image 2 "
               "\"DISK 3\"), ../in/disks/DATA.d88 (image 3 \"DISK 4\")\n",
     .warnings = kPassedOverReadme +
                 "orvencut: the order of the disks comes from the numbers in their names: 1 "
                 "../in/disks/SYSTEM.d88 \"DISK 1\", 2 ../in/disks/DRIVER.d88 \"DISK 2\", 3 "
                 "../in/disks/PROGRAM.d88 \"DISK 3\", 4 ../in/disks/DATA.d88 \"DISK 4\"\n",
     .asFolder = true},
    {.what = "a folder whose disks' names and file names number them apart is refused",
     .plan = &kOrvencut,
     .files =
         [] {
           return NamedFiles{{"a.d88", Renamed(1, "DISK 2")},
                             {"b.d88", Renamed(0, "DISK 1")},
                             {"c.d88", Renamed(2, "DISK 3")},
                             {"d.d88", Renamed(3, "DISK 4")}};
         },
     .joined = "",
     .refusal = kPassedOverReadme +
                "orvencut: the numbers in the disks' own names and those in the names of their "
                "files give different orders; no file written\n"
                "    in the order given: ../in/disks/a.d88 \"DISK 2\", ../in/disks/b.d88 \"DISK "
                "1\", ../in/disks/c.d88 \"DISK 3\", ../in/disks/d.d88 \"DISK 4\"\n"
                "orvencut: hint: the numbers in the names cannot all be right: give the files one "
                "by one, in disk order, after --keep-order\n" +
                (UnderRunner() ? "    or double-click orvencut.exe and drag the files into its "
                                 "window one at a time, in disk order\n"
                               : ""),
     .asFolder = true},
};

// A folder's files that are disk images of formats not read here are
// passed over as such, apart from files that hold no disk image.
TEST(EndToEndFolders, DiskImagesOfOtherFormatsArePassedOverAsSuch) {
  test::TempDir root;
  const fs::path disks = root.path() / "disks";
  fs::create_directories(disks);
  fs::create_directories(root.path() / "out");
  Bytes flux(4000, 0);
  std::copy_n("86BF", 4, flux.begin());
  ASSERT_TRUE(WriteBytes((disks / "game.86f").string(), flux));
  ASSERT_TRUE(WriteBytes((disks / "notes.txt").string(), TextFile()));
  ASSERT_TRUE(WriteBytes((disks / "disk1.d88").string(), Disk(0)));
  const RunResult got =
      RunProgram(test::ProgramPath("d88info"), {"-s", "../disks"}, root.path() / "out");
  EXPECT_EQ(
      got.err,
      WithLineEnds("d88info: warning: ../disks: passed over, as they are disk images of formats "
                   "not read here (d88info says what converts each): game.86f\n"
                   "d88info: warning: ../disks: passed over, as they hold no disk image: "
                   "notes.txt\n"));
}

// Advice works: each command line a refusal advises runs as printed, in
// the folder the refused run ran in, and cuts or writes what it says.
TEST(EndToEndAdvice, TheCommandsARefusalAdvisesRun) {
  if (UnderRunner()) GTEST_SKIP() << "the commands are a POSIX shell's";
  test::TempDir root;
  const fs::path in = root.path() / "in";
  const fs::path out = root.path() / "out";
  fs::create_directories(in);
  fs::create_directories(out);
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(WriteBytes((in / ("disk " + std::to_string(i + 1) + ".d88")).string(), Disk(i)));
  }
  ASSERT_TRUE(WriteBytes((in / "sys2.d88").string(), WithTail(Disk(0), Disk(0))));
  // Disk 2 dumped again, its first sector of track 5 read with an error.
  Bytes again = Disk(1);
  const size_t record = ReadLe32(&again[D88Header::kTrackTableOffset + 4 * 5]);
  again[record + SectorHeader::kStatusOffset] = kStatusDataCrcError;
  again[record + SectorHeader::kSize + 9] ^= 0xFF;
  ASSERT_TRUE(WriteBytes((in / "disk 2 again.d88").string(), again));
  const std::vector<std::vector<std::string>> refused = {
      {"../in/disk 2.d88", "../in/disk 1.d88", "../in/disk 3.d88", "../in/disk 4.d88"},
      {"../in/sys2.d88", "../in/disk 2.d88", "../in/disk 3.d88", "../in/disk 4.d88"},
      {"../in/disk 1.d88", "../in/disk 2.d88", "../in/disk 2 again.d88", "../in/disk 3.d88"},
  };
  int commands = 0;
  for (const std::vector<std::string>& args : refused) {
    const RunResult got = RunProgram(test::ProgramPath("orvencut"), args, out);
    ASSERT_EQ(got.status, 1) << got.err;
    std::istringstream lines(got.err);
    for (std::string line; std::getline(lines, line);) {
      for (const std::string program : {"orvencut", "tod88"}) {
        const std::string lead = "    " + program + " ";
        if (line.compare(0, lead.size(), lead) != 0) continue;
        const std::string command = "cd '" + out.string() + "' && PATH='" +
                                    fs::path(test::ProgramPath(program)).parent_path().string() +
                                    ":'\"$PATH\" " + line.substr(4) + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << line;
        ++commands;
      }
    }
  }
  EXPECT_EQ(commands, 4) << "the order's two commands, tod88's and tod88 --merge's";
  EXPECT_TRUE(fs::exists(out / "image1.d88"));
  EXPECT_TRUE(test::ReadAll(out / "merged.d88") == Disk(1)) << "the dumps merged";
}

class SetTest : public ::testing::TestWithParam<SetCase> {
 protected:
  test::TempDir root;
};

TEST_P(SetTest, ReadsEachFileAsItsOwnDisks) {
  const SetCase& c = GetParam();
  const std::string& program = c.plan->program;
  const fs::path in = root.path() / "in";
  const fs::path out = root.path() / "out";
  fs::create_directories(in / "disks");
  fs::create_directories(out);
  const NamedFiles given = c.files();
  std::vector<std::string> args;
  for (const auto& [name, bytes] : given) {
    ASSERT_TRUE(WriteBytes((in / (c.asFolder ? "disks/" : "") / name).string(), bytes));
    if (!c.asFolder) args.push_back("../in/" + name);
  }
  if (c.asFolder) {
    ASSERT_TRUE(WriteBytes((in / "disks" / "readme.txt").string(), TextFile()));
    args.push_back("../in/disks");
  }
  test::How how;
  if (c.fromPipe >= 0) {
    args[static_cast<size_t>(c.fromPipe)] = "-";
    how.input = &given[static_cast<size_t>(c.fromPipe)].second;
  }
  for (const std::string& name : c.extra) args.push_back("../in/" + name);
  EarlierFiles(out);
  const std::map<std::string, Bytes> earlier = RegularFiles(out);
  const RunResult got = RunProgram(test::ProgramPath(program), args, out, how);

  if (c.joined.empty()) {
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_TRUE(MatchesWithReasons(got.err, WithLineEnds(c.refusal))) << got.err;
    EXPECT_TRUE(RegularFiles(out) == earlier) << "a refused run writes nothing";
    return;
  }
  // The same files, joined by hand without their stray bytes, in a folder
  // of their own.
  Bytes set;
  for (size_t i = 0; i < given.size(); ++i) {
    const Bytes& bytes = given[i].second;
    const size_t stray = i < c.stray.size() ? c.stray[i] : 0;
    set.insert(set.end(), bytes.begin(), bytes.end() - static_cast<long>(stray));
  }
  const fs::path catOut = root.path() / "cat";
  fs::create_directories(catOut);
  EarlierFiles(catOut);
  ASSERT_TRUE(WriteBytes((in / "set.d88").string(), set));
  const RunResult cat = RunProgram(test::ProgramPath(program), {"../in/set.d88"}, catOut);

  EXPECT_EQ(got.status, cat.status);
  EXPECT_EQ(got.out, WithLineEnds(c.joined) + cat.out);
  EXPECT_EQ(got.err, WithLineEnds(c.warnings + (c.err.empty() ? "" : c.err)) +
                         (c.err.empty() ? cat.err : ""));
  EXPECT_TRUE(RegularFiles(out) == RegularFiles(catOut)) << "the files differ from cat's";
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, SetTest, ::testing::ValuesIn(kSets), test::NameFromWhat());

// --- One run at a time in a folder -----------------------------------------------------

// True once the file holds `text`, waiting up to a minute for it.
bool Shows(const fs::path& file, const std::string& text) {
  for (int i = 0; i < 600; ++i) {
    const Bytes bytes = fs::exists(file) ? test::ReadAll(file) : Bytes{};
    if (std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos) return true;
    usleep(100 * 1000);
  }
  return false;
}

// A folder locked as a run of the programs locks it on Linux while it gives
// its files their names.
class HeldFolder {
 public:
  explicit HeldFolder(const fs::path& folder)
      : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_EQ(flock(fd_, LOCK_EX), 0);
  }
  ~HeldFolder() { Release(); }
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class EndToEndFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(in);
    fs::create_directories(out);
    ASSERT_TRUE(WriteBytes((in / "set.d88").string(), Orvencut()));
    EarlierFiles(out);
    earlier = RegularFiles(out);
  }
  // What orvencut writes from the sample set in a folder of its own.
  std::map<std::string, Bytes> Fresh(const std::string& disk = "set.d88") {
    const fs::path folder = root.path() / ("fresh-" + disk);
    fs::create_directories(folder);
    RunProgram(test::ProgramPath("orvencut"), {"../in/" + disk}, folder);
    return RegularFiles(folder);
  }

  test::TempDir root;
  const fs::path in = root.path() / "in";
  const fs::path out = root.path() / "out";
  std::map<std::string, Bytes> earlier;
};

TEST_F(EndToEndFolder, ARunWaitsForAnotherThatGivesNamesInTheFolder) {
  if (UnderRunner()) GTEST_SKIP() << "Linux's lock on the folder; Windows' is a file of Wine's";
  HeldFolder held(out);
  const std::string waiting =
      "orvencut: waiting for another run that is writing in " + test::AsFolder(out) + "\n";
  const RunResult got = RunProgram(test::ProgramPath("orvencut"), {"../in/set.d88"}, out,
                                   {.whileRunning = [&](int, const fs::path& err) {
                                     ASSERT_TRUE(Shows(err, waiting));
                                     for (const auto& [name, bytes] : earlier) {
                                       EXPECT_TRUE(test::ReadAll(out / name) == bytes)
                                           << name << " replaced";
                                     }
                                     held.Release();
                                   }});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.err, waiting);
  EXPECT_TRUE(RegularFiles(out) == Fresh());
}

TEST_F(EndToEndFolder, AnInterruptedRunRemovesItsTemporaryFilesAndSaysNoneIsReplaced) {
  if (UnderRunner()) GTEST_SKIP() << "a signal, on Linux";
  HeldFolder held(out);
  const std::string waiting =
      "orvencut: waiting for another run that is writing in " + test::AsFolder(out) + "\n";
  const RunResult got = RunProgram(test::ProgramPath("orvencut"), {"../in/set.d88"}, out,
                                   {.whileRunning = [&](int pid, const fs::path& err) {
                                     ASSERT_TRUE(Shows(err, waiting));
                                     kill(pid, SIGTERM);
                                   }});
  EXPECT_EQ(got.status, 128 + SIGTERM) << "it ends as the signal would have ended it";
  EXPECT_EQ(got.err, waiting + "orvencut: interrupted; no file replaced\n");
  EXPECT_TRUE(RegularFiles(out) == earlier) << "no temporary file is left, and nothing replaced";
}

// A disk overwritten while the run reads it (a copy still writing it) gave
// bytes of two disks: nothing is replaced, and the run says which file.
TEST_F(EndToEndFolder, ADiskThatChangesWhileItIsReadReplacesNothing) {
  if (UnderRunner()) GTEST_SKIP() << "Linux's lock on the folder holds the run";
  HeldFolder held(out);
  const std::string waiting =
      "orvencut: waiting for another run that is writing in " + test::AsFolder(out) + "\n";
  const std::vector<DiskImage> sample = OrvencutSampleImages();
  const RunResult got = RunProgram(
      test::ProgramPath("orvencut"), {"../in/set.d88"}, out,
      {.whileRunning = [&](int, const fs::path& err) {
        ASSERT_TRUE(Shows(err, waiting));
        // Overwritten in place: the same file, other bytes.
        std::fstream file(in / "set.d88", std::ios::in | std::ios::out | std::ios::binary);
        const Bytes other = EncodeFile({sample[0], sample[3], sample[2], sample[1]});
        file.write(reinterpret_cast<const char*>(other.data()),
                   static_cast<std::streamsize>(other.size()));
        file.close();
        held.Release();
      }});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, waiting +
                         "orvencut: ../in/set.d88 changed while it was read (a copy still writing "
                         "it?); no file replaced: run again once it is whole\n");
  EXPECT_TRUE(RegularFiles(out) == earlier) << "no temporary file is left, and nothing replaced";
}

// The folder's files, but for the lock file that a run may leave.
std::map<std::string, Bytes> FolderFiles(const fs::path& folder) {
  std::map<std::string, Bytes> files = RegularFiles(folder);
  files.erase(".d88cut.lock");
  return files;
}

// A folder that can be written but not listed (a drop box, mode 0333):
// the lock is a file in it, and two runs at once still never mix.
TEST_F(EndToEndFolder, TwoRunsInAFolderThatCannotBeListedNeverMix) {
  if (UnderRunner()) GTEST_SKIP() << "modes of Linux";
  const bool asNobody = geteuid() == 0;  // root lists any folder
  const std::vector<DiskImage> sample = OrvencutSampleImages();
  ASSERT_TRUE(WriteBytes((in / "other.d88").string(),
                         EncodeFile({sample[0], sample[3], sample[2], sample[1]})));
  const std::map<std::string, Bytes> first = Fresh();
  const std::map<std::string, Bytes> second = Fresh("other.d88");
  std::string program = test::ProgramPath("orvencut");
  if (asNobody) {
    // The build folder may lie where nobody cannot reach it; the temp root is open to all.
    const fs::path copy = root.path() / "orvencut";
    fs::copy_file(program, copy);
    program = copy.string();
    fs::permissions(root.path(),
                    fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    fs::perm_options::add);
  }
  fs::create_directories(root.path() / "b");
  fs::create_directory_symlink(out, root.path() / "b" / "out");
  fs::permissions(out, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                           fs::perms::group_exec | fs::perms::others_write |
                           fs::perms::others_exec);
  for (int i = 0; i < 20; ++i) {
    RunResult other;
    const RunResult got =
        RunProgram(program, {"../in/set.d88"}, out,
                   {.asNobody = asNobody, .whileRunning = [&](int, const fs::path&) {
                      other = RunProgram(program, {"../in/other.d88"}, root.path() / "b" / "out",
                                         {.asNobody = asNobody});
                    }});
    ASSERT_EQ(got.status, 0) << got.err;
    ASSERT_EQ(other.status, 0) << other.err;
    fs::permissions(out, fs::perms::owner_all, fs::perm_options::add);
    const std::map<std::string, Bytes> files = FolderFiles(out);
    fs::permissions(out, fs::perms::owner_read, fs::perm_options::remove);
    ASSERT_TRUE(files == first || files == second) << "the files of both runs, mixed, at try " << i;
  }
  fs::permissions(out, fs::perms::owner_all, fs::perm_options::add);
}

// strace, where it runs here: it makes the k-th call of a system call fail,
// or kills the program there (its -e inject), on the static programs alike.
bool HasStrace() {
  static const bool has = std::system("strace -f -o /dev/null true >/dev/null 2>&1") == 0;
  return has;
}

// True where `program` is linked statically, as the programs ship: the
// dynamic loader of a sanitized build reads its libraries with the same
// calls that a fault is injected into.
bool Static(const std::string& program) {
  const Bytes elf = test::ReadAll(test::ProgramPath(program));
  if (elf.size() < 64 || elf[4] != 2) return false;  // ELF64 only
  const auto le = [&](size_t at, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | elf[at + static_cast<size_t>(i)];
    return value;
  };
  const uint64_t table = le(0x20, 8);
  const uint64_t size = le(0x36, 2);
  for (uint64_t i = 0; i < le(0x38, 2); ++i) {
    const uint64_t at = table + i * size;
    if (at + 4 > elf.size()) return false;
    if (le(at, 4) == 3) return false;  // PT_INTERP: a dynamic loader
  }
  return true;
}

RunResult Injected(const std::string& inject, const std::string& program,
                   const std::vector<std::string>& args, const fs::path& folder) {
  std::vector<std::string> words = {
      "-f", "-o", "/dev/null", "-e", "inject=" + inject, test::ProgramPath(program)};
  words.insert(words.end(), args.begin(), args.end());
  // LeakSanitizer cannot work under ptrace: a sanitized program's leak
  // check stays off here (the other tests keep it).
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
  return RunProgram("strace", words, folder, {.environment = {"ASAN_OPTIONS=" + options}});
}

// Whatever fails or stops a run while it writes and names its files, the
// folder holds every earlier file or every new one, never some of each and
// no temporary file, after the run or, for a run killed, after the next;
// and every failure is said. Each fault at each call, one after another,
// until the run passes it.
TEST_F(EndToEndFolder, AllOrNoneWhateverStopsTheNaming) {
  if (UnderRunner() || !HasStrace()) GTEST_SKIP() << "strace's faults, on Linux";
  if (!Static("orvencut")) GTEST_SKIP() << "a sanitizer's runtime makes calls of its own";
  const std::map<std::string, Bytes> fresh = Fresh();
  const struct {
    const char* what;
    const char* inject;  // strace's, with the call's number after "when="
    bool killed;
  } faults[] = {
      {"a rename that fails", "rename:error=EIO:when=", false},
      {"a rename on another file system", "rename:error=EXDEV:when=", false},
      {"a flush that fails", "fsync:error=EIO:when=", false},
      {"a write that fails", "write:error=ENOSPC:when=", false},
      {"a kill at a rename", "rename:signal=SIGKILL:when=", true},
      {"a kill at a flush, while the temporaries are written", "fsync:signal=SIGKILL:when=", true},
  };
  for (const auto& fault : faults) {
    for (int call = 1; call < 60; ++call) {
      for (const auto& entry : fs::directory_iterator(out)) fs::remove(entry.path());
      EarlierFiles(out);
      const std::string at = std::string(fault.what) + " at call " + std::to_string(call);
      const RunResult got =
          Injected(fault.inject + std::to_string(call), "orvencut", {"../in/set.d88"}, out);
      std::map<std::string, Bytes> files = FolderFiles(out);
      if (got.status == 0) {
        // Past the last such call: the run went through.
        EXPECT_TRUE(files == fresh) << at;
        break;
      }
      if (fault.killed) {
        // The next run of any of the programs here finishes or undoes the
        // naming; a cutter's removes the temporaries too.
        const RunResult next =
            RunProgram(test::ProgramPath("d88info"), {"-s", "../in/set.d88"}, out);
        files = FolderFiles(out);
        for (auto it = files.begin(); it != files.end();) {
          it = it->first.find(".tmp-") != std::string::npos ? files.erase(it) : std::next(it);
        }
        EXPECT_TRUE(files == earlier || files == fresh) << at << ": a mix after the next run\n"
                                                        << next.err;
        const RunResult again = RunProgram(test::ProgramPath("orvencut"), {"../in/set.d88"}, out);
        EXPECT_EQ(again.status, 0) << at << again.err;
        EXPECT_TRUE(FolderFiles(out) == fresh) << at << ": not whole after a run more\n"
                                               << again.err;
        continue;
      }
      EXPECT_EQ(got.status, 1) << at;
      EXPECT_FALSE(got.err.empty()) << at << ": the failure is said";
      EXPECT_TRUE(files == earlier) << at << ": replaced, or left, a file\n" << got.err;
    }
  }
}

// A read of the disk that the system fails is said as a read error, with
// the file and the byte, and nothing is written: at each read in turn.
TEST_F(EndToEndFolder, AReadErrorIsSaidAsOneAndWritesNothing) {
  if (UnderRunner() || !HasStrace()) GTEST_SKIP() << "strace's faults, on Linux";
  if (!Static("orvencut")) GTEST_SKIP() << "a sanitizer's loader reads with the same calls";
  const std::string said = "orvencut: cannot read ../in/set.d88 at byte ";
  for (int call = 1; call < 100; ++call) {
    const std::string at = "a read failing at call " + std::to_string(call);
    const RunResult got = Injected("pread64:error=EIO:when=" + std::to_string(call), "orvencut",
                                   {"../in/set.d88"}, out);
    if (got.status == 0) break;
    EXPECT_EQ(got.status, 1) << at;
    EXPECT_NE(got.err.find(said), std::string::npos) << at << ": " << got.err;
    EXPECT_NE(got.err.find(": Input/output error; no file written\n"), std::string::npos) << at;
    EXPECT_TRUE(FolderFiles(out) == earlier) << at;
  }
  // d88info and tod88 say it too, with status 1, and tod88 writes nothing.
  const std::map<std::string, Bytes> before = FolderFiles(out);
  for (int call = 1; call < 100; ++call) {
    const RunResult info = Injected("pread64:error=EIO:when=" + std::to_string(call), "d88info",
                                    {"../in/set.d88"}, out);
    const RunResult converted = Injected("pread64:error=EIO:when=" + std::to_string(call), "tod88",
                                         {"../in/set.d88", "-o", "copy.d88"}, out);
    if (info.status == 0 && converted.status == 0) break;
    const std::string at = " at call " + std::to_string(call);
    if (info.status != 0) {
      EXPECT_NE(info.err.find("d88info: cannot read ../in/set.d88 at byte "), std::string::npos)
          << "d88info" << at << ": " << info.err;
    }
    if (converted.status != 0) {
      EXPECT_NE(converted.err.find("tod88: cannot read ../in/set.d88 at byte "), std::string::npos)
          << "tod88" << at << ": " << converted.err;
      EXPECT_FALSE(fs::exists(out / "copy.d88")) << "tod88" << at;
    } else {
      EXPECT_TRUE(test::ReadAll(out / "copy.d88") == test::ReadAll(in / "set.d88"))
          << "tod88" << at;
    }
    fs::remove(out / "copy.d88");
    EXPECT_TRUE(FolderFiles(out) == before) << at << ": a temporary file left";
  }
}

// tod88 stopped by a signal while it writes removes what it wrote and ends
// as the signal would have ended it: at each write in turn.
TEST_F(EndToEndFolder, Tod88InterruptedLeavesNothing) {
  if (UnderRunner() || !HasStrace()) GTEST_SKIP() << "strace's faults, on Linux";
  if (!Static("tod88")) GTEST_SKIP() << "a sanitizer's runtime makes calls of its own";
  const std::map<std::string, Bytes> before = FolderFiles(out);
  for (const char* signal : {"SIGINT", "SIGTERM"}) {
    for (int call = 1; call < 80; ++call) {
      const RunResult got =
          Injected("write:signal=" + std::string(signal) + ":when=" + std::to_string(call), "tod88",
                   {"../in/set.d88", "-o", "copy.d88"}, out);
      const std::string at = std::string(signal) + " at write " + std::to_string(call);
      if (fs::exists(out / "copy.d88")) {
        EXPECT_TRUE(test::ReadAll(out / "copy.d88") == test::ReadAll(in / "set.d88")) << at;
        fs::remove(out / "copy.d88");
        if (got.status == 0) break;  // past the last write
      } else {
        EXPECT_NE(got.status, 0) << at;
        EXPECT_NE(got.err.find("tod88: interrupted; no file replaced"), std::string::npos)
            << at << ": " << got.err;
      }
      EXPECT_TRUE(FolderFiles(out) == before) << at << ": a temporary file left";
    }
  }
}

// Two runs that write the same files in one folder at the same time: the
// folder ends with every file of one run, never some of each.
TEST_F(EndToEndFolder, TwoRunsAtOnceLeaveTheFilesOfOne) {
  const std::vector<DiskImage> sample = OrvencutSampleImages();
  ASSERT_TRUE(WriteBytes((in / "other.d88").string(),
                         EncodeFile({sample[0], sample[3], sample[2], sample[1]})));
  const std::map<std::string, Bytes> first = Fresh();
  const std::map<std::string, Bytes> second = Fresh("other.d88");
  ASSERT_FALSE(first == second);
  // The second run's folder is the first's, reached through a link, so
  // that each has its own standard output and error beside its folder.
  fs::create_directories(root.path() / "b");
  fs::create_directory_symlink(out, root.path() / "b" / "out");
  for (int i = 0; i < 30; ++i) {
    RunResult other;
    const RunResult got =
        RunProgram(test::ProgramPath("orvencut"), {"../in/set.d88"}, out,
                   {.whileRunning = [&](int, const fs::path&) {
                     other = RunProgram(test::ProgramPath("orvencut"), {"../in/other.d88"},
                                        root.path() / "b" / "out");
                   }});
    ASSERT_EQ(got.status, 0) << got.err;
    ASSERT_EQ(other.status, 0) << other.err;
    const std::map<std::string, Bytes> files = RegularFiles(out);
    ASSERT_TRUE(files == first || files == second) << "the files of both runs, mixed, at try " << i;
  }
}

// The Japanese lines reach every stream as UTF-8, whatever the locale says
// of the terminal: a person reads them, and a pipe carries one encoding.
struct JapaneseLineCase {
  const char* what;
  const ExpectedPlan* plan;
  std::vector<std::string> args;
  Stdout where;
  std::string lang;
};

const JapaneseLineCase kJapaneseLines[] = {
    {"a UTF-8 terminal", &kOrvencut, {"missing.d88"}, Stdout::kTerminal, "C.UTF-8"},
    {"a Japanese UTF-8 terminal, telpcut's usage line",
     &kTelpcut,
     {},
     Stdout::kTerminal,
     "ja_JP.UTF-8"},
    {"a terminal in the C locale", &kOrvencut, {"missing.d88"}, Stdout::kTerminal, "C"},
    {"a pipe under a UTF-8 locale", &kTelpcut, {"missing.d88"}, Stdout::kSharedPipe, "C.UTF-8"},
    {"a pipe under a Japanese locale", &kTelpcut, {}, Stdout::kSharedPipe, "ja_JP.UTF-8"},
};

class JapaneseLineTest : public ::testing::TestWithParam<JapaneseLineCase> {
 protected:
  test::TempDir root;
};

TEST_P(JapaneseLineTest, Utf8OnEveryStream) {
  const JapaneseLineCase& c = GetParam();
  if (UnderRunner()) GTEST_SKIP() << "a Windows console is tested by tests/wine_console.sh";
  const std::string& program = c.plan->program;
  const RunResult got = RunProgram(
      test::ProgramPath(program), c.args, root.path(),
      {.stdoutMode = c.where, .environment = {"LC_ALL=", "LC_CTYPE=", "LANG=" + c.lang}});
  const bool japanese = c.lang.starts_with("ja");
  std::string want;
  if (c.args.empty()) {
    // "シナリオディスクの D88 ファイル を引数に指定してください" after it in Japanese.
    want = kTelpcutUsage + (japanese ? "telpcut: " : UsageAdvice("telpcut"));
  } else {
    want = kOpenFailure + program + ": cannot open " + c.args[0] + ": {reason}\n";
  }
  EXPECT_EQ(got.status, 1);
  if (japanese) {
    // The line after it, in Japanese: "telpcut: シナリオディスクの D88 ファイル を引数に
    // 指定してください。詳しくは telpcut --help".
    EXPECT_TRUE(got.err.starts_with(want)) << got.err;
    EXPECT_NE(got.err.find("\xE6\x8C\x87\xE5\xAE\x9A"), std::string::npos) << got.err;
  } else {
    EXPECT_TRUE(MatchesWithReasons(got.err, want)) << got.err;
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, JapaneseLineTest, ::testing::ValuesIn(kJapaneseLines),
                         test::NameFromWhat());

// Every refusal and warning about a set, in English and in Japanese: each
// stream valid UTF-8 with no mojibake (no U+FFFD, none of Latin-1's letters
// that Shift_JIS read as Latin-1 makes, no half-width katakana that UTF-8
// read as Shift_JIS makes), and in Japanese every line of the program's
// own in Japanese.
struct LanguageCase {
  const char* what;
  std::function<std::vector<std::string>(const fs::path& in, const fs::path& out)> prepare;
  int status = 1;
  std::function<void(int pid, const fs::path& err)> whileRunning = nullptr;
};

// Each character of UTF-8 text; false where it is no UTF-8.
bool Characters(const std::string& text, std::vector<char32_t>& out) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80    ? 1
                          : lead >= 0xF0 ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC2 ? 2
                                         : 0;
    if (length == 0 || lead > 0xF4 || i + length > text.size()) return false;
    char32_t ch = length == 1 ? lead : static_cast<char32_t>(lead & (0x7F >> length));
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      ch = (ch << 6) | static_cast<char32_t>(next & 0x3F);
    }
    out.push_back(ch);
    i += length;
  }
  return true;
}

bool IsJapanese(char32_t ch) { return ch >= 0x3000 && ch <= 0x9FFF; }

std::string Mojibake(const std::string& text) {
  std::vector<char32_t> characters;
  if (!Characters(text, characters)) return "not UTF-8";
  for (const char32_t ch : characters) {
    if (ch == 0xFFFD) return "U+FFFD";
    if (ch >= 0x80 && ch <= 0xFF && ch != 0xD7) return "a Latin-1 character";
    if (ch >= 0xFF61 && ch <= 0xFF9F) return "half-width katakana";
  }
  return "";
}

// Names of files and folders reach the terminal as text it shows, never as
// controls it obeys, and the streams stay UTF-8: an escape sequence that
// sets a window's title, C1 controls, and the bytes of a Shift_JIS name
// from a Japanese zip, in every message that names a file, in both
// languages.
TEST(EndToEndNames, EveryNameShownIsSafeForATerminal) {
  if (UnderRunner()) GTEST_SKIP() << "names of bytes, on Linux";
  test::TempDir root;
  const fs::path odd = root.path() / "odd";
  const fs::path out = root.path() / "out";
  fs::create_directories(odd);
  fs::create_directories(out);
  const std::string sjis = "\x83\x66\x83\x42\x83\x58\x83\x4E";  // ディスク in Shift_JIS
  const std::string names[] = {"junk\x1B]0;PWN\x07\x1B[31m\r\b\x7F\n.txt",
                               "csi\xC2\x9B"
                               "2J.txt",
                               "raw\x9B.txt", sjis + ".txt"};
  for (const std::string& name : names) ASSERT_TRUE(WriteBytes((odd / name).string(), TextFile()));
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(WriteBytes((odd / (sjis + std::to_string(i + 1) + ".d88")).string(), Disk(i)));
  }
  const std::string disk = "../odd/" + sjis + "1.d88";
  const struct {
    const char* program;
    std::vector<std::string> args;
  } runs[] = {
      {"orvencut", {"../odd"}},
      {"orvencut", {"../odd/" + names[0]}},
      {"orvencut", {"../odd/" + names[1], disk}},
      {"orvencut", {"--layout", names[0], disk}},
      {"d88info", {disk, "../odd/" + names[2]}},
      {"d88info", {"--json", disk}},
      {"tod88", {"../odd/" + names[3], "-o", "x.d88"}},
  };
  for (const char* lang : {"C.UTF-8", "ja_JP.UTF-8"}) {
    for (const auto& run : runs) {
      const RunResult got = RunProgram(test::ProgramPath(run.program), run.args, out,
                                       {.environment = {"LANG=" + std::string(lang)}});
      const std::string what = std::string(run.program) + " " + run.args[0] + " in " + lang;
      for (const std::string* stream : {&got.out, &got.err}) {
        std::vector<char32_t> characters;
        ASSERT_TRUE(Characters(*stream, characters)) << what << ": no UTF-8: " << *stream;
        for (const char32_t ch : characters) {
          const bool control = (ch < 0x20 && ch != '\n' && ch != '\r') || (ch >= 0x7F && ch < 0xA0);
          EXPECT_FALSE(control) << what << ": a raw control U+" << std::hex
                                << static_cast<uint32_t>(ch) << " in " << *stream;
        }
      }
    }
  }
  // The JSON names the file's bytes, so that a script can open it.
  const RunResult json = RunProgram(test::ProgramPath("d88info"), {"--json", disk}, out);
  EXPECT_NE(json.out.find("\"file_hex\": \"2e2e2f6f64642f8366834283588"
                          "34e312e643838\""),
            std::string::npos)
      << json.out;
  // Under a name of controls, the file is still named, escaped.
  const RunResult missing =
      RunProgram(test::ProgramPath("orvencut"), {"../odd/gone\x1B[2J.d88"}, out);
  EXPECT_NE(missing.err.find("cannot open ../odd/gone\\x1B[2J.d88"), std::string::npos)
      << missing.err;
}

void WriteSet(const fs::path& folder, const std::vector<size_t>& images) {
  fs::create_directories(folder);
  for (size_t i = 0; i < images.size(); ++i) {
    ASSERT_TRUE(
        WriteBytes((folder / ("disk" + std::to_string(i + 1) + ".d88")).string(), Disk(images[i])));
  }
}

std::vector<std::string> Args(std::initializer_list<const char*> names) {
  std::vector<std::string> args;
  for (const char* name : names) args.push_back(std::string("../in/") + name);
  return args;
}

const LanguageCase kLanguageCases[] = {
    {"a set without a disk",
     [](const fs::path& in, const fs::path&) {
       WriteSet(in, {0, 2, 3});
       return Args({"disk1.d88", "disk2.d88", "disk3.d88"});
     }},
    {"one disk alone",
     [](const fs::path& in, const fs::path&) {
       WriteSet(in, {0});
       return Args({"disk1.d88"});
     }},
    {"a folder in the order of its names, a file passed over, padding",
     [](const fs::path& in, const fs::path&) {
       WriteSet(in / "disks", {0, 1, 2, 3});
       WriteBytes((in / "disks" / "notes.txt").string(), TextFile());
       const fs::path third = in / "disks" / "disk3.d88";
       WriteBytes(third.string(), WithTail(test::ReadAll(third), WithTail({0x1A}, Bytes(700, 0))));
       return Args({"disks"});
     },
     0},
    {"disks numbered against the names",
     [](const fs::path& in, const fs::path&) {
       fs::create_directories(in / "disks");
       WriteBytes((in / "disks" / "a.d88").string(), Renamed(0, "DISK 2"));
       WriteBytes((in / "disks" / "b.d88").string(), Renamed(1, "DISK 1"));
       WriteBytes((in / "disks" / "c.d88").string(), Renamed(2, "DISK 3"));
       WriteBytes((in / "disks" / "d.d88").string(), Renamed(3, "DISK 4"));
       return Args({"disks"});
     }},
    {"a disk cut short, cut again",
     [](const fs::path& in, const fs::path& out) {
       fs::create_directories(in);
       WriteBytes((in / "disk.d88").string(), TelpcutCutShort());
       Write(out / "LDAT13", 3072, 'x');
       return std::vector<std::string>{"telpcut", "../in/disk.d88"};
     }},
    {"a folder with no disk image",
     [](const fs::path& in, const fs::path&) {
       fs::create_directories(in / "empty");
       return Args({"empty"});
     }},
    {"a run that waits for another and is interrupted",
     [](const fs::path& in, const fs::path&) {
       WriteSet(in, {0, 1, 2, 3});
       return Args({"disk1.d88", "disk2.d88", "disk3.d88", "disk4.d88"});
     },
     128 + SIGTERM,
     [](int pid, const fs::path& err) {
       ASSERT_TRUE(Shows(err, "\n"));
       kill(pid, SIGTERM);
     }},
};

class LanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageTest, EveryStreamReadsInTheUsersLanguage) {
  const LanguageCase& c = GetParam();
  if (UnderRunner())
    GTEST_SKIP() << "Windows takes its language from the system (run_under_wine.sh)";
  for (const char* lang : {"C.UTF-8", "ja_JP.UTF-8"}) {
    SCOPED_TRACE(lang);
    test::TempDir root;
    const fs::path in = root.path() / "in";
    const fs::path out = root.path() / "out";
    fs::create_directories(out);
    std::vector<std::string> args = c.prepare(in, out);
    std::string program = "orvencut";
    if (!args.empty() && args[0] == "telpcut") {
      program = args[0];
      args.erase(args.begin());
    }
    std::optional<HeldFolder> held;
    if (c.whileRunning) held.emplace(out);
    const RunResult got =
        RunProgram(test::ProgramPath(program), args, out,
                   {.environment = {"LANG=" + std::string(lang)}, .whileRunning = c.whileRunning});
    EXPECT_EQ(got.status, c.status);
    for (const std::string* stream : {&got.out, &got.err}) {
      EXPECT_EQ(Mojibake(*stream), "") << *stream;
    }
    const bool japanese = std::string(lang).starts_with("ja");
    size_t lines = 0;
    for (size_t at = 0; at < got.err.size();) {
      const size_t end = std::min(got.err.find('\n', at), got.err.size());
      const std::string line = got.err.substr(at, end - at);
      at = end + 1;
      if (!line.starts_with(program + ": ")) continue;
      ++lines;
      std::vector<char32_t> characters;
      Characters(line, characters);
      EXPECT_EQ(std::any_of(characters.begin(), characters.end(), IsJapanese), japanese) << line;
    }
    EXPECT_GT(lines, 0u) << got.err;
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, LanguageTest, ::testing::ValuesIn(kLanguageCases),
                         test::NameFromWhat());

// A D88 file whose tracks lie in the file in reverse order, the track table
// pointing at each where it lies, is a D88 file as any other: cut alike.
// The joined line names each file's disks, their names decoded from
// Shift_JIS, in the words of the user's language.
// Everything the programs say in Japanese is Japanese: no English word is
// left in a message, a listing, a help or a refusal, but the names of
// files, disks, options and formats, units and numbers, and the programs'
// fixed lines ("NAME is created.", "Usage: ..."), the same in every
// language. Each case's standard output
// and error are scanned for the words that English sentences are made of.
TEST(EndToEndJapanese, NoEnglishWordInJapanese) {
  if (UnderRunner()) GTEST_SKIP() << "Windows takes its language from the system";
  test::TempDir root;
  const fs::path in = root.path() / "in";
  const fs::path out = root.path() / "out";
  fs::create_directories(in / "named");
  fs::create_directories(out);
  const std::vector<DiskImage> sample = OrvencutSampleImages();
  for (size_t i = 0; i < sample.size(); ++i) {
    ASSERT_TRUE(WriteBytes((in / ("disk" + std::to_string(i + 1) + ".d88")).string(), Disk(i)));
  }
  ASSERT_TRUE(WriteBytes((in / "sample.d88").string(), Orvencut()));
  ASSERT_TRUE(WriteBytes((in / "notes.txt").string(), TextFile()));
  ASSERT_TRUE(WriteBytes((in / "short.d88").string(), TelpcutCutShort()));
  ASSERT_TRUE(WriteBytes((in / "named" / "a.d88").string(), Renamed(1, "DISK 2")));
  ASSERT_TRUE(WriteBytes((in / "named" / "b.d88").string(), Renamed(0, "DISK 1")));
  ASSERT_TRUE(WriteBytes((in / "named" / "readme.txt").string(), TextFile()));
  ASSERT_TRUE(
      WriteBytes((in / "padded.d88").string(), WithTail(Disk(2), WithTail({0x1A}, Bytes(700, 0)))));
  Write(out / "LDAT13", 3072, 'x');
  struct Run {
    const char* program;
    std::vector<std::string> args;
  };
  const Run runs[] = {
      {"orvencut", {"--help"}},
      {"telpcut", {"--help"}},
      {"d88info", {"--help"}},
      {"tod88", {"--help"}},
      {"orvencut", {"--version"}},
      {"orvencut", {}},
      {"tod88", {}},
      {"d88info", {}},
      {"orvencut", {"../in/missing.d88"}},
      {"orvencut", {"../in/notes.txt"}},
      {"orvencut", {"../in/disk1.d88"}},
      {"orvencut", {"../in/disk1.d88", "../in/disk3.d88", "../in/disk4.d88"}},
      {"orvencut", {"../in/disk1.d88", "../in/disk2.d88", "../in/padded.d88", "../in/disk4.d88"}},
      {"orvencut", {"../in/named"}},
      {"telpcut", {"../in/short.d88"}},
      {"d88info", {"../in/sample.d88"}},
      {"d88info", {"-s", "../in/named"}},
      {"d88info", {"../in/notes.txt"}},
      {"d88info", {"../in/short.d88"}},
      {"tod88", {"../in/disk1.d88", "-o", "../in/disk2.d88"}},
  };
  // The words English sentences are made of; none is the name of a file,
  // a disk, an option or a format.
  const std::set<std::string> english = {
      "the",     "a",       "an",    "of",      "not",     "and",    "or",     "to",
      "in",      "at",      "for",   "with",    "from",    "no",     "file",   "files",
      "disk",    "disks",   "image", "images",  "bytes",   "byte",   "read",   "written",
      "cannot",  "warning", "hint",  "usage",   "track",   "tracks", "sector", "sectors",
      "whole",   "cut",     "short", "set",     "order",   "name",   "names",  "give",
      "holds",   "hold",    "such",  "as",      "unknown", "error",  "status", "skipped",
      "padding", "passed",  "over",  "license", "open",    "exists"};
  for (const Run& run : runs) {
    const RunResult got = RunProgram(test::ProgramPath(run.program), run.args, out,
                                     {.environment = {"LANG=ja_JP.UTF-8"}});
    for (const std::string* stream : {&got.out, &got.err}) {
      std::istringstream lines(*stream);
      for (std::string line; std::getline(lines, line);) {
        // The fixed lines, the same in every language.
        if (line.ends_with(" is created.") || line.starts_with("Usage: ")) continue;
        std::string word;
        const auto check = [&]() {
          // A word in capitals is a name (DISK 1, FILE, LICENSE).
          EXPECT_FALSE(english.contains(word))
              << run.program << ": \"" << word << "\" in: " << line;
          word.clear();
        };
        for (const char c : line) {
          if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '/' || c == '-' ||
              c == '*' || c == '_') {
            word += c;
          } else {
            check();
          }
        }
        check();
      }
    }
  }
}

TEST(EndToEndJapanese, TheJoinedLineNamesEachFilesDisks) {
  if (UnderRunner()) GTEST_SKIP() << "the Japanese console is tested by tests/wine_console.sh";
  test::TempDir root;
  // "シナリオ" and "データ" in Shift_JIS.
  const std::string scenario = "\x83\x56\x83\x69\x83\x8A\x83\x49";
  const std::string data = "\x83\x66\x81\x5B\x83\x5E";
  fs::create_directories(root.path() / "out");
  ASSERT_TRUE(WriteBytes((root.path() / "a.d88").string(),
                         EncodeFile({StandardImage(0, scenario, 2), StandardImage(1, data, 2)})));
  ASSERT_TRUE(WriteBytes((root.path() / "b.d88").string(), EncodeImage(StandardImage(2, "C", 2))));
  ASSERT_TRUE(WriteBytes((root.path() / "c.d88").string(), EncodeImage(StandardImage(3, "D", 2))));
  const std::string names = "\"\xE3\x82\xB7\xE3\x83\x8A\xE3\x83\xAA\xE3\x82\xAA\"";  // "シナリオ"
  const std::string second = "\"\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF\"";             // "データ"
  struct Language {
    const char* lang;
    std::string line;
  };
  const Language languages[] = {
      {"C.UTF-8", "joined 3 files, in this order: ../a.d88 (images 0 " + names + " and 1 " +
                      second + "), ../b.d88 (image 2 \"C\"), ../c.d88 (image 3 \"D\")\n"},
      // 「3 個のファイルをこの順に繋ぎました: ../a.d88 (イメージ 0 "シナリオ" と 1 "データ"), ...」
      {"ja_JP.UTF-8",
       "3 \xE5\x80\x8B\xE3\x81\xAE\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x82"
       "\x92\xE3\x81\x93\xE3\x81\xAE\xE9\xA0\x86\xE3\x81\xAB\xE7\xB9\x8B\xE3\x81\x8E\xE3\x81"
       "\xBE\xE3\x81\x97\xE3\x81\x9F: ../a.d88 (\xE3\x82\xA4\xE3\x83\xA1\xE3\x83\xBC\xE3\x82"
       "\xB8 0 " +
           names + " \xE3\x81\xA8 1 " + second +
           ")\xE3\x80\x81../b.d88 (\xE3\x82\xA4\xE3\x83\xA1\xE3\x83\xBC\xE3\x82\xB8 2 "
           "\"C\")\xE3\x80\x81../c.d88 "
           "(\xE3\x82\xA4\xE3\x83\xA1\xE3\x83\xBC\xE3\x82\xB8 3 \"D\")\n"},
  };
  for (const Language& c : languages) {
    const RunResult got =
        RunProgram(test::ProgramPath("orvencut"), {"../a.d88", "../b.d88", "../c.d88"},
                   root.path() / "out", {.environment = {"LANG=" + std::string(c.lang)}});
    EXPECT_EQ(got.out.substr(0, got.out.find('\n') + 1), c.line) << c.lang;
  }
}

TEST(EndToEndTrackOrder, TracksStoredInReverseCutAlike) {
  test::TempDir root;
  const Bytes disk = EncodeFile(TelpcutSampleImages());
  D88Header header;
  std::copy_n(disk.begin(), D88Header::kSize, header.bytes);
  Bytes reversed(disk.begin(), disk.begin() + D88Header::kSize);
  for (int32_t t = D88Header::kTrackCount - 1; t >= 0; --t) {
    const uint32_t entry = header.TrackOffset(t);
    if (entry == 0) continue;
    uint32_t end = header.DiskSize();  // the next track's start, in the table's order
    for (int32_t next = t + 1; next < D88Header::kTrackCount; ++next) {
      if (header.TrackOffset(next) != 0) {
        end = header.TrackOffset(next);
        break;
      }
    }
    test::Put32(reversed, D88Header::kTrackTableOffset + 4 * static_cast<size_t>(t),
                static_cast<uint32_t>(reversed.size()));
    reversed.insert(reversed.end(), disk.begin() + entry, disk.begin() + end);
  }
  ASSERT_EQ(reversed.size(), disk.size());
  ASSERT_NE(reversed, disk);
  fs::create_directories(root.path() / "in");
  ASSERT_TRUE(WriteBytes((root.path() / "in" / "disk.d88").string(), disk));
  ASSERT_TRUE(WriteBytes((root.path() / "in" / "reversed.d88").string(), reversed));
  for (const char* folder : {"disk", "reversed"}) fs::create_directories(root.path() / folder);
  const RunResult plain =
      RunProgram(test::ProgramPath("telpcut"), {"../in/disk.d88"}, root.path() / "disk");
  const RunResult got =
      RunProgram(test::ProgramPath("telpcut"), {"../in/reversed.d88"}, root.path() / "reversed");
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.status, plain.status);
  EXPECT_EQ(got.out, plain.out);
  EXPECT_EQ(got.err, plain.err);
  EXPECT_FALSE(RegularFiles(root.path() / "reversed").empty());
  EXPECT_TRUE(RegularFiles(root.path() / "reversed") == RegularFiles(root.path() / "disk"));
}

}  // namespace
}  // namespace d88
