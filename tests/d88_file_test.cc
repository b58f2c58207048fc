// The reader against D88 files built here: a good file, damaged one way per
// table row, and the exact bytes that come out.
#include "diskimage/d88_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sampledisk/d88_writer.h"
#include "tests/test_support.h"

namespace d88 {
namespace {

using Bytes = std::vector<uint8_t>;
using test::TempDir;

constexpr uint8_t kUntouched = 0xEE;

using test::PrintTo;

SectorId Id(int c, int h, int r, int n = 3) {
  return SectorId{static_cast<uint8_t>(c), static_cast<uint8_t>(h), static_cast<uint8_t>(r),
                  static_cast<uint8_t>(n)};
}

// The data that StandardImage(0, ...) stores in sector C H R (size code 3).
Bytes Text(int c, int h, int r) { return SectorText(0, Id(c, h, r), 1024); }

Bytes Concat(const std::vector<SectorId>& ids) {
  Bytes out;
  for (const SectorId& id : ids) {
    const Bytes text = SectorText(0, id, 128 << id.n);
    out.insert(out.end(), text.begin(), text.end());
  }
  return out;
}

using test::Put16;
using test::Put32;
using test::Run;

// Four cylinders, tracks 0 to 7, sectors 1 to 5 of 1,024 bytes.
DiskImage BaseImage() { return StandardImage(0, "BASE", 4); }

size_t TrackEntry(int track) {
  return D88Header::kTrackTableOffset + 4 * static_cast<size_t>(track);
}

// Offset of the record at `position` of `track` in a file whose first image
// is well formed up to there.
size_t RecordAt(const Bytes& file, int track, int position) {
  size_t at = ReadLe32(&file[TrackEntry(track)]);
  for (int i = 0; i < position; ++i) {
    at += size_t{SectorHeader::kSize} + ReadLe16(&file[at + SectorHeader::kDataSizeOffset]);
  }
  return at;
}

void SetCount(Bytes& file, int track, int position, uint32_t count) {
  Put16(file, RecordAt(file, track, position) + SectorHeader::kSectorCountOffset, count);
}

class ReaderTest : public ::testing::Test {
 protected:
  // Writes `file` and opens it; the reader has no image selected yet.
  void OpenBytes(const Bytes& file) {
    ASSERT_TRUE(reader.Open(dir.Write("disk.d88", file).c_str()));
  }

