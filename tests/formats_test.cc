// The other formats: a disk written in each and read back is the D88 image
// of the same records, byte for byte; a damaged file of each is refused in
// its own words, or read as far as it goes.
#include "diskimage/formats/formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ranges>
#include <string>
#include <vector>

#include "diskimage/d88_file.h"
#include "diskimage/formats/lzhuf.h"
#include "messages/identity_words.h"
#include "sampledisk/format_writers.h"
#include "tests/format_fixtures.h"
#include "tests/test_support.h"

namespace d88 {
namespace {

using test::IdsAndData;
using test::Marked;
using test::Plain2HD;

using test::PrintTo;

// What reading `bytes` serves: the D88 image of its records.
Bytes ReadBack(const Bytes& bytes, FormatRead& read) {
  MemorySource source(bytes);
  read = ReadFormat(source, Identify(source, 0, source.Size()));
  if (read.model == nullptr) return {};
  Bytes served(static_cast<size_t>(read.model->Size()));
  read.model->ReadAt(0, served.data(), read.model->Size());
  return served;
}

// A disk of one sector of 128 bytes: its IMD and TeleDisk files are
// shorter than a D88 image's header.
DiskImage OneSmallSector() {
  DiskImage disk;
  SectorRecord record;
  record.id = {0, 0, 1, 0};
  record.data.assign(128, 0x41);
  disk.tracks[0] = {record};
  return disk;
}

struct RoundTrip {
  const char* what;
  std::function<Bytes(const DiskImage&)> write;
  std::function<DiskImage()> disk;
  What format;
  std::string description;
  uint8_t media;
  uint8_t protect = 0;
};

const RoundTrip kRoundTrips[] = {
    {"raw", WriteRaw, Plain2HD, What::kRawImage,
     "raw sector image of 77 \u00D7 2 \u00D7 8 \u00D7 1,024 (PC-98 2HD), IDs implied", kMedia2HD},
    // 4,096 bytes a track fit a double-density track: the 77 cylinders say 2HD.
    {"raw 2HD of 16 sectors of 256 bytes", WriteRaw, [] { return StandardImage(0, "", 77, 16, 1); },
     What::kRawImage, "raw sector image of 77 \u00D7 2 \u00D7 16 \u00D7 256 (2HD), IDs implied",
     kMedia2HD},
    {"FDI", [](const DiskImage& image) { return WriteFdi(image); }, Plain2HD, What::kFdi,
     "FDI image, IDs implied", kMedia2HD},
    {"DIM", [](const DiskImage& image) { return WriteDim(image); }, Plain2HD, What::kDim,
     "DIM image, IDs implied", kMedia2HD},
    {"NFD r0", WriteNfd0, [] { return Marked(true, false); }, What::kNfd0, "NFD r0 image",
     kMedia2D},
    {"NFD r1", WriteNfd1, [] { return Marked(true, false); }, What::kNfd1, "NFD r1 image",
     kMedia2D},
    {"NFD r1, write-protected", WriteNfd1,
     [] {
       DiskImage image = Marked(true, false);
       image.writeProtect = kWriteProtected;
       return image;
     },
     What::kNfd1, "NFD r1 image", kMedia2D, kWriteProtected},
    {"Virtual98 FDD", WriteVfd, IdsAndData, What::kVfd, "Virtual98 FDD image", kMedia2D},
    {"IMD", WriteImd, [] { return Marked(); }, What::kImd, "IMD image", kMedia2D},
    {"TeleDisk", [](const DiskImage& image) { return WriteTeleDisk(image, false); },
     [] { return Marked(); }, What::kTeleDisk, "TeleDisk image", kMedia2D},
    {"TeleDisk, compressed", [](const DiskImage& image) { return WriteTeleDisk(image, true); },
     [] { return Marked(); }, What::kTeleDiskCompressed, "TeleDisk image (compressed)", kMedia2D},
    // Files of a disk of one small sector, shorter than a D88 header.
    {"one sector in an IMD of 62 bytes", WriteImd, OneSmallSector, What::kImd, "IMD image",
     kMedia1D},
    {"one sector in a TeleDisk of 61 bytes",
     [](const DiskImage& image) { return WriteTeleDisk(image, false); }, OneSmallSector,
     What::kTeleDisk, "TeleDisk image", kMedia1D},
    {"an 80-track disk in IMD", WriteImd, [] { return StandardImage(0, "", 80, 5, 3); }, What::kImd,
     "IMD image", kMedia2DD},
    {"a one-sided disk in NFD r1", WriteNfd1,
     [] {
       DiskImage image = StandardImage(0, "", 40, 16, 1);
       std::erase_if(image.tracks, [](const auto& track) { return track.first % 2 == 1; });
       return image;
     },
     What::kNfd1, "NFD r1 image", kMedia1D},
};

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

// The image read back is the D88 image of the same records: the same IDs,
// densities, marks, statuses and data, in the same order.
TEST_P(RoundTripTest, ReadBackAsTheSameRecords) {
  const RoundTrip& c = GetParam();
  DiskImage disk = c.disk();
  FormatRead read;
  const Bytes served = ReadBack(c.write(disk), read);
  ASSERT_NE(read.model, nullptr) << messages::DamageWords(read.damage);
  EXPECT_EQ(read.what, c.format);
  EXPECT_EQ(messages::FormatWords(read), c.description);
  disk.mediaType = c.media;
  disk.writeProtect = c.protect;
  const Bytes want = EncodeImage(disk);
  ASSERT_EQ(served.size(), want.size());
  EXPECT_TRUE(served == want) << "the first difference at byte "
                              << std::mismatch(served.begin(), served.end(), want.begin()).first -
                                     served.begin();
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         test::NameFromWhat());

// Files of each format opened by name are read as their D88 images: one
// set of several formats lists as the D88 images joined.
TEST(FormatSetTest, FilesOfSeveralFormatsJoin) {
  test::TempDir dir;
  const DiskImage disk = Marked(true, false);
  const std::string paths[] = {
      dir.Write("a.nfd", WriteNfd0(disk)), dir.Write("b.imd", WriteImd(disk)),
      dir.Write("c.d88", EncodeImage(disk)), dir.Write("d.td0", WriteTeleDisk(disk, true))};
  std::vector<platform::PathRef> refs;
  for (const std::string& path : paths) refs.emplace_back(path.c_str());
  D88File reader;
  ASSERT_TRUE(reader.Open(refs.data(), 4));
  ASSERT_EQ(reader.ImageCount(), 4);
  const Bytes one = EncodeImage(disk);
  for (int32_t i = 0; i < 4; ++i) {
    Bytes image(one.size());
    ASSERT_EQ(reader.ReadBytes(i, reader.ImageOffset(i), image.data(),
                               static_cast<int64_t>(image.size())),
              static_cast<int64_t>(image.size()));
    EXPECT_TRUE(std::equal(image.begin() + D88Header::kTrackTableOffset, image.end(),
                           one.begin() + D88Header::kTrackTableOffset))
        << "image " << i;
  }
  EXPECT_EQ(reader.ReadOf(0)->what, What::kNfd0);
  EXPECT_EQ(reader.ReadOf(2)->what, What::kNone);
}

// A file cut short in a sector's data is read as the D88 image cut short
// there, as a D88 file would be: the listing and the cutters then say so.
TEST(FormatCutShortTest, ServedUpToTheFilesEnd) {
  const Bytes whole = WriteNfd1(Marked(true, false));
  Bytes cut(whole.begin(), whole.end() - 1000);
  FormatRead read;
  const Bytes served = ReadBack(cut, read);
  ASSERT_NE(read.model, nullptr);
  const Bytes want = EncodeImage(Marked(true, false));
  EXPECT_EQ(read.model->ImageSize(), static_cast<int64_t>(want.size()));
  // Short of the whole by the bytes cut, and the headers of the records
  // whose data they held.
  EXPECT_LT(served.size(), want.size() - 1000);
  EXPECT_GT(served.size(), want.size() - 1000 - 5 * SectorHeader::kSize);
  EXPECT_TRUE(std::equal(served.begin() + D88Header::kTrackTableOffset, served.end(),
                         want.begin() + D88Header::kTrackTableOffset));
}

// Damage that leaves every byte of the disk in the file: read whole all
// the same, and said. One way per row.
struct Restored {
  const char* what;
  std::function<Bytes()> bytes;
  std::string notes;
};

const Restored kRestored[] = {
    {"an NFD r1 track whose table entry is 0",
     [] {
       Bytes bytes = WriteNfd1(Marked(true, false));
       std::fill_n(bytes.begin() + 0x120 + 4 * 6, 4, uint8_t{0});
       return bytes;
     },
     "the track table's entry for track 6 is 0: its header read where it lies"},
};

class RestoredTest : public ::testing::TestWithParam<Restored> {};

TEST_P(RestoredTest, ReadWholeAndSaid) {
  const Restored& c = GetParam();
  FormatRead read;
  const Bytes served = ReadBack(c.bytes(), read);
  ASSERT_NE(read.model, nullptr);
  EXPECT_EQ(read.damage.what, ::d88::Damage::kNone);
  EXPECT_EQ(messages::NotesWords(read.notes), c.notes);
  const Bytes want = EncodeImage(Marked(true, false));
  ASSERT_EQ(served.size(), want.size());
  EXPECT_TRUE(std::equal(served.begin() + D88Header::kTrackTableOffset, served.end(),
                         want.begin() + D88Header::kTrackTableOffset));
}

INSTANTIATE_TEST_SUITE_P(Formats, RestoredTest, ::testing::ValuesIn(kRestored),
                         test::NameFromWhat());

// Where the header of track `index` (counted in stored order) of an
// uncompressed TeleDisk file begins; with `data`, where the data block of
// that track's first sector ends instead.
size_t TeleDiskTrackAt(const Bytes& bytes, int32_t index, bool data = false) {
  size_t at = 12;
  if (bytes[7] & 0x80) at += size_t{10} + ReadLe16(&bytes[at + 2]);
  for (int32_t track = 0;; ++track) {
    const uint8_t sectors = bytes[at];
    if (track == index && !data) return at;
    at += 4;
    for (uint8_t s = 0; s < sectors; ++s) {
      const uint8_t flags = bytes[at + 4];
      const uint8_t n = bytes[at + 3];
      at += 6;
      if ((flags & 0x30) == 0 && n <= 7) at += size_t{2} + ReadLe16(&bytes[at]);
      if (track == index) return at;
    }
  }
}

Bytes Flipped(Bytes bytes, size_t at) {
  bytes[at] ^= 0x01;
  return bytes;
}

// Damaged files: one way per row, and the words that say what is wrong.
struct Damage {
  const char* what;
  std::function<Bytes()> bytes;
  std::string words;  // UnreadableWords; empty: read, with `notes`
  std::string notes = "";
};

Bytes Changed(Bytes bytes, size_t at, std::initializer_list<uint8_t> values) {
  std::copy(values.begin(), values.end(), bytes.begin() + static_cast<long>(at));
  return bytes;
}

Bytes Cut(const Bytes& bytes, size_t size) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size));
}

