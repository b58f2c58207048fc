// Names as a person reads them, for sorting and numbering disk files: the
// full-width forms of ASCII ("ＤＩＳＫ２") as ASCII, the ideographic space
// as a space, half-width katakana ("ﾃﾞｨｽｸ") as full-width, a voiced or
// semi-voiced mark joined to the letter before it, and letters lower case,
// as Unicode's compatibility forms (NFKC) read these characters.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The characters of `utf8`, folded so. A byte that starts no character
// stands for itself (its value, below 0x100).
std::u32string FoldedName(std::string_view utf8);

// The one character that half-width `ch` (U+FF61 to U+FF9F) stands for,
// and `ch` itself for any other; a voiced mark alone is the full-width
// mark, combining (U+3099, U+309A).
char32_t FullWidthKana(char32_t ch);

}  // namespace platform
