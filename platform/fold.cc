#include "platform/fold.h"

#include <cstdint>
#include <iterator>

#include "platform/utf8.h"

namespace platform {
namespace {

// U+FF61 to U+FF9F, the half-width forms, as their full-width characters
// (UnicodeData.txt's <narrow> mappings).
constexpr char16_t kHalfWidth[] = {
    u'\u3002', u'\u300C', u'\u300D', u'\u3001', u'\u30FB', u'\u30F2', u'\u30A1', u'\u30A3',
    u'\u30A5', u'\u30A7', u'\u30A9', u'\u30E3', u'\u30E5', u'\u30E7', u'\u30C3', u'\u30FC',
    u'\u30A2', u'\u30A4', u'\u30A6', u'\u30A8', u'\u30AA', u'\u30AB', u'\u30AD', u'\u30AF',
    u'\u30B1', u'\u30B3', u'\u30B5', u'\u30B7', u'\u30B9', u'\u30BB', u'\u30BD', u'\u30BF',
    u'\u30C1', u'\u30C4', u'\u30C6', u'\u30C8', u'\u30CA', u'\u30CB', u'\u30CC', u'\u30CD',
    u'\u30CE', u'\u30CF', u'\u30D2', u'\u30D5', u'\u30D8', u'\u30DB', u'\u30DE', u'\u30DF',
    u'\u30E0', u'\u30E1', u'\u30E2', u'\u30E4', u'\u30E6', u'\u30E8', u'\u30E9', u'\u30EA',
    u'\u30EB', u'\u30EC', u'\u30ED', u'\u30EF', u'\u30F3', u'\u3099', u'\u309A'};
static_assert(std::size(kHalfWidth) == 0xFF9F - 0xFF61 + 1);

constexpr char32_t kVoiced = 0xFF9E;      // ﾞ
constexpr char32_t kSemiVoiced = 0xFF9F;  // ﾟ

// The letter that `letter` becomes with a voiced mark (カ → ガ), or 0.
char32_t Voiced(char32_t letter) {
  if (letter == U'\u30A6') return U'\u30F4';  // ウ → ヴ
  if (letter == U'\u30EF') return U'\u30F7';  // ワ → ヷ
  if (letter == U'\u30F2') return U'\u30FA';  // ヲ → ヺ
  // カ to ト (but for the small ッ) and ハ to ホ: the voiced letter follows.
  const bool kaToTo = letter >= U'\u30AB' && letter <= U'\u30C8' && letter != U'\u30C3' &&
                      ((letter <= U'\u30C2' && (letter - U'\u30AB') % 2 == 0) ||
                       (letter >= U'\u30C4' && (letter - U'\u30C4') % 2 == 0));
  const bool haToHo = letter >= U'\u30CF' && letter <= U'\u30DB' && (letter - U'\u30CF') % 3 == 0;
  return kaToTo || haToHo ? letter + 1 : 0;
}

// ハ to ホ with a semi-voiced mark (ハ → パ), or 0.
char32_t SemiVoiced(char32_t letter) {
  return letter >= U'\u30CF' && letter <= U'\u30DB' && (letter - U'\u30CF') % 3 == 0 ? letter + 2
                                                                                     : 0;
}

}  // namespace

char32_t FullWidthKana(char32_t ch) {
  return ch >= 0xFF61 && ch <= 0xFF9F ? kHalfWidth[ch - 0xFF61] : ch;
}

std::u32string FoldedName(std::string_view utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const Utf8Char decoded = DecodeUtf8(utf8.substr(i));
    char32_t ch = decoded.code;
    i += decoded.length;
    if (ch >= 0xFF01 && ch <= 0xFF5E) ch -= 0xFEE0;  // full-width ASCII
    if (ch == 0x3000) ch = U' ';                     // the ideographic space
    if ((ch == kVoiced || ch == kSemiVoiced) && !out.empty()) {
      const char32_t joined = ch == kVoiced ? Voiced(out.back()) : SemiVoiced(out.back());
      if (joined != 0) {
        out.back() = joined;
        continue;
      }
    }
    ch = FullWidthKana(ch);
    if (ch >= U'A' && ch <= U'Z') ch += U'a' - U'A';
    out.push_back(ch);
  }
  return out;
}

}  // namespace platform
