#include "diskimage/identify.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string_view>
#include <vector>

#include "diskimage/formats/fdi_format.h"
#include "diskimage/identify_parts.h"

namespace d88 {
namespace {

using identify::CheckTable;
using identify::Head;
using identify::IsD88Beyond;
using identify::NoteFields;
using identify::Reader;
using identify::Structure;
using identify::StructureOf;
using identify::WeighHeader;

// --- 1. Signatures -----------------------------------------------------------------

struct Signature {
  size_t offset;
  std::string_view bytes;
  Kind kind;
  What what;  // a format read here (IsReadFormat) is read as that
};

constexpr Signature kSignatures[] = {
    // Disk images of other formats, as the machines of D88 files were dumped.
    {0, "T98FDDIMAGE.R0", Kind::kFormat, What::kNfd0},
    {0, "T98FDDIMAGE.R1", Kind::kFormat, What::kNfd1},
    {0, "VFD1.0", Kind::kFormat, What::kVfd},
    {0xAB, "DIFC HEADER", Kind::kFormat, What::kDim},
    {0, "IMD ", Kind::kFormat, What::kImd},
    {0, std::string_view("TD\0", 3), Kind::kFormat, What::kTeleDisk},
    {0, std::string_view("td\0", 3), Kind::kFormat, What::kTeleDiskCompressed},
    {0, "HXCPICFE", Kind::kFormat, What::kHfe},
    {0, "HXCHFEV3", Kind::kFormat, What::kHfeV3},
    {0, "MV - CPC", Kind::kFormat, What::kCpcDsk},
    {0, "EXTENDED CPC DSK", Kind::kFormat, What::kCpcDskExtended},
    {0, "86BF", Kind::kFormat, What::k86f},
    {0, std::string_view("MESSFLOPPYIMAGE\0", 16), Kind::kFormat, What::kMfi},
    {0, std::string_view("MAMEFLOPPYIMAGE\0", 16), Kind::kFormat, What::kMfi},
    {0, "PRI ", Kind::kFormat, What::kPri},
    {0, "PSI ", Kind::kFormat, What::kPsi},
    {0, "CQ\x14", Kind::kFormat, What::kCopyQm},
    // Files that people mistake for disk images.
    {0, "\x89PNG\r\n\x1A\n", Kind::kFile, What::kPng},
    {0, "\xFF\xD8\xFF", Kind::kFile, What::kJpeg},
    {0, "GIF87a", Kind::kFile, What::kGif},
    {0, "GIF89a", Kind::kFile, What::kGif},
    {0, "PK\x03\x04", Kind::kFile, What::kZip},
    {0, "PK\x05\x06", Kind::kFile, What::kEmptyZip},
    {0, "\x1F\x8B", Kind::kFile, What::kGzip},
    {0, "7z\xBC\xAF\x27\x1C", Kind::kFile, What::kSevenZip},
    {0, "Rar!\x1A\x07", Kind::kFile, What::kRar},
    {2, "-lh", Kind::kFile, What::kLzh},
    {257, "ustar", Kind::kFile, What::kTar},
    {0, "%PDF-", Kind::kFile, What::kPdf},
    {0,
     "\x7F"
     "ELF",
     Kind::kFile, What::kLinuxProgram},
    {0, "MZ", Kind::kFile, What::kWindowsProgram},
    {0, std::string_view("\xFF\xFE\0\0", 4), Kind::kFile, What::kUtf32Text},
    {0, std::string_view("\0\0\xFE\xFF", 4), Kind::kFile, What::kUtf32Text},
    {0, "\xFF\xFE", Kind::kFile, What::kUtf16Text},
    {0, "\xFE\xFF", Kind::kFile, What::kUtf16Text},
};

// The PC-98 FDI header and the HDI hard-disk header share a layout
// (fdi_format.h): the data the product of its geometry.
What FdiOrHdi(const Head& head, int64_t size) {
  using H = FdiHeader;
  if (head.count < H::kSize || head.Le32(H::kZeroOffset) != 0) return What::kNone;
  const uint64_t headerSize = head.Le32(H::kHeaderSizeOffset);
  const uint64_t dataSize = head.Le32(H::kDataSizeOffset);
  const uint64_t sectorSize = head.Le32(H::kSectorSizeOffset);
  const uint64_t sectors = head.Le32(H::kSectorsOffset);
  const uint64_t heads = head.Le32(H::kHeadsOffset);
  const uint64_t cylinders = head.Le32(H::kCylindersOffset);
  const bool powerOfTwo =
      sectorSize >= 128 && sectorSize <= 8192 && (sectorSize & (sectorSize - 1)) == 0;
  if (headerSize < H::kSize || !powerOfTwo || sectors == 0 || sectors > 255 || heads == 0 ||
      heads > 16 || cylinders == 0 || cylinders > 4096 ||
      sectorSize * sectors * heads * cylinders != dataSize) {
    return What::kNone;
  }
  // A file cut short is still one: it must hold the header, not all its data.
  if (size >= 0 && headerSize > static_cast<uint64_t>(size)) return What::kNone;
  // Floppy types of FDI; a hard disk has more cylinders than a floppy.
  const uint32_t type = head.Le32(H::kDriveTypeOffset);
  const bool floppy =
      type == H::kType2dd || type == H::kType144 || type == H::kType2hd || cylinders <= 84;
  return floppy ? What::kFdi : What::kHdi;
}

// Formats whose signature is short, told by the fields after it too.
//   SCP (flux): "SCP", version, disk type, revolutions (1 or more), first
//     and last track, flags, cell width, heads (0 both, 1 or 2 one of them).
//   TransCopy: 0x5A 0xA5, two comments, then at 0x100 the disk type, the
//     first and last track, the sides (1 or 2) and the track step (1 or 2).
What ShortSignature(const Head& head) {
  if (head.count >= 16 && head.Holds(0, "SCP") && head.bytes[5] >= 1 &&
      head.bytes[6] <= head.bytes[7] && head.bytes[10] <= 2) {
    return What::kScp;
  }
  if (head.count >= 0x105 && head.bytes[0] == 0x5A && head.bytes[1] == 0xA5 &&
      head.bytes[0x101] <= head.bytes[0x102] &&
      (head.bytes[0x103] == 1 || head.bytes[0x103] == 2) &&
      (head.bytes[0x104] == 1 || head.bytes[0x104] == 2)) {
    return What::kTransCopy;
  }
  return What::kNone;
}

// PC-98 images of a header and raw sectors, told by their layout.
//   DCP and DCU: a media byte, a map of 160 tracks (1 present, 0 not), a
//     byte more, then the tracks present (or, as some writers leave the map
//     wrong, all of them).
//   DIP: a header of 256 bytes, then 77 x 2 x 8 x 1,024.
What PcLayout(const Head& head, int64_t size) {
  constexpr int64_t kDcpHeader = 0xA2;
  struct DcpMedia {
    uint8_t media;
    int32_t cylinders;
    int32_t trackBytes;
  };
  constexpr DcpMedia kDcpMedia[] = {
      {0x01, 77, 8 * 1024}, {0x02, 80, 15 * 512}, {0x03, 80, 18 * 512},
      {0x04, 80, 8 * 512},  {0x05, 80, 9 * 512},  {0x08, 80, 9 * 1024},
      {0x11, 77, 26 * 256}, {0x19, 80, 16 * 256}, {0x21, 80, 26 * 256},
  };
  if (size == int64_t{0x100} + 77 * 2 * 8 * 1024) return What::kDip;
  if (head.count < kDcpHeader || size < kDcpHeader) return What::kNone;
  int64_t present = 0;
  for (int32_t i = 1; i <= 160; ++i) {
    if (head.bytes[i] > 1) return What::kNone;
    present += head.bytes[i];
  }
  for (const DcpMedia& media : kDcpMedia) {
    if (media.media != head.bytes[0]) continue;
    // BASIC 2HD keeps track 0 of head 0 in 128-byte sectors.
    const int64_t shorter = media.media == 0x11 ? 26 * 128 : 0;
    const int64_t data = size - kDcpHeader + shorter;
    if (present > 0 && data == present * media.trackBytes) return What::kDcp;
    if (data == int64_t{media.cylinders} * 2 * media.trackBytes) return What::kDcp;
  }
  return What::kNone;
}

// Sizes of other machines' disk images that no sector layout explains.
struct SizeOf {
  int64_t size;
  What what;
};
constexpr SizeOf kOtherSizes[] = {
    {174848, What::kC64Disk}, {175531, What::kC64Disk},   {196608, What::kC64Disk},
    {197376, What::kC64Disk}, {901120, What::kAmigaDisk}, {1802240, What::kAmigaDisk},
};

// --- 2. Raw sector images ----------------------------------------------------------

// The common layouts of Japanese and Western machines. Where two share a
// size (320 KB 2D and 2D of 16 x 256, 640 KB 2DD and 2DD of 16 x 256,
// 800 KB 2DD and 2DD of 5 x 1,024), a FAT boot sector decides; where none
// does, both are said, and the first is read unless a layout is given.
constexpr RawLayout kRawLayouts[] = {
    {77, 2, 8, 1024, "PC-98 2HD"},
    {80, 2, 18, 512, "1.44 MB 2HD"},
    {80, 2, 15, 512, "1.2 MB 2HD"},
    {80, 2, 9, 512, "720 KB 2DD"},
    {80, 2, 8, 512, "640 KB 2DD"},
    {80, 2, 16, 256, "2DD"},
    {80, 2, 10, 512, "800 KB 2DD"},
    {40, 2, 9, 512, "360 KB 2D"},
    {40, 2, 8, 512, "320 KB 2D"},
    {40, 2, 16, 256, "2D"},
    {80, 1, 16, 256, "1DD"},
    {40, 1, 16, 256, "1D"},
    {80, 2, 21, 512, "1.68 MB DMF"},
    {80, 2, 36, 512, "2.88 MB 2ED"},
    // The layouts of Japanese machines' own formats (5 sectors of 1,024
    // bytes, 16 or 26 of 256) on each kind of disk.
    {40, 2, 5, 1024, "2D"},
    {40, 2, 26, 256, "2D"},
    {80, 2, 5, 1024, "2DD"},
    {80, 2, 26, 256, "2DD"},
    {77, 2, 16, 256, "2HD"},
    {77, 2, 5, 1024, "2HD"},
    {77, 2, 26, 256, "2HD"},
};

// The bytes a sector holds, as a FAT boot sector gives them; 0 where the
// first sector is no FAT boot sector.
uint32_t FatSectorSize(const Head& head) {
  if (head.count < 512) return 0;
  const uint8_t* b = head.bytes;
  const bool jump = (b[0] == 0xEB && b[2] == 0x90) || b[0] == 0xE9;
  const uint32_t bytes = ReadLe16(b + 0x0B);
  const uint32_t cluster = b[0x0D];
  const uint32_t fats = b[0x10];
  const bool size = bytes == 128 || bytes == 256 || bytes == 512 || bytes == 1024 || bytes == 2048;
  const bool clusters = cluster != 0 && (cluster & (cluster - 1)) == 0;
  return jump && size && clusters && (fats == 1 || fats == 2) && ReadLe16(b + 0x0E) >= 1 ? bytes
                                                                                         : 0;
}

// An X1 Hu-BASIC disk of 40 × 2 × 16 × 256 (2D): its file allocation
// table in C0 H0 R15 (at 0xE00), a byte a cluster of 16 sectors, clusters
// 0 and 1 the system's (0x01, 0x8F), those past the disk's 80 marked 0x8F,
// none there.
constexpr int64_t kHuBasicFat = 0xE00;
constexpr int64_t kHuBasicClusters = 80;
constexpr int64_t kHuBasicFatEntries = 128;
constexpr uint8_t kHuBasicNoCluster = 0x8F;

bool IsHuBasic2d(const Head& head) {
  if (head.count < kHuBasicFat + kHuBasicFatEntries) return false;
  const uint8_t* fat = head.bytes + kHuBasicFat;
  return fat[0] == 0x01 && fat[1] == kHuBasicNoCluster &&
         AllBytesAre(fat + kHuBasicClusters, kHuBasicFatEntries - kHuBasicClusters,
                     kHuBasicNoCluster);
}

bool RawImage(const Head& head, int64_t size, Identity& identity) {
  if (size <= 0) return false;
  for (const RawLayout& layout : kRawLayouts) {
    if (layout.Size() == size && identity.layoutCount < Identity::kMaxLayouts) {
      identity.layouts[identity.layoutCount++] = &layout;
    }
  }
  if (identity.layoutCount == 0) return false;
  if (const uint32_t sector = FatSectorSize(head); sector != 0) {
    identity.boot = Boot::kFat;
    // The boot sector decides between two layouts of one size.
    for (int32_t i = 0; i < identity.layoutCount; ++i) {
      if (identity.layouts[i]->sectorSize == static_cast<int32_t>(sector)) {
        identity.layouts[0] = identity.layouts[i];
        identity.layoutCount = 1;
        break;
      }
    }
  } else if (head.Holds(3, "IPL1")) {
    identity.boot = Boot::kPc98Ipl;
  } else if (IsHuBasic2d(head)) {
    // Its table decides its layout where the size fits others too.
    for (int32_t i = 0; i < identity.layoutCount; ++i) {
      const RawLayout& layout = *identity.layouts[i];
      if (layout.cylinders == 40 && layout.heads == 2 && layout.sectors == 16 &&
          layout.sectorSize == 256) {
        identity.boot = Boot::kHuBasic;
        identity.layouts[0] = identity.layouts[i];
        identity.layoutCount = 1;
        break;
      }
    }
  }
  identity.kind = Kind::kRaw;
  return true;
}

// --- 3. One byte value throughout ----------------------------------------------------

// True when every byte from `offset` to `end` is `value`.
bool AllOf(const Reader& read, int64_t offset, int64_t end, uint8_t value) {
  std::vector<uint8_t> chunk(256 * 1024);
  for (int64_t at = offset; at < end;) {
    const int64_t want = std::min<int64_t>(static_cast<int64_t>(chunk.size()), end - at);
    const int64_t got = read(at, chunk.data(), want);
    if (got <= 0 || !AllBytesAre(chunk.data(), got, value)) return false;
    at += got;
  }
  return true;
}

// The byte that marks the end of a file's data, as DOS and CP/M tools
// write it.
constexpr uint8_t kEndMark = 0x1A;

// --- 4. Text -----------------------------------------------------------------------

// Bytes that text holds: none of the control bytes but tab, line feed and
// carriage return. Bytes from 0x80 up are Shift_JIS or UTF-8 text.
bool IsText(const uint8_t* bytes, size_t size) {
  return std::all_of(bytes, bytes + size, [](uint8_t byte) {
    return byte >= 0x20 ? byte != 0x7F : byte == '\t' || byte == '\n' || byte == '\r';
  });
}

// UTF-16 text with no byte-order mark: ASCII in every other byte, zero
// between.
// Text whose lines end (in line feeds) at more than one length.
bool IsProse(const uint8_t* bytes, size_t size) {
  if (!IsText(bytes, size)) return false;
  size_t start = 0;
  size_t first = 0;  // the first line's length, line feed included; 0 before it
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != '\n') continue;
    const size_t length = i + 1 - start;
    if (first == 0) {
      first = length;
    } else if (length != first) {
      return true;
    }
    start = i + 1;
  }
  return false;
}

