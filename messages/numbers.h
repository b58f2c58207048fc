// Numbers and layouts as every message shows them, in one place: the
// programs' words, the listing's and the page's.
#pragma once

#include <cstdint>
#include <string>

#include "diskimage/formats/formats.h"

namespace messages {

// "1,261,568"
std::string Thousands(int64_t value);
// "0x4E": a byte's value in hex of at least two digits.
std::string HexNumber(uint32_t value);
// "77 × 2 × 8 × 1,024 (PC-98 2HD)"
std::string LayoutWords(const d88::RawLayout& layout);
// A sector's ID as every message names it: "C16 H0 R4 N3".
std::string SectorIdText(const d88::SectorId& id);
// The words of each of `count` layouts, in turn.
std::vector<std::string> LayoutWords(const d88::RawLayout* const* layouts, int32_t count);

}  // namespace messages
