// A sector's bytes for a person: sixteen to a row (or as many as a narrow
// window takes), as hex, as ASCII and as the Shift_JIS text that Japanese
// disks hold.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace info {

struct DumpRow {
  std::string at;     // the offset of the row's first byte: "0010"
  std::string hex;    // "41 42 0D 0A ..."
  std::string ascii;  // "AB.." : a dot for a byte that is no printable ASCII
  // UTF-8: each character where its first byte lies, a space in the place
  // of a second byte, a dot for a byte that begins no printable character.
  // A character whose second byte begins the next row shows at the end of
  // this one.
  std::string sjis;
};

// `perRow` bytes to a row (1 to 64; 16 where out of that range).
std::vector<DumpRow> Dump(std::span<const uint8_t> bytes, int32_t perRow = 16);

}  // namespace info
