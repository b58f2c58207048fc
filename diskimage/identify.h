// What a file is, said right the first time: a D88 image (whole or
// damaged), or what else it is. d88info names it on its first line, the
// cutters refuse a file that is no D88 file in the same words, the page
// leaves it out of a set, and a set of disk files skips bytes after a
// file's last image that hold no D88 header.
//
// The tests run in this order, the first that holds deciding (Identified
// in identify.cc takes them in the same order, under the same numbers):
//   1. fewer bytes than an image header: short, and what its first bytes
//      say it is (a TeleDisk or IMD file of a disk of a few sectors is
//      read as its format);
//   2. padding: an end mark (0x1A), then one fill value to the end;
//   3. the structure of a D88 image: a disk size that holds the header, a
//      track table inside the image, and on each track a chain of records
//      that ends where the track does. Whatever the name, reserved,
//      write-protect, media and status bytes hold, such an image is a D88
//      image; those fields are noted where its writer would not have
//      written them. So is a header that a D88 writer made beyond doubt
//      (its disk size the file's, its track table whole and in order),
//      whatever its size;
//   4. the signatures of other disk-image formats and of other files;
//   5. bytes that are all one value: a blank formatted raw image, or zeros;
//   6. raw sector images, and other formats, by a table of their sizes;
//   7. text;
//   8. the D88 image header, weighed field by field (name, reserved bytes,
//      write-protect byte, media byte, disk size) before its track table: a
//      header plausible in those fields is a D88 image, damaged where its
//      table is; an all-zero header never is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "diskimage/byte_source.h"
#include "diskimage/d88_format.h"

namespace d88 {

enum class Kind : uint8_t {
  kD88,         // a D88 image header, as a D88 writer makes one
  kD88Damaged,  // a D88 image header, its track table damaged
  kShort,       // fewer bytes than an image header
  kZeros,       // nothing but zero bytes
  kFill,        // nothing but one other byte value: a blank formatted raw image
  kFormat,      // a disk image of another format (FDI, NFD, DIM, IMD...)
  kRaw,         // a raw sector image: a size of a common layout, no D88 header
  kFile,        // a file of another kind: a picture, an archive, a program, text
  kNoHeader,    // none of these: bytes that make no D88 image header
};

// What a file of another kind is, by its signature or its size; the
// catalog words each (messages/identity_words.h). The formats that the
// reader reads (formats/formats.h) are among them: IsReadFormat.
enum class What : uint8_t {
  kNone,
  // Disk images of other formats, read here.
  kRawImage,  // a raw sector image of a common layout
  kFdi,       // the PC-98 FDI image (a header with its geometry, then raw sectors)
  kDim,       // the DIM image (a media type and track flags, then raw sectors)
  kNfd0,      // NFD r0
  kNfd1,      // NFD r1
  kVfd,       // Virtual98 FDD
  kImd,
  kTeleDisk,            // its data as it is
  kTeleDiskCompressed,  // with advanced compression
  // Disk images of other formats, not read here.
  kHfe,
  kHfeV3,
  kCpcDsk,
  kCpcDskExtended,
  // Images of the disk's signal, and sector formats, that are not read
  // here: each is named with what converts it.
  k86f,
  kTransCopy,
  kScp,
  kMfi,
  kPri,
  kPsi,
  kCopyQm,
  kDcp,
  kDip,
  kHdi,
  kC64Disk,
  kAmigaDisk,
  // Files that people mistake for disk images.
  kPng,
  kJpeg,
  kGif,
  kBmp,
  kZip,
  kEmptyZip,
  kGzip,
  kSevenZip,
  kRar,
  kLzh,
  kTar,
  kPdf,
  kLinuxProgram,
  kWindowsProgram,
  kUtf32Text,
  kUtf16Text,
  kText,
  kCount  // not a kind: how many there are
};

// Whether the reader reads files of `what` (formats/formats.h).
constexpr bool IsReadFormat(What what) {
  return what >= What::kRawImage && what <= What::kTeleDiskCompressed;
}

// The boot sector of a raw image, where one tells what machine it is for.
enum class Boot : uint8_t { kNone, kFat, kPc98Ipl, kHuBasic };

// The fields of a D88 image header that make no sense, as bits of
// Identity::fields.
enum Field : uint8_t {
  kFieldName = 1,      // text before a NUL, NULs after it
  kFieldReserved = 2,  // the bytes after the name, all zero
  kFieldProtect = 4,   // 0x00 or 0x10 (Identity::protectByte)
  kFieldMedia = 8,     // one of the five media bytes (Identity::mediaByte)
  kFieldSize = 16,     // a header's worth to 256 MiB
  kFieldRecords = 32,  // the first sector headers, as a dump writes them
};

// A layout of a raw sector image: every track of every cylinder and head
// the same sectors, stored one after another.
struct RawLayout {
  int32_t cylinders;
  int32_t heads;
  int32_t sectors;
  int32_t sectorSize;
  const char* name;  // "PC-98 2HD"

