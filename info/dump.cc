#include "info/dump.h"

#include <string_view>

#include "platform/cp932.h"

namespace info {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// A character fit to show: not a control character, nor one of the
// Shift_JIS codes that decode to nothing printable.
bool Printable(char32_t code) {
  return code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0);
}

}  // namespace

std::vector<DumpRow> Dump(std::span<const uint8_t> bytes, int32_t perRow) {
  const size_t kRow = perRow >= 1 && perRow <= 64 ? static_cast<size_t>(perRow) : 16;
  // The bytes as Shift_JIS first, each character or dot by where it begins.
  struct Shown {
    std::string text;
    size_t length;  // 1, or 2 for a character of two bytes
  };
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<Shown> shown(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const platform::Cp932Char ch = platform::DecodeCp932(all.substr(i, 2));
    if (ch.length == 0 || !Printable(ch.code)) {
      shown[i] = {".", 1};
      ++i;
      continue;
    }
    platform::AppendUtf8(shown[i].text, ch.code);
    shown[i].length = static_cast<size_t>(ch.length);
    i += shown[i].length;
  }
  std::vector<DumpRow> rows;
  for (size_t start = 0; start < bytes.size(); start += kRow) {
    DumpRow row;
    const size_t end = std::min(start + kRow, bytes.size());
    for (int shift = 12; shift >= 0; shift -= 4) row.at += kDigits[(start >> shift) & 0xF];
    for (size_t i = start; i < end; ++i) {
      if (i > start) row.hex += ' ';
      row.hex += kDigits[bytes[i] >> 4];
      row.hex += kDigits[bytes[i] & 0xF];
      row.ascii += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
      if (shown[i].length > 0) {
        row.sjis += shown[i].text;
        if (shown[i].length == 2 && i + 1 < end) row.sjis += ' ';
      } else if (i == start) {
        row.sjis += ' ';  // the second byte of a character on the row before
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace info