// A Virtual98 FDD file a byte short: the D88 image a byte short, all
// before it as it was.
TEST(FormatCutShortTest, AVirtual98FileAByteShortIsReadToItsEnd) {
  const Bytes whole = WriteVfd(IdsAndData());
  FormatRead read;
  const Bytes served = ReadBack(Cut(whole, whole.size() - 1), read);
  ASSERT_NE(read.model, nullptr);
  const Bytes want = EncodeImage(IdsAndData());
  ASSERT_EQ(served.size(), want.size() - 1);
  EXPECT_TRUE(std::equal(served.begin() + D88Header::kTrackTableOffset, served.end(),
                         want.begin() + D88Header::kTrackTableOffset));
}

const Damage kDamages[] = {
    {"an FDI header of no floppy's geometry",
     [] {
       // Three heads, and the size of their sectors: an FDI header still.
       return Changed(Changed(WriteFdi(Plain2HD()), 0x18, {3, 0, 0, 0}), 0x0C,
                      {0x00, 0xE0, 0x1C, 0x00});
     },
     "is an FDI disk image (PC-98) that cannot be read: its geometry (77 cylinders, 3 heads, 8 "
     "sectors of 1024 bytes) is none a floppy disk has"},
    {"an FDI cut short", [] { return Cut(WriteFdi(Plain2HD()), 600000); }, "", "IDs implied"},
    {"a DIM of an unknown media type", [] { return Changed(WriteDim(Plain2HD()), 0, {5}); },
     "is a DIM disk image that cannot be read: its media type 5 is none that DIM files hold"},
    {"an NFD r0 sector of a size past any",
     [] { return Changed(WriteNfd0(Marked(true, false)), 0x120 + 3, {9}); },
     "is an NFD r0 disk image that cannot be read: a sector has the size code 9, larger than any"},
    {"an NFD r0 header size past the end",
     [] {
       return Changed(WriteNfd0(Marked(true, false)), 0x110, {0, 0, 0, 0x10});
     },
     "is an NFD r0 disk image that cannot be read: its header size 268435456 runs past the end of "
     "the file"},
    {"an NFD r1 track past the end",
     [] {
       return Changed(WriteNfd1(Marked(true, false)), 0x120 + 4 * 7, {0, 0, 0, 0x10});
     },
     "is an NFD r1 disk image that cannot be read: its track table points past the end of the "
     "file for track 7"},
    {"an NFD r1 count of sectors past any",
     [] {
       const Bytes bytes = WriteNfd1(Marked(true, false));
       return Changed(bytes, ReadLe32(&bytes[0x120]), {0x00, 0x10});
     },
     "is an NFD r1 disk image that cannot be read: track 0 has 4096 sectors and 0 diagnostic "
     "reads, more than any"},
    {"a Virtual98 FDD cut short by a byte",
     [] { return Cut(WriteVfd(IdsAndData()), WriteVfd(IdsAndData()).size() - 1); }, "", ""},
    {"a Virtual98 sector outside the file",
     [] {
       return Changed(WriteVfd(IdsAndData()), 0xDC + 8, {0, 0, 0, 0x40});
     },
     "is a Virtual98 FDD disk image that cannot be read: the data of sector C0 H0 R1 of track 0 "
     "lie outside the file"},
    {"an IMD comment that never ends",
     [] {
       std::string text = "IMD 1.18: 14/12/2026 12:00:00\r\n" + std::string(1000, 'x');
       return Bytes(text.begin(), text.end());
     },
     "is an IMD disk image that cannot be read: its comment never ends (no 0x1A)"},
    {"an IMD track header of nonsense",
     [] {
       const Bytes bytes = WriteImd(Marked());
       const size_t first =
           static_cast<size_t>(std::find(bytes.begin(), bytes.end(), 0x1A) - bytes.begin() + 1);
       return Changed(bytes, first, {9});
     },
     "is an IMD disk image that cannot be read: a track header that makes no sense (mode 9, head "
     "byte 0, size code 1) in the track after 0 tracks"},
    {"an IMD cut short in a track header",
     [] {
       // The second track's header begins 5 + 16 + 16 * (1 + 256) bytes
       // after the first's.
       const Bytes bytes = WriteImd(StandardImage(0, "", 1, 16, 1));
       const size_t first =
           static_cast<size_t>(std::find(bytes.begin(), bytes.end(), 0x1A) - bytes.begin() + 1);
       return Cut(bytes, first + 5 + 16 + 16 * 257 + 2);
     },
     "", "cut short after 1 track"},
    {"a TeleDisk sector of an unknown encoding",
     [] {
       DiskImage one = StandardImage(0, "", 1, 16, 1);
       one.tracks.erase(1);
       Bytes bytes = WriteTeleDisk(one, false);
       // header 12, comment 10 + 21, track 4, sector 6, length 2, then the encoding
       return Changed(bytes, 12 + 31 + 4 + 6 + 2, {7});
     },
     "is a TeleDisk image that cannot be read: the data of sector C0 H0 R1 of track 0 cannot be "
     "decoded"},
    // A data block that holds its encoding and no byte of data: nothing to
    // copy, read as no more than it is.
    {"a TeleDisk sector whose data block holds its encoding alone",
     [] {
       DiskImage one = StandardImage(0, "", 1, 16, 1);
       one.tracks.erase(1);
       Bytes bytes = WriteTeleDisk(one, false);
       const size_t length = 12 + 31 + 4 + 6;
       const size_t data = ReadLe16(&bytes[length]);
       bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(length + 3),
                   bytes.begin() + static_cast<ptrdiff_t>(length + 2 + data));
       return Changed(bytes, length, {1, 0, 0});
     },
     "", "1 sector whose data do not match their CRC, kept as read with a data CRC error"},
    {"TeleDisk compressed the old way",
     [] { return Changed(WriteTeleDisk(Marked(), true), 4, {15}); },
     "is a TeleDisk image (compressed) that cannot be read: it is compressed the way of TeleDisk "
     "before 2.0, which is not read here"},
    {"a TeleDisk cut short", [] { return Cut(WriteTeleDisk(Marked(), false), 4000); }, "",
     "cut short in track 0"},
    {"an NFD r1 sector read again by two retries",
     [] {
       Bytes bytes = WriteNfd1(StandardImage(0, "", 1, 2, 1));
       const size_t headerSize = ReadLe32(&bytes[0x110]);
       bytes[0x3C0 + 16 + 10] = 2;  // the first sector's retries
       const Bytes copies(2 * 256, 0xEE);
       bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(headerSize + 256), copies.begin(),
                    copies.end());
       return bytes;
     },
     "", "2 copies that retries read left out (a D88 image keeps one read of each sector)"},
    // TeleDisk's CRCs: of the header, the comment, each track header and
    // each sector's data.
    {"a TeleDisk header whose CRC does not match",
     [] { return Flipped(WriteTeleDisk(Marked(), false), 9); },
     "is a TeleDisk image that cannot be read: its header does not match the CRC stored with "
     "it: the file is damaged"},
    {"a TeleDisk comment whose CRC does not match",
     [] { return Flipped(WriteTeleDisk(Marked(), false), 12 + 10); },
     "is a TeleDisk image that cannot be read: its comment does not match the CRC stored with "
     "it: the file is damaged"},
    {"a TeleDisk track header whose CRC does not match",
     [] {
       const Bytes bytes = WriteTeleDisk(Marked(), false);
       return Flipped(bytes, TeleDiskTrackAt(bytes, 1) + 3);
     },
     "", "damaged from track 1 on, read up to it"},
    {"a TeleDisk sector header with flags TeleDisk never sets",
     [] {
       Bytes bytes = WriteTeleDisk(Marked(), false);
       bytes[TeleDiskTrackAt(bytes, 1) + 4 + 4] |= 0x80;
       return bytes;
     },
     "", "damaged from track 1 on, read up to it"},
    {"a TeleDisk sector whose data do not match its CRC",
     [] {
       const Bytes bytes = WriteTeleDisk(Marked(), false);
       return Flipped(bytes, TeleDiskTrackAt(bytes, 1, true) - 1);
     },
     "", "1 sector whose data do not match their CRC, kept as read with a data CRC error"},
};

