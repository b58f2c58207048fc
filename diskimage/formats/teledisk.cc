// TeleDisk:
//
//   a 12-byte header: "TD" (or "td": all that follows is compressed, see
//     lzhuf.h), the volume's number and check byte, the format's version
//     (tens: 21 is 2.1), the data rate (bit 7: FM), the drive, the
//     stepping (bit 7: a comment follows), DOS allocation, sides, CRC
//   the comment, where there is one: CRC, its length (16 bits), the date
//     and time (6 bytes), then its text
//   each track: its sector count (0xFF ends the image), cylinder, head
//     (bit 7: FM), CRC; then each sector:
//       C H R N, flags, CRC (the low byte of the CRC of the sector's
//       decoded data); flags 0x01 a sector met twice, 0x02 a data CRC
//       error, 0x04 a deleted data
//       mark, 0x10 or 0x20 no data stored (nor where N is 8 or more);
//       where data is stored, its length (16 bits) and its encoding:
//         0  the bytes as they are
//         1  a count (16 bits) and two bytes, repeated count times
//         2  pieces: 0, a length and that many bytes; or 1, a count and two
//            bytes repeated count times
// The CRCs are CRC-16 of polynomial 0xA097, preset 0: the header's of its
// first 10 bytes, the comment's of the 8 bytes after it and its text, a
// track's (its low byte) of the 3 bytes before it. A header or comment whose
// CRC does not match makes the file unreadable; a track header's, the
// stream garbled from there on, read up to it; a sector's, its data kept
// with the status of a data CRC error. A stream found garbled inside a
// track (flags that mean nothing, data that decode to nonsense) may have
// been garbled since that track began: its sectors read so far are kept
// with the status of a data CRC error too, never as good. A sector's data is decoded into the
// model's memory.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "diskimage/formats/lzhuf.h"
#include "diskimage/formats/readers.h"

namespace d88::formats {
namespace {

// The file's header, as above.
struct Header {
  static constexpr int64_t kSize = 12;
  static constexpr size_t kVersion = 4;
  static constexpr size_t kDataRate = 5;  // bit 7: FM
  static constexpr size_t kStepping = 7;  // bit 7: a comment follows
  static constexpr size_t kCrc = 10;      // of the bytes before it
  static constexpr uint8_t kFm = 0x80;
  static constexpr uint8_t kHasComment = 0x80;
  // Compression before version 2.0 is another method, not read here.
  static constexpr uint8_t kFirstLzhufVersion = 20;
};

// The comment's head, before its text.
struct CommentHead {
  static constexpr size_t kSize = 10;
  static constexpr size_t kCrc = 0;     // of the bytes after it and the text
  static constexpr size_t kLength = 2;  // of the text
};

// A track's head.
struct TrackHead {
  static constexpr size_t kSize = 4;
  static constexpr size_t kSectors = 0;  // kEnd: the end of the image
  static constexpr size_t kCylinder = 1;
  static constexpr size_t kHead = 2;  // bit 0: the side; bit 7: FM
  static constexpr size_t kCrc = 3;   // the low byte of the CRC of the bytes before it
  static constexpr uint8_t kEnd = 0xFF;
  static constexpr uint8_t kFm = 0x80;
};

// A sector's head, before its data.
struct SectorHead {
  static constexpr size_t kSize = 6;
  static constexpr size_t kId = 0;  // C, H, R, N
  static constexpr size_t kSizeCode = 3;
  static constexpr size_t kFlags = 4;
  static constexpr size_t kCrc = 5;  // the low byte of the CRC of its decoded data
  static constexpr uint8_t kDataCrcError = 0x02;
  static constexpr uint8_t kDeleted = 0x04;
  static constexpr uint8_t kNoData = 0x30;
  static constexpr uint8_t kUnknown = 0x88;     // bits that mean nothing to TeleDisk
  static constexpr uint8_t kLargestStored = 7;  // a size code above it stores no data
};

// A floppy disk holds a few MiB; the stream of one decompressed into
// memory is allowed up to this much.
constexpr int64_t kMaxStream = int64_t{6} << 20;

enum class Decoded : uint8_t { kDone, kEnds, kBad };

// CRC-16, polynomial 0xA097, most significant bit first, a byte at a time
// from a table made at compile time.
constexpr auto kCrcTable = [] {
  struct Table {
    uint16_t entries[256];
  } table{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    auto crc = static_cast<uint16_t>(byte << 8);
    for (int32_t bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0xA097 : crc << 1);
    }
    table.entries[byte] = crc;
  }
  return table;
}();

uint16_t Crc(const uint8_t* data, size_t size, uint16_t crc = 0) {
  for (size_t i = 0; i < size; ++i) {
    crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable.entries[((crc >> 8) ^ data[i]) & 0xFF]);
  }
  return crc;
}

