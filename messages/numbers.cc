/*
 * Turns counts, byte values, disk layouts and sector IDs into text by fixed rules, the same
 * whatever the language of the message around them.
 */
#include "messages/numbers.h"

#include <cstdio>

namespace messages {

std::string Thousands(int64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  const size_t start = digits[0] == '-' ? 1 : 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, this one included, are a multiple of
    // three. Comparing with start keeps a comma from coming first or right after the sign: -123456
    // gives -123,456, not -,123,456.
    if (i > start && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string HexNumber(uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  // Runs once even for 0, whose single digit is then padded to give 0x00.
  do {
    digits.insert(digits.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (digits.size() < 2) digits.insert(digits.begin(), '0');
  return "0x" + digits;
}

std::vector<std::string> LayoutWords(const d88::RawLayout* const* layouts, int32_t count) {
  std::vector<std::string> words;
  for (int32_t i = 0; i < count; ++i) words.push_back(LayoutWords(*layouts[i]));
  return words;
}

std::string SectorIdText(const d88::SectorId& id) {
  char text[32];
  std::snprintf(text, sizeof text, "C%u H%u R%u N%u", unsigned{id.c}, unsigned{id.h},
                unsigned{id.r}, unsigned{id.n});
  return text;
}

std::string LayoutWords(const d88::RawLayout& layout) {
  return std::to_string(layout.cylinders) + " \u00D7 " + std::to_string(layout.heads) + " \u00D7 " +
         std::to_string(layout.sectors) + " \u00D7 " + Thousands(layout.sectorSize) + " (" +
         layout.name + ")";
}

}  // namespace messages