// Each row's damage as the reader keeps it, the fact its words are made of.
const std::map<std::string, ::d88::Damage> kDamageOf = {
    {"an FDI header of no floppy's geometry", ::d88::Damage::kGeometry},
    {"an FDI cut short", ::d88::Damage::kNone},
    {"a DIM of an unknown media type", ::d88::Damage::kDimMediaType},
    {"an NFD r0 sector of a size past any", ::d88::Damage::kSizeCodeTooLarge},
    {"an NFD r0 header size past the end", ::d88::Damage::kHeaderSizePastEnd},
    {"an NFD r1 track past the end", ::d88::Damage::kTrackPastEnd},
    {"an NFD r1 count of sectors past any", ::d88::Damage::kTrackTooMany},
    {"a Virtual98 FDD cut short by a byte", ::d88::Damage::kNone},
    {"a Virtual98 sector outside the file", ::d88::Damage::kSectorOutside},
    {"an IMD comment that never ends", ::d88::Damage::kCommentNeverEnds},
    {"an IMD track header of nonsense", ::d88::Damage::kTrackHeader},
    {"an IMD cut short in a track header", ::d88::Damage::kNone},
    {"a TeleDisk sector of an unknown encoding", ::d88::Damage::kSectorUndecodable},
    {"a TeleDisk sector whose data block holds its encoding alone", ::d88::Damage::kNone},
    {"TeleDisk compressed the old way", ::d88::Damage::kOldCompression},
    {"a TeleDisk cut short", ::d88::Damage::kNone},
    {"an NFD r1 sector read again by two retries", ::d88::Damage::kNone},
    {"a TeleDisk header whose CRC does not match", ::d88::Damage::kHeaderCrc},
    {"a TeleDisk comment whose CRC does not match", ::d88::Damage::kCommentCrc},
    {"a TeleDisk track header whose CRC does not match", ::d88::Damage::kNone},
    {"a TeleDisk sector header with flags TeleDisk never sets", ::d88::Damage::kNone},
    {"a TeleDisk sector whose data do not match its CRC", ::d88::Damage::kNone}};

