// d88info as a real process, with its exact output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "diskimage/identify.h"
#include "messages/numbers.h"
#include "sampledisk/sample_disks.h"
#include "tests/dump_flag_cases.h"
#include "tests/process.h"
#include "tests/test_support.h"

namespace d88 {
namespace {

using Bytes = std::vector<uint8_t>;
using test::MatchesWithReasons;
using test::WithLineEnds;

using test::PrintTo;

// Builds one sector whose payload length follows from its size code: 128 << n gives 128 bytes for
// N0, 256 for N1 and 1,024 for N3. The four ints are narrowed to bytes, so callers must stay
// within 0 to 255. Status, deleted mark and density keep SectorRecord's defaults until a caller
// changes them, as Mixed() does with its odd record.
SectorRecord Record(int c, int h, int r, int n) {
  const SectorId id{static_cast<uint8_t>(c), static_cast<uint8_t>(h), static_cast<uint8_t>(r),
                    static_cast<uint8_t>(n)};
  return {id, SectorText(0, id, 128 << n)};
}

// Two images: the first with track 2 missing and track 1 interleaved; the
// second with a full 16-byte name, an unknown media type, and tracks whose IDs
// are mixed, duplicated, or too many for one line.
Bytes Mixed() {
  // Every number here is pinned by kMixedHead, kMixedFirst and kMixedSecond below. Changing a
  // track, an ID or a data length means recomputing those texts, the disk sizes included.
  DiskImage first = StandardImage(0, "FIRST", 2);
  // Erasing by key leaves a gap in the numbering instead of moving track 3 down, so the listing
  // goes from track 1 to track 3 and counts 3 tracks present, not 4.
  first.tracks.erase(2);
  auto& interleaved = first.tracks[1];
  // The braced list copies the five records before the assignment replaces the vector's contents,
  // so reading from the track while rebuilding it is sound. The order becomes R1 R3 R5 R2 R4,
  // which the listing has to show as it lies on the track instead of as the range R1-5.
  interleaved = {interleaved[0], interleaved[2], interleaved[4], interleaved[1], interleaved[3]};

  DiskImage second{"ABCDEFGHIJKLMNOP", 0xFF, {}};
  SectorRecord odd = Record(5, 1, 2, 1);  // flagged every way: the marks wrap
  odd.status = 0x55;
  odd.deletedMark = 0x01;
  odd.density = 0x22;
  // Only the data shrinks; the ID still says N1, which means 256 bytes. That mismatch is what the
  // listing reports as "data size 100, not 256".
  odd.data.resize(100);
  second.tracks[0] = {Record(0, 0, 1, 3), odd};
  // The last two records share C1 H1 R2 N3. The second of them gets the duplicate mark, pointing
  // back to record 2, the first with that ID.
  second.tracks[3] = {Record(1, 1, 1, 3), Record(1, 1, 2, 3), Record(1, 1, 2, 3)};
  // Thirty records in falling order cannot be folded into a range such as R1-30, so each number is
  // printed and the line has to wrap. The first push_back also creates track 5, while tracks 1, 2
  // and 4 stay absent.
  for (int r = 30; r >= 1; --r) second.tracks[5].push_back(Record(2, 1, r, 0));
  return EncodeFile({first, second});
}

// Six cylinders, track 0 written in FM (single density on every sector),
// and one sector of the last track with the ID of cylinder 99.
Bytes FmAndStray() {
  // Six cylinders of two heads give tracks 0 to 11, so index 11 below is the last one. The size
  // stays that of a plain image, 688 + 12 * 5 * 1,040 = 63,088 bytes, because neither change
  // touches a length.
  DiskImage image = StandardImage(0, "ODD", 6);
  for (SectorRecord& record : image.tracks[0]) record.density = kDensitySingle;
  // Index 2 is the record with R3. With one cylinder number out of step the track has no common C
  // and H, so the listing drops the "(C5 H1)" heading for track 11 and spells out all five IDs.
  image.tracks[11][2].id.c = 99;
  return EncodeFile({image});
}

// The format line of StandardImage's layout, without its indent: "×" is
// U+00D7, in UTF-8.
const std::string kSampleFormat =
    "80 cylinders \xC3\x97 2 heads, 5 \xC3\x97 1,024-byte sectors a track, MFM";

// What d88info prints for one image of the sample disks; `marks` are the
// lines under each track, by track.
std::string SampleImage(int index, const std::string& name, size_t diskSize = 832688,
                        const std::string& protect = "not write-protected",
                        const std::map<int, std::string>& marks = {},
                        const std::string& formatTail = "") {
  // The default size is 688 header bytes plus 160 tracks of 5 records of 1,040 bytes (a 16-byte
  // record header and 1,024 of data): 688 + 832,000 = 832,688. The text starts with an empty line
  // because the listing sets one before each image shown in full.
  std::string text = "\nimage " + std::to_string(index) + ": \"" + name +
                     "\"\n  media 0x10 (2DD), 160 of 164 tracks present\n  " + kSampleFormat +
                     formatTail + "\n  disk size " +
                     messages::Thousands(static_cast<int64_t>(diskSize)) + " bytes, " + protect +
                     "\n";
  // Track t lies on cylinder t / 2 and head t % 2, so track 35 prints as "C17 H1". The longest
  // line, for track 159, takes 30 characters and the closing NUL, well within the buffer.
  for (int t = 0; t < 160; ++t) {
    char line[64];
    std::snprintf(line, sizeof line, "  track %3d (C%d H%d): R1-5 N3\n", t, t / 2, t % 2);
    text += line;
    // A mark is pasted in unchanged after its track, so the caller supplies its indent and its
    // line end, as FlagTest does.
    if (auto it = marks.find(t); it != marks.end()) text += it->second;
  }
  return text;
}

// The lines d88info begins with for the sample disks: the file, then a
// line for each image listed.
std::string SampleHead(const std::string& path, int images) {
  // One image reads "1 disk image, whole" and more read "all whole", so this suits only files in
  // which no image is damaged. The count is that of the file, even when a single image is listed
  // after it.
  return path + ": D88 file, " + std::to_string(images) +
         (images == 1 ? " disk image, whole\n" : " disk images, all whole\n");
}
// The geometry is fixed text, so this fits only images of the sample layout. Two spaces of indent
// set this line apart from the unindented "image N:" line that opens the full listing.
std::string SampleSummary(int index, const std::string& name) {
  return "  image " + std::to_string(index) + " \"" + name +
         "\": 2DD, 80 \xC3\x97 2 \xC3\x97 5 \xC3\x97 1,024 MFM, whole\n";
}

// The path is part of the text because the tests run d88info from the "out" folder and name the
// file through "../in/". EndToEndStandardInput swaps just that leading path for "-".
const std::string kMixedHead =
    "../in/disk.d88: D88 file, 2 disk images, all whole\n"
    "  image 0 \"FIRST\": 2DD, 2 \xC3\x97 2 \xC3\x97 5 \xC3\x97 1,024 MFM, whole\n";
// A media byte without a known name shows as its raw value. The line breaks where it would pass 80
// columns, and the continuation is indented by four spaces.
const std::string kMixedSecondSummary =
    "  image 1 \"ABCDEFGHIJKLMNOP\": media 0xFF, 4 \xC3\x97 2 \xC3\x97 2 sectors of mixed sizes,\n"
    "    MFM, whole\n";

// The disk size follows from Mixed(): three tracks of 5 * 1,040 bytes and the header, 15,600 + 688
// = 16,288.
const std::string kMixedFirst =
    "\n"
    "image 0: \"FIRST\"\n"
    "  media 0x10 (2DD), 3 of 164 tracks present\n"
    "  2 cylinders \xC3\x97 2 heads, 5 \xC3\x97 1,024-byte sectors a track, MFM\n"
    "  disk size 16,288 bytes, not write-protected\n"
    "  track   0 (C0 H0): R1-5 N3\n"
    "  track   1 (C0 H1): R1 R3 R5 R2 R4 N3\n"
    "  track   3 (C1 H1): R1-5 N3\n";
// The 9,284 bytes are the 688-byte header, track 0 with 1,040 + 116 (the odd record holds 16 +
// 100), track 3 with 3 * 1,040 and track 5 with 30 * 144. The first line of track 5 is exactly 80
// columns wide after R16, so R15 begins the next one.
const std::string kMixedSecond =
    "\n"
    "image 1: \"ABCDEFGHIJKLMNOP\"\n"
    "  media 0xFF (unknown), 3 of 164 tracks present\n"
    "  4 cylinders \xC3\x97 2 heads, 2 sectors of mixed sizes a track, MFM; 2 tracks differ\n"
    "  disk size 9,284 bytes, not write-protected\n"
    "  track   0: C0 H0 R1 N3, C5 H1 R2 N1\n"
    "      C5 H1 R2 N1: unknown status 0x55, deleted mark 0x01, density 0x22,\n"
    "        data size 100, not 256\n"
    "  track   3 (C1 H1): R1 R2 R2 N3\n"
    "      C1 H1 R2 N3: duplicate of record 2 (a read by ID gets record 2)\n"
    "  track   5 (C2 H1): R30 R29 R28 R27 R26 R25 R24 R23 R22 R21 R20 R19 R18 R17 R16\n"
    "      R15 R14 R13 R12 R11 R10 R9 R8 R7 R6 R5 R4 R3 R2 R1 N0\n";

// One run of d88info and all that it may print. The disk is held as a function, so an image is
// built when its test runs and not while the table is set up. The defaults at the end let most
// rows leave out the file name and the language.
struct InfoCase {
  const char* what;
  std::function<Bytes()> disk;
  std::vector<std::string> args;  // "../in/" + input holds the disk
  // The exit status expected: 0 where all that was asked for is listed and whole, 1 for a refusal,
  // a wrong command line or a damaged image.
  int status;
  std::string out;
  std::string err;  // "{reason}" stands for the system's text
  // The file name under "in". It has to agree with the path in `args`, unless the case is about a
  // path that leads elsewhere.
  std::string input = "disk.d88";
  // Passed to the program as LANG. In the Japanese rows a katakana or kanji character fills two
  // columns, so lines break sooner: "トラック" takes 8 columns where "track" takes 5, and the line of
  // track 5 ends after R17 instead of R16.
  std::string lang = "C.UTF-8";
};

// The same text has three uses: alone on standard error when no argument is given, after the
// message about an unknown option, and on standard output ahead of kHelpText for --help and -h.
const std::string kUsage =
    "usage: d88info [--json] [--force] [-s] [--image N] [--layout CxHxSxBYTES] FILE...\n"
    "       d88info [--json] [--force] FILE IMAGE\n"
    "       d88info --compare [--json] DUMP DUMP...\n";
// This must match the program's help to the byte, so a change to an option or to its wording there
// has to be repeated here.
const std::string kHelpText =
    "Shows what the D88 disk-image file FILE holds: a line for the file and a\n"
    "line for each disk image (its name, media type, what its tracks hold,\n"
    "and whether it is whole or where the file cuts it short), then each\n"
    "image or only image N (counted from 0) in full: its disk size and\n"
    "write-protect flag, and the sector IDs of every track. A sector whose\n"
    "record is not plain (an error status from the dump, a deleted mark,\n"
    "single density, a data size other than its size code's, an ID that\n"
    "repeats) gets a line of its own; so do tracks never formatted, a media\n"
    "byte that the tracks contradict, what runs past the end of the file and\n"
    "bytes after the last image. A file that does not look like a D88 file is\n"
    "refused, with what it looks like. FILE - reads standard input. Several\n"
    "files are listed one after another; a folder stands for the disk images in\n"
    "it, whatever their names, in the order of the names. d88info ends with 0\n"
    "where every file was listed and each image listed is whole, and with 1\n"
    "where a file was not listed or an image listed is not whole.\n"
    "\nOptions:\n"
    "  --json        the same as one JSON document (an array of them for\n"
    "                several files), every number the raw value of its field\n"
    "  -s, --summary only the line for the file and the lines of its images\n"
    "  --image N     only image N in full\n"
    "  --force       list a file that does not look like a D88 file all the same\n"
    "  --compare     the files are dumps of one disk: the sectors in which they\n"
    "                differ, by status and by bytes, and what merging them with\n"
    "                tod88 would keep of each (status 0 where none differs)\n"
    "  --layout CxHxSxBYTES\n"
    "                read a raw sector image of that size with that layout\n"
    "                (cylinders, heads, sectors a track, bytes a sector)\n"
    "  -h, --help    this help (on Windows also /?)\n"
    "  --version     the version\n"
    "  --utf8        every stream in UTF-8 (on Windows, files and pipes too)\n"
    "  --            what follows are files, whatever their names\n";

// These rows call SampleHead() and SampleImage() and join the constants above while the program
// starts. Objects in one source file are initialized from top to bottom, so every string used
// here, kSampleFormat included, must stay defined above the table; moved below, it would be read
// before it is constructed. The 687 zero bytes of "no complete image" are one short of the
// 688-byte header, the smallest file that can hold an image.
const InfoCase kInfoCases[] = {
    {"the orvencut sample disk, image 1",
     [] { return EncodeFile(OrvencutSampleImages()); },
     {"../in/disk.d88", "1"},
     0,
     SampleHead("../in/disk.d88", 4) + SampleSummary(1, "DRIVER") + SampleImage(1, "DRIVER"),
     ""},
    {"the telpcut sample disk",
     [] { return EncodeFile(TelpcutSampleImages()); },
     {"../in/disk.d88"},
     0,
     SampleHead("../in/disk.d88", 1) + SampleSummary(0, "SCENARIO") + SampleImage(0, "SCENARIO"),
     ""},
    {"missing, interleaved, mixed and duplicate tracks",
     Mixed,
     {"../in/disk.d88"},
     0,
     kMixedHead + kMixedSecondSummary + kMixedFirst + kMixedSecond,
     ""},
    {"one image of two",
     Mixed,
     {"../in/disk.d88", "1"},
     0,
     "../in/disk.d88: D88 file, 2 disk images, all whole\n" + kMixedSecondSummary + kMixedSecond,
     ""},
    {"no complete image",
     [] { return Bytes(687, 0); },
     {"../in/disk.d88"},
     1,
     "",
     "d88info: ../in/disk.d88 is not a D88 file: no complete disk image in it\n"},
    {"an image the file does not hold",
     Mixed,
     {"../in/disk.d88", "2"},
     1,
     "",
     "d88info: ../in/disk.d88 has 2 images, numbered from 0\n"},
    {"an image past the only one",
     [] { return EncodeFile({StandardImage(0, "ONE", 1)}); },
     {"../in/disk.d88", "1"},
     1,
     "",
     "d88info: ../in/disk.d88 has 1 image, numbered from 0\n"},
    {"an image and a track that the file cuts short",
     [] {
       Bytes file = EncodeFile({StandardImage(0, "SHORT", 2)});
       // The full image has 688 + 4 * 5,200 = 21,488 bytes. Taking off two records removes R4 and
       // R5 of track 3, taking off 1,024 more leaves R3's header alone, and 940 puts back part of
       // its data. The file ends at 19,324 bytes, the number in the expected text, and R3 still
       // counts among the records listed.
       file.resize(file.size() - 2 * 1040 - 1024 + 940);  // into R3 of track 3
       return file;
     },
     {"../in/disk.d88"},
     1,
     "../in/disk.d88: D88 file, 1 disk image, cut short in track 3\n"
     "  image 0 \"SHORT\": 2DD, 2 \xC3\x97 2 \xC3\x97 5 \xC3\x97 1,024 MFM, cut short in track 3\n"
     "\n"
     "image 0: \"SHORT\"\n"
     "  media 0x10 (2DD), 4 of 164 tracks present\n"
     "  2 cylinders \xC3\x97 2 heads, 5 \xC3\x97 1,024-byte sectors a track, MFM\n"
     "  disk size 21,488 bytes, past the end of the file at 19,324 bytes,\n"
     "    not write-protected\n"
     "  track   0 (C0 H0): R1-5 N3\n"
     "  track   1 (C0 H1): R1-5 N3\n"
     "  track   2 (C1 H0): R1-5 N3\n"
     "  track   3 (C1 H1): R1-3 N3\n"
     "      cut short: the file ends inside record 3 of 5\n",
     ""},
    {"in Japanese, an image and a track that the file cuts short",
     [] {
       Bytes file = EncodeFile({StandardImage(0, "SHORT", 2)});
       // The same cut as in the English row, so both listings carry the same 21,488 and 19,324 and
       // differ in wording and line breaks alone.
       file.resize(file.size() - 2 * 1040 - 1024 + 940);
       return file;
     },
     {"../in/disk.d88"},
     1,
     "../in/disk.d88: D88 ファイル、ディスクイメージ 1 枚、トラック 3 で途切れている\n"
     "  イメージ 0 \"SHORT\": 2DD、2 × 2 × 5 × 1,024 MFM、トラック 3 で途切れている\n"
     "\n"
     "イメージ 0: \"SHORT\"\n"
     "  メディア 0x10 (2DD)、164 トラック中 4 トラックあり\n"
     "  2 シリンダ × 2 ヘッド、1 トラック 5 × 1,024 バイトのセクタ、MFM\n"
     "  ディスクサイズ 21,488 バイト、19,324 バイトのファイルの終わりを越える、\n"
     "    ライトプロテクトなし\n"
     "  トラック   0 (C0 H0): R1-5 N3\n"
     "  トラック   1 (C0 H1): R1-5 N3\n"
     "  トラック   2 (C1 H0): R1-5 N3\n"
     "  トラック   3 (C1 H1): R1-3 N3\n"
     "      途切れている: ファイルが 5 個中レコード 3 の途中で終わる\n",
     "",
     "disk.d88",
     "ja_JP.UTF-8"},
    {"in Japanese, every kind of mark",
     Mixed,
     {"--image", "1", "../in/disk.d88"},
     0,
     "../in/disk.d88: D88 ファイル、ディスクイメージ 2 枚、すべて欠けなし\n"
     "  イメージ 1 \"ABCDEFGHIJKLMNOP\": メディア 0xFF、4 × 2 × 2 サイズ混在のセクタ、\n"
     "    MFM、欠けなし\n"
     "\n"
     "イメージ 1: \"ABCDEFGHIJKLMNOP\"\n"
     "  メディア 0xFF (不明)、164 トラック中 3 トラックあり\n"
     "  4 シリンダ × 2 ヘッド、1 トラック 2 セクタ (サイズ混在)、MFM。2 トラックは\n"
     "    形式が違う\n"
     "  ディスクサイズ 9,284 バイト、ライトプロテクトなし\n"
     "  トラック   0: C0 H0 R1 N3, C5 H1 R2 N1\n"
     "      C5 H1 R2 N1: 不明なステータス 0x55、削除マーク 0x01、密度 0x22、\n"
     "        データサイズ 100 (256 ではない)\n"
     "  トラック   3 (C1 H1): R1 R2 R2 N3\n"
     "      C1 H1 R2 N3: レコード 2 と重複 (ID で読むとレコード 2 が読まれる)\n"
     "  トラック   5 (C2 H1): R30 R29 R28 R27 R26 R25 R24 R23 R22 R21 R20 R19 R18 R17\n"
     "      R16 R15 R14 R13 R12 R11 R10 R9 R8 R7 R6 R5 R4 R3 R2 R1 N0\n",
     "",
     "disk.d88",
     "ja_JP.UTF-8"},
    {"a path that does not exist",
     Mixed,
     {"../in/missing.d88"},
     1,
     "",
     "d88info: cannot open ../in/missing.d88: {reason}\n"},
    {"a folder stands for its disk files",
     Mixed,
     {"-s", "../in"},
     0,
     kMixedHead + kMixedSecondSummary,
     ""},
    {"a folder with no disk file",
     Mixed,
     {"../out"},
     1,
     "",
     "d88info: ../out is a folder with no disk image in it\n"},
    {"a D88 file named in Japanese",
     [] { return EncodeFile(TelpcutSampleImages()); },
     {"../in/" + std::string(test::kJapaneseName)},
     0,
     // UTF-8 on every system, Windows' files and pipes included.
     SampleHead("../in/" + std::string(test::kJapaneseName), 1) + SampleSummary(0, "SCENARIO") +
         SampleImage(0, "SCENARIO"),
     "",
     test::kJapaneseName},
    {"help", Mixed, {"--help"}, 0, kUsage + kHelpText, ""},
    {"an FM track and a stray cylinder ID",
     FmAndStray,
     {"../in/disk.d88"},
     0,
     "../in/disk.d88: D88 file, 1 disk image, whole\n"
     "  image 0 \"ODD\": 2DD, 6 \xC3\x97 2 \xC3\x97 5 \xC3\x97 1,024 MFM, whole\n"
     "\n"
     "image 0: \"ODD\"\n"
     "  media 0x10 (2DD), 12 of 164 tracks present\n"
     "  6 cylinders \xC3\x97 2 heads, 5 \xC3\x97 1,024-byte sectors a track, MFM; 1 track "
     "differs;\n"
     "    1 track names cylinder 99\n"
     "  disk size 63,088 bytes, not write-protected\n"
     "  track   0 (C0 H0): R1-5 N3\n"
     "      all 5 sectors single density (FM)\n"
     "  track   1 (C0 H1): R1-5 N3\n"
     "  track   2 (C1 H0): R1-5 N3\n"
     "  track   3 (C1 H1): R1-5 N3\n"
     "  track   4 (C2 H0): R1-5 N3\n"
     "  track   5 (C2 H1): R1-5 N3\n"
     "  track   6 (C3 H0): R1-5 N3\n"
     "  track   7 (C3 H1): R1-5 N3\n"
     "  track   8 (C4 H0): R1-5 N3\n"
     "  track   9 (C4 H1): R1-5 N3\n"
     "  track  10 (C5 H0): R1-5 N3\n"
     "  track  11: C5 H1 R1 N3, C5 H1 R2 N3, C99 H1 R3 N3, C5 H1 R4 N3, C5 H1 R5 N3\n",
     ""},
    {"help, short", Mixed, {"-h"}, 0, kUsage + kHelpText, ""},
    {"version",
     Mixed,
     {"--version"},
     0,
     "d88info " D88CUT_VERSION "\nLicense: MIT (the LICENSE file holds it in full)\n",
     ""},
    {"no argument", Mixed, {}, 1, "", kUsage},
    {"one image by --image",
     Mixed,
     {"--image", "1", "../in/disk.d88"},
     0,
     "../in/disk.d88: D88 file, 2 disk images, all whole\n" + kMixedSecondSummary + kMixedSecond,
     ""},
    {"the summary alone", Mixed, {"-s", "../in/disk.d88"}, 0, kMixedHead + kMixedSecondSummary, ""},
    {"two files in turn",
     Mixed,
     {"-s", "../in/disk.d88", "--", "../in/disk.d88"},
     0,
     kMixedHead + kMixedSecondSummary + "\n" + kMixedHead + kMixedSecondSummary,
     ""},
    {"several files, one missing",
     Mixed,
     {"--summary", "../in/disk.d88", "../in/missing.d88"},
     1,
     kMixedHead + kMixedSecondSummary,
     "d88info: cannot open ../in/missing.d88: {reason}\n"},
    {"a number that names no file after two files",
     Mixed,
     {"../in/disk.d88", "../in/disk.d88", "1"},
     1,
     kMixedHead + kMixedSecondSummary + kMixedFirst + kMixedSecond + "\n" + kMixedHead +
         kMixedSecondSummary + kMixedFirst + kMixedSecond,
     "d88info: cannot open 1: {reason}\n"},
    {"an unknown option",
     Mixed,
     {"--sumary", "../in/disk.d88"},
     1,
     "",
     "d88info: unknown option --sumary\n" + kUsage},
};

// googletest builds a new fixture for each row, so each run gets a temporary folder of its own and
// no row sees another's files.
class InfoTest : public ::testing::TestWithParam<InfoCase> {
 protected:
  test::TempDir root;
};

// The disk goes into "in" and the program runs in "out" beside it, which is why every path in the
// table starts with "../". Output is compared whole, byte for byte; error text is matched more
// loosely, since the system words part of it.
TEST_P(InfoTest, PrintsExactly) {
  const InfoCase& c = GetParam();
  // Under the runner LANG does not choose the language, so a Japanese row would be compared with
  // text in whatever language the system has. Rows in the default language still run there.
  if (c.lang != "C.UTF-8" && test::UnderRunner()) {
    GTEST_SKIP() << "Windows takes its language from the system: tests/wine_console.sh";
  }
  // Both folders must exist before the run: "out" is the working folder, and one row names it as a
  // folder that holds no disk image.
  std::filesystem::create_directories(root.path() / "in");
  std::filesystem::create_directories(root.path() / "out");
  // An ASSERT, because without the input every later check would fail for a reason that has
  // nothing to do with d88info.
  ASSERT_TRUE(WriteBytes((root.path() / "in" / c.input).string(), c.disk()));
  const test::RunResult got =
      test::RunProgram(test::ProgramPath("d88info"), c.args, root.path() / "out",
                       {.environment = {"LANG=" + c.lang}});
  EXPECT_EQ(got.status, c.status);
  // The tables are written with plain "\n"; WithLineEnds turns them into the line ends the tested
  // program writes on its platform.
  EXPECT_EQ(got.out, WithLineEnds(c.out));
  EXPECT_TRUE(MatchesWithReasons(got.err, WithLineEnds(c.err))) << got.err;
  // d88info only reads, so its working folder has to be as empty after the run as before. This
  // works because RunProgram puts the captured output beside that folder and not in it.
  EXPECT_TRUE(std::filesystem::is_empty(root.path() / "out"));
}

// The name of each test is drawn from the row's `what`. googletest insists on distinct names
// within a suite, so two rows of one table must not share a description.
INSTANTIATE_TEST_SUITE_P(EndToEnd, InfoTest, ::testing::ValuesIn(kInfoCases), test::NameFromWhat());

// "-" reads standard input whole, as from `unzip -p`: a pipe lists as the
// file would.
TEST(EndToEndStandardInput, ListsWhatAPipeHolds) {
  test::TempDir root;
  // A folder of its own: RunProgram keeps what the program says beside it.
  const std::filesystem::path work = root.path() / "work";
  std::filesystem::create_directories(work);
  const Bytes disk = Mixed();
  test::How how;
  // The bytes are handed over by pointer, so `disk` has to outlive the RunProgram call.
  how.input = &disk;
  const test::RunResult got = test::RunProgram(test::ProgramPath("d88info"), {"-"}, work, how);
  EXPECT_EQ(got.status, 0);
  std::string want = kMixedHead + kMixedSecondSummary + kMixedFirst + kMixedSecond;
  // Only the path at the very start is replaced; the image lines do not repeat it. What remains is
  // exactly the listing of the same bytes read from a file, which is the point of the test.
  want.replace(0, std::string("../in/disk.d88").size(), "-");
  EXPECT_EQ(got.out, WithLineEnds(want));
  EXPECT_EQ(got.err, "");
}

// D88 files made by other people's tools: each lists, within 80 columns,
// and shows what it holds where one shows a case.
struct RealDiskCase {
  // A row checks three parts of a listing: how it starts, some lines anywhere in it and how it
  // ends. Full listings of real disks would be long, so a row spells out only what makes its file
  // special; `holds` and `tail` may be left out, and then check nothing.
  const char* what;
  const char* file;                     // in the folder of real D88 files
  // Holds every line before the full listing, each with its line end. The test adds one more line
  // end, so an extra line in the program's output, such as a note on trailing bytes, makes the
  // comparison fail.
  std::string head;                     // the first lines, after "../in/FILE: ", " x " for " × "
  std::vector<std::string> holds = {};  // whole lines of the listing
  std::string tail = "";                // how the listing ends
};

// Four bytes long, as the sign takes two in UTF-8. Only `head` goes through Times(); `holds` and
// `tail` are compared as written, so rows that need the sign there join this constant in.
const std::string kTimes = " \xC3\x97 ";  // " × "

// `text` with each " x " as " × ".
std::string Times(std::string text) {
  // The search resumes behind each replacement and ends when find() returns npos. An "x" without a
  // space on both sides stays, so names such as "x1balls" come through unchanged.
  for (size_t at = 0; (at = text.find(" x ", at)) != std::string::npos;) {
    text.replace(at, 3, kTimes);
    at += kTimes.size();
  }
  return text;
}

// Sizes in the texts can be checked by hand: the write-protected 2HD disk has 688 + 77 * 2 * 8 *
// 1,040 = 1,281,968 bytes, and its tracks hold 8 * 1,024 = 8,192 bytes of data, the figure in the
// note about its media byte.
const RealDiskCase kRealDisks[] = {
    {"a file that ends inside a track",
     "legacy89_truncated_2d.d88",
     "D88 file, 1 disk image, cut short in track 79\n"
     "  image 0 \"TEST DISK\": 2D, 40 x 2 x 16 x 256 MFM, cut short in track 79\n",
     // The track cut short does not count as one that differs.
     {"  40 cylinders" + kTimes + "2 heads, 16" + kTimes + "256-byte sectors a track, MFM"},
     "  track  79 (C39 H1): R1 N1\n"
     "      cut short: the file ends after record 1 of 16\n"},
    {"tracks never formatted",
     "fm7_empty_84tracks.d77",
     "D88 file, 1 disk image, whole\n"
     "  image 0 \"Development\": 2D, 40 x 2 x 16 x 256 MFM, whole\n",
     {"  40 cylinders" + kTimes + "2 heads, 16" + kTimes +
      "256-byte sectors a track, MFM; 4 tracks"},
     "  track  79 (C39 H1): R1-16 N1\n"
     "  tracks 80-83: unformatted (no sector)\n"},
    {"a header without tracks",
     "unformatted_2hd.d88",
     "D88 file, 1 disk image, whole\n"
     "  image 0 \"Unformat\": 2HD, no sector, whole\n",
     {},
     "image 0: \"Unformat\"\n"
     "  media 0x20 (2HD), 0 of 164 tracks present\n"
     "  disk size 688 bytes, not write-protected\n"},
    {"a byte after the image",
     "mz2500_blank_2dd.d88",
     "D88 file, 1 disk image, whole\n"
     "  image 0 (no name): 2DD, 80 x 2 x 16 x 256 MFM, whole\n"
     "  1 byte of zeros after the last image\n",
     {"  80 cylinders" + kTimes + "2 heads, 16" + kTimes + "256-byte sectors a track, MFM"},
     "  track 159 (C79 H1): R1-16 N1\n"},
    {"2HD tracks under a 2D media byte",
     "towns_util_2hd_wp.d77",
     "D88 file, 1 disk image, whole\n"
     "  image 0 \"D77_DISK\": 2D, 77 x 2 x 8 x 1,024 MFM, whole\n",
     {"  77 cylinders" + kTimes + "2 heads, 8" + kTimes +
          "1,024-byte sectors a track, MFM; the media byte",
      "    says 2D, but tracks of 8,192 bytes need 2HD",
      "  disk size 1,281,968 bytes, write-protected"}},
    {"one side under a two-sided media byte",
     "pc6001_blank_1d.d88",
     "D88 file, 1 disk image, whole\n"
     "  image 0 (no name): 2D, 40 x 1 x 16 x 256 MFM, whole\n",
     {"  40 cylinders" + kTimes + "1 head, 16" + kTimes +
          "256-byte sectors a track, MFM; the media byte",
      "    says two-sided, but every sector is on head 0"}},
    {"an interleaved disk",
     "CPM_Format_2D_turboCPM_X1turbo.d88",
     "D88 file, 1 disk image, whole\n"
     "  image 0 (no name): 2D, 40 x 2 x 16 x 256 MFM, whole\n",
     {"  track   4 (C2 H0): R1 R14 R11 R8 R5 R2 R15 R12 R9 R6 R3 R16 R13 R10 R7 R4 N1"}},
    {"a name past 16 bytes",
     "HuBASIC_Format_2D.d88",
     "D88 file, 1 disk image, whole\n"
     "  image 0 \"by_github_ORYZAP\": 2D, 40 x 2 x 16 x 256 MFM, whole\n",
     {"image 0: \"by_github_ORYZAP\""}},
    {"a name of spaces",
     "pc88c_app_2d.d88",
     "D88 file, 1 disk image, whole\n"
     "  image 0 (no name): 2D, 40 x 2 x 16 x 256 MFM, whole\n",
     {"image 0: \"                \""}},
    {"one 2D track",
     "x1_crtcv_2d_1track.d88",
     "D88 file, 1 disk image, whole\n"
     "  image 0 \"x1t_crtcv_2d\": 2D, 1 x 1 x 16 x 256 MFM, whole\n",
     {"  1 cylinder" + kTimes + "1 head, 16" + kTimes + "256-byte sectors a track, MFM"}},
    {"one 2HD track",
     "x1turbo_crtcv_2hd_1track.d88",
     "D88 file, 1 disk image, whole\n"
     "  image 0 \"x1t_crtcv_2hd\": 2HD, 1 x 1 x 26 x 256 MFM, whole\n",
     {"  1 cylinder" + kTimes + "1 head, 26" + kTimes + "256-byte sectors a track, MFM"}},
    {"an X1 sample disk", "x1_ndp_sample_2d.d88",
     "D88 file, 1 disk image, whole\n"
     "  image 0 \"X1NDP_SAMPLE\": 2D, 40 x 2 x 16 x 256 MFM, whole\n"},
    {"an X1 demo disk", "x1_balls_2d.d88",
     "D88 file, 1 disk image, whole\n"
     "  image 0 \"x1balls\": 2D, 40 x 2 x 16 x 256 MFM, whole\n"},
    {"an FM-77AV demo disk", "fm77av_demo_2d.d77",
     "D88 file, 1 disk image, whole\n"
     "  image 0 \"FM7DISK\": 2D, 40 x 2 x 16 x 256 MFM, whole\n"},
    {"a TOWNS test disk", "towns_fputest_2hd.d77",
     "D88 file, 1 disk image, whole\n"
     "  image 0 \"D77_DISK\": 2D, 77 x 2 x 8 x 1,024 MFM, whole\n"},
    {"another TOWNS test disk", "towns_tgdrvtest_2hd.d77",
     "D88 file, 1 disk image, whole\n"
     "  image 0 \"D77_DISK\": 2D, 77 x 2 x 8 x 1,024 MFM, whole\n"},
    {"a blank 2D header", "unformatted_2d.d88",
     "D88 file, 1 disk image, whole\n"
     "  image 0 \"Unformat\": 2D, no sector, whole\n"},
    {"a blank 2DD header", "unformatted_2dd.d88",
     "D88 file, 1 disk image, whole\n"
     "  image 0 \"Unformat\": 2DD, no sector, whole\n"},
    {"a blank data disk", "xdisk3_blank_data_2d.d88",
     "D88 file, 1 disk image, whole\n"
     "  image 0 (no name): 2D, 40 x 2 x 16 x 256 MFM, whole\n"},
};

class RealDiskTest : public ::testing::TestWithParam<RealDiskCase> {
 protected:
  test::TempDir root;
};

// Only the facts named in the row are checked against the listing, along with one rule for all
// rows: no line may be longer than 80.
TEST_P(RealDiskTest, ListsWhatItHolds) {
  const RealDiskCase& c = GetParam();
  const std::filesystem::path real = std::filesystem::path(D88_REAL_DISKS) / c.file;
  // The folder comes from the build as a macro. A checkout without these disks skips the rows
  // instead of failing them; the check is made per file, so a partial collection runs what it has.
  if (!std::filesystem::exists(real)) GTEST_SKIP() << "no real D88 files at " << D88_REAL_DISKS;
  std::filesystem::create_directories(root.path() / "in");
  std::filesystem::create_directories(root.path() / "out");
  // Working on a copy keeps the collection out of the program's reach and gives the file the same
  // "../in/" path as in the other tests.
  std::filesystem::copy_file(real, root.path() / "in" / c.file);
  const test::RunResult got = test::RunProgram(
      test::ProgramPath("d88info"), {std::string("../in/") + c.file}, root.path() / "out");
  // A disk listed with damage ends d88info with 1, as it ends tod88.
  const std::string firstLine = std::string(c.head).substr(0, std::string(c.head).find('\n'));
  // The expected status is derived from the row's text: a first line ending in "whole" means 0,
  // and one such as "cut short in track 79" means 1. A row therefore needs no status field, but
  // its first line must end in that word when the disk is sound.
  EXPECT_EQ(got.status, firstLine.ends_with("whole") ? 0 : 1);
  EXPECT_EQ(got.err, "");
  const std::string head =
      WithLineEnds("../in/" + std::string(c.file) + ": " + Times(c.head) + "\n");
  EXPECT_EQ(got.out.substr(0, head.size()), head);
  const std::string tail = WithLineEnds(c.tail);
  // Stops the test before the subtraction below. Sizes are unsigned, so output shorter than the
  // tail would wrap round to a huge start position, and substr() would throw instead of reporting
  // a mismatch.
  ASSERT_GE(got.out.size(), tail.size());
  EXPECT_EQ(got.out.substr(got.out.size() - tail.size()), tail);
  for (const std::string& line : c.holds) {
    // The line ends on both sides make this a match of a whole line, so a fragment or a longer
    // line does not pass. The first line of the output has none before it, but `head` covers that
    // one.
    EXPECT_NE(got.out.find(WithLineEnds("\n" + line + "\n")), std::string::npos) << line;
  }
  std::istringstream lines(got.out);
  for (std::string line; std::getline(lines, line);) {
    // getline() splits at "\n" alone, so with Windows line ends a "\r" stays behind and would
    // count as one more character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // size() counts bytes, not columns. Each "×" weighs two, which makes the limit slightly
    // stricter than 80 columns for lines that hold one.
    EXPECT_LE(line.size(), 80u) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, RealDiskTest, ::testing::ValuesIn(kRealDisks),
                         test::NameFromWhat());

// --- What a file really is ----------------------------------------------------------

using test::Noise;

// `head` followed by noise, `size` bytes in all.
Bytes Starting(const std::string& head, size_t size) {
  // The noise is laid down first and the signature copied over its start, so the total stays
  // `size`. The head must not be longer than that, and must hold no NUL, since a string built from
  // a literal ends at the first one.
  Bytes bytes = Noise(size, 7);
  std::copy(head.begin(), head.end(), bytes.begin());
  return bytes;
}

// Repeats a 45-byte line until there is enough, then cuts to the exact size, usually in
// mid-sentence. For 700 bytes that is 16 repeats (720 bytes) less 20, which leaves a file just
// larger than the 688-byte header.
Bytes Text(size_t size) {
  std::string text;
  while (text.size() < size) text += "The quick brown fox jumps over the lazy dog.\n";
  text.resize(size);
  return Bytes(text.begin(), text.end());
}

// The telpcut sample, one image, with `change` made to its bytes.
Bytes Sample(const std::function<void(Bytes&)>& change) {
  // `change` gets the encoded bytes by reference and may overwrite, shorten or extend them. The
  // start is one whole image of 832,688 bytes, so each row describes its damage as a difference
  // from a sound disk.
  Bytes file = EncodeFile(TelpcutSampleImages());
  change(file);
  return file;
}

// Where the records of track `t` of the sample start: 688 + t * 5 * 1040.
size_t TrackAt(int t) { return 688 + static_cast<size_t>(t) * 5 * 1040; }

// Unlike InfoCase, this names the lines that matter instead of the whole output, since most rows
// list 160 tracks of which one or two are of interest.
struct VerdictCase {
  const char* what;
  std::function<Bytes()> disk;
  // Placed ahead of the path on the command line. --force and --json are what turn a refusal into
  // a listing or a document.
  std::vector<std::string> options;  // before the file
  int status;
  // May be left empty when the status is 1; the test then demands that standard output is empty as
  // well.
  std::vector<std::string> holds;  // whole lines of standard output
  // Compared in every row, so the default also states that nothing may be written to standard
  // error.
  std::string err = "";            // "{reason}" stands for any words
};

// Used by kNotD88 and by the table while they are initialized, so it has to stay above both.
const std::string kPath = "../in/disk.d88";
const std::string kNotD88 = "d88info: " + kPath + " does not look like a D88 file: ";

// The rows run from files that are refused, through dumps with damage that still list, to disks
// whose parts contradict each other. A contradiction, such as a media byte that does not fit its
// tracks, adds a note to the listing but leaves the status at 0.
const VerdictCase kVerdicts[] = {
    {"a PNG image",
     [] { return Starting("\x89PNG\r\n\x1A\n", 4000); },
     {},
     1,
     {},
     kNotD88 + "it is a PNG image\n"},
    {"a JPEG image",
     [] { return Starting("\xFF\xD8\xFF\xE0", 4000); },
     {},
     1,
     {},
     kNotD88 + "it is a JPEG image\n"},
    {"a zip archive",
     [] { return Starting("PK\x03\x04", 4000); },
     {},
     1,
     {},
     kNotD88 + "it is a zip archive; unpack it first, then give the disk files it holds\n"},
    {"a text file just past a header",
     [] { return Text(700); },
     {},
     1,
     {},
     kNotD88 + "it is a text file\n"},
    {"a long text file", [] { return Text(300000); }, {}, 1, {}, kNotD88 + "it is a text file\n"},
    {"random bytes", [] { return Noise(100000, 1); }, {}, 1, {}, kNotD88 + "its {reason}\n"},
    {"the same byte over and over",
     [] { return Bytes(5000, 'A'); },
     {},
     1,
     {},
     kNotD88 + "it is 5,000 bytes, all 0x41: no disk image\n"},
    {"a PNG image listed all the same",
     [] { return Starting("\x89PNG\r\n\x1A\n", 4000); },
     {"--force"},
     1,
     {kPath + ": 1 disk image, listed with --force: it does not look like a D88",
      "    file: it is a PNG image"}},
    {"a PNG image in the document all the same",
     [] { return Starting("\x89PNG\r\n\x1A\n", 4000); },
     {"--json", "--force"},
     1,
     {"  \"verdicts\": [{\"kind\": \"not_d88\", \"text\": \"does not look like a D88 file: it "
      "is a PNG image\"}],"}},
    // Damaged dumps list as ever.
    {"a wrong media byte alone",
     [] { return Sample([](Bytes& file) { file[D88Header::kMediaTypeOffset] = 0x77; }); },
     {},
     0,
     {"  media 0x77 (unknown), 160 of 164 tracks present", "  " + kSampleFormat}},
    // A disk size that falls short puts the next index entry inside the
    // image, at bytes that are no D88 header; the images after it are
    // listed all the same, as the cutters index them.
    {"a header inside an image, before sound ones",
     [] {
       // The sample holds four images, yet five are expected: the first now claims 400,000 bytes,
       // so the index finds an entry there before it gets to the real second image. That moves
       // "DATA" from number 3 to number 4.
       Bytes file = EncodeFile(OrvencutSampleImages());
       constexpr uint32_t kShort = 400000;
       test::Put32(file, D88Header::kDiskSizeOffset, kShort);
       std::fill_n(file.begin() + kShort, D88Header::kSize, 0x07);
       // The false header is given the rest of the first image as its size, 832,688 - 400,000 =
       // 432,688. Following it lands exactly on the real second image, which keeps the three sound
       // images in the index. It is written after the fill, which would otherwise overwrite it.
       test::Put32(file, kShort + D88Header::kDiskSizeOffset, 832688 - kShort);
       return file;
     },
     {"-s"},
     1,
     {kPath + ": D88 file, 5 disk images, images 0 and 1 not whole",
      "    media 0x07, no sector, no D88 header",
      "  image 4 \"DATA\": 2DD, 80 \u00D7 2 \u00D7 5 \u00D7 1,024 MFM, whole"}},
    // Some writers leave the disk size 0: the image runs to the end of the
    // file, whole, and the listing says why.
    {"a disk size of 0",
     [] {
       // The size field takes four bytes. With all of them 0, the image is taken to run to the end
       // of the file, which is 832,688 bytes again.
       return Sample(
           [](Bytes& file) { std::fill_n(file.begin() + D88Header::kDiskSizeOffset, 4, 0); });
     },
     {},
     0,
     {kPath + ": D88 file, 1 disk image, whole", "  disk size 832,688 bytes, not write-protected",
      "  its header gives the disk size as 0, which some writers leave: the image is",
      "    read to the end of its file"}},
    {"a first track of garbage",
     [] {
       return Sample([](Bytes& file) {
         // 5,200 bytes are exactly one track of five 1,040-byte records. Track 1 starts right
         // behind the noise and has to list as if nothing had happened, because it is found
         // through the track table and not by walking on from track 0.
         const Bytes noise = Noise(5200, 3);
         std::copy(noise.begin(), noise.end(), file.begin() + static_cast<long>(TrackAt(0)));
       });
     },
     {},
     0,
     {"  track   1 (C0 H1): R1-5 N3"}},
    {"a header and nothing else",
     [] { return Sample([](Bytes& file) { file.resize(688); }); },
     {},
     1,
     {"  disk size 832,688 bytes, past the end of the file at 688 bytes,"}},
    // What the listing now says.
    {"tracks never formatted, as one line",
     [] {
       // Zeros from the start of track 4 up to the start of track 6 wipe two tracks. They are the
       // two heads of cylinder 2, so the shape drops from 80 cylinders to 79, and neighbouring
       // empty tracks share the line "tracks 4-5".
       return Sample([](Bytes& file) {
         std::fill(file.begin() + static_cast<long>(TrackAt(4)),
                   file.begin() + static_cast<long>(TrackAt(6)), 0);
       });
     },
     {},
     0,
     {"  79 cylinders \xC3\x97 2 heads, 5 \xC3\x97 1,024-byte sectors a track, MFM; 2 tracks",
      "    unformatted", "  track   3 (C1 H1): R1-5 N3", "  tracks 4-5: unformatted (no sector)",
      "  track   6 (C3 H0): R1-5 N3"}},
    {"one track never formatted",
     [] {
       // A single wiped track gets the singular form, with its number padded like those of the
       // other tracks.
       return Sample([](Bytes& file) {
         std::fill(file.begin() + static_cast<long>(TrackAt(4)),
                   file.begin() + static_cast<long>(TrackAt(5)), 0);
       });
     },
     {},
     0,
     {"  track   4: unformatted (no sector)"}},
    {"a stray byte",
     [] { return Sample([](Bytes& file) { file.push_back(0x1A); }); },
     {},
     0,
     {"  1 byte after the last image, too few for another"}},
    {"687 stray bytes",
     [] { return Sample([](Bytes& file) { file.resize(file.size() + 687); }); },
     {},
     0,
     {"  687 bytes of zeros after the last image"}},
    {"text after the image",
     [] {
       return Sample([](Bytes& file) {
         // 1,000 bytes are more than a header needs, so the tail is looked at as a possible image
         // and then named for what it is. The stray byte in a row above is too short for that, and
         // gets a different message.
         const Bytes text = Text(1000);
         file.insert(file.end(), text.begin(), text.end());
       });
     },
     {},
     0,
     {kPath + ": D88 file, 1 disk image, whole",
      "  1,000 bytes after the last image, no D88 header: it is a text file"}},
    {"zeros after the image, as padding",
     [] { return Sample([](Bytes& file) { file.resize(file.size() + 4096); }); },
     {},
     0,
     {kPath + ": D88 file, 1 disk image, whole", "  4,096 bytes of zeros after the last image"}},
    {"header fields that no writer writes: listed, the sizes, table and records holding",
     [] {
       return Sample([](Bytes& file) {
         // Index 1 lies in the name and 0x13 in the reserved bytes after its 17-byte field. Sizes,
         // track table and records are untouched, so the file is still accepted, with a note. The
         // odd write-protect byte shows as its raw value, since it is neither of the two known
         // states.
         file[1] = 0x02;  // a control byte in the name
         file[0x13] = 0x7E;
         file[d88::D88Header::kWriteProtectOffset] = 0x55;
         file[d88::D88Header::kMediaTypeOffset] = 0x4E;
       });
     },
     {},
     0,
     {kPath + ": D88 file, 1 disk image, whole",
      "  media 0x4E (unknown), 160 of 164 tracks present",
      "  disk size 832,688 bytes, write-protect byte 0x55",
      "  its header holds what a D88 writer does not write there: disk name and",
      "    reserved bytes; it is read all the same, for its sizes, track table and",
      "    records hold"}},
    {"junk between two images",
     [] {
       return Sample([](Bytes& file) {
         // A copy is needed first: insert() may not take a range from the vector it is changing,
         // as growing it would invalidate the iterators. The 16 bytes of junk put the second image
         // at 832,688 + 16 = 832,704, the offset named in the note.
         const Bytes second = file;
         file.insert(file.end(), 16, 'J');
         file.insert(file.end(), second.begin(), second.end());
       });
     },
     {},
     0,
     {kPath + ": D88 file, 1 disk image, whole",
      "  image 1 at offset 832,688 is no D88 header (its disk name, reserved bytes and",
      "    disk size make no sense for a D88 image); a D88 header follows at offset",
      "    832,704"}},
    {"the last of two images cut short",
     [] {
       return Sample([](Bytes& file) {
         const Bytes second = file;
         // The second image loses three tracks of 5,200 bytes and 100 bytes more. Tracks 157 to
         // 159 then lie past the end and track 156 is cut in its last record. Track 156 belongs to
         // cylinder 78, so the summary counts 79 cylinders, numbered 0 to 78.
         file.insert(file.end(), second.begin(), second.end() - 3 * 5 * 1040 - 100);
       });
     },
     {},
     1,
     {kPath + ": D88 file, 2 disk images, image 1 cut short in track 156, 3",
      "    tracks past the end",
      "  image 1 \"SCENARIO\": 2DD, 79 \xC3\x97 2 \xC3\x97 5 \xC3\x97 1,024 MFM, cut short in "
      "track 156, 3",
      "    tracks past the end"}},
    {"a track table out of track order, listed as any",
     [] {
       DiskImage image = StandardImage(0, "REVERSED", 2);
       Bytes file = EncodeImage(image);
       // Tracks 0 and 3 change places in the file; the table follows them.
       const size_t track = 5 * 1040;
       // Two cylinders make four tracks, so the blocks exchanged are bytes 688 to 5,887 and 16,288
       // to 21,487. Their lengths are equal, which leaves tracks 1 and 2 where they were.
       std::swap_ranges(file.begin() + 688, file.begin() + 688 + static_cast<long>(track),
                        file.begin() + 688 + 3 * static_cast<long>(track));
       test::Put32(file, D88Header::kTrackTableOffset, 688 + 3 * track);
       // Table entries are four bytes each, so + 12 is the entry of track 3. Entry 0 now gives
       // 16,288 and entry 3 gives 688; without both, the listing would show C1 H1 under track 0.
       test::Put32(file, D88Header::kTrackTableOffset + 12, 688);
       return file;
     },
     {},
     0,
     {kPath + ": D88 file, 1 disk image, whole", "  track   0 (C0 H0): R1-5 N3",
      "  track   3 (C1 H1): R1-5 N3"}},
    {"a 2D media byte on 2HD tracks",
     [] {
       // The arguments after the name are cylinders, sectors a track and size code: 8 sectors of
       // N3 hold 8,192 bytes a track. The media byte is overwritten afterwards, so that it
       // disagrees with them.
       DiskImage image = StandardImage(0, "HD", 77, 8, 3);
       image.mediaType = kMedia2D;
       return EncodeImage(image);
     },
     {},
     0,
     {"  77 cylinders \xC3\x97 2 heads, 8 \xC3\x97 1,024-byte sectors a track, MFM; the media byte",
      "    says 2D, but tracks of 8,192 bytes need 2HD"}},
    {"a two-sided media byte on a single-sided disk",
     [] {
       DiskImage image = StandardImage(0, "ONE SIDE", 40, 16, 1);
       image.mediaType = kMedia2D;
       // Odd track numbers are head 1, so this leaves 40 tracks, all on head 0, at their even
       // numbers.
       std::erase_if(image.tracks, [](const auto& track) { return track.first % 2 == 1; });
       return EncodeImage(image);
     },
     {},
     0,
     {"  40 cylinders \xC3\x97 1 head, 16 \xC3\x97 256-byte sectors a track, MFM; the media byte",
      "    says two-sided, but every sector is on head 0"}},
    {"a one-sided media byte on a two-sided disk",
     [] {
       DiskImage image = StandardImage(0, "TWO SIDES", 40, 16, 1);
       // The reverse of the row before: all 80 tracks stay in place, and the byte alone claims a
       // single side.
       image.mediaType = kMedia1D;
       return EncodeImage(image);
     },
     {},
     0,
     {"  40 cylinders \xC3\x97 2 heads, 16 \xC3\x97 256-byte sectors a track, MFM; the media byte",
      "    says one-sided, but sectors lie on 2 heads"}},
    {"a duplicate ID in the document",
     [] {
       DiskImage image = StandardImage(0, "DUP", 1);
       // Changes the fourth record, so the mark points back to record 2 and the offset in the
       // document is 688 + 3 * 1,040 = 3,808. A duplicate is no damage, hence the status of 0.
       image.tracks[0][3].id.r = 2;  // R1 R2 R3 R2 R5
       return EncodeImage(image);
     },
     {"--json"},
     0,
     {"        {\"c\": 0, \"h\": 0, \"r\": 2, \"n\": 3, \"count\": 5, \"density\": 0, "
      "\"deleted\": 0, \"status\": 0, \"size\": 1024, \"offset\": 3808, \"empty\": false, "
      "\"marks\": "
      "[{\"kind\": \"duplicate\", \"text\": \"duplicate of record 2 (a read by ID gets record "
      "2)\"}]},"}},
};

class VerdictTest : public ::testing::TestWithParam<VerdictCase> {
 protected:
  test::TempDir root;
};

// Every row uses the same file name, so nothing in the name hints at the content and the verdict
// has to come from the bytes.
TEST_P(VerdictTest, SaysWhatTheFileIs) {
  const VerdictCase& c = GetParam();
  std::filesystem::create_directories(root.path() / "in");
  std::filesystem::create_directories(root.path() / "out");
  ASSERT_TRUE(WriteBytes((root.path() / "in" / "disk.d88").string(), c.disk()));
  std::vector<std::string> args = c.options;
  // The path goes last, after any options of the row.
  args.push_back(kPath);
  const test::RunResult got =
      test::RunProgram(test::ProgramPath("d88info"), args, root.path() / "out");
  EXPECT_EQ(got.status, c.status);
  EXPECT_TRUE(MatchesWithReasons(got.err, WithLineEnds(c.err))) << got.err;
  // A file refused lists nothing; one listed with damage ends with 1 too.
  if (c.status != 0 && c.holds.empty()) {
    EXPECT_EQ(got.out, "");
  }
  // With a line end put in front, the first line of the output can be matched as a whole line too.
  // Several rows look for exactly that line, the one that starts with the path.
  const std::string out = WithLineEnds("\n") + got.out;
  for (const std::string& line : c.holds) {
    EXPECT_NE(out.find(WithLineEnds("\n" + line + "\n")), std::string::npos)
        << line << "\nin:\n"
        << got.out.substr(0, 2000);
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, VerdictTest, ::testing::ValuesIn(kVerdicts),
                         test::NameFromWhat());

// --- d88info --json ------------------------------------------------------------------

// The document's lines for one image of StandardImage's layout at `offset`
// (80 cylinders, sectors 1 to 5 of 1,024 bytes), with `marks` after the
// record at its position in the image, counted from 0.
// All 17 bytes of a name field, given the hex of those before the first NUL.
std::string NameHex(const std::string& hex) { return hex + std::string(34 - hex.size(), '0'); }

// An image's fields that say it is whole.
const std::string kWhole =
    "\"whole\": true, \"cut_short_in_track\": null, \"tracks_past_end\": 0, \"condition\": "
    "\"whole\", ";

// Two kinds of offset meet in this text: a track's is counted from the start of its image, a
// sector's from the start of the file. For the image at 2,498,064, track 0 says 688 while its
// first sector says 2,498,752.
std::string ImageJson(int index, size_t offset, const std::string& name, const std::string& nameHex,
                      const std::map<int, std::string>& marks = {}) {
  std::string json =
      "    {\"index\": " + std::to_string(index) + ", \"offset\": " + std::to_string(offset) +
      ", \"readable\": true, \"name\": \"" + name + "\", \"name_hex\": \"" + NameHex(nameHex) +
      "\", \"media\": 16, \"media_name\": \"2DD\", \"disk_size\": 832688, \"write_protect\": 0, "
      "\"protection\": \"not write-protected\", " +
      kWhole +
      "\"present_tracks\": 160, \"tracks_text\": \"160 "
      "of 164 tracks present\", \"shape\": \"160 tracks (80 cylinders \xC3\x97 2 heads)\", "
      "\"verdicts\": [{\"kind\": \"format\", \"text\": \"" +
      kSampleFormat + "\"}], \"tracks\": [";
  for (int t = 0; t < 160; ++t) {
    const size_t track = 688 + static_cast<size_t>(t) * 5 * 1040;
    // The comma is written before every element but the first, so the list ends without one, which
    // strict JSON requires.
    json += std::string(t > 0 ? "," : "") + "\n      {\"track\": " + std::to_string(t) +
            ", \"cylinder\": " + std::to_string(t / 2) + ", \"head\": " + std::to_string(t % 2) +
            ", \"offset\": " + std::to_string(track) + ", \"more\": false, \"sectors\": [";
    for (int r = 1; r <= 5; ++r) {
      // The key counts records through the whole image, five to a track: 2 is R3 of track 0, and 5
      // would be R1 of track 1.
      const auto mark = marks.find(t * 5 + r - 1);
      // A marked record also gets status 176, which is 0xB0, the data CRC error. `marks` therefore
      // suits that error alone; a mark of another kind would need its own status here. The mark
      // itself is JSON text, brackets included.
      json += std::string(r > 1 ? "," : "") + "\n        {\"c\": " + std::to_string(t / 2) +
              ", \"h\": " + std::to_string(t % 2) + ", \"r\": " + std::to_string(r) +
              ", \"n\": 3, \"count\": 5, \"density\": 0, \"deleted\": 0, \"status\": " +
              (mark != marks.end() ? "176" : "0") + ", \"size\": 1024, \"offset\": " +
              std::to_string(offset + track + static_cast<size_t>(r - 1) * 1040) +
              ", \"empty\": false" + (mark != marks.end() ? ", \"marks\": " + mark->second : "") +
              "}";
    }
    json += "\n      ]}";
  }
  return json + "\n    ]}";
}

// `file` is pasted between quotes as it is, so a path with a quote or a backslash has to arrive
// already escaped, as the row with kOddName passes it. `fileSize` is the size of the file as
// written to disk, after any cut.
std::string Document(const std::string& file, size_t fileSize, int images,
                     const std::string& imageLines, const std::string& summary = "") {
  // An empty summary stands for a sound file: the line is made up from the count, and "whole" is
  // true. A summary that is given also sets "whole" to false, so it must describe damage.
  const std::string line = !summary.empty() ? summary
                           : images == 1
                               ? "D88 file, 1 disk image, whole"
                               : "D88 file, " + std::to_string(images) + " disk images, all whole";
  return "{\n  \"file\": \"" + file + "\",\n  \"file_size\": " + std::to_string(fileSize) +
         ",\n  \"image_count\": " + std::to_string(images) +
         ",\n  \"format\": \"D88 file\",\n  \"whole\": " + (summary.empty() ? "true" : "false") +
         ",\n  \"summary\": \"" + line + "\",\n  \"verdicts\": [],\n  \"images\": [\n" +
         imageLines + "\n  ]\n}\n";
}

// One image with no track, named `name`.
Bytes Bare(const std::string& name) { return EncodeImage(DiskImage{name, kMedia2D, {}}); }

// `input` and `arg` are kept apart because the name on disk and the way the command line writes it
// can differ, as with backslashes under the runner. The status defaults to 0, and standard error
// is compared exactly, without a placeholder.
struct JsonCase {
  const char* what;
  std::function<Bytes()> disk;
  std::string input;       // the disk's name in ../in/
  std::string arg;         // how the command line names it
  std::string image = "";  // IMAGE, if any
  int status = 0;
  std::string out = "";  // the whole document
  std::string err = "";
  bool linuxOnly = false;
};

// A quote, a backslash and Japanese in a Linux file name; Windows allows no
// quote in a name, and a backslash there separates folders.
const std::string kOddName = "a\"b\\c " + std::string(test::kJapaneseName);

// A function and not a plain table, since some documents need values worked out first: the size of
// a bare image, the separator of the platform and a sector list built in a loop.
std::vector<JsonCase> JsonCases() {
  // Serves for its size alone. The rows build the image again in their own functions, which
  // capture nothing and so stay valid after this function has returned.
  const Bytes bareSize = Bare("X");
  const std::string size = std::to_string(bareSize.size());
  const std::string bare =
      "    {\"index\": 0, \"offset\": 0, \"readable\": true, \"name\": \"X\", "
      "\"name_hex\": \"" +
      NameHex("58") + "\", \"media\": 0, \"media_name\": \"2D\", \"disk_size\": " + size +
      ", \"write_protect\": 0, \"protection\": \"not write-protected\", " + kWhole +
      "\"present_tracks\": 0, "
      "\"tracks_text\": \"0 of 164 tracks present\", \"shape\": \"Blank: no track was ever "
      "formatted\", \"tracks\": []}";
  const std::string japanese = test::kJapaneseName;
  // The fields are set by name, and C++ wants them in the order in which JsonCase declares them.
  // The order of the rows matters as well: the fifth is completed through its index below, so a
  // row added before it means changing that index.
  std::vector<JsonCase> cases = {
      {.what = "json: the sample disk's first image, with its marked sector",
       .disk = [] { return EncodeFile(OrvencutSampleImages()); },
       .input = "disk.d88",
       .arg = "../in/disk.d88",
       .image = "0",
       .out = Document("../in/disk.d88", 3330752, 4,
                       ImageJson(0, 0, "SYSTEM", "53595354454d",
                                 {{2,
                                   "[{\"kind\": \"error\", \"text\": \"data CRC error (status "
                                   "0xB0)\"}]"}}))},
      {.what = "json: the last image of the sample",
       .disk = [] { return EncodeFile(OrvencutSampleImages()); },
       .input = "disk.d88",
       .arg = "../in/disk.d88",
       .image = "3",
       .out = Document("../in/disk.d88", 3330752, 4, ImageJson(3, 3 * 832688, "DATA", "44415441"))},
      {.what = "json: a path with a quote, a backslash and Japanese",
       .disk = [] { return Bare("X"); },
       .input = kOddName,
       .arg = "../in/" + kOddName,
       .out = Document("../in/a\\\"b\\\\c " + japanese, bareSize.size(), 1, bare),
       .linuxOnly = true},
      {.what = "json: a Windows path with backslashes and Japanese",
       .disk = [] { return Bare("X"); },
       .input = japanese,
       .arg = test::UnderRunner() ? "..\\in\\" + japanese : "../in/" + japanese,
       .out = Document(test::UnderRunner() ? "..\\\\in\\\\" + japanese : "../in/" + japanese,
                       bareSize.size(), 1, bare)},
      {.what = "json: a track that the file cuts short",
       .disk =
           [] {
             Bytes file = EncodeImage(StandardImage(0, "CUT", 1));
             // Two tracks make 11,088 bytes. Four records less leave 6,928, the end of the first
             // record of track 1, and 8 more reach halfway into the next 16-byte record header.
             // The file ends at 6,936, and since that header is incomplete the track lists one
             // record, not two.
             file.resize(file.size() - 4 * 1040 + 8);  // inside the header of C0 H1 R2
             return file;
           },
       .input = "disk.d88",
       .arg = "../in/disk.d88",
       .status = 1,
       .out = ""},  // filled in below, as cases[4]
      {.what = "json: not a D88 file",
       .disk = [] { return Bytes(687, 'x'); },
       .input = "disk.d88",
       .arg = "../in/disk.d88",
       .status = 1,
       .err = "d88info: ../in/disk.d88 is not a D88 file: no complete disk image in it\n"},
  };
  // A two-track image whose second track ends after its first record.
  std::string cut =
      "    {\"index\": 0, \"offset\": 0, \"readable\": true, \"name\": \"CUT\", "
      "\"name_hex\": \"" +
      NameHex("435554") +
      "\", \"media\": 16, \"media_name\": \"2DD\", \"disk_size\": 11088, "
      "\"write_protect\": 0, \"protection\": \"not write-protected\", \"whole\": false, "
      "\"cut_short_in_track\": 1, \"tracks_past_end\": 0, \"condition\": \"cut short in track "
      "1\", \"present_tracks\": 2, "
      "\"tracks_text\": \"2 of 164 tracks present\", \"shape\": \"2 tracks (1 cylinder \xC3\x97 2 "
      "heads)\", \"notes\": [\"past the "
      "end of the file at 6,936 bytes\"], \"verdicts\": [{\"kind\": \"format\", \"text\": \"1 "
      "cylinder \xC3\x97 2 heads, 5 \xC3\x97 1,024-byte sectors a track, MFM\"}, "
      "{\"kind\": \"past_end\", \"text\": \"past the end of the file at 6,936 bytes\"}], "
      "\"tracks\": [\n      {\"track\": 0, \"cylinder\": 0, \"head\": 0, \"offset\": 688, "
      "\"more\": false, \"sectors\": [";
  // Track 0 is untouched by the cut, so its five sectors are all there, at offsets 688 to 4,848.
  for (int r = 1; r <= 5; ++r) {
    cut += std::string(r > 1 ? "," : "") +
           "\n        {\"c\": 0, \"h\": 0, \"r\": " + std::to_string(r) +
           ", \"n\": 3, \"count\": 5, \"density\": 0, \"deleted\": 0, \"status\": 0, \"size\": "
           "1024, \"offset\": " +
           std::to_string(688 + (r - 1) * 1040) + ", \"empty\": false}";
  }
  cut +=
      "\n      ]},\n      {\"track\": 1, \"cylinder\": 0, \"head\": 1, \"offset\": 5888, "
      "\"more\": false, \"notes\": [\"cut "
      "short: the file ends after record 1 of 5\"], \"verdicts\": [{\"kind\": \"cut_short\", "
      "\"text\": \"cut short: the file ends after record 1 of 5\"}], \"sectors\": [\n"
      "        {\"c\": 0, \"h\": 1, \"r\": 1, \"n\": 3, \"count\": 5, \"density\": 0, "
      "\"deleted\": 0, \"status\": 0, \"size\": 1024, \"offset\": 5888, \"empty\": false}\n      "
      "]}\n    ]}";
  // The summary is passed in, which also turns "whole" to false at the top of the document.
  cases[4].out = Document("../in/disk.d88", 11088 - 4 * 1040 + 8, 1, cut,
                          "D88 file, 1 disk image, cut short in track 1");
  return cases;
}

// d88info wraps its listing within a terminal's columns; in a pipe, a
// line for each fact, unless COLUMNS names a width. One way per row.
TEST(ListingWidthTest, WrappedOnATerminalOnlyOrWhereColumnsSays) {
  if (test::UnderRunner()) GTEST_SKIP() << "a Windows console is tested by tests/wine_console.sh";
  test::TempDir root;
  // A folder of its own: RunProgram keeps what the program says beside it.
  const std::filesystem::path work = root.path() / "work";
  std::filesystem::create_directories(work);
  // A raw sector image without any D88 header, 327,680 bytes of noise with its first 1,024
  // cleared. Its file line is long enough to need a break at 80 columns.
  Bytes raw = test::Noise(327680);
  std::fill_n(raw.begin(), 1024, uint8_t{0});
  ASSERT_TRUE(WriteBytes((work / "x1.2d").string(), raw));
  const struct {
    const char* what;
    test::Stdout where;
    // An empty value means that no width is given, so the program has to judge by where its output
    // goes.
    const char* columns;
    bool wrapped;
  } cases[] = {
      {"a pipe", test::Stdout::kCaptured, "COLUMNS=", false},
      {"a pipe that COLUMNS gives 80 columns", test::Stdout::kCaptured, "COLUMNS=80", true},
      {"a terminal", test::Stdout::kTerminal, "COLUMNS=", true},
  };
  for (const auto& c : cases) {
    const test::RunResult got =
        test::RunProgram(test::ProgramPath("d88info"), {"-s", "x1.2d"}, work,
                         {.stdoutMode = c.where, .environment = {c.columns}});
    // For the terminal run the text is found in the result's `err`, and for a pipe in `out`.
    // Searching the wrong one would find nothing.
    const std::string& text = c.where == test::Stdout::kTerminal ? got.err : got.out;
    // The image's own line is cut off, so that a break inside it cannot count. The part kept ends
    // in two spaces of that line's indent, too few to look like the four spaces of a continuation.
    const std::string first = text.substr(0, text.find("image 0"));
    EXPECT_EQ(first.find("\n    ") != std::string::npos, c.wrapped) << c.what << ":\n" << text;
    // Guards the check above: an empty or unrelated text would also show no break and pass as "not
    // wrapped".
    EXPECT_NE(first.find("(1DD)"), std::string::npos) << c.what;
  }
}

// --compare: two dumps of one disk, a sector read with an error in each,
// listed with each dump's copy and what a merge keeps; two disks refused.
TEST(CompareTest, TheSectorsInWhichDumpsDiffer) {
  test::TempDir root;
  const std::filesystem::path work = root.path() / "work";
  std::filesystem::create_directories(work);
  const Bytes clean = EncodeImage(OrvencutSampleImages()[3]);
  // Returns a changed copy and leaves `clean` alone, so each dump is damaged in one track and
  // sound where the other is not. That is the case in which a merge can recover everything.
  const auto garbled = [&clean](int track) {
    Bytes dump = clean;
    // The table entry of a track, four bytes each, gives the offset of its first record. It can
    // index the file directly because the file holds one image that starts at 0.
    const size_t record =
        ReadLe32(&dump[static_cast<size_t>(D88Header::kTrackTableOffset + 4 * track)]);
    dump[record + SectorHeader::kStatusOffset] = kStatusDataCrcError;
    // Flipping all bits of one data byte guarantees different contents, so the copies differ in
    // status and in bytes. Track 32 is C16 H0 and track 35 is C17 H1, as the expected lines name
    // them.
    dump[record + SectorHeader::kSize + 9] ^= 0xFF;
    return dump;
  };
  ASSERT_TRUE(WriteBytes((work / "a.d88").string(), garbled(32)));
  ASSERT_TRUE(WriteBytes((work / "b.d88").string(), garbled(35)));
  ASSERT_TRUE(WriteBytes((work / "other.d88").string(), EncodeImage(OrvencutSampleImages()[2])));
  const test::RunResult text =
      test::RunProgram(test::ProgramPath("d88info"), {"--compare", "a.d88", "b.d88"}, work);
  // Differences alone end the comparison with 1. The total of 800 sectors is 160 tracks of 5.
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out,
            WithLineEnds("a.d88 and b.d88: 2 of 800 sectors differ\n"
                         "  C16 H0 R1 N3 (track 32): a.d88 data CRC error (status 0xB0), b.d88 "
                         "read well; a merge takes b.d88's\n"
                         "  C17 H1 R1 N3 (track 35): a.d88 read well, b.d88 data CRC error (status "
                         "0xB0); a merge takes a.d88's\n"));
  const test::RunResult json = test::RunProgram(test::ProgramPath("d88info"),
                                                {"--compare", "--json", "a.d88", "b.d88"}, work);
  ASSERT_TRUE(
      WriteBytes((root.path() / "compare.json").string(), Bytes(json.out.begin(), json.out.end())));
  // With -e, jq exits with 0 only if the last result is neither false nor null, so the test in the
  // filter becomes the exit status. `from` is 1 because the dumps are counted from 0 and b.d88 has
  // the good copy; 176 is 0xB0 in decimal, the status of a.d88's copy.
  const std::string check =
      "jq -e '.differ == 2 and .sectors[0].kind == \"recovered\" and "
      ".sectors[0].from == 1 and .sectors[0].copies[0].status == 176' '" +
      (root.path() / "compare.json").string() + "' >/dev/null";
  EXPECT_EQ(std::system(check.c_str()), 0) << json.out;
  // The third image of the sample has other contents, so the files are refused by a sample of
  // sectors and not compared in full.
  const test::RunResult two =
      test::RunProgram(test::ProgramPath("d88info"), {"--compare", "a.d88", "other.d88"}, work);
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.err, WithLineEnds("d88info: a.d88 and other.d88 are not dumps of one disk: 0 of "
                                  "65 sectors sampled are equal\n"));
}

// A track of empty records, whose count of 0 never ends the walk: its
// sectors in the document are its own, never the next tracks'.
TEST(JsonTrackTest, AWalkNoCountEndsIsListedWithinItsTrack) {
  Bytes disk = EncodeImage(OrvencutSampleImages()[0]);
  // Both offsets are read before the fill, and their distance is the length of track 5: 5,200
  // bytes.
  const uint32_t track5 = ReadLe32(&disk[D88Header::kTrackTableOffset + 4 * 5]);
  const uint32_t track6 = ReadLe32(&disk[D88Header::kTrackTableOffset + 4 * 6]);
  // A zeroed record claims no data, so a walk moves on by one 16-byte header at a time and finds
  // no count to stop at. Only the start of the next track bounds it.
  std::fill(disk.begin() + track5, disk.begin() + track6, uint8_t{0});
  test::TempDir root;
  // A folder of its own: RunProgram keeps what the program says beside it.
  const std::filesystem::path work = root.path() / "work";
  std::filesystem::create_directories(work);
  ASSERT_TRUE(WriteBytes((work / "disk.d88").string(), disk));
  const test::RunResult got =
      test::RunProgram(test::ProgramPath("d88info"), {"--json", "disk.d88"}, work);
  ASSERT_TRUE(
      WriteBytes((root.path() / "document.json").string(), Bytes(got.out.begin(), got.out.end())));
  // The listing must hold every 16-byte step within the track, 5,200 / 16 = 325, and say with
  // `more` that no count ended the walk. The largest offset has to stay below the start of track
  // 6, which shows that no sector of the next track was taken in.
  const std::string check =
      "jq -e '.images[0].tracks[] | select(.track == 5) | .more and "
      "(.sectors | length) == " +
      std::to_string((track6 - track5) / SectorHeader::kSize) +
      " and ([.sectors[].offset] | max) < " + std::to_string(track6) + "' '" +
      (root.path() / "document.json").string() + "' >/dev/null";
  EXPECT_EQ(std::system(check.c_str()), 0) << got.out.substr(0, 2000);
}

class JsonTest : public ::testing::TestWithParam<JsonCase> {
 protected:
  test::TempDir root;
};

// The document is compared as text first, which fixes the order of the keys and the spacing too,
// and then given to a parser of its own.
TEST_P(JsonTest, WritesTheDocument) {
  const JsonCase& c = GetParam();
  if (c.linuxOnly && test::UnderRunner()) {
    GTEST_SKIP() << "a Windows file name holds no quote, and its backslashes separate folders";
  }
  std::filesystem::create_directories(root.path() / "in");
  std::filesystem::create_directories(root.path() / "out");
  ASSERT_TRUE(WriteBytes((root.path() / "in" / c.input).string(), c.disk()));
  std::vector<std::string> args = {"--json", c.arg};
  // IMAGE is a second plain argument, passed only where a row names one; an empty argument would
  // be taken as a name or number of its own.
  if (!c.image.empty()) args.push_back(c.image);
  const test::RunResult got =
      test::RunProgram(test::ProgramPath("d88info"), args, root.path() / "out");
  EXPECT_EQ(got.status, c.status);
  EXPECT_EQ(got.out, WithLineEnds(c.out));
  EXPECT_EQ(got.err, WithLineEnds(c.err));
  // Only runs that end with 0 go to jq, so the document of the file cut short is checked by the
  // exact comparison alone.
  if (c.status == 0) {
    // A strict parser takes the document as it stands.
    const std::filesystem::path document = root.path() / "document.json";
    ASSERT_TRUE(WriteBytes(document.string(), Bytes(got.out.begin(), got.out.end())));
    // Wrong syntax and a document that is not an object both give a status other than 0. The
    // quotes round the path keep the shell from splitting it.
    const std::string command = "jq -e 'type == \"object\"' '" + document.string() + "' >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << "jq refuses the document (is jq installed?)";
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, JsonTest, ::testing::ValuesIn(JsonCases()),
                         test::NameFromWhat());

// Disk names: Shift_JIS decoded, in the listing and in the document alike;
// control bytes, DEL, '"', '\' and bytes that begin no character as \xNN.
struct NameCase {
  const char* what;
  std::string name;   // the 16 bytes of the header, up to the first NUL
  std::string shown;  // as UTF-8
};

// Some literals are split in two because a hex escape takes every hex digit that follows: "\x9A"
// directly before "ABC" would be read as one overlong escape. The katakana name has eight two-byte
// characters and so fills all 16 bytes. 0x0A cannot be the second byte of a pair, so 0x83 before
// it is escaped alone and the "A" after it stays a letter.
const NameCase kNames[] = {
    {"a katakana name", "\x83\x51\x81\x5B\x83\x80\x83\x66\x83\x42\x83\x58\x83\x4E\x82\x50",
     "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF"
     "\xEF\xBC\x91"},  // ゲームディスク１
    {"kanji, ASCII, a control byte and half-width katakana",
     "\x8A\xBF\x8E\x9A"
     "ABC\x01\xB1",
     "\xE6\xBC\xA2\xE5\xAD\x97"
     "ABC\\x01\xEF\xBD\xB1"},  // 漢字ABC\x01ｱ
    {"a pair cut short by the end", "AB\x83", "AB\\x83"},
    {"a lead byte before a control byte",
     "\x83\x0A"
     "A",
     "\\x83\\x0AA"},
    {"a quote, a backslash, DEL and bytes of no character", "\"\\\x7F\x80\xFF",
     "\\x22\\x5C\\x7F\\x80\\xFF"},
};

class NameTest : public ::testing::TestWithParam<NameCase> {
 protected:
  test::TempDir root;
};

// One file is listed twice, as text and as JSON, so that a name decoded in one form and not in the
// other is caught.
TEST_P(NameTest, DecodedInTheListingAndTheDocument) {
  const NameCase& c = GetParam();
  std::filesystem::create_directories(root.path() / "in");
  std::filesystem::create_directories(root.path() / "out");
  ASSERT_TRUE(WriteBytes((root.path() / "in" / "disk.d88").string(), Bare(c.name)));
  const test::RunResult text =
      test::RunProgram(test::ProgramPath("d88info"), {"../in/disk.d88"}, root.path() / "out");
  EXPECT_NE(text.out.find(WithLineEnds("\nimage 0: \"" + c.shown + "\"\n")), std::string::npos)
      << text.out;
  const test::RunResult json = test::RunProgram(test::ProgramPath("d88info"),
                                                {"--json", "../in/disk.d88"}, root.path() / "out");
  std::string quoted;  // as a JSON string: each backslash doubled
  // Backslashes are the one thing to escape here: a quote in the name is already shown as \x22,
  // and control bytes as \xNN.
  for (char ch : c.shown) quoted += ch == '\\' ? "\\\\" : std::string(1, ch);
  // Including the next key pins the end of the string, so a name with something left over after
  // the expected text does not pass.
  EXPECT_NE(json.out.find("\"name\": \"" + quoted + "\", \"name_hex\""), std::string::npos)
      << json.out;
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, NameTest, ::testing::ValuesIn(kNames), test::NameFromWhat());

// The fourth image of the sample disk with a sector record or its header
// flagged as a dump may flag it: the flag shows, and nothing else changes.
class FlagTest : public ::testing::TestWithParam<test::DumpFlagCase> {
 protected:
  test::TempDir root;
};

// The expected text is that of the untouched sample, with the row's flag worked in at one place
// each for track, protection and format line. The full comparison then proves that no other line
// moved.
TEST_P(FlagTest, MarksTheSector) {
  const test::DumpFlagCase& c = GetParam();
  const std::vector<DiskImage> images = test::FlaggedImages(c);
  std::filesystem::create_directories(root.path() / "in");
  std::filesystem::create_directories(root.path() / "out");
  ASSERT_TRUE(WriteBytes((root.path() / "in" / "disk.d88").string(), EncodeFile(images)));
  const test::RunResult got =
      test::RunProgram(test::ProgramPath("d88info"), {"../in/disk.d88", "3"}, root.path() / "out");
  std::map<int, std::string> marks;
  // A row without a mark flags something other than the sector, such as the header, and gets no
  // line under the track. C17 H1 is track 17 * 2 + 1 = 35.
  if (!c.mark.empty()) marks[test::kFlagTrack] = "      C17 H1 R1 N3: " + c.mark + "\n";
  const std::string want =
      SampleHead("../in/disk.d88", 4) + SampleSummary(3, "DATA") +
      SampleImage(3, "DATA", EncodeImage(images[3]).size(), c.protect, marks, c.formatTail);
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, WithLineEnds(want));
  EXPECT_EQ(got.err, "");
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, FlagTest, ::testing::ValuesIn(test::kDumpFlagCases),
                         test::NameFromWhat());

}  // namespace
}  // namespace d88
