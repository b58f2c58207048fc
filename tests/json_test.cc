// JSON strings from any bytes: escaped as RFC 8259 requires, and whatever is
// not valid UTF-8 replaced, byte by byte, with U+FFFD.
#include "info/json.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_support.h"

namespace d88 {
namespace {

using test::PrintTo;

// Each row pairs raw input bytes with the whole JSON string expected for them, the enclosing
// quotes included.
struct EscapeCase {
  const char* what;
  std::string bytes;
  std::string json;
};

// The three UTF-8 bytes of U+FFFD. It has to stand above the table, whose rows join it into their
// strings while the file's globals are initialized in order.
const std::string kFffd = "\xEF\xBF\xBD";

// The control row gives its length and appends the zero byte separately, since a plain literal
// would end at the first NUL. In the Shift_JIS row 0x83 is replaced, 0x66 survives as f, then 0x83
// and 0x8B are replaced one each.
const EscapeCase kEscapes[] = {
    {"plain ASCII", "disk.d88", "\"disk.d88\""},
    {"a quote and a backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
    {"control characters", std::string("\n\r\t\x01\x1F", 5) + std::string(1, '\0'),
     "\"\\n\\r\\t\\u0001\\u001f\\u0000\""},
    {"DEL and printable ASCII stay", "\x7F ~", "\"\x7F ~\""},
    {"two, three and four bytes", "\xC3\xA9\xE3\x83\x87\xF0\x9F\x98\x80",
     "\"\xC3\xA9\xE3\x83\x87\xF0\x9F\x98\x80\""},
    {"a stray continuation byte", "a\x80z", "\"a" + kFffd + "z\""},
    {"Shift_JIS bytes", "\x83\x66\x83\x8B", "\"" + kFffd + "f" + kFffd + kFffd + "\""},
    {"a sequence cut short at the end", "a\xE3\x83", "\"a" + kFffd + kFffd + "\""},
    {"an overlong form", "\xC0\xAF", "\"" + kFffd + kFffd + "\""},
    {"an overlong three-byte form", "\xE0\x80\xAF", "\"" + kFffd + kFffd + kFffd + "\""},
    {"a surrogate", "\xED\xA0\x80", "\"" + kFffd + kFffd + kFffd + "\""},
    {"past U+10FFFF", "\xF4\x90\x80\x80", "\"" + kFffd + kFffd + kFffd + kFffd + "\""},
    {"the last code point", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, WritesAValidJsonString) {
  // Starting from x shows that the call appends and keeps what the string already held.
  std::string out = "x";
  info::AppendJsonString(out, GetParam().bytes);
  EXPECT_EQ(out, "x" + GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(Json, EscapeTest, ::testing::ValuesIn(kEscapes), test::NameFromWhat());

}  // namespace
}  // namespace d88
