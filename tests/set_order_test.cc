// A set's order against the numbers its names carry, run by run: files
// typed in an order, or given as folders (whose files come in the order of
// their names), their disks and files numbered in the ways these sets are
// named. Each row either cuts the files of the set in its disks' order, or
// is refused for its reason with nothing written; none cuts a wrong disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "extract/front_end.h"
#include "extract/programs.h"
#include "extract/words.h"
#include "sampledisk/sample_disks.h"
#include "tests/test_support.h"

namespace extract {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Why = Refusal::Why;
namespace test = d88::test;

// One disk file of a row: where it lies and its name, the disk it holds
// (that of the sample set, counted from 0), and that disk's own name.
struct DiskFile {
  std::string folder;  // "": given itself; else the folder is given for it
  std::string name;
  int disk;
  std::string diskName;
};

struct OrderCase {
  const char* what;
  std::vector<DiskFile> files;  // in the order given (a folder where its first file is)
  Why why;                      // kNone: cut, the disks read in the set's order
  std::vector<std::string> options = {};
  std::vector<int> readAs = {0, 1, 2, 3};  // kNone: the disks, in the order read
};

// ディスク in file names (UTF-8) and in disk names (Shift_JIS, as D88
// headers hold them), ﾃﾞｨｽｸ and kanji numerals in disk names.
const std::string kDisk = "\u30C7\u30A3\u30B9\u30AF";
const std::string kGame = "\u30B2\u30FC\u30E0 ";
const std::string kDiskSjis = "\x83\x66\x83\x42\x83\x58\x83\x4E";
const std::string kHalfDiskSjis = "\xC3\xDE\xA8\xBD\xB8";
const std::string kKanjiSjis[] = {"\x88\xEA", "\x93\xF1", "\x8E\x4F", "\x8E\x6C"};

std::vector<DiskFile> Typed(const std::vector<std::pair<std::string, int>>& files,
                            const std::vector<std::string>& diskNames = {}) {
  std::vector<DiskFile> out;
  for (size_t i = 0; i < files.size(); ++i) {
    out.push_back({"", files[i].first, files[i].second, i < diskNames.size() ? diskNames[i] : ""});
  }
  return out;
}

std::vector<DiskFile> InFolder(const std::string& folder, std::vector<DiskFile> files) {
  for (DiskFile& file : files) file.folder = folder;
  return files;
}

const OrderCase kCases[] = {
    // Typed, one by one.
    {"typed in the order of the files' numbers",
     Typed({{"disk1.d88", 0}, {"disk2.d88", 1}, {"disk3.d88", 2}, {"disk4.d88", 3}}), Why::kNone},
    {"typed against the files' numbers",
     Typed({{"disk2.d88", 1}, {"disk1.d88", 0}, {"disk3.d88", 2}, {"disk4.d88", 3}}),
     Why::kOrderContradicts},
    {"typed against them, with --keep-order",
     Typed({{"disk2.d88", 1}, {"disk1.d88", 0}, {"disk3.d88", 2}, {"disk4.d88", 3}}),
     Why::kNone,
     {"--keep-order"},
     {1, 0, 2, 3}},
    {"a shell's pattern: names in order, the disks' names against it",
     Typed({{"x1.d88", 1}, {"x2.d88", 0}, {"x3.d88", 2}, {"x4.d88", 3}},
           {"DISK 2", "DISK 1", "DISK 3", "DISK 4"}),
     Why::kOrderConflicting},
    {"half-width katakana disk names, one unnumbered, typed out of order",
     Typed({{"p.d88", 1}, {"system.d88", 0}, {"q.d88", 2}, {"r.d88", 3}},
           {kHalfDiskSjis + "2", kHalfDiskSjis + "1", "SYSTEM", kHalfDiskSjis + "4"}),
     Why::kOrderContradicts},
    {"kanji numerals, typed out of order",
     Typed({{"sys.d88", 1}, {"prog.d88", 0}, {"data.d88", 2}, {"user.d88", 3}},
           {kDiskSjis + kKanjiSjis[1], kDiskSjis + kKanjiSjis[0], kDiskSjis + kKanjiSjis[2],
            kDiskSjis + kKanjiSjis[3]}),
     Why::kOrderContradicts},
    {"letters, typed out of order",
     Typed({{"sys.d88", 1}, {"prog.d88", 0}, {"data.d88", 2}, {"user.d88", 3}},
           {"Disk B", "Disk A", "Disk C", "Disk D"}),
     Why::kOrderContradicts},
    {"an unnumbered disk typed in the one place left",
     Typed({{"sys.d88", 0}, {"prog.d88", 1}, {"data.d88", 2}, {"user.d88", 3}},
           {"DISK 1", "DISK 2", "USER", "DISK 4"}),
     Why::kNone},
    {"an unnumbered disk typed out of the place left",
     Typed({{"sys.d88", 1}, {"prog.d88", 2}, {"data.d88", 0}, {"user.d88", 3}},
           {"DISK 2", "USER", "DISK 1", "DISK 4"}),
     Why::kOrderContradicts},
    {"a system disk, then scenario disks numbered from 1: no doubt to refuse",
     Typed({{"sys.d88", 0}, {"s1.d88", 1}, {"s2.d88", 2}, {"s3.d88", 3}},
           {"SYSTEM", "SCENARIO 1", "SCENARIO 2", "SCENARIO 3"}),
     Why::kNone},
    // Folders: their files come in the order of their names, and the
    // numbers decide.
    {"a folder, widths mixed in the names",
     InFolder("disks", {{"", kDisk + "\uFF11.d88", 0, ""},
                        {"", kDisk + "2.d88", 1, ""},
                        {"", kDisk + "\uFF13.d88", 2, ""},
                        {"", kDisk + "4.d88", 3, ""}}),
     Why::kNone},
    {"a folder of letters, widths mixed",
     InFolder("disks", {{"", kGame + kDisk + "\uFF21.d88", 0, ""},
                        {"", kGame + kDisk + "B.d88", 1, ""},
                        {"", kGame + kDisk + "\uFF23.d88", 2, ""},
                        {"", kGame + kDisk + "D.d88", 3, ""}}),
     Why::kNone},
    {"a folder whose disks' names number them against their files' names",
     InFolder("disks", {{"", "DATA.d88", 3, "DISK 4"},
                        {"", "DRIVER.d88", 1, "DISK 2"},
                        {"", "PROGRAM.d88", 2, "DISK 3"},
                        {"", "SYSTEM.d88", 0, "DISK 1"}}),
     Why::kNone},
    {"a folder with one unnumbered disk, which goes into the place left",
     InFolder("disks", {{"", "first.d88", 1, "DISK 2"},
                        {"", "last.d88", 3, "DISK 4"},
                        {"", "other.d88", 0, "DISK 1"},
                        {"", "user.d88", 2, "USER"}}),
     Why::kNone},
    {"a folder whose two numberings contradict one another",
     InFolder("disks", {{"", "a.d88", 1, "DISK 2"},
                        {"", "b.d88", 0, "DISK 1"},
                        {"", "c.d88", 2, "DISK 3"},
                        {"", "d.d88", 3, "DISK 4"}}),
     Why::kOrderConflicting},
    {"two folders typed in the wrong order",
     {{"sb", "disk3.d88", 2, ""},
      {"sb", "disk4.d88", 3, ""},
      {"sa", "disk1.d88", 0, ""},
      {"sa", "disk2.d88", 1, ""}},
     Why::kNone},
};

// Runs orvencut in-process in `folder` with `args`; its status.
int RunIn(const fs::path& folder, std::vector<std::string> args, RunReport& report) {
  const fs::path earlier = fs::current_path();
  fs::current_path(folder);
  args.insert(args.begin(), "orvencut");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int status =
      RunProgram(Orvencut(), static_cast<int>(args.size()), argv.data(), {.report = &report});
  fs::current_path(earlier);
  return status;
}

std::map<std::string, Bytes> FilesIn(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = test::ReadAll(entry);
  }
  return files;
}

class SetOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SetOrderTest, CutsTheDisksInTheirOrderOrRefuses) {
  const OrderCase& c = GetParam();
  const std::vector<d88::DiskImage> sample = d88::OrvencutSampleImages();
  test::TempDir root;
  const fs::path out = root.path() / "out";
  fs::create_directories(out);
  std::vector<std::string> args = c.options;
  for (const DiskFile& file : c.files) {
    d88::DiskImage disk = sample[static_cast<size_t>(file.disk)];
    if (!file.diskName.empty()) disk.name = file.diskName;
    const fs::path folder = root.path() / file.folder;
    fs::create_directories(folder);
    ASSERT_TRUE(d88::WriteBytes((folder / fs::u8path(file.name)).string(), d88::EncodeImage(disk)));
    const std::string arg = "../" + (file.folder.empty() ? file.name : file.folder);
    if (std::find(args.begin(), args.end(), arg) == args.end()) args.push_back(arg);
  }
  // What the disks read as `readAs` give, joined in one file.
  std::vector<d88::DiskImage> joined;
  for (const int disk : c.readAs) joined.push_back(sample[static_cast<size_t>(disk)]);
  const fs::path expected = root.path() / "expected";
  fs::create_directories(expected);
  ASSERT_TRUE(d88::WriteBytes((root.path() / "joined.d88").string(), d88::EncodeFile(joined)));
  RunReport unused;
  ASSERT_EQ(RunIn(expected, {"../joined.d88"}, unused), 0);

  RunReport report;
  const int status = RunIn(out, args, report);
  EXPECT_EQ(report.refusal.why, c.why) << RefusalWords(Orvencut(), report);
  if (c.why == Why::kNone) {
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(FilesIn(out) == FilesIn(expected)) << "the files differ from the disks' order";
  } else {
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(FilesIn(out).empty()) << "a refused run writes nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, SetOrderTest, ::testing::ValuesIn(kCases), test::NameFromWhat());

}  // namespace
}  // namespace extract
