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
// with the status of a data CRC error. A sector's data is decoded into the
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

constexpr int64_t kHeaderSize = 12;
// A floppy disk holds a few MiB; the stream of one decompressed into
// memory is allowed up to this much.
constexpr int64_t kMaxStream = int64_t{6} << 20;

enum class Decoded : uint8_t { kDone, kEnds, kBad };

uint16_t Crc(const uint8_t* data, size_t size, uint16_t crc = 0) {
  for (size_t i = 0; i < size; ++i) {
    crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
    for (int32_t bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0xA097 : crc << 1);
    }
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
    uint8_t head[10];
    if (!cursor.Read(head, sizeof head)) {
      damage = {Damage::kCommentCutShort};
      return false;
    }
    std::vector<uint8_t> text(ReadLe16(head + 2));
    if (!cursor.Read(text.data(), static_cast<int64_t>(text.size()))) {
      damage = {Damage::kCommentCutShort};
      return false;
    }
    const uint16_t crc = Crc(text.data(), text.size(), Crc(head + 2, 8));
    if (crc != ReadLe16(head)) {
      damage = {Damage::kCommentCrc, {ReadLe16(head), crc}};
      return false;
    }
  }
  for (int32_t tracks = 0;; ++tracks) {
    uint8_t head[4];
    if (!cursor.Byte(head[0])) {
      notes.cutShortAfter = tracks;
      break;
    }
    if (head[0] == 0xFF) break;  // the end of the image
    if (!cursor.Read(head + 1, 3)) {
      notes.cutShortAfter = tracks;
      break;
    }
    const int32_t track = head[1] * 2 + (head[2] & 1);
    if ((Crc(head, 3) & 0xFF) != head[3]) {
      notes.garbledIn = track;
      break;
    }
    const bool keep = track < D88Header::kTrackCount && !model.HoldsTrack(track);
    if (!keep) model.LeaveOut();
    for (int32_t s = 0; s < head[0]; ++s) {
      uint8_t sector[6];
      if (!cursor.Read(sector, sizeof sector)) {
        notes.cutShortIn = track;
        model.Finish(fileSize);
        return true;
      }
      const uint8_t flags = sector[4];
      // Bits 0x08 and 0x80 mean nothing to TeleDisk: a stream that holds
      // them is garbled from here.
      if ((flags & 0x88) != 0) {
        notes.garbledIn = track;
        model.Finish(fileSize);
        return true;
      }
      ModelRecord record;
      record.track = track;
      record.id = {sector[0], sector[1], sector[2], sector[3]};
      record.density = fm || (head[2] & 0x80) ? kDensitySingle : kDensityDouble;
      const bool deleted = (flags & 0x04) != 0;
      record.deletedMark = deleted ? kDeletedMark : 0;
      record.status = (flags & 0x02) ? kStatusDataCrcError
                      : deleted      ? kStatusDeletedData
                                     : kStatusNormal;
      record.from = ModelRecord::From::kMemory;
      if ((flags & 0x30) != 0 || sector[3] > 7) {
        record.status = kStatusNoDataMark;  // no data stored
      } else {
        uint8_t length[2];
        if (!cursor.Read(length, sizeof length)) {
          notes.cutShortIn = track;
          model.Finish(fileSize);
          return true;
        }
        record.size = int32_t{128} << sector[3];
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
            damage = {Damage::kSectorUndecodable, {sector[0], sector[1], sector[2], track}};
            return false;
          }
          notes.garbledIn = track;
          model.Finish(fileSize);
          return true;
        }
        if ((Crc(data, static_cast<size_t>(record.size)) & 0xFF) != sector[5]) {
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
  uint8_t header[kHeaderSize];
  if (file.ReadAt(0, header, sizeof header).count != sizeof header) {
    damage = {Damage::kHeaderCutShort};
    return false;
  }
  const bool comment = (header[7] & 0x80) != 0;
  const bool fm = (header[5] & 0x80) != 0;
  // The data of every sector is in the model's memory: no record reads the
  // file, whose size then cuts nothing short.
  constexpr int64_t kNoEnd = std::numeric_limits<int64_t>::max();
  if (compressed && header[4] < 20) {
    damage = {Damage::kOldCompression};
    return false;
  }
  if (const uint16_t crc = Crc(header, 10); crc != ReadLe16(header + 10)) {
    damage = {Damage::kHeaderCrc, {ReadLe16(header + 10), crc}};
    return false;
  }
  if (!compressed) return ReadStream(file, comment, fm, model, damage, notes, kNoEnd, kHeaderSize);
  std::vector<uint8_t> stream;
  if (!lzhuf::Decode(file, kHeaderSize, file.Size() - kHeaderSize, kMaxStream, stream)) {
    damage = {Damage::kDecompressesTooLarge};
    return false;
  }
  MemorySource decoded(stream);
  return ReadStream(decoded, comment, fm, model, damage, notes, kNoEnd, 0);
}

}  // namespace d88::formats