  TempDir dir;
  D88File reader;
};

TEST_F(ReaderTest, NewReaderHasNothingSelected) {
  EXPECT_EQ(reader.ImageCount(), 0);
  EXPECT_EQ(reader.CurrentImage(), -1);
  EXPECT_EQ(reader.MediaType(), -1);
  EXPECT_STREQ(reader.DiskName(), "");
  EXPECT_FALSE(reader.SelectImage(0));
  uint8_t dest[1024];
  EXPECT_EQ(reader.ReadSector(0, 0, 0, 1, 3, dest, 1024), 0);
  EXPECT_EQ(reader.ReadSectors(0, 0, 0, 1, 3, dest, 1024), 0);
  EXPECT_EQ(reader.ReadSectorIds(0, dest, 1024), 0);
  EXPECT_TRUE(reader.Open(nullptr));
  EXPECT_FALSE(reader.Open((dir.path() / "missing.d88").c_str()));
  EXPECT_EQ(reader.ImageCount(), 0);
  EXPECT_FALSE(reader.SelectImage(0));
}

// --- The image directory ----------------------------------------------------

DiskImage Named(const std::string& name) { return DiskImage{name, kMedia2DD, {}}; }

struct ScanCase {
  const char* what;
  std::function<Bytes()> file;
  // The disk name that SelectImage(i) loads, for every index of the directory.
  std::vector<std::string> names;
};

std::vector<std::string> Repeat(const std::string& name, int count) {
  return std::vector<std::string>(static_cast<size_t>(count), name);
}

const ScanCase kScanCases[] = {
    {"empty file", [] { return Bytes{}; }, {}},
    {"687 bytes", [] { return Bytes(687, 0); }, {}},
    {"one image, exactly the file", [] { return EncodeImage(BaseImage()); }, {"BASE"}},
    {"two images",
     [] {
       return EncodeFile({Named("ONE"), BaseImage()});
     },
     {"ONE", "BASE"}},
    {"687 bytes after the last image are ignored",
     [] {
       Bytes file = EncodeFile({Named("ONE"), Named("TWO")});
       file.resize(file.size() + 687, 'x');
       return file;
     },
     {"ONE", "TWO"}},
    {"688 bytes after the last image count as one more",
     [] {
       Bytes file = EncodeFile({Named("ONE"), Named("TWO")});
       Bytes more = EncodeImage(Named("MORE"));
       Put32(more, D88Header::kDiskSizeOffset, 0x12345678);
       file.insert(file.end(), more.begin(), more.end());
       return file;
     },
     {"ONE", "TWO", "MORE"}},
    // Read as a size, 0 would repeat the image to the 64th.
    {"a disk size of 0 is the file's one image, to its end",
     [] {
       Bytes file = EncodeFile({Named("ZERO"), Named("NEXT")});
       Put32(file, D88Header::kDiskSizeOffset, 0);
       return file;
     },
     {"ZERO"}},
    {"images after the 64th are not indexed",
     [] {
       std::vector<DiskImage> images;
       for (int i = 0; i < 65; ++i) images.push_back(Named(i < 64 ? "IN" : "OUT"));
       return EncodeFile(images);
     },
     Repeat("IN", 64)},
    {"a next start past 2^31 - 1 ends the scan after the image",
     [] {
       Bytes file = EncodeFile({Named("HUGE"), Named("NEXT")});
       Put32(file, D88Header::kDiskSizeOffset, 0x80000000u);
       return file;
     },
     {"HUGE"}},
    {"a disk size of 2^32 - 1 likewise",
     [] {
       Bytes file = EncodeFile({Named("HUGE"), Named("NEXT")});
       Put32(file, D88Header::kDiskSizeOffset, 0xFFFFFFFFu);
       return file;
     },
     {"HUGE"}},
};

class ScanTest : public ReaderTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanTest, IndexesEveryImage) {
  const ScanCase& c = GetParam();
  OpenBytes(c.file());
  const int32_t count = static_cast<int32_t>(c.names.size());
  ASSERT_EQ(reader.ImageCount(), count);
  EXPECT_EQ(reader.CurrentImage(), -1);
  for (int32_t i = 0; i < count; ++i) {
    ASSERT_TRUE(reader.SelectImage(i)) << i;
    EXPECT_EQ(reader.CurrentImage(), i);
    EXPECT_EQ(reader.DiskName(), c.names[static_cast<size_t>(i)]) << i;
  }
  EXPECT_FALSE(reader.SelectImage(count));
}

INSTANTIATE_TEST_SUITE_P(Files, ScanTest, ::testing::ValuesIn(kScanCases), test::NameFromWhat());

// A folder is no D88 file, even where the system opens it as a stream.
TEST_F(ReaderTest, OpenRefusesAFolder) {
  errno = 0;
  EXPECT_FALSE(reader.Open(dir.path().c_str()));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(reader.ImageCount(), 0);
  EXPECT_FALSE(reader.SelectImage(0));
}

// A pipe cannot be read at an offset: it is read whole as it opens, and
// indexed and read as a file of those bytes.
TEST_F(ReaderTest, PipeReadWholeIntoMemory) {
  const std::string fifo = (dir.path() / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const Bytes disk = EncodeImage(Named("PIPE"));
  std::thread writer([&] { WriteBytes(fifo, disk); });
  EXPECT_TRUE(reader.Open(fifo.c_str()));
  writer.join();
  EXPECT_EQ(reader.ImageCount(), 1);
  EXPECT_EQ(reader.FileSize(), static_cast<int64_t>(disk.size()));
  ASSERT_TRUE(reader.SelectImage(0));
  EXPECT_STREQ(reader.DiskName(), "PIPE");
  reader.Open(nullptr);
}

// --- The directory of a set of files -----------------------------------------

// Each file of a set holds its own images, scanned from its own first byte;
// bytes at a file's end that hold no image are skipped.
struct SetScanCase {
  const char* what;
  std::function<std::vector<Bytes>()> files;
  // The directory: each image's file and offset within it.
  std::vector<std::pair<int32_t, int64_t>> images;
  std::vector<int64_t> stray;  // bytes skipped at each file's end
};

Bytes ImageOf(const std::string& name) { return EncodeImage(Named(name)); }

Bytes Then(Bytes bytes, const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

const int64_t kNamedSize = static_cast<int64_t>(EncodeImage(Named("X")).size());

const SetScanCase kSetScans[] = {
    {"two files of one image",
     [] {
       return std::vector<Bytes>{ImageOf("A"), ImageOf("B")};
     },
     {{0, 0}, {1, 0}},
     {0, 0}},
    {"a stray byte after each image",
     [] {
       return std::vector<Bytes>{Then(ImageOf("A"), {0x1A}), Then(ImageOf("B"), {0x1A})};
     },
     {{0, 0}, {1, 0}},
     {1, 1}},
    {"687 bytes after an image",
     [] {
       return std::vector<Bytes>{Then(ImageOf("A"), Bytes(687, 'x')), ImageOf("B")};
     },
     {{0, 0}, {1, 0}},
     {687, 0}},
    {"zeros after an image",
     [] {
       return std::vector<Bytes>{Then(ImageOf("A"), Bytes(4096, 0)), ImageOf("B")};
     },
     {{0, 0}, {1, 0}},
     {4096, 0}},
    {"text after an image",
     [] {
       return std::vector<Bytes>{Then(ImageOf("A"), Bytes(2000, 'x')), ImageOf("B")};
     },
     {{0, 0}, {1, 0}},
     {2000, 0}},
    // Padding never counts as a disk, however long, nor shifts the next
    // file's: an end mark, then zeros, makes a header named "\x1A" whose
    // fields look like a D88 header's.
    {"an end mark and 687 zeros after an image",
     [] {
       return std::vector<Bytes>{Then(ImageOf("A"), Then({0x1A}, Bytes(687, 0))), ImageOf("B")};
     },
     {{0, 0}, {1, 0}},
     {688, 0}},
    {"an end mark and 100,000 zeros after an image",
     [] {
       return std::vector<Bytes>{Then(ImageOf("A"), Then({0x1A}, Bytes(100000, 0))), ImageOf("B")};
     },
     {{0, 0}, {1, 0}},
     {100001, 0}},
    {"0xE5 fill after an image",
     [] {
       return std::vector<Bytes>{Then(ImageOf("A"), Bytes(5000, 0xE5)), ImageOf("B")};
     },
     {{0, 0}, {1, 0}},
     {5000, 0}},
    {"end marks, then 0xFF fill, after an image",
     [] {
       return std::vector<Bytes>{Then(ImageOf("A"), Then(Bytes(3, 0x1A), Bytes(2000, 0xFF))),
                                 ImageOf("B")};
     },
     {{0, 0}, {1, 0}},
     {2003, 0}},
    {"a header too small for itself after an image",
     [] {
       Bytes second = ImageOf("SMALL");
       Put32(second, D88Header::kDiskSizeOffset, 100);
       return std::vector<Bytes>{Then(ImageOf("A"), second), ImageOf("B")};
     },
     {{0, 0}, {1, 0}},
     {kNamedSize, 0}},
    {"a file of two images and a file of one",
     [] {
       return std::vector<Bytes>{Then(ImageOf("A"), ImageOf("B")), ImageOf("C")};
     },
     {{0, 0}, {0, kNamedSize}, {1, 0}},
     {0, 0}},
    {"an image cut short ends its file",
     [] {
       Bytes first = EncodeImage(BaseImage());
       first.resize(first.size() - 100);
       return std::vector<Bytes>{first, ImageOf("B")};
     },
     {{0, 0}, {1, 0}},
     {0, 0}},
    {"a disk size of 0 is its file's one image",
     [] {
       Bytes first = ImageOf("ZERO");
       Put32(first, D88Header::kDiskSizeOffset, 0);
       return std::vector<Bytes>{Then(first, ImageOf("NEXT")), ImageOf("B")};
     },
     {{0, 0}, {1, 0}},
     {0, 0}},
    {"an empty file holds nothing",
     [] {
       return std::vector<Bytes>{ImageOf("A"), Bytes{}, ImageOf("B")};
     },
     {{0, 0}, {2, 0}},
     {0, 0, 0}},
};

class SetScanTest : public ::testing::TestWithParam<SetScanCase> {};

TEST_P(SetScanTest, EachFileItsOwnImages) {
  const SetScanCase& c = GetParam();
  const std::vector<Bytes> files = c.files();
  std::vector<MemorySource> parts;
  for (const Bytes& file : files) parts.emplace_back(file);
  JoinedSource set;
  for (MemorySource& part : parts) set.Add(part);
  D88File reader;
  ASSERT_TRUE(reader.Open(set));
  ASSERT_EQ(reader.ImageCount(), static_cast<int32_t>(c.images.size()));
  EXPECT_EQ(reader.FileCount(), static_cast<int32_t>(files.size()));
  for (int32_t i = 0; i < reader.ImageCount(); ++i) {
    const auto& [file, offset] = c.images[static_cast<size_t>(i)];
    EXPECT_EQ(reader.FileOfImage(i), file) << i;
    EXPECT_EQ(reader.ImageOffset(i), set.PartStart(file) + offset) << i;
    EXPECT_TRUE(reader.SelectImage(i)) << i;
  }
  for (int32_t file = 0; file < reader.FileCount(); ++file) {
    const int64_t stray = c.stray[static_cast<size_t>(file)];
    EXPECT_EQ(reader.StrayBytes(file), stray) << file;
    const int64_t end = set.PartStart(file) + set.PartSize(file);
    EXPECT_EQ(reader.StrayOffset(file), stray > 0 ? end - stray : -1) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, SetScanTest, ::testing::ValuesIn(kSetScans), test::NameFromWhat());

// An image that its file cuts short reads as it does alone, never on into
// the next file's bytes.
TEST(SetReadTest, AnImageEndsWithItsFile) {
  Bytes first = EncodeImage(BaseImage());
  const size_t track7 = ReadLe32(&first[TrackEntry(7)]);
  first.resize(track7 + SectorHeader::kSize + 100);  // 100 bytes into C3 H1 R1
  const Bytes second = EncodeImage(StandardImage(1, "NEXT", 4));
  MemorySource alone(first);
  MemorySource a(first);
  MemorySource b(second);
  JoinedSource set;
  set.Add(a);
  set.Add(b);
  for (ByteSource* source : {static_cast<ByteSource*>(&alone), static_cast<ByteSource*>(&set)}) {
    D88File reader;
    ASSERT_TRUE(reader.Open(*source));
    ASSERT_TRUE(reader.SelectImage(0));
    Bytes dest(1024, kUntouched);
    EXPECT_EQ(reader.ReadSector(7, 3, 1, 1, 3, dest.data(), 1024), 1024);
    EXPECT_EQ(reader.LastOutcome(), Outcome::kEndsInData);
    Bytes want = Text(3, 1, 1);
    std::fill(want.begin() + 100, want.end(), kUntouched);
    EXPECT_EQ(dest, want);
    EXPECT_EQ(reader.ReadSector(7, 3, 1, 2, 3, dest.data(), 1024), 0);
    EXPECT_EQ(reader.LastOutcome(), Outcome::kEndsInHeader);
  }
}

// --- Selecting an image -------------------------------------------------------

TEST_F(ReaderTest, TellsTheFileSizeAndWhereImagesAndTracksStart) {
  EXPECT_EQ(reader.FileSize(), -1);
  const DiskImage first = BaseImage();
  const Bytes file = EncodeFile({first, Named("TWO")});
  OpenBytes(file);
  EXPECT_EQ(reader.FileSize(), static_cast<int64_t>(file.size()));
  const auto firstSize = static_cast<int32_t>(EncodeImage(first).size());
  EXPECT_EQ(reader.ImageOffset(0), 0);
  EXPECT_EQ(reader.ImageOffset(1), firstSize);
  EXPECT_EQ(reader.ImageOffset(2), -1);
  EXPECT_EQ(reader.ImageOffset(-1), -1);
  ASSERT_TRUE(reader.SelectImage(0));
  EXPECT_EQ(reader.TrackOffset(3), static_cast<int32_t>(ReadLe32(&file[TrackEntry(3)])));
  EXPECT_EQ(reader.TrackOffset(8), 0);  // no such track
  EXPECT_EQ(reader.TrackOffset(164), 0);
  reader.Open(nullptr);
  EXPECT_EQ(reader.FileSize(), -1);
}

TEST_F(ReaderTest, SelectionLoadsTheHeaderFields) {
  DiskImage full = Named("ABCDEFGHIJKLMNOP");  // all 16 bytes, no NUL
  full.mediaType = 0xFF;
  Bytes file = EncodeFile({full, Named("NAME")});
  const size_t second = ReadLe32(&file[D88Header::kDiskSizeOffset]);
  file[second + 2] = 0;  // "NA\0E"
  file[second + D88Header::kMediaTypeOffset] = 0x20;
  OpenBytes(file);

  ASSERT_TRUE(reader.SelectImage(0));
  EXPECT_STREQ(reader.DiskName(), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(reader.MediaType(), 255);
  ASSERT_TRUE(reader.SelectImage(1));
  EXPECT_STREQ(reader.DiskName(), "NA");
  EXPECT_EQ(reader.MediaType(), 0x20);
  EXPECT_EQ(reader.CurrentImage(), 1);
}

TEST_F(ReaderTest, RefusedSelectionClearsAndReadsNothing) {
  OpenBytes(EncodeImage(BaseImage()));
  for (int32_t index : {-1, 1, 64}) {
    ASSERT_TRUE(reader.SelectImage(0));
    uint8_t dest[1024];
    ASSERT_EQ(reader.ReadSector(2, 1, 0, 1, 3, dest, 1024), 1024);
    EXPECT_FALSE(reader.SelectImage(index)) << index;
    EXPECT_EQ(reader.CurrentImage(), -1);
    EXPECT_EQ(reader.MediaType(), -1);
    EXPECT_STREQ(reader.DiskName(), "");
    // The track table stays, but with a disk size of 0 no track passes.
    EXPECT_EQ(reader.ReadSector(2, 1, 0, 1, 3, dest, 1024), 0);
    EXPECT_EQ(reader.ReadSectorIds(2, dest, 1024), 0);
  }
}

TEST_F(ReaderTest, SelectingAnotherImageReplacesEveryField) {
  DiskImage second = StandardImage(1, "SECOND", 4);
  second.mediaType = kMedia2HD;
  second.tracks.erase(2);
  OpenBytes(EncodeFile({BaseImage(), second}));
  uint8_t dest[1024];
  ASSERT_TRUE(reader.SelectImage(0));
  ASSERT_EQ(reader.ReadSector(2, 1, 0, 1, 3, dest, 1024), 1024);
  ASSERT_TRUE(reader.SelectImage(1));
  EXPECT_STREQ(reader.DiskName(), "SECOND");
  EXPECT_EQ(reader.MediaType(), kMedia2HD);
  EXPECT_EQ(reader.ReadSector(2, 1, 0, 1, 3, dest, 1024), 0);  // absent in the second
  ASSERT_EQ(reader.ReadSector(3, 1, 1, 4, 3, dest, 1024), 1024);
  EXPECT_EQ(Bytes(dest, dest + 1024), SectorText(1, Id(1, 1, 4), 1024));
}

TEST_F(ReaderTest, SelectionFailsWhenTheFileShrankAfterOpen) {
  const Bytes file = EncodeFile({BaseImage(), Named("TAIL")});
  OpenBytes(file);
  ASSERT_EQ(reader.ImageCount(), 2);
  std::filesystem::resize_file(dir.path() / "disk.d88", file.size() - 1);
  EXPECT_FALSE(reader.SelectImage(1));
  EXPECT_EQ(reader.CurrentImage(), -1);
  EXPECT_STREQ(reader.DiskName(), "");
  EXPECT_TRUE(reader.SelectImage(0));
}

TEST_F(ReaderTest, OpenOverAnOpenFileStartsAfresh) {
  const std::string first = dir.Write("first.d88", EncodeFile({Named("A"), Named("B")}));
  const std::string second = dir.Write("second.d88", EncodeImage(BaseImage()));
  ASSERT_TRUE(reader.Open(first.c_str()));
  reader.SetSectorRange(1, 5);
  ASSERT_TRUE(reader.SelectImage(1));
  ASSERT_TRUE(reader.Open(second.c_str()));
  EXPECT_EQ(reader.ImageCount(), 1);
  EXPECT_EQ(reader.CurrentImage(), -1);
  EXPECT_EQ(reader.MediaType(), -1);
  ASSERT_TRUE(reader.SelectImage(0));
  EXPECT_STREQ(reader.DiskName(), "BASE");
  // The sector range outlives the file: R5 leads on to the next track.
  uint8_t dest[2048];
  EXPECT_EQ(reader.ReadSectors(0, 0, 0, 5, 3, dest, 2048), 2048);

  EXPECT_TRUE(reader.Open(nullptr));
  EXPECT_EQ(reader.ImageCount(), 0);
  EXPECT_EQ(reader.CurrentImage(), -1);
  EXPECT_FALSE(reader.SelectImage(0));
  EXPECT_EQ(reader.ReadSector(0, 0, 0, 1, 3, dest, 1024), 0);
}

// --- ReadSector: the track lookup and the walk -----------------------------------

struct SectorCase {
  const char* what;
  std::function<void(Bytes&)> damage;
  int32_t track, c, h, r, n, maxLength;
  int32_t result;
  Bytes stored;  // the destination's first bytes; the rest stays untouched
  Outcome outcome;
};

Bytes Prefix(const Bytes& bytes, size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length));
}

void NoDamage(Bytes&) {}

// Appends a record C0 H0 R1 after the image, `gap` bytes past its end, and
// points track 7 at it.
std::function<void(Bytes&)> RecordPastTheImage(uint32_t gap) {
  return [gap](Bytes& file) {
    const uint32_t diskSize = ReadLe32(&file[D88Header::kDiskSizeOffset]);
    file.resize(file.size() + gap, 0);
    const Bytes record = EncodeImage(DiskImage{"", 0, {{0, {{Id(0, 0, 1), Text(0, 0, 1)}}}}});
    file.insert(file.end(), record.begin() + D88Header::kSize, record.end());
    Put32(file, TrackEntry(7), diskSize + gap);
  };
}

const SectorCase kSectorCases[] = {
    {"found", NoDamage, 3, 1, 1, 2, 3, 1024, 1024, Text(1, 1, 2), Outcome::kFound},
    {"maximum below the data size", NoDamage, 3, 1, 1, 2, 3, 100, 100, Prefix(Text(1, 1, 2), 100),
     Outcome::kFound},
    {"maximum 0", NoDamage, 3, 1, 1, 2, 3, 0, 0, {}, Outcome::kFound},
    {"negative maximum", NoDamage, 3, 1, 1, 2, 3, -1, 0, {}, Outcome::kNoTrack},
    {"track 164", NoDamage, 164, 1, 1, 2, 3, 1024, 0, {}, Outcome::kNoTrack},
    {"track 200", NoDamage, 200, 1, 1, 2, 3, 1024, 0, {}, Outcome::kNoTrack},
    {"track -1", NoDamage, -1, 1, 1, 2, 3, 1024, 0, {}, Outcome::kNoTrack},
    {"C 256 matches no byte", NoDamage, 3, 256, 1, 2, 3, 1024, 0, {}, Outcome::kNotFound},
    {"R -1 matches no byte", NoDamage, 3, 1, 1, -1, 3, 1024, 0, {}, Outcome::kNotFound},
    {"another size code", NoDamage, 3, 1, 1, 2, 2, 1024, 0, {}, Outcome::kNotFound},
    {"absent track",
     [](Bytes& f) { Put32(f, TrackEntry(3), 0); },
     3,
     1,
     1,
     2,
     3,
     1024,
     0,
     {},
     Outcome::kNoTrack},
    {"track offset with its top bit set",
     [](Bytes& f) { Put32(f, TrackEntry(3), 0x80000000u | ReadLe32(&f[TrackEntry(3)])); },
     3,
     1,
     1,
     2,
     3,
     1024,
     0,
     {},
     Outcome::kNoTrack},
    {"disk size past 2^31 - 1",
     [](Bytes& f) { Put32(f, D88Header::kDiskSizeOffset, 0x80000000u); },
     3,
     1,
     1,
     2,
     3,
     1024,
     0,
     {},
     Outcome::kNoTrack},
    {"track offset equal to the disk size is walked", RecordPastTheImage(0), 7, 0, 0, 1, 3, 1024,
     1024, Text(0, 0, 1), Outcome::kFound},
    {"track offset one past the disk size",
     RecordPastTheImage(1),
     7,
     0,
     0,
     1,
     3,
     1024,
     0,
     {},
     Outcome::kNoTrack},
    {"a record count of 0 ends the walk before its ID is tested",
     [](Bytes& f) { SetCount(f, 3, 0, 0); },
     3,
     1,
     1,
     1,
     3,
     1024,
     0,
     {},
     Outcome::kNotFound},
    {"the first of two equal IDs",
     [](Bytes& f) { f[RecordAt(f, 3, 3) + SectorHeader::kIdOffset + 2] = 2; }, 3, 1, 1, 2, 3, 1024,
     1024, Text(1, 1, 2), Outcome::kFound},
    {"the walk ends at position count - 1",
     [](Bytes& f) {
       for (int p = 0; p < 5; ++p) SetCount(f, 3, p, 2);
     },
     3,
     1,
     1,
     3,
     3,
     1024,
     0,
     {},
     Outcome::kNotFound},
    {"a record already past its count does not end the walk",
     [](Bytes& f) { SetCount(f, 3, 1, 1); }, 3, 1, 1, 3, 3, 1024, 1024, Text(1, 1, 3),
     Outcome::kFound},
    {"a count above the records reads on into the next track",
     [](Bytes& f) {
       for (int p = 0; p < 5; ++p) SetCount(f, 3, p, 6);
     },
     3, 2, 0, 1, 3, 1024, 1024, Text(2, 0, 1), Outcome::kFound},
    {"a matching record with no data",
     [](Bytes& f) { Put16(f, RecordAt(f, 3, 1) + SectorHeader::kDataSizeOffset, 0); },
     3,
     1,
     1,
     2,
     3,
     1024,
     0,
     {},
     Outcome::kFound},
    {"the file ends inside the data: the full amount, the bytes that were there",
     [](Bytes& f) { f.resize(RecordAt(f, 7, 4) + SectorHeader::kSize + 100); }, 7, 3, 1, 5, 3, 1024,
     1024, Prefix(Text(3, 1, 5), 100), Outcome::kEndsInData},
    {"the file ends inside a header",
     [](Bytes& f) { f.resize(RecordAt(f, 7, 4) + SectorHeader::kSize - 1); },
     7,
     3,
     1,
     5,
     3,
     1024,
     0,
     {},
     Outcome::kEndsInHeader},
};

class SectorTest : public ReaderTest, public ::testing::WithParamInterface<SectorCase> {};

TEST_P(SectorTest, ReadsExactlyTheSector) {
  const SectorCase& c = GetParam();
  Bytes file = EncodeImage(BaseImage());
  c.damage(file);
  OpenBytes(file);
  ASSERT_TRUE(reader.SelectImage(0));
  Bytes dest(2048, kUntouched);
  EXPECT_EQ(reader.ReadSector(c.track, c.c, c.h, c.r, c.n, dest.data(), c.maxLength), c.result);
  EXPECT_EQ(reader.LastOutcome(), c.outcome) << OutcomeName(reader.LastOutcome());
  Bytes expected = c.stored;
  expected.resize(dest.size(), kUntouched);
  EXPECT_EQ(dest, expected);
}

INSTANTIATE_TEST_SUITE_P(Damage, SectorTest, ::testing::ValuesIn(kSectorCases),
                         test::NameFromWhat());

// --- ReadSectors: chunks and stepping -----------------------------------------

struct RunCase {
  const char* what;
  std::function<DiskImage()> image;
  std::function<void(Bytes&)> damage;
  bool setRange;
  int32_t first, last;
  int32_t track, c, h, r, n, length;
  int32_t result;
  std::vector<SectorId> sectors;  // what the destination starts with ...
  size_t stored;                  // ... up to this many bytes
  Outcome outcome;                // why the run stopped
};

DiskImage WithSector(DiskImage image, int track, size_t position, SectorRecord record) {
  image.tracks[track][position] = std::move(record);
  return image;
}

DiskImage Tracks(std::map<int32_t, std::vector<SectorRecord>> tracks) {
  return DiskImage{"", kMedia2DD, std::move(tracks)};
}

SectorRecord Record(SectorId id, int32_t size = 1024) { return {id, SectorText(0, id, size)}; }

const std::vector<SectorId> kWorkedExample =
    Run({{1, 1, 5, 5}, {2, 0, 1, 5}, {2, 1, 1, 5}, {3, 0, 1, 3}});

const RunCase kRunCases[] = {
    {"the worked example", BaseImage, NoDamage, true, 1, 5, 3, 1, 1, 5, 3, 14336, 14336,
     kWorkedExample, 14336, Outcome::kFound},
    {"a missing sector ends the run", BaseImage,
     [](Bytes& f) { f[RecordAt(f, 5, 2) + SectorHeader::kIdOffset + 2] = 9; }, true, 1, 5, 3, 1, 1,
     5, 3, 14336, 8192, kWorkedExample, 8192, Outcome::kNotFound},
    {"a last chunk of half a sector", BaseImage, NoDamage, true, 1, 5, 0, 0, 0, 1, 3, 2560, 2560,
     Run({{0, 0, 1, 3}}), 2560, Outcome::kFound},
    {"length 0", BaseImage, NoDamage, true, 1, 5, 0, 0, 0, 1, 3, 0, 0, {}, 0, Outcome::kFound},
    {"negative length",
     BaseImage,
     NoDamage,
     true,
     1,
     5,
     0,
     0,
     0,
     1,
     3,
     -5,
     0,
     {},
     0,
     Outcome::kFound},
    {"size code 24",
     BaseImage,
     NoDamage,
     true,
     1,
     5,
     0,
     0,
     0,
     1,
     24,
     1024,
     0,
     {},
     0,
     Outcome::kNotFound},
    {"size code -1",
     BaseImage,
     NoDamage,
     true,
     1,
     5,
     0,
     0,
     0,
     1,
     -1,
     1024,
     0,
     {},
     0,
     Outcome::kNotFound},
    {"a short sector ends the run but its bytes are stored",
     [] { return WithSector(BaseImage(), 0, 1, Record(Id(0, 0, 2), 512)); }, NoDamage, true, 1, 5,
     0, 0, 0, 1, 3, 3072, 1024, Run({{0, 0, 1, 2}}), 1536, Outcome::kShortSector},
    {"the file ends inside a sector: counted in full, the rest untouched", BaseImage,
     [](Bytes& f) { f.resize(RecordAt(f, 0, 1) + SectorHeader::kSize + 100); }, true, 1, 5, 0, 0, 0,
     1, 3, 3072, 2048, Run({{0, 0, 1, 2}}), 1124, Outcome::kEndsInHeader},
    {"more sectors than a trace keeps", [] { return StandardImage(0, "", 2, 16, 0); }, NoDamage,
     false, 0, 0, 0, 0, 0, 1, 0, 20 * 128, 20 * 128, Run({{0, 0, 1, 16}, {0, 1, 1, 4}}, 0),
     20 * 128, Outcome::kFound},
    {"a long sector gives one chunk",
     [] { return WithSector(BaseImage(), 0, 0, Record(Id(0, 0, 1), 2048)); }, NoDamage, true, 1, 5,
     0, 0, 0, 1, 3, 2048, 2048, Run({{0, 0, 1, 2}}), 2048, Outcome::kFound},
    {"a start above the last sector never leaves the track",
     [] { return StandardImage(0, "", 1, 7); }, NoDamage, true, 1, 5, 0, 0, 0, 6, 3, 4096, 2048,
     Run({{0, 0, 6, 7}}), 2048, Outcome::kNotFound},
    {"head 2 goes on at head 0 of the next cylinder",
     [] {
       return Tracks({{0, {Record(Id(0, 2, 5))}}, {1, {Record(Id(1, 0, 1))}}});
     },
     NoDamage,
     true,
     1,
     5,
     0,
     0,
     2,
     5,
     3,
     2048,
     2048,
     {Id(0, 2, 5), Id(1, 0, 1)},
     2048,
     Outcome::kFound},
    {"no track after 163",
     [] {
       return Tracks({{163, {Record(Id(81, 1, 5))}}});
     },
     NoDamage,
     true,
     1,
     5,
     163,
     81,
     1,
     5,
     3,
     2048,
     1024,
     {Id(81, 1, 5)},
     1024,
     Outcome::kNoTrack},
    {"the default range is 1 to 16",
     [] { return StandardImage(0, "", 1, 16, 0); },
     NoDamage,
     false,
     0,
     0,
     0,
     0,
     0,
     16,
     0,
     256,
     256,
     {Id(0, 0, 16, 0), Id(0, 1, 1, 0)},
     256,
     Outcome::kFound},
    {"a range whose first exceeds its last is taken as given",
     BaseImage,
     NoDamage,
     true,
     5,
     1,
     0,
     0,
     0,
     1,
     3,
     2048,
     2048,
     {Id(0, 0, 1), Id(0, 1, 5)},
     2048,
     Outcome::kFound},
};

class RunTest : public ReaderTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunTest, StepsThroughTheRun) {
  const RunCase& c = GetParam();
  Bytes file = EncodeImage(c.image());
  c.damage(file);
  OpenBytes(file);
  ASSERT_TRUE(reader.SelectImage(0));
  if (c.setRange) reader.SetSectorRange(c.first, c.last);
  Bytes dest(16384, kUntouched);
  EXPECT_EQ(reader.ReadSectors(c.track, c.c, c.h, c.r, c.n, dest.data(), c.length), c.result);
  EXPECT_EQ(reader.LastOutcome(), c.outcome) << OutcomeName(reader.LastOutcome());
  Bytes expected = Prefix(Concat(c.sectors), c.stored);
  expected.resize(dest.size(), kUntouched);
  EXPECT_EQ(dest, expected);

  // Traced, the run gives the same result and the same bytes, and names
  // each record whose data it stored, where that record lies in the file,
  // and how many of its bytes the file held.
  RunTrace trace;
  trace.count = 99;
  Bytes traced(dest.size(), kUntouched);
  EXPECT_EQ(reader.ReadSectors(c.track, c.c, c.h, c.r, c.n, traced.data(), c.length, trace),
            c.result);
  EXPECT_EQ(traced, dest);
  EXPECT_EQ(trace.outcome, c.outcome);
  const int32_t chunk = SectorSizeOf(c.n);
  const int32_t stored = static_cast<int32_t>(c.stored);
  ASSERT_EQ(trace.count, chunk > 0 ? (stored + chunk - 1) / chunk : 0);
  int32_t delivered = 0;
  for (int32_t i = 0; i < trace.Kept(); ++i) {
    const SectorRead& read = trace.sectors[i];
    EXPECT_EQ(read.header.Id(), c.sectors[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(read.destOffset, i * chunk) << i;
    EXPECT_EQ(static_cast<size_t>(read.fileOffset),
              RecordAt(file, read.track, static_cast<int>(read.position)));
    EXPECT_EQ(Bytes(read.header.bytes, read.header.bytes + SectorHeader::kSize),
              Bytes(file.begin() + read.fileOffset,
                    file.begin() + read.fileOffset + SectorHeader::kSize));
    delivered += read.delivered;
  }
  if (trace.count <= RunTrace::kMaxSectors) {
    EXPECT_EQ(delivered, stored);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, RunTest, ::testing::ValuesIn(kRunCases), test::NameFromWhat());

// --- ReadSectorIds ---------------------------------------------------------------

struct IdsCase {
  const char* what;
  std::function<void(Bytes&)> damage;
  int32_t track, length;
  std::vector<SectorId> ids;
  Outcome outcome;          // how the walk ended
  bool unreadable = false;  // it stopped at a header the file lacks
};

const IdsCase kIdsCases[] = {
    {"a whole track", NoDamage, 3, 64, Run({{1, 1, 1, 5}}), Outcome::kFound},
    {"length 4 lists the first", NoDamage, 3, 4, Run({{1, 1, 1, 1}}), Outcome::kFound},
    {"length 0", NoDamage, 3, 0, {}, Outcome::kFound},
    {"only whole IDs fit", NoDamage, 3, 6, Run({{1, 1, 1, 1}}), Outcome::kFound},
    {"a record count of 0 is listed", [](Bytes& f) { SetCount(f, 3, 0, 0); }, 3, 64,
     Run({{1, 1, 1, 5}}), Outcome::kFound},
    {"the listing ends at position count - 1", [](Bytes& f) { SetCount(f, 3, 1, 2); }, 3, 64,
     Run({{1, 1, 1, 2}}), Outcome::kFound},
    {"absent track", [](Bytes& f) { Put32(f, TrackEntry(3), 0); }, 3, 64, {}, Outcome::kNoTrack},
    {"track 164", NoDamage, 164, 64, {}, Outcome::kNoTrack},
    {"the bytes a listing does not interpret are kept",
     [](Bytes& f) {
       const size_t at = RecordAt(f, 3, 2);
       for (size_t i = 6; i < 14; ++i) f[at + i] = static_cast<uint8_t>(0xA0 + i);
     },
     3, 64, Run({{1, 1, 1, 5}}), Outcome::kFound},
    {"the file ends inside the track", [](Bytes& f) { f.resize(RecordAt(f, 7, 2) + 8); }, 7, 64,
     Run({{3, 1, 1, 2}}), Outcome::kEndsInHeader, true},
    {"the file ends inside the data of the last record",
     [](Bytes& f) { f.resize(RecordAt(f, 7, 4) + 100); }, 7, 64, Run({{3, 1, 1, 5}}),
     Outcome::kEndsInData},
    {"the file ends inside the data of a record",
     [](Bytes& f) { f.resize(RecordAt(f, 7, 1) + 100); }, 7, 64, Run({{3, 1, 1, 2}}),
     Outcome::kEndsInData, true},
};

class IdsTest : public ReaderTest, public ::testing::WithParamInterface<IdsCase> {};

TEST_P(IdsTest, ListsTheTrack) {
  const IdsCase& c = GetParam();
  Bytes file = EncodeImage(BaseImage());
  c.damage(file);
  OpenBytes(file);
  ASSERT_TRUE(reader.SelectImage(0));
  Bytes dest(64, kUntouched);
  Bytes expected;
  for (const SectorId& id : c.ids) expected.insert(expected.end(), {id.c, id.h, id.r, id.n});
  EXPECT_EQ(reader.ReadSectorIds(c.track, dest.data(), c.length),
            static_cast<int32_t>(expected.size()));
  expected.resize(dest.size(), kUntouched);
  EXPECT_EQ(dest, expected);

  // The same walk, with each record's whole header as the file holds it,
  // and the bytes it went over.
  std::vector<SectorHeader> headers(16);
  TrackWalk walk;
  ASSERT_EQ(reader.ReadSectorHeaders(c.track, headers.data(), c.length / SectorId::kSize, &walk),
            static_cast<int32_t>(c.ids.size()));
  const bool walked = reader.HasTrack(c.track);
  const auto recordAt = [&](size_t position) {
    return walked ? static_cast<int64_t>(RecordAt(file, c.track, static_cast<int>(position))) : 0;
  };
  EXPECT_EQ(walk.start, recordAt(0));
  EXPECT_EQ(walk.end, recordAt(c.ids.size()));
  EXPECT_EQ(walk.unreadable, c.unreadable);
  EXPECT_EQ(walk.outcome, c.outcome) << OutcomeName(walk.outcome);
  EXPECT_EQ(reader.LastOutcome(), c.outcome);
  for (size_t i = 0; i < c.ids.size(); ++i) {
    const size_t at = RecordAt(file, c.track, static_cast<int>(i));
    EXPECT_EQ(Bytes(headers[i].bytes, headers[i].bytes + SectorHeader::kSize),
              Bytes(file.begin() + static_cast<long>(at),
                    file.begin() + static_cast<long>(at) + SectorHeader::kSize))
        << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Tracks, IdsTest, ::testing::ValuesIn(kIdsCases), test::NameFromWhat());

// --- A read that fails --------------------------------------------------------

// A read the system refuses (a bad block) is told apart from the end of the
// file: what was read before it stands, and the outcome says it failed.
TEST(ReadFailureTest, ToldApartFromTheEnd) {
  const Bytes file = EncodeImage(BaseImage());
  const int64_t sector = static_cast<int64_t>(RecordAt(file, 3, 1));  // C1 H1 R2
  const struct {
    const char* what;
    int64_t failAt;
    int32_t result;   // of ReadSector for C1 H1 R2
    size_t stored;    // of its bytes
    Outcome outcome;  // of that read
    int32_t listed;   // records the listing of track 3 gets
    Outcome walkOutcome;
  } cases[] = {
      {"at the sector's header", sector, 0, 0, Outcome::kReadFailed, 1, Outcome::kReadFailed},
      {"in the sector's data", sector + SectorHeader::kSize + 100, 1024, 100, Outcome::kReadFailed,
       2, Outcome::kReadFailed},
      {"after the track", static_cast<int64_t>(RecordAt(file, 4, 0)), 1024, 1024, Outcome::kFound,
       5, Outcome::kFound},
  };
  for (const auto& c : cases) {
    MemorySource memory(file);
    test::FailingSource failing(memory, c.failAt);
    D88File reader;
    ASSERT_TRUE(reader.Open(failing)) << c.what;
    ASSERT_TRUE(reader.SelectImage(0)) << c.what;
    Bytes dest(1024, kUntouched);
    EXPECT_EQ(reader.ReadSector(3, 1, 1, 2, 3, dest.data(), 1024), c.result) << c.what;
    EXPECT_EQ(reader.LastOutcome(), c.outcome) << c.what;
    Bytes want = Prefix(Text(1, 1, 2), c.stored);
    want.resize(1024, kUntouched);
    EXPECT_EQ(dest, want) << c.what;
    SectorHeader headers[8];
    TrackWalk walk;
    EXPECT_EQ(reader.ReadSectorHeaders(3, headers, 8, &walk), c.listed) << c.what;
    EXPECT_EQ(walk.outcome, c.walkOutcome) << c.what;
  }
}

}  // namespace
}  // namespace d88