  int64_t Size() const { return int64_t{cylinders} * heads * sectors * sectorSize; }
};

// What Identify found, and the facts its words are made of.
struct Identity {
  Kind kind = Kind::kNoHeader;
  What format = What::kNone;  // kFormat, kRaw: the format it is read as, where it is
  int64_t size = -1;          // the bytes looked at; -1 where not known
  What what = What::kNone;    // kFormat, kFile, and kShort where it tells

  uint8_t fill = 0;      // kFill: the byte value
  bool endMark = false;  // kZeros, kFill: padding, the fill after an end mark (0x1A)
  // kRaw: the layouts its size fits (where several do and nothing tells
  // them apart, all of them), and its boot sector, where one tells.
  static constexpr int32_t kMaxLayouts = 3;  // 327,680 bytes fits three
  const RawLayout* layouts[kMaxLayouts] = {};
  int32_t layoutCount = 0;
  Boot boot = Boot::kNone;
  // kD88Damaged, kNoHeader: the track table's entries, those that point
  // outside the image, and those out of track order.
  int32_t tableEntries = 0;
  int32_t tableOutside = 0;
  int32_t tableOutOfOrder = 0;
  // kNoHeader: the header fields that make no sense (Field bits), with the
  // write-protect and media bytes they name, or that it is all zero bytes.
  // kD88, kD88Damaged: those of name, reserved, write-protect and media
  // that its writer would not have written, read all the same.
  uint8_t fields = 0;
  uint8_t protectByte = 0;
  uint8_t mediaByte = 0;
  bool zeroHeader = false;
  // kD88: the disk size is 0; the end of the file bounds the image.
  bool sizeZero = false;

  bool IsD88() const { return kind == Kind::kD88 || kind == Kind::kD88Damaged; }
};

// What the bytes at `offset` of `source` are, up to `end`, the end of the
// file that holds them (-1 where not known).
Identity Identify(ByteSource& source, int64_t offset, int64_t end);
// The same for the bytes that `read` gives: `size` bytes at `offset`, how
// many it got (the reader's own buffer, admission.h's Identify).
Identity Identify(const std::function<int64_t(int64_t offset, uint8_t* dest, int64_t size)>& read,
                  int64_t offset, int64_t end);

// Bytes after a file's last image that pad it to some size and hold no
// disk: an end mark (0x1A) or none, then nothing but one fill value (0x00,
// 0xE5 or 0xFF) to `end`; or 0x1A throughout. `fill` is that value.
struct Padding {
  bool is = false;
  bool endMark = false;
  uint8_t fill = 0;
};
Padding PaddingAt(ByteSource& source, int64_t offset, int64_t end);

// True where a file that starts with `first` (its first bytes, up to 1 KiB)
// and holds `size` bytes may be of a format read as a D88 image (see
// Format): it starts with such a format's signature or an FDI header, or
// has the size of a raw layout. Identify says whether it is.
bool MightBeFormat(const std::vector<uint8_t>& first, int64_t size);

// True when each of the `count` bytes at `bytes` is `value`; compared a
// word at a time, for the scans that run to the end of a file of 1 GiB.
bool AllBytesAre(const uint8_t* bytes, int64_t count, uint8_t value);

}  // namespace d88
