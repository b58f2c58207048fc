#include "sampledisk/format_writers.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "diskimage/formats/lzhuf.h"

namespace d88 {
namespace {

void Append16(Bytes& bytes, uint32_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(Bytes& bytes, size_t at, uint32_t value) { WriteLe32(&bytes[at], value); }

// A track's records by R, as a raw image stores them.
std::vector<SectorRecord> ByR(const std::vector<SectorRecord>& records) {
  std::vector<SectorRecord> sorted = records;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const SectorRecord& a, const SectorRecord& b) { return a.id.r < b.id.r; });
  return sorted;
}

// The cylinders and heads that the image's tracks reach.
int32_t Cylinders(const DiskImage& image) {
  return image.tracks.empty() ? 0 : image.tracks.rbegin()->first / 2 + 1;
}
int32_t Heads(const DiskImage& image) {
  for (const auto& [track, records] : image.tracks) {
    if (track % 2 == 1) return 2;
  }
  return 1;
}

bool OneValue(const Bytes& data) {
  return !data.empty() &&
         std::all_of(data.begin(), data.end(), [&data](uint8_t byte) { return byte == data[0]; });
}

bool IsDeleted(const SectorRecord& record) {
  return record.deletedMark == kDeletedMark || record.status == kStatusDeletedData;
}
bool IsError(const SectorRecord& record) { return IsDumpError(record.status); }
// A record whose data could not be read at all.
bool NoData(const SectorRecord& record) { return record.data.empty() && record.status == 0xF0; }

Bytes SectorImage(const DiskImage& image) {
  Bytes bytes;
  for (int32_t c = 0; c < Cylinders(image); ++c) {
    for (int32_t h = 0; h < Heads(image); ++h) {
      const auto track = image.tracks.find(c * 2 + h);
      if (track == image.tracks.end()) continue;
      for (const SectorRecord& record : ByR(track->second)) {
        bytes.insert(bytes.end(), record.data.begin(), record.data.end());
      }
    }
  }
  return bytes;
}

// The controller's ST1 and ST2 for a D88 status.
void Registers(uint8_t status, uint8_t& st1, uint8_t& st2) {
  st1 = st2 = 0;
  switch (status) {
    case 0xA0:
      st1 = 0x20;
      break;
    case 0xB0:
      st1 = 0x20, st2 = 0x20;
      break;
    case 0xE0:
      st1 = 0x01;
      break;
    case 0xF0:
      st2 = 0x01;
      break;
    default:
      break;
  }
}

// A record's data as a format that stores 128 << N bytes for every sector
// holds it.
void AppendSized(Bytes& bytes, const SectorRecord& record) {
  Bytes data = record.data;
  data.resize(size_t{128} << (record.id.n & 7), 0);
  bytes.insert(bytes.end(), data.begin(), data.end());
}

// An NFD sector entry; r1 has a retry count where r0 has the drive byte.
void NfdEntry(Bytes& bytes, size_t at, const SectorRecord& record) {
  bytes[at] = record.id.c;
  bytes[at + 1] = record.id.h;
  bytes[at + 2] = record.id.r;
  bytes[at + 3] = record.id.n;
  bytes[at + 4] = record.density == kDensitySingle ? 0 : 1;
  bytes[at + 5] = IsDeleted(record) ? 1 : 0;
  Registers(record.status, bytes[at + 8], bytes[at + 9]);
}

Bytes NfdHeader(const DiskImage& image, const char* signature, size_t size) {
  Bytes bytes(size, 0);
  std::memcpy(bytes.data(), signature, std::strlen(signature));
  bytes[0x114] = image.writeProtect != 0 ? 1 : 0;
  bytes[0x115] = static_cast<uint8_t>(Heads(image));
  return bytes;
}

// TeleDisk's CRC: polynomial 0xA097, preset 0.
uint16_t TeleDiskCrc(const uint8_t* data, size_t size) {
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0xA097 : crc << 1);
    }
  }
  return crc;
}