bool IsUtf16Text(const uint8_t* bytes, size_t size) {
  for (int zero = 0; zero < 2; ++zero) {
    bool holds = true;
    for (size_t i = 0; holds && i + 1 < size; i += 2) {
      const uint8_t z = bytes[i + static_cast<size_t>(zero)];
      const uint8_t c = bytes[i + static_cast<size_t>(1 - zero)];
      holds = z == 0 && IsText(&c, 1) && c < 0x80;
    }
    if (holds) return true;
  }
  return false;
}

Identity Identified(const Reader& read, int64_t offset, int64_t end) {
  Identity identity;
  identity.size = end >= 0 ? end - offset : -1;
  Head head;
  int64_t want = Head::kSize;
  if (end >= 0) want = std::min(want, std::max<int64_t>(end - offset, 0));
  head.count = std::max<int64_t>(read(offset, head.bytes, want), 0);
  // 1. Fewer bytes than an image header.
  if (head.count < D88Header::kSize) {
    identity.kind = Kind::kShort;
    // Even a short file may be a kind of file, told by its first bytes.
    for (const Signature& signature : kSignatures) {
      if (head.Holds(signature.offset, signature.bytes)) {
        identity.what = signature.what;
        // A file of a format read here holds a disk of a few sectors in
        // fewer bytes than a D88 header: it is read as that format.
        if (IsReadFormat(signature.what)) {
          identity.kind = signature.kind;
          identity.format = signature.what;
        }
        break;
      }
    }
    return identity;
  }
  // 2. Padding, an end mark and then one fill value to the end of the file,
  // is never a disk, whatever a header made of it would say (one value
  // throughout, without a mark, is told below).
  if (end >= 0 && head.bytes[0] == kEndMark) {
    int64_t marks = 0;
    while (marks < head.count && head.bytes[marks] == kEndMark) ++marks;
    const uint8_t fill = marks < head.count ? head.bytes[marks] : 0;
    const bool filled = (fill == 0x00 || fill == 0xE5 || fill == 0xFF) &&
                        std::all_of(head.bytes + marks, head.bytes + head.count,
                                    [fill](uint8_t b) { return b == fill; });
    if (filled && AllOf(read, offset + head.count, end, fill)) {
      identity.kind = fill == 0 ? Kind::kZeros : Kind::kFill;
      identity.fill = fill;
      identity.endMark = true;
      return identity;
    }
  }
  D88Header header;
  std::copy_n(head.bytes, D88Header::kSize, header.bytes);
  // 3. A D88 image whose header a D88 writer made beyond doubt (told from
  // the header and the next one alone, so first); or one by its structure,
  // whatever its other bytes hold.
  Identity table;
  const bool beyond = IsD88Beyond(head, read, offset, end, table);
  bool d88 = beyond;
  if (!beyond) {
    const Structure structure = StructureOf(header, read, offset, end);
    d88 = structure.Sound(header.DiskSize());
    identity.sizeZero = d88 && structure.sizeZero;
  }
  if (d88) {
    identity.kind = Kind::kD88;
    NoteFields(header, identity);
    if (beyond) {
      identity.tableEntries = table.tableEntries;
      identity.tableOutside = table.tableOutside;
      identity.tableOutOfOrder = table.tableOutOfOrder;
    } else {
      CheckTable(header, end >= 0 ? end - offset : 0, identity);
    }
    return identity;
  }
  // 4. What other files are, by their first bytes (or their whole size).
  for (const Signature& signature : kSignatures) {
    if (head.Holds(signature.offset, signature.bytes)) {
      identity.kind = signature.kind;
      identity.what = signature.what;
      if (IsReadFormat(signature.what)) identity.format = signature.what;
      return identity;
    }
  }
  if (const What what = FdiOrHdi(head, identity.size); what != What::kNone) {
    identity.kind = Kind::kFormat;
    identity.what = what;
    if (what == What::kFdi) identity.format = What::kFdi;
    return identity;
  }
  if (const What what = ShortSignature(head); what != What::kNone) {
    identity.kind = Kind::kFormat;
    identity.what = what;
    return identity;
  }
  if (const What what = PcLayout(head, identity.size); what != What::kNone) {
    identity.kind = Kind::kFormat;
    identity.what = what;
    return identity;
  }
  if (head.count >= 0x60 && head.Holds(0, "BM") && head.Le32(2) == identity.size) {
    identity.kind = Kind::kFile;
    identity.what = What::kBmp;
    return identity;
  }
  // 5. One value throughout: a blank raw image of a common size is said to
  // be blank.
  const bool oneValue = std::all_of(head.bytes, head.bytes + head.count,
                                    [&head](uint8_t b) { return b == head.bytes[0]; });
  if (oneValue && end >= 0 && AllOf(read, offset + head.count, end, head.bytes[0])) {
    identity.kind = head.bytes[0] == 0 ? Kind::kZeros : Kind::kFill;
    identity.fill = head.bytes[0];
    RawImage(head, identity.size, identity);  // its layout, where its size has one
    identity.kind = head.bytes[0] == 0 ? Kind::kZeros : Kind::kFill;
    return identity;
  }
  // 6. Raw sector images, and other formats, by their size. Text from the
  // first byte on, as far as is looked at, in lines of more than one length
  // as people write them, is no disk's boot sector and tables, whatever its
  // size: text, below. (A disk of sectors that each hold lines of one
  // length, as a test disk may, stays a disk.)
  if (!IsProse(head.bytes, static_cast<size_t>(head.count)) &&
      RawImage(head, identity.size, identity)) {
    identity.format = What::kRawImage;
    return identity;
  }
  for (const SizeOf& other : kOtherSizes) {
    if (other.size == identity.size) {
      identity.kind = Kind::kFormat;
      identity.what = other.what;
      return identity;
    }
  }
  // 7. Text.
  if (IsText(head.bytes, D88Header::kSize)) {
    identity.kind = Kind::kFile;
    identity.what = What::kText;
    return identity;
  }
  if (IsUtf16Text(head.bytes, D88Header::kSize)) {
    identity.kind = Kind::kFile;
    identity.what = What::kUtf16Text;
    return identity;
  }
  // 8. The header, field by field. An all-zero header is never a disk.
  if (std::all_of(head.bytes, head.bytes + D88Header::kSize, [](uint8_t b) { return b == 0; })) {
    identity.kind = Kind::kNoHeader;
    identity.zeroHeader = true;
    return identity;
  }
  WeighHeader(head, read, offset, end, identity);
  return identity;
}

}  // namespace

