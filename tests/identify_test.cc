// What a file is: one kind of file per row, each made here, small, and the
// kind and words that Identify gives it.
#include "diskimage/identify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "messages/identity_words.h"
#include "sampledisk/d88_writer.h"
#include "tests/test_support.h"

namespace d88 {
namespace {

using Bytes = std::vector<uint8_t>;
using test::Noise;
using test::PrintTo;
using test::Put16;
using test::Put32;

Bytes Filled(size_t size, uint8_t value) { return Bytes(size, value); }

// `size` bytes of noise that start with `head` at `at`.
Bytes Holding(size_t at, const std::string& head, size_t size = 4000) {
  Bytes bytes = Noise(size, 7);
  std::copy(head.begin(), head.end(), bytes.begin() + static_cast<ptrdiff_t>(at));
  return bytes;
}

// A small two-sided disk of 3 cylinders, 5 sectors of 1,024 bytes a track.
Bytes Disk(const std::string& name = "DISK") { return EncodeImage(StandardImage(0, name, 3)); }

// The disk with its tracks stored in reverse order, the table pointing at
// each where it now lies: a layout some writers make, and no damage.
Bytes Reversed() {
  Bytes disk = Disk();
  D88Header header;
  std::copy_n(disk.begin(), D88Header::kSize, header.bytes);
  Bytes out(disk.begin(), disk.begin() + D88Header::kSize);
  for (int32_t t = D88Header::kTrackCount - 1; t >= 0; --t) {
    const uint32_t entry = header.TrackOffset(t);
    if (entry == 0) continue;
    const uint32_t end = t + 1 < D88Header::kTrackCount && header.TrackOffset(t + 1) != 0
                             ? header.TrackOffset(t + 1)
                             : header.DiskSize();
    Put32(out, D88Header::kTrackTableOffset + 4 * static_cast<size_t>(t),
          static_cast<uint32_t>(out.size()));
    out.insert(out.end(), disk.begin() + entry, disk.begin() + end);
  }
  return out;
}

// A raw image of `size` bytes whose first sector starts with `boot`; the
// rest is noise, as data is.
Bytes Raw(size_t size, const Bytes& boot = {}) {
  Bytes bytes = Noise(size, 3);
  std::fill_n(bytes.begin(), 1024, 0);
  std::copy(boot.begin(), boot.end(), bytes.begin());
  return bytes;
}

// A FAT boot sector for sectors of `sectorSize` bytes.
Bytes FatBoot(uint32_t sectorSize) {
  Bytes boot(512, 0);
  boot[0] = 0xEB;
  boot[1] = 0x3C;
  boot[2] = 0x90;
  std::copy_n("MSDOS5.0", 8, boot.begin() + 3);
  Put16(boot, 0x0B, sectorSize);
  boot[0x0D] = 1;  // sectors a cluster
  Put16(boot, 0x0E, 1);
  boot[0x10] = 2;  // FATs
  boot[0x1FE] = 0x55;
  boot[0x1FF] = 0xAA;
  return boot;
}

// The PC-98 FDI header (4,096 bytes), then the data its geometry gives.
Bytes Fdi(uint32_t type, uint32_t cylinders) {
  const uint32_t data = 1024 * 8 * 2 * cylinders;
  Bytes bytes = Noise(4096 + data, 5);
  std::fill_n(bytes.begin(), 4096, 0);
  Put32(bytes, 4, type);
  Put32(bytes, 8, 4096);
  Put32(bytes, 12, data);
  Put32(bytes, 16, 1024);
  Put32(bytes, 20, 8);
  Put32(bytes, 24, 2);
  Put32(bytes, 28, cylinders);
  return bytes;
}

Bytes Bmp() {
  Bytes bytes = Noise(5000, 2);
  bytes[0] = 'B';
  bytes[1] = 'M';
  Put32(bytes, 2, 5000);
  return bytes;
}

// Text in UTF-16 little-endian, with or without its byte-order mark.
Bytes Utf16(bool mark) {
  Bytes bytes;
  if (mark) bytes = {0xFF, 0xFE};
  for (int i = 0; i < 600; ++i) {
    bytes.push_back(static_cast<uint8_t>("line of text\r\n"[i % 14]));
    bytes.push_back(0);
  }
  return bytes;
}

// The disk with its header's uninterpreted fields as a writer would never
// write them: control bytes in its name, reserved bytes, a write-protect
// byte of 0x55 and a media byte of 0x4E; with `status`, every record's
// status byte another value too. Its sizes, table and records hold.
Bytes OddFields(bool status = false) {
  Bytes disk = Disk("\x01\x02ODD");
  disk[0x12] = 0x99;
  disk[D88Header::kWriteProtectOffset] = 0x55;
  disk[D88Header::kMediaTypeOffset] = 0x4E;
  if (status) {
    D88Header header;
    std::copy_n(disk.begin(), D88Header::kSize, header.bytes);
    for (int32_t t = 0; t < D88Header::kTrackCount; ++t) {
      size_t at = header.TrackOffset(t);
      for (int32_t r = 0; at != 0 && r < 5; ++r) {
        disk[at + SectorHeader::kStatusOffset] = static_cast<uint8_t>(0x31 + r);
        at += size_t{SectorHeader::kSize} + ReadLe16(&disk[at + SectorHeader::kDataSizeOffset]);
      }
    }
  }
  return disk;
}

// The fields noted beside a D88 image: all four that are not read.
constexpr uint8_t kOdd = kFieldName | kFieldReserved | kFieldProtect | kFieldMedia;

struct IdentifyCase {
  const char* what;
  std::function<Bytes()> make;
  Kind kind;
  std::string words;
  uint8_t fields = 0;  // of a D88 image: the fields noted
};

// What converts each format not read here.
const std::string kSignal =
    "it holds the disk's signal, not its sectors: decode it into an IMD file with greaseweazle "
    "(gw convert) or HxC Floppy Emulator's software, then give that file";
// Debian's floptool reads these but writes no format read here, and guesses
// the geometry of the raw images it writes: no command is advised.
const std::string kFloptool =
    "no tool that Debian packages converts it into a format read here: save it as a D88, IMD or "
    "raw image with the program that made it, then give that file";
const std::string kPce = "convert it into an IMD file with PCE's psi tool, then give that file";
const std::string kPri =
    "decode it into a PSI image with PCE's pri tool, and that into an IMD file with PCE's psi "
    "tool, then give that file";
const std::string kDskconv =
    "convert it into a raw image with libdsk's dskconv, then give that file";

const IdentifyCase kCases[] = {
    // D88 images.
    {"a D88 image", [] { return Disk(); }, Kind::kD88, ""},
    {"a D88 image whose tracks lie in reverse order", Reversed, Kind::kD88, ""},
    {"a D88 image named like a Windows program", [] { return Disk("MZ"); }, Kind::kD88, ""},
    {"a D88 image with two table entries past its end",
     [] {
       Bytes disk = Disk();
       Put32(disk, D88Header::kTrackTableOffset + 4 * 3, 0x7FFFFF00);
       Put32(disk, D88Header::kTrackTableOffset + 4 * 5, 0x7FFFFF00);
       return disk;
     },
     Kind::kD88Damaged, "its track table points outside the image for 2 of 6 tracks"},
    {"a D88 header with a wrong media byte",
     [] {
       Bytes disk = Disk();
       disk[D88Header::kMediaTypeOffset] = 0x4E;
       return disk;
     },
     Kind::kD88, "", kFieldMedia},
    // Structure before looks: sizes, table and records that hold make a D88
    // image, whatever the fields that nothing reads hold.
    {"a D88 image whose header fields no writer writes", [] { return OddFields(); }, Kind::kD88, "",
     kOdd},
    {"the same with every status byte unknown", [] { return OddFields(true); }, Kind::kD88, "",
     kOdd},
    {"a D88 image of disk size 0",
     [] {
       Bytes disk = Disk();
       Put32(disk, D88Header::kDiskSizeOffset, 0);
       return disk;
     },
     Kind::kD88, ""},
    {"odd fields and a record that runs into the next track",
     [] {
       Bytes disk = OddFields();
       D88Header header;
       std::copy_n(disk.begin(), D88Header::kSize, header.bytes);
       Put16(disk, header.TrackOffset(2) + SectorHeader::kDataSizeOffset, 5000);
       return disk;
     },
     Kind::kNoHeader,
     "its disk name, reserved bytes, write-protect byte 0x55 and media byte 0x4E make no sense "
     "for a D88 image"},
    // Too short for any image.
    {"a file of 100 bytes", [] { return Noise(100); }, Kind::kShort,
     "it holds 100 bytes, too few for a disk image"},
    {"an empty file", [] { return Bytes(); }, Kind::kShort,
     "it holds 0 bytes, too few for a disk image"},
    {"a short PNG image", [] { return Holding(0, "\x89PNG\r\n\x1A\n", 300); }, Kind::kShort,
     "it is a PNG image, cut short"},
    // Other disk-image formats.
    {"an NFD r0 image", [] { return Holding(0, std::string("T98FDDIMAGE.R0\0", 15)); },
     Kind::kFormat, "it is an NFD r0 disk image"},
    {"an NFD r1 image", [] { return Holding(0, std::string("T98FDDIMAGE.R1\0", 15)); },
     Kind::kFormat, "it is an NFD r1 disk image"},
    {"a Virtual98 FDD image", [] { return Holding(0, "VFD1.00"); }, Kind::kFormat,
     "it is a Virtual98 FDD disk image"},
    {"a DIM image", [] { return Holding(0xAB, "DIFC HEADER  "); }, Kind::kFormat,
     "it is a DIM disk image"},
    {"an IMD image", [] { return Holding(0, "IMD 1.18: 01/02/2003 04:05:06\r\n"); }, Kind::kFormat,
     "it is an IMD disk image"},
    {"a TeleDisk image", [] { return Holding(0, std::string("TD\0", 3)); }, Kind::kFormat,
     "it is a TeleDisk image"},
    {"a compressed TeleDisk image", [] { return Holding(0, std::string("td\0", 3)); },
     Kind::kFormat, "it is a TeleDisk image (compressed)"},
    // Formats not read here: named, with what converts them.
    {"an HFE image", [] { return Holding(0, "HXCPICFE"); }, Kind::kFormat,
     "it is an HFE disk image; " + kSignal},
    {"an HFE v3 image", [] { return Holding(0, "HXCHFEV3"); }, Kind::kFormat,
     "it is an HFE v3 disk image; " + kSignal},
    {"an SCP flux image",
     [] { return Holding(0, std::string("SCP\x19\x80\x05\x00\x4F\x00\x00\x00", 11)); },
     Kind::kFormat, "it is an SCP flux image; " + kSignal},
    {"an 86F image", [] { return Holding(0, "86BF\x0C\x02"); }, Kind::kFormat,
     "it is an 86Box floppy image (86F); " + kFloptool},
    {"an MFI image", [] { return Holding(0, std::string("MAMEFLOPPYIMAGE\0", 16)); }, Kind::kFormat,
     "it is a MAME floppy image (MFI); " + kFloptool},
    {"a TransCopy image",
     [] {
       Bytes bytes = Holding(0, "\x5A\xA5");
       std::copy_n("\xFF\x00\x27\x02\x01", 5, bytes.begin() + 0x100);
       return bytes;
     },
     Kind::kFormat, "it is a TransCopy image; " + kPce},
    {"a PRI image", [] { return Holding(0, "PRI "); }, Kind::kFormat,
     "it is a PCE PRI bit-stream image; " + kPri},
    {"a PSI image", [] { return Holding(0, "PSI "); }, Kind::kFormat,
     "it is a PCE PSI sector image; " + kPce},
    {"a CopyQM image", [] { return Holding(0, "CQ\x14"); }, Kind::kFormat,
     "it is a CopyQM image; " + kDskconv},
    {"a DCP image of all 154 tracks",
     [] {
       Bytes bytes = Holding(0, "\x01", 0xA2 + 154 * 8 * 1024);
       std::fill_n(bytes.begin() + 1, 160, 0);
       std::fill_n(bytes.begin() + 1, 154, 1);
       return bytes;
     },
     Kind::kFormat, "it is a DCP/DCU disk image (PC-98); " + kFloptool},
    // Its map of ones puts a track table's entries in the file, over data of
    // zeros: empty space, which proves no D88 image.
    {"a DCP image of all 154 tracks whose data are all zeros",
     [] {
       Bytes bytes(0xA2 + 154 * 8 * 1024, 0);
       bytes[0] = 0x01;
       std::fill_n(bytes.begin() + 1, 154, 1);
       return bytes;
     },
     Kind::kFormat, "it is a DCP/DCU disk image (PC-98); " + kFloptool},
    {"a DIP image", [] { return Holding(0, "\x01\x08", 0x100 + 77 * 2 * 8 * 1024); }, Kind::kFormat,
     "it is a DIP disk image (PC-98); " + kFloptool},
    {"a CPC DSK image", [] { return Holding(0, "MV - CPCEMU Disk-File\r\nDisk-Info\r\n"); },
     Kind::kFormat, "it is a CPC DSK disk image; " + kDskconv},
    {"an extended CPC DSK image",
     [] { return Holding(0, "EXTENDED CPC DSK File\r\nDisk-Info\r\n"); }, Kind::kFormat,
     "it is an extended CPC DSK disk image; " + kDskconv},
    {"an FDI image", [] { return Fdi(0x90, 77); }, Kind::kFormat,
     "it is an FDI disk image (PC-98)"},
    {"an HDI image", [] { return Fdi(0, 200); }, Kind::kFormat,
     "it is an HDI hard-disk image (PC-98)"},
    {"a C64 image", [] { return Noise(174848); }, Kind::kFormat, "it is a C64 disk image (D64)"},
    {"an Amiga image", [] { return Noise(901120); }, Kind::kFormat,
     "it is an Amiga disk image (ADF)"},
    // Raw sector images, by their size.
    {"a raw 2HD image with a PC-98 IPL",
     [] {
       return Raw(1261568, {0xEB, 0x0A, 0x90, 'I', 'P', 'L', '1'});
     },
     Kind::kRaw,
     "it is a raw sector image of 1,261,568 bytes: 77 \u00D7 2 \u00D7 8 \u00D7 1,024 (PC-98 "
     "2HD), with a PC-98 IPL, no D88 header"},
    {"a raw 2HD image whose first sector is blank", [] { return Raw(1261568); }, Kind::kRaw,
     "it is a raw sector image of 1,261,568 bytes: 77 \u00D7 2 \u00D7 8 \u00D7 1,024 (PC-98 "
     "2HD), no D88 header"},
    {"a raw 1.44 MB image with a FAT boot sector", [] { return Raw(1474560, FatBoot(512)); },
     Kind::kRaw,
     "it is a raw sector image of 1,474,560 bytes: 80 \u00D7 2 \u00D7 18 \u00D7 512 (1.44 MB "
     "2HD), with a FAT boot sector, no D88 header"},
    {"a raw 1.2 MB image", [] { return Raw(1228800); }, Kind::kRaw,
     "it is a raw sector image of 1,228,800 bytes: 80 \u00D7 2 \u00D7 15 \u00D7 512 (1.2 MB "
     "2HD), no D88 header"},
    {"a raw image of a size two layouts share", [] { return Raw(655360); }, Kind::kRaw,
     "it is a raw sector image of 655,360 bytes: 80 \u00D7 2 \u00D7 8 \u00D7 512 (640 KB 2DD) "
     "or 80 \u00D7 2 \u00D7 16 \u00D7 256 (2DD), no D88 header"},
    {"the same size with a boot sector of 256-byte sectors",
     [] { return Raw(655360, FatBoot(256)); }, Kind::kRaw,
     "it is a raw sector image of 655,360 bytes: 80 \u00D7 2 \u00D7 16 \u00D7 256 (2DD), with "
     "a FAT boot sector, no D88 header"},
    {"a raw 2D image", [] { return Raw(327680); }, Kind::kRaw,
     "it is a raw sector image of 327,680 bytes: 40 \u00D7 2 \u00D7 8 \u00D7 512 (320 KB 2D), "
     "40 \u00D7 2 \u00D7 16 \u00D7 256 (2D) or 80 \u00D7 1 \u00D7 16 \u00D7 256 (1DD), no D88 "
     "header"},
    {"a raw X1 Hu-BASIC disk, its table telling its layout",
     [] {
       Bytes bytes = Raw(327680);
       bytes[0xE00] = 0x01;
       std::fill(bytes.begin() + 0xE01, bytes.begin() + 0xE50, uint8_t{0x00});
       bytes[0xE01] = 0x8F;
       std::fill(bytes.begin() + 0xE50, bytes.begin() + 0xE80, uint8_t{0x8F});
       return bytes;
     },
     Kind::kRaw,
     "it is a raw sector image of 327,680 bytes: 40 \u00D7 2 \u00D7 16 \u00D7 256 (2D), with an "
     "X1 Hu-BASIC file allocation table, no D88 header"},
    // The Japanese machines' own layouts.
    {"a raw 2D image of 5 sectors of 1,024 bytes", [] { return Raw(409600); }, Kind::kRaw,
     "it is a raw sector image of 409,600 bytes: 40 \u00D7 2 \u00D7 5 \u00D7 1,024 (2D), no "
     "D88 header"},
    {"a raw 2HD image of 26 sectors of 256 bytes", [] { return Raw(1025024); }, Kind::kRaw,
     "it is a raw sector image of 1,025,024 bytes: 77 \u00D7 2 \u00D7 26 \u00D7 256 (2HD), "
     "no D88 header"},
    {"a raw 2DD image that 800 KB shares", [] { return Raw(819200); }, Kind::kRaw,
     "it is a raw sector image of 819,200 bytes: 80 \u00D7 2 \u00D7 10 \u00D7 512 (800 KB "
     "2DD) or 80 \u00D7 2 \u00D7 5 \u00D7 1,024 (2DD), no D88 header"},
    // One value throughout.
    {"a blank raw 2HD image", [] { return Filled(1261568, 0xE5); }, Kind::kFill,
     "it is 1,261,568 bytes, all 0xE5: a blank formatted raw image of 77 \u00D7 2 \u00D7 8 "
     "\u00D7 1,024 (PC-98 2HD)"},
    {"a blank raw 720 KB image", [] { return Filled(737280, 0xF6); }, Kind::kFill,
     "it is 737,280 bytes, all 0xF6: a blank formatted raw image of 80 \u00D7 2 \u00D7 9 "
     "\u00D7 512 (720 KB 2DD)"},
    {"one byte value at no common size", [] { return Filled(5000, 'A'); }, Kind::kFill,
     "it is 5,000 bytes, all 0x41: no disk image"},
    {"zeros", [] { return Filled(4096, 0); }, Kind::kZeros, "it is 4,096 bytes, all zero: no disk"},
    {"zeros of a raw image's size", [] { return Filled(1261568, 0); }, Kind::kZeros,
     "it is 1,261,568 bytes, all zero: no disk"},
    // Other files.
    {"a PNG image", [] { return Holding(0, "\x89PNG\r\n\x1A\n"); }, Kind::kFile,
     "it is a PNG image"},
    {"a BMP image", Bmp, Kind::kFile, "it is a BMP image"},
    {"a tar archive", [] { return Holding(257, std::string("ustar\0", 6)); }, Kind::kFile,
     "it is a tar archive; unpack it first, then give the disk files it holds"},
    {"a zip archive", [] { return Holding(0, "PK\x03\x04"); }, Kind::kFile,
     "it is a zip archive; unpack it first, then give the disk files it holds"},
    {"a Windows program", [] { return Holding(0, "MZ"); }, Kind::kFile, "it is a Windows program"},
    {"UTF-16 text with its mark", [] { return Utf16(true); }, Kind::kFile,
     "it is a UTF-16 text file"},
    {"UTF-16 text without a mark", [] { return Utf16(false); }, Kind::kFile,
     "it is a UTF-16 text file"},
    {"UTF-32 text", [] { return Holding(0, std::string("\xFF\xFE\0\0", 4)); }, Kind::kFile,
     "it is a UTF-32 text file"},
    {"text",
     [] {
       Bytes bytes;
       while (bytes.size() < 3000) {
         for (char c : std::string("10 PRINT \"HELLO\"\r\n"))
           bytes.push_back(static_cast<uint8_t>(c));
       }
       return bytes;
     },
     Kind::kFile, "it is a text file"},
    {"a text file of a raw disk's size (720 KB)",
     [] {
       const std::string lines = "10 PRINT \"HELLO\"\r\n20 GOTO 10\r\n";
       Bytes bytes;
       while (bytes.size() < 737280) {
         bytes.push_back(static_cast<uint8_t>(lines[bytes.size() % lines.size()]));
       }
       return bytes;
     },
     Kind::kFile, "it is a text file"},
    // No D88 header.
    {"a zero header before other bytes",
     [] {
       Bytes bytes = Noise(5000);
       std::fill_n(bytes.begin(), D88Header::kSize, 0);
       return bytes;
     },
     Kind::kNoHeader, "its first 688 bytes are all zero: no D88 header"},
    {"random bytes",
     [] {
       Bytes bytes = Noise(5000, 9);
       bytes[0] = 'a';  // no signature by chance
       return bytes;
     },
     Kind::kNoHeader,
     "its disk name, reserved bytes, write-protect byte 0x1D, media byte 0xF1 and disk size "
     "make no sense for a D88 image, and its track table points outside the image for 65 of "
     "164 tracks"},
};

class IdentifyTest : public ::testing::TestWithParam<IdentifyCase> {};

TEST_P(IdentifyTest, NamesTheKind) {
  const IdentifyCase& c = GetParam();
  const Bytes bytes = c.make();
  MemorySource source(bytes);
  const Identity identity = Identify(source, 0, source.Size());
  EXPECT_EQ(identity.kind, c.kind);
  EXPECT_EQ(messages::IdentityWords(identity), c.words);
  EXPECT_EQ(identity.IsD88(), c.kind == Kind::kD88 || c.kind == Kind::kD88Damaged);
  if (identity.IsD88()) {
    EXPECT_EQ(identity.fields, c.fields);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, IdentifyTest, ::testing::ValuesIn(kCases), test::NameFromWhat());

// Where the end is not known (a pipe), only the first bytes speak: no size
// names a raw image, and one value in them is no proof of a blank disk.
TEST(IdentifyTest, WithoutAnEndTheFirstBytesDecide) {
  const Bytes raw = Raw(1261568, {0xEB, 0x0A, 0x90, 'I', 'P', 'L', '1'});
  MemorySource source(raw);
  EXPECT_NE(Identify(source, 0, -1).kind, Kind::kRaw);
  const Bytes disk = Disk();
  MemorySource d88(disk);
  EXPECT_EQ(Identify(d88, 0, -1).kind, Kind::kD88);
}

// An image further into a file is weighed from its own first byte, up to
// the end given.
TEST(IdentifyTest, LooksAtTheBytesFromTheOffset) {
  Bytes file = Disk();
  const auto second = static_cast<int64_t>(file.size());
  const Bytes png = Holding(0, "\x89PNG\r\n\x1A\n");
  file.insert(file.end(), png.begin(), png.end());
  MemorySource source(file);
  EXPECT_EQ(Identify(source, 0, second).kind, Kind::kD88);
  const Identity identity = Identify(source, second, source.Size());
  EXPECT_EQ(identity.kind, Kind::kFile);
  EXPECT_EQ(messages::IdentityWords(identity), "it is a PNG image");
}

}  // namespace
}  // namespace d88