// A sector's data as TeleDisk stores it: a byte pair repeated, pieces of
// runs and bytes, or the bytes as they are, whichever fits.
Bytes TeleDiskData(const Bytes& data) {
  Bytes block;
  const size_t pairs = data.size() / 2;
  const auto pairAt = [&data](size_t i) { return std::make_pair(data[2 * i], data[2 * i + 1]); };
  bool onePair = data.size() % 2 == 0 && pairs > 0;
  for (size_t i = 1; onePair && i < pairs; ++i) onePair = pairAt(i) == pairAt(0);
  if (onePair) {
    block = {1};
    Append16(block, static_cast<uint32_t>(pairs));
    block.push_back(data[0]);
    block.push_back(data[1]);
    return block;
  }
  // Pieces: runs of 4 or more pairs, and the bytes between.
  block = {2};
  size_t literal = 0;  // the first pair of the bytes not yet written
  const auto flush = [&](size_t until) {
    for (size_t at = 2 * literal; at < 2 * until;) {
      const size_t count = std::min<size_t>(255, 2 * until - at);
      block.push_back(0);
      block.push_back(static_cast<uint8_t>(count));
      block.insert(block.end(), data.begin() + static_cast<long>(at),
                   data.begin() + static_cast<long>(at + count));
      at += count;
    }
  };
  for (size_t i = 0; i < pairs;) {
    size_t run = 1;
    while (i + run < pairs && run < 255 && pairAt(i + run) == pairAt(i)) ++run;
    if (run < 4) {
      ++i;
      continue;
    }
    flush(i);
    block.push_back(1);
    block.push_back(static_cast<uint8_t>(run));
    block.push_back(data[2 * i]);
    block.push_back(data[2 * i + 1]);
    i += run;
    literal = i;
  }
  flush(pairs);
  if (block.size() < data.size() + 1) return block;
  block = {0};
  block.insert(block.end(), data.begin(), data.end());
  return block;
}

// Bits, most significant first.
class BitWriter {
 public:
  void Put(uint32_t value, int32_t bits) {
    for (int32_t i = bits - 1; i >= 0; --i) {
      byte_ = static_cast<uint8_t>((static_cast<uint32_t>(byte_) << 1) | ((value >> i) & 1u));
      if (++count_ == 8) {
        out_.push_back(byte_);
        byte_ = 0;
        count_ = 0;
      }
    }
  }
  Bytes Finish() {
    if (count_ > 0) out_.push_back(static_cast<uint8_t>(byte_ << (8 - count_)));
    return out_;
  }

 private:
  Bytes out_;
  uint8_t byte_ = 0;
  int32_t count_ = 0;
};

}  // namespace

Bytes WriteRaw(const DiskImage& image) { return SectorImage(image); }

Bytes WriteFdi(const DiskImage& image, uint32_t type) {
  const Bytes data = SectorImage(image);
  const std::vector<SectorRecord>& first = image.tracks.begin()->second;
  Bytes bytes(4096 + data.size(), 0);
  std::copy(data.begin(), data.end(), bytes.begin() + 4096);
  Put32(bytes, 0x04, type);
  Put32(bytes, 0x08, 4096);
  Put32(bytes, 0x0C, static_cast<uint32_t>(data.size()));
  Put32(bytes, 0x10, static_cast<uint32_t>(first[0].data.size()));
  Put32(bytes, 0x14, static_cast<uint32_t>(first.size()));
  Put32(bytes, 0x18, static_cast<uint32_t>(Heads(image)));
  Put32(bytes, 0x1C, static_cast<uint32_t>(Cylinders(image)));
  return bytes;
}

Bytes WriteDim(const DiskImage& image, uint8_t type) {
  Bytes bytes(256, 0);
  bytes[0] = type;
  std::memcpy(&bytes[0xAB], "DIFC HEADER  ", 13);
  for (const auto& [track, records] : image.tracks) {
    if (track < 170) bytes[1 + static_cast<size_t>(track)] = 1;
    for (const SectorRecord& record : ByR(records)) {
      bytes.insert(bytes.end(), record.data.begin(), record.data.end());
    }
  }
  return bytes;
}

Bytes WriteNfd0(const DiskImage& image) {
  constexpr size_t kHeader = 0x120 + 163 * 26 * 16;
  Bytes bytes = NfdHeader(image, "T98FDDIMAGE.R0", kHeader);
  Put32(bytes, 0x110, kHeader);
  for (size_t at = 0x120; at < kHeader; at += 16) bytes[at] = 0xFF;  // no sector
  for (const auto& [track, records] : image.tracks) {
    for (size_t s = 0; s < records.size() && track < 163 && s < 26; ++s) {
      const size_t at = 0x120 + (static_cast<size_t>(track) * 26 + s) * 16;
      NfdEntry(bytes, at, records[s]);
      AppendSized(bytes, records[s]);
    }
  }
  return bytes;
}

Bytes WriteNfd1(const DiskImage& image) {
  // The header, the track table and its additions, then each track's
  // entries, then the data.
  size_t headerSize = 0x3C0;
  for (const auto& [track, records] : image.tracks) headerSize += 16 + 16 * records.size();
  Bytes bytes = NfdHeader(image, "T98FDDIMAGE.R1", headerSize);
  Put32(bytes, 0x110, static_cast<uint32_t>(headerSize));
  size_t at = 0x3C0;
  for (const auto& [track, records] : image.tracks) {
    Put32(bytes, 0x120 + 4 * static_cast<size_t>(track), static_cast<uint32_t>(at));
    WriteLe16(&bytes[at], static_cast<uint32_t>(records.size()));
    at += 16;
    for (const SectorRecord& record : records) {
      NfdEntry(bytes, at, record);
      at += 16;
      AppendSized(bytes, record);
    }
  }
  return bytes;
}