Identity Identify(ByteSource& source, int64_t offset, int64_t end) {
  // Through a window of the source: a walk over a track's records reads 16
  // bytes at a time.
  std::vector<uint8_t> window(64 * 1024);
  int64_t windowStart = -1;
  int64_t windowCount = 0;
  return Identified(
      [&](int64_t at, uint8_t* dest, int64_t size) -> int64_t {
        if (size > static_cast<int64_t>(window.size()) / 2)
          return source.ReadAt(at, dest, size).count;
        if (windowStart < 0 || at < windowStart || at + size > windowStart + windowCount) {
          windowStart = at;
          windowCount = std::max<int64_t>(
              source.ReadAt(at, window.data(), static_cast<int64_t>(window.size())).count, 0);
        }
        const int64_t count = std::clamp<int64_t>(windowStart + windowCount - at, 0, size);
        std::copy_n(window.data() + (at - windowStart), count, dest);
        return count;
      },
      offset, end);
}

Identity Identify(const identify::Reader& read, int64_t offset, int64_t end) {
  return Identified(read, offset, end);
}

bool AllBytesAre(const uint8_t* bytes, int64_t count, uint8_t value) {
  uint64_t word = value;
  word |= word << 8;
  word |= word << 16;
  word |= word << 32;
  int64_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t here;
    std::memcpy(&here, bytes + i, sizeof here);
    if (here != word) return false;
  }
  for (; i < count; ++i) {
    if (bytes[i] != value) return false;
  }
  return true;
}

