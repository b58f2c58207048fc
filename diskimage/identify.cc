#include "diskimage/identify.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string_view>

#include "diskimage/d88_file.h"

namespace d88 {
namespace {

// Files that people mistake for D88 files, known by their first bytes.
struct Signature {
  size_t offset;
  std::string_view bytes;
  const char* what;
};

constexpr Signature kSignatures[] = {
    {0, "\x89PNG\r\n\x1A\n", "a PNG image"},
    {0, "\xFF\xD8\xFF", "a JPEG image"},
    {0, "GIF87a", "a GIF image"},
    {0, "GIF89a", "a GIF image"},
    {0, "PK\x03\x04", "a zip archive"},
    {0, "PK\x05\x06", "an empty zip archive"},
    {0, "\x1F\x8B", "a gzip file"},
    {0, "7z\xBC\xAF\x27\x1C", "a 7-Zip archive"},
    {0, "Rar!\x1A\x07", "a RAR archive"},
    {2, "-lh", "an LZH archive"},
    {0, "%PDF-", "a PDF document"},
    {0,
     "\x7F"
     "ELF",
     "a Linux program"},
    {0, "MZ", "a Windows program"},
    {0, "T98FDDIMAGE.R", "an NFD disk image, not a D88 one"},
    {0xAB, "DIFC HEADER", "a DIM disk image, not a D88 one"},
    {0, "HXCPICFE", "an HFE disk image, not a D88 one"},
    {0, "IMD ", "an IMD disk image, not a D88 one"},
    {0, std::string_view("TD\0", 3), "a TeleDisk image, not a D88 one"},
    {0, std::string_view("td\0", 3), "a TeleDisk image, not a D88 one"},
};

// Bytes that text holds: none of the control bytes but tab, line feed and
// carriage return. Bytes from 0x80 up are Shift_JIS or UTF-8 text.
bool IsText(const uint8_t* bytes, size_t size) {
  return std::all_of(bytes, bytes + size, [](uint8_t byte) {
    return byte >= 0x20 ? byte != 0x7F : byte == '\t' || byte == '\n' || byte == '\r';
  });
}

// What the header bytes are, where they are a kind that people mistake for
// a D88 file; empty when they are no kind known here.
std::string WhatItIs(const D88Header& header) {
  for (const Signature& signature : kSignatures) {
    const std::string_view at(reinterpret_cast<const char*>(header.bytes) + signature.offset,
                              signature.bytes.size());
    if (at == signature.bytes) return std::string("it is ") + signature.what;
  }
  if (IsText(header.bytes, sizeof header.bytes)) return "it is a text file";
  return {};
}

bool IsKnownMedia(uint8_t media) {
  return media == kMedia2D || media == kMedia2DD || media == kMedia2HD || media == kMedia1D ||
         media == kMedia1DD;
}

// A sector header as a dump writes one: no sector at all (all zero), or a
// size code up to 16 KiB, a count, a data size that fits a track, and one
// of the densities and deleted marks that the format has.
bool IsPlausible(const SectorHeader& header) {
  if (header.IsEmpty()) return true;
  const uint8_t density = header.Density();
  const uint8_t deleted = header.DeletedMark();
  return header.Id().n <= 7 && header.SectorCount() > 0 && header.DataSize() <= 0x4000 &&
         (density == kDensityDouble || density == kDensityHigh || density == kDensitySingle) &&
         (deleted == 0 || deleted == kDeletedMark);
}

// A disk name is text; only noise holds control bytes before its NUL.
bool IsCleanName(const D88Header& header) {
  for (int32_t i = 0; i < D88Header::kNameLength && header.Name()[i] != 0; ++i) {
    const uint8_t byte = header.Name()[i];
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::string Of(int32_t part, int32_t whole) {
  return std::to_string(part) + " of " + std::to_string(whole);
}

// How the identification reads: `size` bytes at `offset` of the bytes it
// looks at; returns how many it got.
using Reader = std::function<int64_t(int64_t offset, uint8_t* dest, int64_t size)>;

// The image's first bytes, read at once: its header and, in most dumps, the
// first records of its first track.
struct Head {
  uint8_t bytes[4096];
  int64_t count = 0;

  // Copies `size` bytes at `at` (from the image's start) from here, or reads
  // them; false when they are not all there.
  bool Get(const Reader& read, int64_t offset, int64_t at, uint8_t* dest, int64_t size) const {
    if (at >= 0 && at + size <= count) {
      std::copy_n(bytes + at, size, dest);
      return true;
    }
    return read(offset + at, dest, size) == size;
  }
};

// The first records of the track that lies first in the image, walked as
// the reader walks a track: at most `max`, into `records`. Returns how many.
int32_t FirstRecords(const Reader& read, int64_t offset, int64_t end, const D88Header& header,
                     const Head& head, SectorHeader* records, int32_t max) {
  // The tracks the reader can walk: an entry above 0 and not beyond the
  // disk size, both taken as signed 32-bit values.
  const auto diskSize = static_cast<int32_t>(header.DiskSize());
  int32_t first = 0;
  for (int32_t t = 0; t < D88Header::kTrackCount; ++t) {
    const auto entry = static_cast<int32_t>(header.TrackOffset(t));
    if (entry > 0 && entry <= diskSize && (first == 0 || entry < first)) first = entry;
  }
  if (first == 0) return 0;
  int64_t at = first;  // from the image's start
  int32_t listed = 0;
  while (listed < max) {
    SectorHeader& record = records[listed];
    if (end >= 0 && offset + at + SectorHeader::kSize > end) break;
    if (!head.Get(read, offset, at, record.bytes, SectorHeader::kSize)) break;
    at += record.RecordLength();
    if (listed++ == record.SectorCount() - 1) break;
  }
  return listed;
}

std::string Reason(const Reader& read, int64_t offset, int64_t end) {
  Head head;
  int64_t want = static_cast<int64_t>(sizeof head.bytes);
  if (end >= 0) want = std::min(want, end - offset);
  if (want < D88Header::kSize) return {};
  head.count = read(offset, head.bytes, want);
  if (head.count < D88Header::kSize) return {};
  D88Header header;
  std::copy_n(head.bytes, D88Header::kSize, header.bytes);
  if (std::all_of(std::begin(header.bytes), std::end(header.bytes),
                  [](uint8_t byte) { return byte == 0; })) {
    return "its header is all zero bytes";
  }

  // The track table: each entry that is not 0 points after the header and
  // inside the image, and comes after the entry before it. A disk size of 0
  // or one past the end of the file bounds nothing; the file's end does.
  const int64_t rest = end >= 0 ? end - offset : 0;
  const int64_t imageEnd = std::max<int64_t>(header.DiskSize(), rest);
  int32_t entries = 0;
  int32_t outside = 0;
  int32_t outOfOrder = 0;
  uint32_t previous = 0;
  for (int32_t t = 0; t < D88Header::kTrackCount; ++t) {
    const uint32_t entry = header.TrackOffset(t);
    if (entry == 0) continue;
    ++entries;
    if (entry < static_cast<uint32_t>(D88Header::kSize) || entry > imageEnd) ++outside;
    if (entries > 1 && entry <= previous) ++outOfOrder;
    previous = entry;
  }
  // One stray entry is a damaged dump; more than an eighth is no dump.
  const int32_t allowed = std::max(1, entries / 8);
  if (outside > allowed || outOfOrder > allowed) {
    const std::string what = WhatItIs(header);
    if (!what.empty()) return what;
    if (outside > allowed) {
      return "its track table points outside the image for " + Of(outside, entries) + " tracks";
    }
    return "its track table is out of track order for " + Of(outOfOrder, entries) + " tracks";
  }
  // A table of eight tracks or more in order and in place is a D88 writer's.
  if (entries >= 8) return {};

  // Few tracks or none: sector headers as a dump writes them settle it (no
  // other bytes look like one); else the rest must mostly make sense.
  SectorHeader records[4];
  const int32_t listed = FirstRecords(read, offset, end, header, head, records, std::size(records));
  const bool recordsPlausible = std::all_of(records, records + listed, IsPlausible);
  const bool sectorsSeen = std::any_of(
      records, records + listed, [](const SectorHeader& record) { return !record.IsEmpty(); });
  if (recordsPlausible && sectorsSeen) return {};
  const bool mediaKnown = IsKnownMedia(header.MediaType());
  const bool nameClean = IsCleanName(header);
  if (int{!mediaKnown} + int{!recordsPlausible} + int{!nameClean} < 2) return {};

  const std::string what = WhatItIs(header);
  if (!what.empty()) return what;
  std::string fields;  // "media byte 0x4E, disk name and first sector headers"
  if (!mediaKnown) {
    char media[32];
    std::snprintf(media, sizeof media, "media byte 0x%02X, ", header.MediaType());
    fields += media;
  }
  if (!nameClean) fields += "disk name, ";
  if (!recordsPlausible) fields += "first sector headers, ";
  fields.resize(fields.size() - 2);
  const size_t last = fields.rfind(", ");
  if (last != std::string::npos) fields.replace(last, 2, " and ");
  return "its " + fields + " make no sense for a D88 image";
}

}  // namespace

std::string NotD88Reason(ByteSource& source, int64_t offset, int64_t end) {
  return Reason([&source](int64_t at, uint8_t* dest,
                          int64_t size) { return source.ReadAt(at, dest, size).count; },
                offset, end);
}

std::string NotD88Reason(D88File& reader, int32_t index) {
  if (reader.Source() == nullptr || index < 0 || index >= reader.ImageCount()) return {};
  // Through the reader's buffer, which holds the header already as often
  // as not.
  return Reason([&reader, index](int64_t at, uint8_t* dest,
                                 int64_t size) { return reader.ReadBytes(index, at, dest, size); },
                reader.ImageOffset(index), reader.ImageEnd(index));
}

}  // namespace d88
