// Dumps of one disk merged into one: one way the dumps differ per row, and
// what each sector of the result is, where it came from, and its status.
#include "diskimage/merge.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sampledisk/d88_writer.h"
#include "tests/test_support.h"

namespace d88 {
namespace {

using Kind = MergedSector::Kind;

// A disk of 6 cylinders, 2 heads, 5 sectors of 1,024 bytes a track.
DiskImage Disk() { return StandardImage(0, "DISK", 6); }

// Looks the sector up by its R, not its place in the track, since a case may reorder or remove
// records. The reference lets a case edit the disk in place. When no record has that R, the test
// is marked failed and the track's first record stands in, so the track must hold at least one.
SectorRecord& Sector(DiskImage& disk, int32_t track, int32_t r) {
  for (SectorRecord& record : disk.tracks[track]) {
    if (record.id.r == r) return record;
  }
  ADD_FAILURE() << "no R" << r << " on track " << track;
  return disk.tracks[track][0];
}

// One row: an edit made to two identical dumps, then what the merge must give. Where refused is
// not kNone, the fields after it are not checked.
struct MergeCase {
  const char* what;
  std::function<void(DiskImage& first, DiskImage& second)> change;
  Merge::Refused refused;
  // Sector R of track 3, as the result has it.
  Kind kind;
  // Index of the dump the sector came from, in the order the paths are given: 0 the first, 1 the
  // second.
  int32_t from;
  uint8_t status;
  // Checked against both the sector and the whole merge, which works because a row spoils no
  // sector but this one.
  bool clean;
  // Called with the dumps as change left them; null in the refused row, where the test returns
  // before calling it.
  std::function<std::vector<uint8_t>(const DiskImage& first, const DiskImage& second)> data;
};

// Works on a copy because Sector needs a disk it may hand out for editing.
std::vector<uint8_t> DataOf(const DiskImage& disk, int32_t r) {
  DiskImage copy = disk;
  return Sector(copy, 3, r).data;
}

const MergeCase kCases[] = {
    {"the same sector clean in both", [](DiskImage&, DiskImage&) {}, Merge::Refused::kNone,
     Kind::kClean, 0, kStatusNormal, true,
     [](const DiskImage& a, const DiskImage&) { return DataOf(a, 2); }},
    {"a sector read with an error in the first, clean in the second",
     [](DiskImage& a, DiskImage&) {
       Sector(a, 3, 2).status = kStatusDataCrcError;
       // The flipped byte makes the two dumps' data differ, so taking the wrong copy fails the
       // data comparison as well.
       Sector(a, 3, 2).data[7] ^= 0xFF;
     },
     Merge::Refused::kNone, Kind::kRecovered, 1, kStatusNormal, true,
     [](const DiskImage&, const DiskImage& b) { return DataOf(b, 2); }},
    {"a sector cut short in the second, clean in the first",
     [](DiskImage&, DiskImage& b) { Sector(b, 3, 2).data.resize(300); }, Merge::Refused::kNone,
     Kind::kRecovered, 0, kStatusNormal, true,
     [](const DiskImage& a, const DiskImage&) { return DataOf(a, 2); }},
    {"a sector clean in both, with other bytes: kept from the first, marked bad",
     [](DiskImage&, DiskImage& b) { Sector(b, 3, 2).data[100] ^= 0x01; }, Merge::Refused::kNone,
     Kind::kConflict, 0, kStatusDataCrcError, false,
     [](const DiskImage& a, const DiskImage&) { return DataOf(a, 2); }},
    {"a sector bad in both: the copy with the most data",
     [](DiskImage& a, DiskImage& b) {
       Sector(a, 3, 2).status = kStatusDataCrcError;
       // 512 bytes here against 1,024 in the second dump, so the second must win though both have
       // an error status.
       Sector(a, 3, 2).data.resize(512);
       Sector(b, 3, 2).status = kStatusNoDataMark;
       Sector(b, 3, 2).data[0] ^= 0xFF;
     },
     Merge::Refused::kNone, Kind::kBad, 1, kStatusNoDataMark, false,
     [](const DiskImage&, const DiskImage& b) { return DataOf(b, 2); }},
    {"a sector the first lacks",
     [](DiskImage& a, DiskImage&) {
       std::erase_if(a.tracks[3], [](const SectorRecord& record) { return record.id.r == 2; });
     },
     Merge::Refused::kNone, Kind::kOnly, 1, kStatusNormal, true,
     [](const DiskImage&, const DiskImage& b) { return DataOf(b, 2); }},
    {"a track laid out otherwise in the second, its sector bad in the first: merged by ID",
     [](DiskImage& a, DiskImage& b) {
       Sector(a, 3, 2).status = kStatusDataCrcError;
       std::vector<SectorRecord>& track = b.tracks[3];
       // R2 moves from index 1 to index 3, and index 1 now holds R5: pairing sectors by position
       // would match R2 with R5.
       std::rotate(track.begin(), track.begin() + 3, track.end());  // R4 R5 R1 R2 R3
     },
     Merge::Refused::kNone, Kind::kRecovered, 1, kStatusNormal, true,
     [](const DiskImage&, const DiskImage& b) { return DataOf(b, 2); }},
    {"two disks", [](DiskImage&, DiskImage& b) { b = StandardImage(1, "OTHER", 6); },
     Merge::Refused::kNotOneDisk, Kind::kClean, 0, 0, false, nullptr},
};

class MergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeTest, EachSectorFromADumpThatReadItWell) {
  const MergeCase& c = GetParam();
  DiskImage first = Disk();
  DiskImage second = Disk();
  c.change(first, second);
  test::TempDir dir;
  const std::string a = dir.Write("a.d88", EncodeImage(first));
  const std::string b = dir.Write("b.d88", EncodeImage(second));
  // Borrows the strings' storage, so a and b must outlive it.
  const char* const paths[] = {a.c_str(), b.c_str()};
  D88File reader;
  ASSERT_TRUE(Admit(reader, paths, 2, true).Admitted());
  const Merge merge = MergeDumps(reader);
  ASSERT_EQ(merge.refused, c.refused);
  if (c.refused != Merge::Refused::kNone) {
    EXPECT_EQ(merge.model, nullptr);
    return;
  }
  ASSERT_NE(merge.model, nullptr);
  const auto sector =
      std::find_if(merge.sectors.begin(), merge.sectors.end(),
                   [](const MergedSector& s) { return s.track == 3 && s.id.r == 2; });
  ASSERT_NE(sector, merge.sectors.end());
  EXPECT_EQ(sector->kind, c.kind);
  EXPECT_EQ(sector->from, c.from);
  EXPECT_EQ(sector->clean, c.clean);
  EXPECT_EQ(merge.AllClean(), c.clean);
  // Every other sector is clean in both.
  EXPECT_EQ(merge.Count(Kind::kClean),
            static_cast<int32_t>(merge.sectors.size()) - (c.kind == Kind::kClean ? 0 : 1));
  // The merged image, read back: its track 3 in the first dump's order.
  D88File merged;
  ASSERT_TRUE(merged.Open(*merge.model));
  ASSERT_TRUE(merged.SelectImage(0));
  uint8_t ids[5 * 4];
  // Five IDs of 4 bytes make 20, also where the first dump lacks R2: the merged track has to
  // regain it.
  ASSERT_EQ(merged.ReadSectorIds(3, ids, sizeof ids), 20);
  std::vector<uint8_t> data(1024);
  // Track 3 is cylinder 1, head 1 (1 × 2 + 1); then R 2 and N 3, which means 128 << 3 = 1,024
  // bytes. Resizing to the count returned makes a short read fail the comparison.
  const int32_t got = merged.ReadSector(3, 1, 1, 2, 3, data.data(), 1024);
  data.resize(static_cast<size_t>(got));
  EXPECT_EQ(data, c.data(first, second));
  SectorHeader headers[5];
  ASSERT_EQ(merged.ReadSectorHeaders(3, headers, 5), 5);
  for (const SectorHeader& header : headers) {
    if (header.Id().r == 2) {
      EXPECT_EQ(header.Status(), c.status);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Dumps, MergeTest, ::testing::ValuesIn(kCases), test::NameFromWhat());

}  // namespace
}  // namespace d88
