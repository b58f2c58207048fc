// The parts of the identification of a file (identify.h) that the D88
// image's own tests share with the tests of other files: how it reads, the
// first bytes it reads at once, and the D88 header and structure, weighed in
// identify_d88.cc.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>

#include "diskimage/d88_format.h"
#include "diskimage/identify.h"

namespace d88::identify {

// How the identification reads: `size` bytes at `offset`; how many it got.
using Reader = std::function<int64_t(int64_t offset, uint8_t* dest, int64_t size)>;

// The first bytes of what is looked at, read at once: the image header
// and, in most dumps, the first records of its first track.
struct Head {
  static constexpr int64_t kSize = 4096;
  uint8_t bytes[kSize];
  int64_t count = 0;

  bool Holds(size_t at, std::string_view text) const {
    return at + text.size() <= static_cast<size_t>(count) &&
           std::equal(text.begin(), text.end(), bytes + at,
                      [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
  }
  uint32_t Le32(size_t at) const { return ReadLe32(bytes + at); }
};

// What the sizes and offsets of a header, and the records they lead to, say
// of it, whatever its name, reserved, write-protect, media and status bytes
// hold: those are not read to find a sector, so a writer may leave anything
// there. The structure holds where
//   - the disk size holds the header and no more than kLargestImage, or is
//     0 (then the end of the file bounds the image);
//   - every track-table entry lies after the header and inside the image;
//   - each track's stretch (from its entry to the next entry above it, or
//     the image's end) holds a chain of records whose sector counts agree,
//     whose data sizes are those of a sector, and which ends inside the
//     stretch after as many records as the count says; empty records (16
//     zero bytes, unformatted space) may stand anywhere;
// where the file ends first, what it holds is weighed and the rest is an
// image cut short.
struct Structure {
  bool size = false;      // the disk size holds (or is 0)
  bool sizeZero = false;  // it is 0
  int32_t entries = 0;    // track-table entries
  int32_t outside = 0;    // of them, pointing before the image's tracks or past its end
  int32_t broken = 0;     // stretches whose records make no chain
  int32_t records = 0;    // records of the chains that are no empty space

  // A header with no track is a blank disk only as its writer makes one:
  // with the disk size of the header alone. One whose tracks show no record
  // (they start where no byte is, or hold only empty space, as zeros do)
  // has a structure that proves nothing: its looks decide.
  bool Sound(uint32_t diskSize) const {
    return size && outside == 0 && broken == 0 &&
           (entries > 0 ? records > 0 : diskSize == static_cast<uint32_t>(D88Header::kSize));
  }
};

// The structure of the image whose header is `header`, at `offset` in
// bytes that end at `end` (-1: unknown).
Structure StructureOf(const D88Header& header, const Reader& read, int64_t offset, int64_t end);

// A header that a D88 writer made beyond doubt: a media byte and a
// write-protect byte that D88 files hold, a disk size that ends with the
// file or at another such header, and a track table whose entries all lie
// after the header and inside the image, in track order. Nothing else
// looks like this, so no signature of two bytes ("MZ", a disk named so)
// outweighs it. Where it is, `table` holds what CheckTable says of its
// track table.
bool IsD88Beyond(const Head& head, const Reader& read, int64_t offset, int64_t end,
                 Identity& table);

// The fields of a D88 image's header that its writer would not have
// written, noted beside an image read all the same.
void NoteFields(const D88Header& header, Identity& identity);

// The track table against the image: entries that point before the end
// of the header or past the image, and entries out of track order.
void CheckTable(const D88Header& header, int64_t rest, Identity& identity);

// 5. The header of `head`, weighed field by field before its track table:
// a D88 image (damaged where its table is), or no header, with the fields
// that tell against it.
void WeighHeader(const Head& head, const Reader& read, int64_t offset, int64_t end,
                 Identity& identity);

}  // namespace d88::identify