Padding PaddingAt(ByteSource& source, int64_t offset, int64_t end) {
  Padding padding;
  std::vector<uint8_t> chunk(256 * 1024);
  bool marks = true;  // still in the end marks that may come first
  int64_t at = offset;
  while (at < end) {
    const int64_t want = std::min<int64_t>(static_cast<int64_t>(chunk.size()), end - at);
    const int64_t got = source.ReadAt(at, chunk.data(), want).count;
    if (got <= 0) return {};
    // Past the marks, the fill throughout, compared a word at a time.
    if (!marks) {
      if (!AllBytesAre(chunk.data(), got, padding.fill)) return {};
      at += got;
      continue;
    }
    for (int64_t i = 0; i < got; ++i) {
      const uint8_t byte = chunk[static_cast<size_t>(i)];
      if (marks && byte == kEndMark) {
        padding.endMark = true;
        continue;
      }
      if (marks) {
        if (byte != 0x00 && byte != 0xE5 && byte != 0xFF) return {};
        marks = false;
        padding.fill = byte;
      } else if (byte != padding.fill) {
        return {};
      }
    }
    at += got;
  }
  if (at == offset) return {};
  if (marks) padding.fill = kEndMark;
  padding.is = true;
  return padding;
}

bool MightBeFormat(const std::vector<uint8_t>& first, int64_t size) {
  Head head;
  head.count = static_cast<int64_t>(std::min(first.size(), sizeof head.bytes));
  std::copy_n(first.begin(), head.count, head.bytes);
  for (const Signature& signature : kSignatures) {
    if (IsReadFormat(signature.what) && head.Holds(signature.offset, signature.bytes)) {
      return true;
    }
  }
  if (head.count >= 4 && head.Le32(FdiHeader::kZeroOffset) == 0)
    return true;  // an FDI header, perhaps
  return std::any_of(std::begin(kRawLayouts), std::end(kRawLayouts),
                     [size](const RawLayout& layout) { return layout.Size() == size; });
}

}  // namespace d88