class DamageTest : public ::testing::TestWithParam<Damage> {};

// A TeleDisk stream found garbled inside a track may have gone wrong
// anywhere in it: the sectors read of that track before are never kept as
// good, those of the tracks before it are as they were.
TEST(TeleDiskGarbledTest, TheTracksSectorsBeforeAreNotVouchedFor) {
  Bytes bytes = WriteTeleDisk(Marked(false, false), false);
  const size_t head = TeleDiskTrackAt(bytes, 2);
  const int32_t track = bytes[head + 1] * 2 + (bytes[head + 2] & 1);
  size_t at = head + 4;
  for (int s = 0; s < 2; ++s) {
    const bool stored = (bytes[at + 4] & 0x30) == 0 && bytes[at + 3] <= 7;
    at += 6;
    if (stored) at += size_t{2} + ReadLe16(&bytes[at]);
  }
  bytes[at + 4] |= 0x80;  // the third sector's flags: bits TeleDisk never sets
  FormatRead read;
  Bytes served = ReadBack(bytes, read);
  ASSERT_NE(read.model, nullptr);
  EXPECT_EQ(read.notes.garbledIn, track);
  MemorySource source(served);
  D88File reader;
  ASSERT_TRUE(reader.Open(source));
  ASSERT_TRUE(reader.SelectImage(0));
  SectorHeader headers[16];
  ASSERT_EQ(reader.ReadSectorHeaders(track, headers, 16), 2);
  for (const SectorHeader& header : headers | std::views::take(2)) {
    EXPECT_EQ(header.Status(), kStatusDataCrcError);
  }
  const int32_t before = reader.ReadSectorHeaders(track - 2, headers, 16);
  ASSERT_GT(before, 0);
  for (int32_t i = 0; i < before; ++i) EXPECT_EQ(headers[i].Status(), kStatusNormal);
}

