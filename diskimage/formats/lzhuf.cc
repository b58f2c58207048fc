#include "diskimage/formats/lzhuf.h"

#include <algorithm>
#include <cstring>

namespace d88::lzhuf {
namespace {

constexpr uint16_t kMaxFrequency = 0x8000;

// The bit lengths of the codes of the upper 6 bits of a position, 64 of
// them: shorter codes for nearer positions. The codes themselves follow
// from the lengths, each the next value of its length.
constexpr uint8_t kPositionLengths[64] = {
    3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};

// Bits of a stream, most significant first; false once they run out.
class Bits {
 public:
  Bits(ByteSource& source, int64_t offset, int64_t size)
      : source_(source), at_(offset), end_(offset + size) {}

  bool Bit(int32_t& bit) {
    if (left_ == 0) {
      if (next_ == count_ && !Refill()) return false;
      byte_ = buffer_[next_++];
      left_ = 8;
    }
    bit = (byte_ >> 7) & 1;
    byte_ = static_cast<uint8_t>(byte_ << 1);
    --left_;
    return true;
  }
  bool Value(int32_t bits, int32_t& value) {
    value = 0;
    for (int32_t i = 0; i < bits; ++i) {
      int32_t bit = 0;
      if (!Bit(bit)) return false;
      value = (value << 1) | bit;
    }
    return true;
  }

 private:
  bool Refill() {
    if (at_ >= end_) return false;
    const ReadResult read =
        source_.ReadAt(at_, buffer_, std::min<int64_t>(sizeof buffer_, end_ - at_));
    if (read.failed || read.count <= 0) return false;
    at_ += read.count;
    next_ = 0;
    count_ = read.count;
    return true;
  }

  ByteSource& source_;
  int64_t at_;
  int64_t end_;
  uint8_t buffer_[4096];
  int64_t next_ = 0;
  int64_t count_ = 0;
  uint8_t byte_ = 0;
  int32_t left_ = 0;
};

}  // namespace

Tree::Tree() {
  for (int32_t i = 0; i < kSymbols; ++i) {
    freq_[i] = 1;
    son_[i] = static_cast<int16_t>(i + kNodes);
    parent_[i + kNodes] = static_cast<int16_t>(i);
  }
  for (int32_t i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
    freq_[j] = static_cast<uint16_t>(freq_[i] + freq_[i + 1]);
    son_[j] = static_cast<int16_t>(i);
    parent_[i] = parent_[i + 1] = static_cast<int16_t>(j);
  }
  freq_[kNodes] = 0xFFFF;  // a guard, above every frequency
  parent_[kRoot] = 0;
}

void Tree::Rebuild() {
  // The leaves, their frequencies halved, gathered at the front...
  int32_t j = 0;
  for (int32_t i = 0; i < kNodes; ++i) {
    if (son_[i] >= kNodes) {
      freq_[j] = static_cast<uint16_t>((freq_[i] + 1) / 2);
      son_[j] = son_[i];
      ++j;
    }
  }
  // ...then the inner nodes made again, each inserted where its frequency
  // keeps the list in order.
  for (int32_t i = 0, node = kSymbols; node < kNodes; i += 2, ++node) {
    const auto f = static_cast<uint16_t>(freq_[i] + freq_[i + 1]);
    int32_t k = node - 1;
    while (f < freq_[k]) --k;
    ++k;
    std::memmove(&freq_[k + 1], &freq_[k], sizeof freq_[0] * static_cast<size_t>(node - k));
    freq_[k] = f;
    std::memmove(&son_[k + 1], &son_[k], sizeof son_[0] * static_cast<size_t>(node - k));
    son_[k] = static_cast<int16_t>(i);
  }
  for (int32_t i = 0; i < kNodes; ++i) {
    const int32_t k = son_[i];
    parent_[k] = static_cast<int16_t>(i);
    if (k < kNodes) parent_[k + 1] = static_cast<int16_t>(i);
  }
}

void Tree::Update(int32_t symbol) {
  if (freq_[kRoot] == kMaxFrequency) Rebuild();
  int32_t c = parent_[symbol + kNodes];
  do {
    const uint16_t k = ++freq_[c];
    // Where the node now outweighs those after it, it changes places with
    // the last of those it outweighs.
    int32_t l = c + 1;
    if (k > freq_[l]) {
      while (k > freq_[++l]) {
      }
      --l;
      freq_[c] = freq_[l];
      freq_[l] = k;
      const int32_t i = son_[c];
      parent_[i] = static_cast<int16_t>(l);
      if (i < kNodes) parent_[i + 1] = static_cast<int16_t>(l);
      const int32_t j = son_[l];
      son_[l] = static_cast<int16_t>(i);
      parent_[j] = static_cast<int16_t>(c);
      if (j < kNodes) parent_[j + 1] = static_cast<int16_t>(c);
      son_[c] = static_cast<int16_t>(j);
      c = l;
    }
  } while ((c = parent_[c]) != 0);
}

PositionCode UpperPositionCode(int32_t upper) {
  uint32_t code = 0;
  for (int32_t i = 0; i < upper; ++i) code += 1u << (8 - kPositionLengths[i]);
  return {kPositionLengths[upper], static_cast<uint8_t>(code)};
}

bool Decode(ByteSource& source, int64_t offset, int64_t size, int64_t limit,
            std::vector<uint8_t>& out) {
  // Which upper 6 bits, and how long their code is, for each first byte of
  // a position's code.
  uint8_t upperOf[256];
  uint8_t lengthOf[256];
  for (int32_t upper = 0, byte = 0; upper < 64; ++upper) {
    const PositionCode code = UpperPositionCode(upper);
    for (int32_t k = 0; k < 1 << (8 - code.length); ++k, ++byte) {
      upperOf[byte] = static_cast<uint8_t>(upper);
      lengthOf[byte] = code.length;
    }
  }
  Tree tree;
  Bits bits(source, offset, size);
  uint8_t ring[kRingSize];
  std::memset(ring, ' ', sizeof ring);
  int32_t r = kRingSize - kLookahead;
  out.clear();
  while (true) {
    // A symbol: down the tree from the root, a bit at each node.
    int32_t node = tree.Child(kRoot);
    while (node < kNodes) {
      int32_t bit = 0;
      if (!bits.Bit(bit)) return true;
      node = tree.Child(node + bit);
    }
    const int32_t symbol = node - kNodes;
    tree.Update(symbol);
    if (symbol < 256) {
      if (static_cast<int64_t>(out.size()) >= limit) return false;
      out.push_back(static_cast<uint8_t>(symbol));
      ring[r] = static_cast<uint8_t>(symbol);
      r = (r + 1) & (kRingSize - 1);
      continue;
    }
    // A match: the position's first 8 bits tell the upper 6 bits and how
    // many more bits follow.
    int32_t first = 0;
    if (!bits.Value(8, first)) return true;
    int32_t rest = 0;
    if (!bits.Value(lengthOf[first] - 2, rest)) return true;
    const int32_t low = ((first << (lengthOf[first] - 2)) | rest) & 0x3F;
    const int32_t position = (upperOf[first] << 6) | low;
    const int32_t from = (r - position - 1) & (kRingSize - 1);
    const int32_t length = symbol - 255 + kThreshold;
    if (static_cast<int64_t>(out.size()) + length > limit) return false;
    for (int32_t k = 0; k < length; ++k) {
      const uint8_t byte = ring[(from + k) & (kRingSize - 1)];
      out.push_back(byte);
      ring[r] = byte;
      r = (r + 1) & (kRingSize - 1);
    }
  }
}

}  // namespace d88::lzhuf
