// UTF-8, read one way everywhere: a character is a valid sequence (no
// overlong form, no surrogate, nothing past U+10FFFF); any other byte
// begins none, and each caller says what such a byte becomes.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

struct Utf8Char {
  char32_t code = 0;   // the character; for a byte that begins none, that byte
  size_t length = 1;   // its bytes, 1 to 4
  bool valid = false;  // a character, not a byte that begins none
};

// The character at the start of `text`, which must not be empty.
Utf8Char DecodeUtf8(std::string_view text);

}  // namespace platform