TEST_P(DamageTest, SaysWhatIsWrong) {
  const Damage& c = GetParam();
  FormatRead read;
  ReadBack(c.bytes(), read);
  EXPECT_EQ(messages::UnreadableWords(read), c.words);
  EXPECT_EQ(messages::NotesWords(read.notes), c.notes);
  EXPECT_EQ(read.damage.what, kDamageOf.at(c.what)) << "the damage as data";
}

INSTANTIATE_TEST_SUITE_P(Formats, DamageTest, ::testing::ValuesIn(kDamages), test::NameFromWhat());

// LZHUF: what the coder writes, the decoder reads back, matches and all.
TEST(LzhufTest, DecodesWhatTheCoderWrites) {
  Bytes data;
  for (int i = 0; i < 20000; ++i) data.push_back(static_cast<uint8_t>("abcabcabd  "[i % 11]));
  const Bytes noise = test::Noise(5000, 4);
  data.insert(data.end(), noise.begin(), noise.end());
  const Bytes coded = LzhufEncode(data);
  EXPECT_LT(coded.size(), data.size() / 2);
  MemorySource source(coded);
  Bytes decoded;
  ASSERT_TRUE(lzhuf::Decode(source, 0, source.Size(), 1 << 20, decoded));
  ASSERT_GE(decoded.size(), data.size());
  decoded.resize(data.size());  // the padding bits of the last byte may decode to more
  EXPECT_TRUE(decoded == data);
  EXPECT_FALSE(lzhuf::Decode(source, 0, source.Size(), 1000, decoded)) << "past the limit";
}

}  // namespace
}  // namespace d88