Bytes WriteVfd(const DiskImage& image) {
  constexpr size_t kTable = 0xDC;
  constexpr size_t kData = kTable + 160 * 26 * 12;
  Bytes bytes(kData, 0);
  std::memcpy(bytes.data(), "VFD1.00", 7);
  for (size_t at = kTable; at < kData; at += 12) std::memset(&bytes[at], 0xFF, 12);
  for (const auto& [track, records] : image.tracks) {
    for (size_t s = 0; s < records.size() && track < 160 && s < 26; ++s) {
      const SectorRecord& record = records[s];
      const size_t at = kTable + (static_cast<size_t>(track) * 26 + s) * 12;
      bytes[at] = record.id.c;
      bytes[at + 1] = record.id.h;
      bytes[at + 2] = record.id.r;
      bytes[at + 3] = record.id.n;
      bytes[at + 5] = bytes[at + 6] = bytes[at + 7] = 0;
      if (OneValue(record.data) && record.data[0] != 0xFF) {
        bytes[at + 4] = record.data[0];
        Put32(bytes, at + 8, 0xFFFFFFFF);
        continue;
      }
      bytes[at + 4] = 0xFF;
      Put32(bytes, at + 8, static_cast<uint32_t>(bytes.size()));
      AppendSized(bytes, record);
    }
  }
  return bytes;
}

Bytes WriteImd(const DiskImage& image) {
  const std::string head = "IMD 1.18: 14/12/2026 12:00:00\r\nwritten by the tests\r\n\x1A";
  Bytes bytes(head.begin(), head.end());
  for (const auto& [track, records] : image.tracks) {
    const uint8_t cylinder = static_cast<uint8_t>(track / 2);
    const uint8_t side = static_cast<uint8_t>(track % 2);
    bool fm = !records.empty();
    bool cylinderMap = false;
    bool headMap = false;
    bool oneSize = true;
    for (const SectorRecord& record : records) {
      fm = fm && record.density == kDensitySingle;
      cylinderMap = cylinderMap || record.id.c != cylinder;
      headMap = headMap || record.id.h != side;
      oneSize = oneSize && record.id.n == records[0].id.n &&
                (NoData(record) || record.data.size() == (128u << record.id.n));
    }
    bytes.push_back(fm ? 2 : 5);
    bytes.push_back(cylinder);
    bytes.push_back(static_cast<uint8_t>(side | (cylinderMap ? 0x80 : 0) | (headMap ? 0x40 : 0)));
    bytes.push_back(static_cast<uint8_t>(records.size()));
    bytes.push_back(oneSize && !records.empty() ? records[0].id.n : 0xFF);
    for (const SectorRecord& record : records) bytes.push_back(record.id.r);
    if (cylinderMap) {
      for (const SectorRecord& record : records) bytes.push_back(record.id.c);
    }
    if (headMap) {
      for (const SectorRecord& record : records) bytes.push_back(record.id.h);
    }
    if (!oneSize || records.empty()) {
      for (const SectorRecord& record : records) {
        Append16(bytes,
                 static_cast<uint32_t>(NoData(record) ? 128u << record.id.n : record.data.size()));
      }
    }
    for (const SectorRecord& record : records) {
      if (NoData(record)) {
        bytes.push_back(0);
        continue;
      }
      const bool one = OneValue(record.data);
      bytes.push_back(static_cast<uint8_t>(1 + (one ? 1 : 0) + (IsDeleted(record) ? 2 : 0) +
                                           (IsError(record) ? 4 : 0)));
      if (one) {
        bytes.push_back(record.data[0]);
      } else {
        bytes.insert(bytes.end(), record.data.begin(), record.data.end());
      }
    }
  }
  return bytes;
}

