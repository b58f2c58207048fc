// LZHUF, the compression of TeleDisk's "advanced" images (format 2.0 on):
// LZSS over a 4,096-byte ring that starts as spaces, its literals and match
// lengths coded by one adaptive Huffman code, each match position by a
// fixed code for its upper 6 bits and 6 plain bits.
//
// Symbols 0-255 are bytes; symbol 256 - kThreshold + L (L from 3 to 60) is
// a match of L bytes, whose position follows: how far back from the next
// byte of the ring, less one. The Huffman code starts with every symbol of
// frequency 1, and after each symbol its frequency grows and the tree is
// reordered; when the root's frequency reaches 0x8000, every frequency is
// halved and the tree rebuilt. Bits are read from the most significant.
#pragma once

#include <cstdint>
#include <vector>

#include "diskimage/byte_source.h"

namespace d88::lzhuf {

inline constexpr int32_t kRingSize = 4096;
inline constexpr int32_t kLookahead = 60;
inline constexpr int32_t kThreshold = 2;
inline constexpr int32_t kSymbols = 256 - kThreshold + kLookahead;  // 314
inline constexpr int32_t kNodes = kSymbols * 2 - 1;
inline constexpr int32_t kRoot = kNodes - 1;

// The adaptive Huffman tree that the coder and the decoder keep alike.
class Tree {
 public:
  Tree();
  // The node below `node` on the 0 branch (the 1 branch is the next one); a
  // leaf of symbol s is kNodes + s.
  int32_t Child(int32_t node) const { return son_[node]; }
  // The parent of a node, or of symbol s's leaf as Parent(kNodes + s).
  int32_t Parent(int32_t node) const { return parent_[node]; }
  // Counts one more `symbol`, reordering the tree.
  void Update(int32_t symbol);

 private:
  void Rebuild();

  uint16_t freq_[kNodes + 1];
  int16_t parent_[kNodes + kSymbols];
  int16_t son_[kNodes];
};

// The fixed code of a position's upper 6 bits: its length in bits and its
// bits, left-aligned in a byte.
struct PositionCode {
  uint8_t length;
  uint8_t bits;
};
PositionCode UpperPositionCode(int32_t upper);

// Decodes the stream of `size` bytes at `offset` of `source` into `out`, at
// most `limit` bytes. Where the stream ends inside a symbol, the decoded
// bytes stop there. False where it would decode more than `limit`.
bool Decode(ByteSource& source, int64_t offset, int64_t size, int64_t limit,
            std::vector<uint8_t>& out);

}  // namespace d88::lzhuf
