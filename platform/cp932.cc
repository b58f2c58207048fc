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
    bytes.remove_prefix(ch.length > 0 ? static_cast<size_t>(ch.length) : 1);
  }
  return out;
}

namespace {

// The table turned about: each character with its CP932 bytes (a lead
// byte and a trail byte, or one byte in the low half), in character order.
const std::vector<std::pair<char32_t, uint16_t>>& Encoder() {
  static const std::vector<std::pair<char32_t, uint16_t>> codes = [] {
    std::vector<std::pair<char32_t, uint16_t>> made;
    for (int byte = 0; byte < 256; ++byte) {
      const char one[1] = {static_cast<char>(byte)};
      const Cp932Char ch = DecodeCp932(std::string_view(one, 1));
      if (ch.length == 1) made.emplace_back(ch.code, static_cast<uint16_t>(byte));
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        const char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        const Cp932Char ch = DecodeCp932(std::string_view(two, 2));
        if (ch.length == 2) made.emplace_back(ch.code, static_cast<uint16_t>(lead << 8 | trail));
      }
    }
    std::stable_sort(made.begin(), made.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return made;
  }();
  return codes;
}

// The code at the start of `text`, and how many bytes it takes; 0 bytes
// for bytes that are no UTF-8.
std::pair<char32_t, size_t> DecodeUtf8(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || length > 4 || text.size() < length) return {0, 0};
  char32_t code = lead & (0xFF >> (length + 1));
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    code = code << 6 | (byte(i) & 0x3F);
  }
  return {code, length};
}

}  // namespace

std::string Utf8ToCp932(std::string_view text) {
  const auto& codes = Encoder();
  std::string out;
  while (!text.empty()) {
    const auto [code, length] = DecodeUtf8(text);
    text.remove_prefix(std::max<size_t>(length, 1));
    if (code < 0x80 && length == 1) {
      out += static_cast<char>(code);
      continue;
    }
    const auto found =
        std::lower_bound(codes.begin(), codes.end(), std::pair<char32_t, uint16_t>{code, 0});
    if (length == 0 || found == codes.end() || found->first != code) {
      out += '?';
    } else if (found->second > 0xFF) {
      out += static_cast<char>(found->second >> 8);
      out += static_cast<char>(found->second & 0xFF);
    } else {
      out += static_cast<char>(found->second);
    }
  }
  return out;
}

namespace {

std::string Shown(std::string_view name, bool utf8) {
  std::string out;
  for (std::string_view rest = name; !rest.empty();) {
    const auto byte = static_cast<unsigned char>(rest[0]);
    const Cp932Char ch = DecodeCp932(rest);
    if (ch.length == 0 || byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
      rest.remove_prefix(1);
      continue;
    }
    const size_t length = static_cast<size_t>(ch.length);
    if (utf8) {
      AppendUtf8(out, ch.code);
    } else {
      out.append(rest.substr(0, length));
    }
    rest.remove_prefix(length);
  }
  return out;
}

}  // namespace

std::string ShownName(std::string_view name) { return Shown(name, true); }
std::string ShownNameCp932(std::string_view name) { return Shown(name, false); }

}  // namespace platform