// Decodes a sector's data of `length` bytes at the cursor into `out`,
// `size` bytes: kEnds where the stream ends first, kBad where the encoding
// makes no sense.
// `block` is the caller's, kept from sector to sector.
Decoded DecodeSector(Cursor& cursor, uint32_t length, uint8_t* out, int32_t size,
                     std::vector<uint8_t>& block) {
  if (length == 0) return Decoded::kBad;
  uint8_t encoding = 0;
  if (!cursor.Byte(encoding)) return Decoded::kEnds;
  int32_t filled = 0;
  // Appends `count` copies of a byte pair, as many as fit.
  const auto pairs = [&](uint32_t count, const uint8_t* pair) {
    for (uint32_t i = 0; i < count; ++i) {
      for (int32_t b = 0; b < 2 && filled < size; ++b) out[filled++] = pair[b];
    }
  };
  // The block is read whole first: a stream that ends inside it ends there.
  block.resize(length - 1);
  if (!cursor.Read(block.data(), static_cast<int64_t>(block.size()))) return Decoded::kEnds;
  size_t at = 0;
  const auto take = [&](size_t count, const uint8_t*& from) {
    if (block.size() - at < count) return false;
    from = block.data() + at;
    at += count;
    return true;
  };
  const uint8_t* bytes = nullptr;
  switch (encoding) {
    case 0:
      filled = static_cast<int32_t>(std::min<size_t>(block.size(), static_cast<size_t>(size)));
      // An empty block has no bytes to copy, and may have no storage.
      if (filled > 0) std::memcpy(out, block.data(), static_cast<size_t>(filled));
      break;
    case 1:
      if (!take(4, bytes)) return Decoded::kBad;
      pairs(ReadLe16(bytes), bytes + 2);
      break;
    case 2:
      while (at < block.size()) {
        if (!take(2, bytes)) return Decoded::kBad;
        const uint8_t kind = bytes[0];
        const uint8_t count = bytes[1];
        if (kind == 0) {
          if (!take(count, bytes)) return Decoded::kBad;
          const int32_t fit = std::min<int32_t>(count, size - filled);
          std::memcpy(out + filled, bytes, static_cast<size_t>(fit));
          filled += fit;
        } else if (kind == 1) {
          if (!take(2, bytes)) return Decoded::kBad;
          pairs(count, bytes);
        } else {
          return Decoded::kBad;
        }
      }
      break;
    default:
      return Decoded::kBad;
  }
  // A block that decodes to less than the sector leaves the rest zero.
  std::memset(out + filled, 0, static_cast<size_t>(size - filled));
  return Decoded::kDone;
}