Bytes WriteTeleDisk(const DiskImage& image, bool compressed) {
  bool allFm = true;
  for (const auto& [track, records] : image.tracks) {
    for (const SectorRecord& record : records) allFm = allFm && record.density == kDensitySingle;
  }
  Bytes header = {static_cast<uint8_t>(compressed ? 't' : 'T'),
                  static_cast<uint8_t>(compressed ? 'd' : 'D'),
                  0,
                  0,
                  21,
                  static_cast<uint8_t>(allFm ? 0x82 : 0x02),
                  0,
                  0x80,  // a comment follows
                  0,
                  static_cast<uint8_t>(Heads(image))};
  Append16(header, TeleDiskCrc(header.data(), header.size()));
  Bytes body;
  const std::string comment = std::string("written by the tests") + '\0';
  Bytes block;
  Append16(block, static_cast<uint32_t>(comment.size()));
  for (const uint8_t b :
       {uint8_t{126}, uint8_t{11}, uint8_t{14}, uint8_t{12}, uint8_t{0}, uint8_t{0}}) {
    block.push_back(b);  // the date: 14 December 2026, noon
  }
  block.insert(block.end(), comment.begin(), comment.end());
  Append16(body, TeleDiskCrc(block.data(), block.size()));
  body.insert(body.end(), block.begin(), block.end());
  for (const auto& [track, records] : image.tracks) {
    bool fm = !records.empty();
    for (const SectorRecord& record : records) fm = fm && record.density == kDensitySingle;
    const uint8_t trackHead[3] = {static_cast<uint8_t>(records.size()),
                                  static_cast<uint8_t>(track / 2),
                                  static_cast<uint8_t>(track % 2 | (fm && !allFm ? 0x80 : 0))};
    body.insert(body.end(), trackHead, trackHead + 3);
    body.push_back(static_cast<uint8_t>(TeleDiskCrc(trackHead, 3)));
    for (const SectorRecord& record : records) {
      const uint8_t flags =
          static_cast<uint8_t>((IsError(record) ? 0x02 : 0) | (IsDeleted(record) ? 0x04 : 0) |
                               (NoData(record) ? 0x20 : 0));
      // The CRC of the sector's data, as the disk holds them.
      uint8_t sector[6] = {record.id.c, record.id.h, record.id.r, record.id.n, flags, 0};
      Bytes whole = record.data;
      whole.resize(size_t{128} << std::min<uint8_t>(record.id.n, 7), 0);
      sector[5] = static_cast<uint8_t>(TeleDiskCrc(whole.data(), whole.size()));
      body.insert(body.end(), sector, sector + 6);
      if (NoData(record)) continue;
      const Bytes data = TeleDiskData(record.data);
      Append16(body, static_cast<uint32_t>(data.size()));
      body.insert(body.end(), data.begin(), data.end());
    }
  }
  body.push_back(0xFF);
  if (compressed) body = LzhufEncode(body);
  header.insert(header.end(), body.begin(), body.end());
  return header;
}

Bytes LzhufEncode(const Bytes& data) {
  using namespace lzhuf;
  Tree tree;
  BitWriter bits;
  const auto symbol = [&](int32_t s) {
    // The path from the symbol's leaf up to the root, sent root first.
    uint32_t code = 0;
    int32_t length = 0;
    for (int32_t node = tree.Parent(kNodes + s); node != kRoot; node = tree.Parent(node)) {
      code |= static_cast<uint32_t>(node & 1) << length;
      ++length;
    }
    bits.Put(code, length);
    tree.Update(s);
  };
  // Matches found through chains of the positions of each 3-byte prefix.
  constexpr int32_t kFarthest = kRingSize - kLookahead;
  std::vector<int32_t> last(1 << 16, -1);
  std::vector<int32_t> previous(data.size(), -1);
  const auto hash = [&data](size_t at) {
    return ((data[at] << 8) ^ (data[at + 1] << 4) ^ data[at + 2]) & 0xFFFF;
  };
  const auto remember = [&](size_t at) {
    if (at + 2 >= data.size()) return;
    const int32_t h = hash(at);
    previous[at] = last[static_cast<size_t>(h)];
    last[static_cast<size_t>(h)] = static_cast<int32_t>(at);
  };
  for (size_t at = 0; at < data.size();) {
    int32_t bestLength = 0;
    int32_t bestDistance = 0;
    if (at + 2 < data.size()) {
      int32_t candidate = last[static_cast<size_t>(hash(at))];
      for (int32_t tries = 0; candidate >= 0 && tries < 64; ++tries) {
        const int32_t distance = static_cast<int32_t>(at) - candidate;
        if (distance > kFarthest) break;
        int32_t length = 0;
        while (length < kLookahead && at + static_cast<size_t>(length) < data.size() &&
               data[static_cast<size_t>(candidate + length)] ==
                   data[at + static_cast<size_t>(length)]) {
          ++length;
        }
        if (length > bestLength) {
          bestLength = length;
          bestDistance = distance;
        }
        candidate = previous[static_cast<size_t>(candidate)];
      }
    }
    if (bestLength <= kThreshold) {
      symbol(data[at]);
      remember(at);
      ++at;
      continue;
    }
    symbol(255 - kThreshold + bestLength);
    const int32_t position = bestDistance - 1;
    const PositionCode upper = UpperPositionCode(position >> 6);
    bits.Put(static_cast<uint32_t>(upper.bits) >> (8 - upper.length), upper.length);
    bits.Put(static_cast<uint32_t>(position & 0x3F), 6);
    for (int32_t k = 0; k < bestLength; ++k) remember(at + static_cast<size_t>(k));
    at += static_cast<size_t>(bestLength);
  }
  return bits.Finish();
}

}  // namespace d88
