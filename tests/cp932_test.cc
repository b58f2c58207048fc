// The CP932 decoder against the machine's iconv, code by code: every single
// byte and every pair of a lead byte with any second byte decodes to what
// iconv makes of it, or to nothing where iconv makes no character of it
// (and where it makes a character of the Private Use Area, which the table
// leaves as bytes).
#include "platform/cp932.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace platform {
namespace {

class Iconv {
 public:
  Iconv() : cd_(iconv_open("UTF-32LE", "CP932")) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The one character iconv makes of `in`, or -1.
  long Convert(std::string in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char out[16];
    char* from = in.data();
    char* to = out;
    size_t left = in.size();
    size_t room = sizeof out;
    if (iconv(cd_, &from, &left, &to, &room) == static_cast<size_t>(-1) || left != 0) return -1;
    if (to - out != 4) return -1;
    const auto byte = [&](int i) { return static_cast<long>(static_cast<unsigned char>(out[i])); };
    const long code = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    return code >= 0xE000 && code <= 0xF8FF ? -1 : code;
  }

 private:
  iconv_t cd_;
};

bool IsLead(int byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

long Decoded(const std::string& bytes, int32_t length) {
  const Cp932Char ch = DecodeCp932(bytes);
  return ch.length == length ? static_cast<long>(ch.code) : -1;
}

TEST(Cp932, EverySingleByteAsIconvHasIt) {
  Iconv iconv;
  ASSERT_TRUE(iconv.ok()) << "this machine's iconv has no CP932";
  int halfWidth = 0;
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    if (IsLead(b)) {
      EXPECT_EQ(DecodeCp932(byte).length, 0) << "a lead byte alone, " << b;
      continue;
    }
    EXPECT_EQ(Decoded(byte, 1), iconv.Convert(byte)) << "byte " << b;
    halfWidth += b >= 0xA1 && b <= 0xDF && Decoded(byte, 1) == 0xFF61 + (b - 0xA1);
  }
  EXPECT_EQ(halfWidth, 63) << "half-width katakana 0xA1-0xDF";
}

TEST(Cp932, EveryPairAsIconvHasIt) {
  Iconv iconv;
  ASSERT_TRUE(iconv.ok()) << "this machine's iconv has no CP932";
  int characters = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLead(lead)) continue;
    for (int trail = 0; trail < 256; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      const long want = iconv.Convert(pair);
      ASSERT_EQ(Decoded(pair, 2), want) << "pair " << lead << " " << trail;
      characters += want >= 0;
    }
  }
  // JIS X 0208 with the NEC and IBM extensions, as Windows has them.
  EXPECT_GT(characters, 7000);
}

TEST(Cp932, TextAsUtf8) {
  // "ゲームディスク１", a half-width "ｱ", then a pair cut short.
  EXPECT_EQ(Cp932ToUtf8("\x83\x51\x81\x5B\x83\x80\x83\x66\x83\x42\x83\x58\x83\x4E\x82\x50"
                        "\xB1\x83"),
            "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9"
            "\xE3\x82\xAF\xEF\xBC\x91\xEF\xBD\xB1\xEF\xBF\xBD");
  EXPECT_EQ(Cp932ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace platform