bool ReadStream(ByteSource& stream, bool comment, bool fm, DiskModel& model, FormatDamage& damage,
                FormatNotes& notes, int64_t fileSize, int64_t start) {
  Cursor cursor(stream, start);
  std::vector<uint8_t> block;  // a sector's data block, as stored
  if (comment) {
    uint8_t head[CommentHead::kSize];
    if (!cursor.Read(head, sizeof head)) {
      damage = {Damage::kCommentCutShort};
      return false;
    }
    std::vector<uint8_t> text(ReadLe16(head + CommentHead::kLength));
    if (!cursor.Read(text.data(), static_cast<int64_t>(text.size()))) {
      damage = {Damage::kCommentCutShort};
      return false;
    }
    const uint16_t crc =
        Crc(text.data(), text.size(),
            Crc(head + CommentHead::kLength, CommentHead::kSize - CommentHead::kLength));
    if (const uint16_t stored = ReadLe16(head + CommentHead::kCrc); crc != stored) {
      damage = {Damage::kCommentCrc, {stored, crc}};
      return false;
    }
  }
  for (int32_t tracks = 0;; ++tracks) {
    uint8_t head[TrackHead::kSize];
    if (!cursor.Byte(head[TrackHead::kSectors])) {
      notes.cutShortAfter = tracks;
      break;
    }
    if (head[TrackHead::kSectors] == TrackHead::kEnd) break;
    if (!cursor.Read(head + 1, TrackHead::kSize - 1)) {
      notes.cutShortAfter = tracks;
      break;
    }
    const int32_t track = head[TrackHead::kCylinder] * 2 + (head[TrackHead::kHead] & 1);
    if ((Crc(head, TrackHead::kCrc) & 0xFF) != head[TrackHead::kCrc]) {
      notes.garbledIn = track;
      break;
    }
    const bool keep = track < D88Header::kTrackCount && !model.HoldsTrack(track);
    if (!keep) model.LeaveOut();
    const bool trackFm = fm || (head[TrackHead::kHead] & TrackHead::kFm) != 0;
    for (int32_t s = 0; s < head[TrackHead::kSectors]; ++s) {
      uint8_t sector[SectorHead::kSize];
      if (!cursor.Read(sector, sizeof sector)) {
        notes.cutShortIn = track;
        model.Finish(fileSize);
        return true;
      }
      const uint8_t flags = sector[SectorHead::kFlags];
      const uint8_t sizeCode = sector[SectorHead::kSizeCode];
      // A stream that holds bits that mean nothing is garbled from here.
      if ((flags & SectorHead::kUnknown) != 0) {
        notes.garbledIn = track;
        model.Distrust(track, kStatusDataCrcError);
        model.Finish(fileSize);
        return true;
      }
      ModelRecord record;
      record.track = track;
      const uint8_t* id = sector + SectorHead::kId;
      record.id = {id[0], id[1], id[2], id[3]};
      record.density = trackFm ? kDensitySingle : kDensityDouble;
      const bool deleted = (flags & SectorHead::kDeleted) != 0;
      record.deletedMark = deleted ? kDeletedMark : 0;
      record.status = (flags & SectorHead::kDataCrcError) ? kStatusDataCrcError
                      : deleted                           ? kStatusDeletedData
                                                          : kStatusNormal;
      record.from = ModelRecord::From::kMemory;
      if ((flags & SectorHead::kNoData) != 0 || sizeCode > SectorHead::kLargestStored) {
        record.status = kStatusNoDataMark;  // no data stored
      } else {
        uint8_t length[2];
        if (!cursor.Read(length, sizeof length)) {
          notes.cutShortIn = track;
          model.Finish(fileSize);
          return true;
        }
        record.size = int32_t{128} << sizeCode;
        uint8_t* data = model.Reserve(record.size, record.at);
        if (data == nullptr) {
          damage = {Damage::kDecodesTooLarge};
          return false;
        }
        const Decoded decoded = DecodeSector(cursor, ReadLe16(length), data, record.size, block);
        if (decoded == Decoded::kEnds) {
          notes.cutShortIn = track;
          model.Finish(fileSize);
          return true;
        }
        if (decoded == Decoded::kBad) {
          // Nonsense in the first track leaves nothing to read.
          if (tracks == 0) {
            damage = {Damage::kSectorUndecodable, {id[0], id[1], id[2], track}};
            return false;
          }
          notes.garbledIn = track;
          model.Distrust(track, kStatusDataCrcError);
          model.Finish(fileSize);
          return true;
        }
        if ((Crc(data, static_cast<size_t>(record.size)) & 0xFF) != sector[SectorHead::kCrc]) {
          record.status = kStatusDataCrcError;
          ++notes.crcMismatches;
        }
      }
      if (keep && !model.Add(record)) return false;
    }
  }
  model.Finish(fileSize);
  return true;
}

}  // namespace

bool ReadTeleDisk(ByteSource& file, bool compressed, DiskModel& model, FormatDamage& damage,
                  FormatNotes& notes) {
  uint8_t header[Header::kSize];
  if (file.ReadAt(0, header, sizeof header).count != sizeof header) {
    damage = {Damage::kHeaderCutShort};
    return false;
  }
  const bool comment = (header[Header::kStepping] & Header::kHasComment) != 0;
  const bool fm = (header[Header::kDataRate] & Header::kFm) != 0;
  // The data of every sector is in the model's memory: no record reads the
  // file, whose size then cuts nothing short.
  constexpr int64_t kNoEnd = std::numeric_limits<int64_t>::max();
  if (compressed && header[Header::kVersion] < Header::kFirstLzhufVersion) {
    damage = {Damage::kOldCompression};
    return false;
  }
  if (const uint16_t crc = Crc(header, Header::kCrc); crc != ReadLe16(header + Header::kCrc)) {
    damage = {Damage::kHeaderCrc, {ReadLe16(header + Header::kCrc), crc}};
    return false;
  }
  if (!compressed)
    return ReadStream(file, comment, fm, model, damage, notes, kNoEnd, Header::kSize);
  std::vector<uint8_t> stream;
  if (!lzhuf::Decode(file, Header::kSize, file.Size() - Header::kSize, kMaxStream, stream)) {
    damage = {Damage::kDecompressesTooLarge};
    return false;
  }
  MemorySource decoded(stream);
  return ReadStream(decoded, comment, fm, model, damage, notes, kNoEnd, 0);
}

}  // namespace d88::formats
