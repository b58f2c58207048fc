/*
 * Turns CP932 bytes into Unicode and writes them out as UTF-8. One decoder looks at the front of a
 * string and says which character stands there and how many bytes it takes. The two string
 * functions call it in a loop, drop that many bytes and append the result, and differ in what they
 * do with bytes that decode to nothing.
 */
#include "platform/cp932.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/cp932_table.h"

namespace platform {
namespace {

// The lead bytes in the order of cp932::kRowOfLead, or -1.
int LeadIndex(unsigned char byte) {
  if (byte >= 0x81 && byte <= 0x9F) return byte - 0x81;
  // The second range follows on from the first: 0x9F gives 30, 0xE0 gives 31 and 0xFC gives 59.
  if (byte >= 0xE0 && byte <= 0xFC) return byte - 0xE0 + (0x9F - 0x81 + 1);
  return -1;
}

}  // namespace

Cp932Char DecodeCp932(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const int index = LeadIndex(lead);
  if (index < 0) {
    const uint16_t code = cp932::kSingle[lead];
    return code == cp932::kNone ? Cp932Char{} : Cp932Char{code, 1};
  }
  const int row = cp932::kRowOfLead[index];
  if (row < 0 || bytes.size() < 2) return {};
  const int trail = static_cast<unsigned char>(bytes[1]) - cp932::kFirstTrail;
  if (trail < 0 || trail >= cp932::kTrails) return {};
  const uint16_t code = cp932::kPairs[row][trail];
  return code == cp932::kNone ? Cp932Char{} : Cp932Char{code, 2};
}

void AppendUtf8(std::string& out, char32_t code) {
  const auto unit = [](char32_t bits) { return static_cast<char>(bits); };
  if (code < 0x80) {
    out += unit(code);
  } else if (code < 0x800) {
    out += unit(0xC0 | code >> 6);
    out += unit(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // U+3042, for example, becomes E3 81 82.
    out += unit(0xE0 | code >> 12);
    out += unit(0x80 | (code >> 6 & 0x3F));
    out += unit(0x80 | (code & 0x3F));
  } else {
    out += unit(0xF0 | code >> 18);
    out += unit(0x80 | (code >> 12 & 0x3F));
    out += unit(0x80 | (code >> 6 & 0x3F));
    out += unit(0x80 | (code & 0x3F));
  }
}

std::string Cp932ToUtf8(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    const Cp932Char ch = DecodeCp932(bytes);
    AppendUtf8(out, ch.length > 0 ? ch.code : U'\uFFFD');
    // A bad byte is skipped alone, so a lead byte without a valid trail doesn't swallow the byte
    // after it.
    bytes.remove_prefix(ch.length > 0 ? static_cast<size_t>(ch.length) : 1);
  }
  return out;
}

std::string ShownName(std::string_view name) {
  std::string out;
  for (std::string_view rest = name; !rest.empty();) {
    const auto byte = static_cast<unsigned char>(rest[0]);
    const Cp932Char ch = DecodeCp932(rest);
    // Only the first byte is tested: a 0x5C that is the trail of a pair goes with its character
    // and isn't escaped.
    if (ch.length == 0 || byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
      rest.remove_prefix(1);
      continue;
    }
    AppendUtf8(out, ch.code);
    rest.remove_prefix(static_cast<size_t>(ch.length));
  }
  return out;
}

}  // namespace platform
